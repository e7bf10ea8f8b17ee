#include "ui/charts/ReportChart.h"

#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr int kGap = 8;          // between the parts of the chart
constexpr int kSwatch = 18;      // width of a legend's line sample
constexpr int kHoverReach = 40;  // pixels from a point where the read-out still shows it
// Pixels above the top tick, so a line at the axis' top (a processor at 100 %) is drawn whole
// inside the plot and not on its edge.
constexpr int kHeadroom = 5;
// A legend beside the plot, with its gaps, takes at most this share of the chart's width; a
// legend that would need more, and could not show a few letters of each name, goes above
// the plot, right of the title.
constexpr int kLegendShareDivisor = 4;
constexpr int kLegendLeast = 80;

QString LocalText(time_t time, const char* format) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[128];
    return std::strftime(text, sizeof text, format, &local) ? QString::fromLocal8Bit(text)
                                                            : QString();
}

// Local midnight of the day of time.
std::tm DayStartOf(time_t time) {
    std::tm day{};
    localtime_r(&time, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    return day;
}

// Steps of the time axis in seconds; the labels say how fine they are.
constexpr long kTimeSteps[] = {1,       2,       5,        10,      15,     30,     60,
                               120,     300,     600,      900,     1800,   3600,   7200,
                               10800,   21600,   43200,    86400,   172800, 604800, 1209600,
                               2592000, 7776000, 15552000, 31536000};

const char* TimeFormat(long step) {
    if (step < 60) return "%H:%M:%S";
    if (step < 86400) return "%H:%M";
    return "%d %b";
}
const char* DateFormat(long step) {
    return step < 86400 ? "%d %b %Y" : "%Y";
}

}  // namespace

CReportChart::CReportChart(QWidget* parent)
    : QWidget(parent), m_columnInfo(ReportChartColumns().front()) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CReportChart::SetSeries(ReportSeriesSet series, std::size_t column) {
    m_column = std::min(column, ReportChartColumns().size() - 1);
    SetSeries(std::move(series), ReportChartColumns()[m_column]);
}

void CReportChart::SetSeries(ReportSeriesSet series, const ReportColumn& column) {
    m_series = std::move(series);
    m_columnInfo = column;
    m_layoutSize = {};
    // New data under a resting mouse (a chart refreshed every second) keeps its read-out.
    m_hover = m_mouse ? NearestPoint(*m_mouse) : Hover{};
    m_readOut = ReadOutText(m_hover);
    update();
}

void CReportChart::SetTitle(const QString& title) {
    m_title = title;
    m_layoutSize = {};  // a legend may share the title's row
    update();
}

QString CReportChart::Title() const {
    return m_title.isEmpty() ? QString(m_columnInfo.title) : m_title;
}

void CReportChart::SetTimeWindow(time_t from, time_t to) {
    m_windowFrom = from;
    m_windowTo = to;
    m_layoutSize = {};
    update();
}

void CReportChart::SetThresholds(std::vector<double> thresholds) {
    m_thresholds = std::move(thresholds);
    m_layoutSize = {};
    update();
}

void CReportChart::SetMarks(std::vector<time_t> marks) {
    m_marks = std::move(marks);
    update();
}

void CReportChart::SetLegendShown(bool on) {
    m_legendShown = on;
    m_layoutSize = {};
    update();
}

void CReportChart::SetDateRow(bool on) {
    m_dateRow = on;
    m_layoutSize = {};
    update();
}

void CReportChart::SetEmptyText(const QString& text) {
    m_noData = text;
    update();
}

QColor CReportChart::AlertColor() {
    return QColor(230, 85, 13);
}

double CReportChart::TopValue() const {
    double top = m_series.maxValue;
    for (double threshold : m_thresholds) top = std::max(top, threshold);
    return top;
}

double CReportChart::WithHeadroom(double topTick, int plotHeight) {
    // A tiny plot spares fewer pixels.
    const int below = std::max(1, plotHeight - std::min(kHeadroom, plotHeight / 10));
    return topTick * plotHeight / below;
}

QColor CReportChart::SeriesColor(std::size_t index) {
    static const QColor colors[] = {
        QColor(31, 119, 180),  QColor(214, 39, 40), QColor(44, 160, 44),   QColor(255, 127, 14),
        QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(23, 190, 207)};
    return colors[index % std::size(colors)];
}

QRect CReportChart::PlotRect() const {
    EnsureLayout();
    return m_plot;
}

double CReportChart::XForTime(double time) const {
    EnsureLayout();
    return m_plot.left() + (time - m_timeFrom) * m_plot.width() / (m_timeTo - m_timeFrom);
}

double CReportChart::YForValue(double value) const {
    EnsureLayout();
    return m_plot.bottom() + 1 - value * m_plot.height() / m_valueTop;
}

QRect CReportChart::LegendRect(std::size_t index) const {
    EnsureLayout();
    if (index >= m_legendRows.size() || m_legendRows[index].isEmpty() ||
        m_legendRows[index].bottom() > m_legend.bottom()) {
        return {};
    }
    return m_legendRows[index];
}

double CReportChart::TimeFrom() const {
    EnsureLayout();
    return m_timeFrom;
}

double CReportChart::TimeTo() const {
    EnsureLayout();
    return m_timeTo;
}

double CReportChart::ValueTop() const {
    EnsureLayout();
    return m_valueTop;
}

const std::vector<CReportChart::AxisTick>& CReportChart::TimeAxis() const {
    EnsureLayout();
    return m_timeTicks;
}

const std::vector<CReportChart::AxisTick>& CReportChart::ValueAxis() const {
    EnsureLayout();
    return m_valueTicks;
}

QString CReportChart::ValueText(double value) const {
    const double whole = std::max(0.0, std::round(value));
    return QString::fromStdString(m_columnInfo.format(static_cast<uint64_t>(whole)));
}

QString CReportChart::NotShownText() const {
    if (m_series.leftOut.empty()) return {};
    QStringList names;
    for (const std::string& name : m_series.leftOut) names << QString::fromStdString(name);
    return "Not shown: " + names.join(", ");
}

// Layout: the column's title above the plot, the value labels left of it, the legend right
// of it (or right of the title when the chart is narrow), the time labels (two lines) and the
// hosts left out below it.
void CReportChart::EnsureLayout() const {
    if (m_layoutSize == size()) return;
    m_layoutSize = size();
    const QFontMetrics metrics(font());
    const int line = metrics.height();

    m_legendRows.clear();
    std::vector<int> needed;  // each legend row: its sample and its whole label
    for (const ReportHostSeries& series : m_series.shown) {
        needed.push_back(kSwatch + 6 +
                         metrics.horizontalAdvance(QString::fromStdString(series.Label())));
    }
    const bool legend = m_legendShown && !m_series.Empty();
    const int widest = needed.empty() ? 0 : *std::max_element(needed.begin(), needed.end());
    const int share = width() / kLegendShareDivisor - 2 * kGap;
    const bool beside = legend && (widest <= share || share >= kLegendLeast);
    const int legendWidth = beside ? std::min(widest, share) : 0;

    const int rows = m_dateRow ? 2 : 1;  // below the time axis: times, then dates
    const int bottom = rows * line + kGap + (m_series.leftOut.empty() ? 0 : line + kGap / 2) + kGap;
    const int right = legendWidth ? legendWidth + 2 * kGap : kGap;
    const auto placePlot = [&](int top) {
        const int plotHeight = std::max(20, height() - top - bottom);
        ValueTicks(plotHeight);
        int labelWidth = 0;
        for (const AxisTick& tick : m_valueTicks) {
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(tick.text));
        }
        const int left = kGap + labelWidth + kGap;
        m_plot = QRect(left, top, std::max(20, width() - left - right), plotHeight);
    };
    placePlot(line + kGap);

    int total = 0;  // a legend above the plot, in one row
    for (int w : needed) total += w;
    const int titleWidth = metrics.horizontalAdvance(Title()) + 2 * kGap;
    const int rowRoom = std::max(0, width() - kGap - m_plot.left());
    // Above the plot: right of the title when both fit in its row, else in a row of its own
    // unless that leaves the plot too short to read.
    const bool ownRow = legend && !beside && titleWidth + total > rowRoom &&
                        height() - (2 * line + kGap) - bottom >= 2 * line;
    if (ownRow) placePlot(2 * line + kGap);
    TimeTicks(m_plot.width());

    if (beside) {
        m_legend = QRect(m_plot.right() + kGap + 1, m_plot.top(), legendWidth, m_plot.height());
        for (std::size_t i = 0; i < needed.size(); ++i) {
            m_legendRows.emplace_back(m_legend.left(),
                                      m_legend.top() + static_cast<int>(i) * (line + 4),
                                      legendWidth, line);
        }
    } else if (legend) {
        // Rows share the room, each cut to the same width when all do not fit; rows too narrow
        // for a sample and a few letters are left out from the last.
        const int room = ownRow ? rowRoom : rowRoom - titleWidth;
        const int least = kSwatch + 6 + metrics.horizontalAdvance(QString(3, 'x'));
        const int count = static_cast<int>(needed.size());
        const int each = total <= room ? 0 : std::max(least, room / count);
        const int shown = each ? std::min(count, room / each) : count;
        const int used = each ? shown * each : total;
        const int y = m_plot.top() - kGap / 2 - line;  // on the row above the plot
        m_legend = ownRow ? QRect(m_plot.left(), y, used, line)
                          : QRect(width() - kGap - used, y, used, line);
        int x = m_legend.left();
        for (int i = 0; i < count; ++i) {
            const int rowWidth = each ? each : needed[std::size_t(i)];
            m_legendRows.emplace_back(x, y, i < shown ? rowWidth - 2 : 0, i < shown ? line : 0);
            x += rowWidth;
        }
    } else {
        m_legend = {};
    }
    m_notShown = QRect(kGap, m_plot.bottom() + 1 + kGap / 2 + rows * line + kGap / 2,
                       width() - 2 * kGap, line);
    m_notShownElided = metrics.horizontalAdvance(NotShownText()) > m_notShown.width();
}

// Nice steps in the column's own unit (binary multiples for bytes, decimal for bits), with
// every label a different text: a step that would print "1 Mbps" twice is too fine.
void CReportChart::ValueTicks(int plotHeight) const {
    const ReportColumn& column = m_columnInfo;
    const double perValue = static_cast<double>(column.bytesPerValue);
    const double maxValue = TopValue();
    const double top = std::max(maxValue, 1.0) * perValue;
    double unit = 1;
    const double base = column.unit == ReportUnit::Bits ? 1000
                        : (column.unit == ReportUnit::Bytes || column.unit == ReportUnit::Rate)
                            ? 1024
                            : 0;
    if (base > 0) {
        while (unit * base <= top) unit *= base;
    }
    const int maxTicks =
        std::max(2, (plotHeight - kHeadroom) / (QFontMetrics(font()).height() * 2));

    // Steps in bytes (or bits, or the count itself): halves and 1-2-5 multiples of the unit;
    // a tenth of a binary unit would print as "102.4 kB/s".
    std::vector<double> steps{unit / 2};
    for (double decade = 1; decade < 1e19; decade *= 10) {
        for (double multiple : {1.0, 2.0, 5.0}) steps.push_back(multiple * decade * unit);
    }
    std::sort(steps.begin(), steps.end());
    for (double bytes : steps) {
        const double step = bytes / perValue;  // in stored values
        if (step < 1) continue;                // values are whole
        const double count = std::ceil(maxValue / step - 1e-9);
        if (count > maxTicks) continue;
        std::vector<AxisTick> ticks;
        for (int i = 0; i <= std::max(1.0, count); ++i) {
            ticks.push_back({i * step, ValueText(i * step), {}});
        }
        bool distinct = true;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            distinct = distinct && ticks[i].text != ticks[i - 1].text;
        }
        if (!distinct) continue;
        m_valueTicks = std::move(ticks);
        m_valueTop = WithHeadroom(m_valueTicks.back().at, plotHeight);
        return;
    }
    // Not reached for values a 64-bit column holds; two ticks keep the chart drawable.
    m_valueTicks = {{0, ValueText(0), {}}, {maxValue, ValueText(maxValue), {}}};
    m_valueTop = WithHeadroom(std::max(1.0, maxValue), plotHeight);
}

// Ticks on whole local minutes, hours or days, as many as fit without the labels touching.
void CReportChart::TimeTicks(int plotWidth) const {
    const bool window = m_windowTo > m_windowFrom;
    m_timeFrom = static_cast<double>(window ? m_windowFrom : m_series.firstTime);
    m_timeTo = static_cast<double>(window ? m_windowTo : m_series.lastTime);
    if (m_timeTo - m_timeFrom < 60) {  // one report: a minute each side
        m_timeFrom -= 60;
        m_timeTo += 60;
    }
    m_timeTicks.clear();
    if (m_series.Empty()) return;

    const QFontMetrics metrics(font());
    long step = kTimeSteps[std::size(kTimeSteps) - 1];
    for (long candidate : kTimeSteps) {
        const int labelWidth = metrics.horizontalAdvance(LocalText(static_cast<time_t>(m_timeTo),
                                                                   TimeFormat(candidate))) +
                               2 * kGap;
        if ((m_timeTo - m_timeFrom) / candidate * labelWidth <= plotWidth) {
            step = candidate;
            break;
        }
    }

    const time_t from = static_cast<time_t>(std::ceil(m_timeFrom));
    const time_t to = static_cast<time_t>(std::floor(m_timeTo));
    const std::tm day = DayStartOf(from);
    std::tm copy = day;
    const time_t midnight = std::mktime(&copy);
    const bool days = step >= 86400;
    long k = days ? 0 : std::max(0L, static_cast<long>(from - midnight) / step - 1);
    QString lastDate;
    time_t last = 0;
    for (;; ++k) {
        std::tm at = day;
        if (days) {
            at.tm_mday += static_cast<int>(k * (step / 86400));
        } else {
            at.tm_sec += static_cast<int>(k * step);  // mktime counts hours across clock changes
        }
        const time_t time = std::mktime(&at);
        if (time == -1 || time > to) break;
        if (time < from || (!m_timeTicks.empty() && time <= last)) continue;
        last = time;
        AxisTick tick{static_cast<double>(time), LocalText(time, TimeFormat(step)), {}};
        const QString date = LocalText(time, DateFormat(step));
        if (date != lastDate) tick.second = date;
        lastDate = date;
        m_timeTicks.push_back(tick);
    }
}

void CReportChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_hover = {};
    m_readOut.clear();
}

void CReportChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Render(painter);
}

QImage CReportChart::RenderImage() const {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    Render(painter);
    return image;
}

void CReportChart::Render(QPainter& painter) const {
    EnsureLayout();
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(m_plot, palette().color(QPalette::Base));
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    // A legend in the title's row ends the title; one in a row of its own is below it.
    const bool legendAbove = m_legend.isValid() && m_legend.bottom() < m_plot.top();
    const bool sameRow = legendAbove && m_legend.top() < metrics.height();
    const int titleEnd = sameRow ? m_legend.left() - kGap : width() - kGap;
    const int titleBottom = legendAbove && !sameRow ? m_legend.top() : m_plot.top() - kGap / 2;
    const QRect titleRect(m_plot.left(), 0, std::max(0, titleEnd - m_plot.left()), titleBottom);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom,
                     metrics.elidedText(Title(), Qt::ElideRight, titleRect.width()));
    if (m_series.Empty()) {
        painter.drawText(m_plot, Qt::AlignCenter, m_noData);
        return;
    }
    DrawAxes(painter);
    DrawAlerts(painter);
    DrawSeries(painter);
    DrawLegend(painter);
    DrawHover(painter);
}

void CReportChart::DrawAxes(QPainter& painter) const {
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const QColor grid = palette().color(QPalette::Mid).lighter(150);
    const QColor text = palette().color(QPalette::WindowText);

    for (const AxisTick& tick : m_valueTicks) {
        const int y = static_cast<int>(std::lround(YForValue(tick.at)));
        painter.setPen(grid);
        painter.drawLine(m_plot.left(), y, m_plot.right(), y);
        painter.setPen(text);
        painter.drawText(QRect(kGap, y - line / 2, m_plot.left() - 2 * kGap, line),
                         Qt::AlignRight | Qt::AlignVCenter, tick.text);
    }
    // Labels centred on their tick but kept inside the widget; a date that would run into the
    // previous one is left out.
    int dateEnd = std::numeric_limits<int>::min() / 2;
    for (const AxisTick& tick : m_timeTicks) {
        const int x = static_cast<int>(std::lround(XForTime(tick.at)));
        painter.setPen(grid);
        painter.drawLine(x, m_plot.top(), x, m_plot.bottom());
        painter.setPen(text);
        auto place = [&](const QString& label, int row) {
            const int w = metrics.horizontalAdvance(label);
            const int left = std::clamp(x - w / 2, 0, std::max(0, width() - w));
            return QRect(left, m_plot.bottom() + 1 + kGap / 2 + row * line, w, line);
        };
        painter.drawText(place(tick.text, 0), Qt::AlignCenter, tick.text);
        if (m_dateRow && !tick.second.isEmpty()) {
            const QRect where = place(tick.second, 1);
            if (where.left() > dateEnd + kGap) {
                painter.drawText(where, Qt::AlignCenter, tick.second);
                dateEnd = where.right();
            }
        }
    }
    painter.setPen(text);
    painter.drawLine(m_plot.bottomLeft(), m_plot.bottomRight());
    painter.drawLine(m_plot.bottomLeft(), m_plot.topLeft());

    if (!m_series.leftOut.empty()) {
        painter.drawText(m_notShown, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(NotShownText(), Qt::ElideRight, m_notShown.width()));
    }
}

// Each pixel column of a series becomes at most four points (its first, lowest, highest and
// last value), so a vertical stroke covers what the column holds and the joins stay right.
// A gap far longer than the series' usual interval (the host was not reporting) breaks the line.
void CReportChart::DrawSeries(QPainter& painter) const {
    painter.save();
    painter.setClipRect(m_plot.adjusted(-3, -3, 3, 3));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double scaleX = m_plot.width() / (m_timeTo - m_timeFrom);
    const double scaleY = m_plot.height() / m_valueTop;
    const double left = m_plot.left();
    const double base = m_plot.bottom() + 1;

    for (std::size_t s = m_series.shown.size(); s-- > 0;) {  // the busiest drawn last, on top
        const std::vector<ReportPoint>& points = m_series.shown[s].points;
        std::vector<long> intervals;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (std::isnan(points[i].value) || std::isnan(points[i - 1].value)) continue;
            intervals.push_back(static_cast<long>(points[i].time - points[i - 1].time));
        }
        long breakAfter = 0;
        if (!intervals.empty()) {
            auto middle = intervals.begin() + static_cast<long>(intervals.size() / 2);
            std::nth_element(intervals.begin(), middle, intervals.end());
            breakAfter = *middle > 0 ? *middle * 5 : 0;
        }

        const QColor color = SeriesColor(s);
        // More points than pixel columns: a one-pixel pen drawn twice, a pixel apart, which
        // the raster engine draws without building a path; wider pens stroke a path per
        // segment, too slow for a line that turns at every pixel.
        const bool dense = points.size() > static_cast<std::size_t>(m_plot.width());
        QPen wide(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        QPen thin(color, 1);
        thin.setCosmetic(true);
        painter.setPen(dense ? thin : wide);
        QPolygonF line;
        line.reserve(static_cast<int>(std::min<std::size_t>(points.size(), 4u * m_plot.width())));
        long column = 0;
        double first = 0, low = 0, high = 0, lastY = 0;
        bool open = false;
        auto flush = [&] {
            if (!open) return;
            const double x = column + 0.5;
            line << QPointF(x, first);
            if (low != first) line << QPointF(x, low);
            if (high != low) line << QPointF(x, high);
            if (lastY != high) line << QPointF(x, lastY);
            open = false;
        };
        auto finish = [&] {
            flush();
            if (line.size() > 1) {
                painter.drawPolyline(line);
                if (dense) {
                    painter.translate(0, 1);
                    painter.drawPolyline(line);
                    painter.translate(0, -1);
                }
            }
            if (line.size() == 1) {  // a lone report
                painter.setBrush(color);
                painter.drawEllipse(line.front(), 2.5, 2.5);
                painter.setBrush(Qt::NoBrush);
            }
            line.clear();
        };
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (std::isnan(points[i].value)) {
                finish();
                continue;
            }
            if (i > 0 && breakAfter > 0 && points[i].time - points[i - 1].time > breakAfter) {
                finish();
            }
            const double x = left + (static_cast<double>(points[i].time) - m_timeFrom) * scaleX;
            const double y = base - points[i].value * scaleY;
            const long at = static_cast<long>(std::floor(x));
            if (!open || at != column) {
                flush();
                column = at;
                first = low = high = y;
                open = true;
            }
            low = std::min(low, y);
            high = std::max(high, y);
            lastY = y;
        }
        finish();
    }
    painter.restore();
}

// Thresholds as dashed lines across the plot, firings as triangles standing on the time axis.
void CReportChart::DrawAlerts(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen dashed(AlertColor(), 1.5, Qt::DashLine, Qt::FlatCap);
    painter.setPen(dashed);
    for (double threshold : m_thresholds) {
        const double y = std::round(YForValue(threshold)) + 0.5;
        painter.drawLine(QPointF(m_plot.left(), y), QPointF(m_plot.right() + 1, y));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(AlertColor());
    const double base = m_plot.bottom() + 1;
    for (time_t mark : m_marks) {
        const double x = XForTime(static_cast<double>(mark));
        if (x < m_plot.left() || x > m_plot.right() + 1) continue;
        const QPointF triangle[] = {{x, base - 7}, {x - 5, base}, {x + 5, base}};
        painter.drawPolygon(triangle, 3);
    }
    painter.restore();
}

void CReportChart::DrawLegend(QPainter& painter) const {
    const QFontMetrics metrics(font());
    painter.save();
    for (std::size_t i = 0; i < m_legendRows.size(); ++i) {
        const QRect& row = m_legendRows[i];
        if (row.isEmpty() || row.bottom() > m_legend.bottom()) break;
        const int y = row.center().y();
        painter.setPen(QPen(SeriesColor(i), 3, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(row.left(), y, row.left() + kSwatch - 4, y);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect text = row.adjusted(kSwatch + 2, 0, 0, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(QString::fromStdString(m_series.shown[i].Label()),
                                            Qt::ElideRight, text.width()));
    }
    painter.restore();
}

CReportChart::Hover CReportChart::NearestPoint(QPoint pos) const {
    EnsureLayout();
    Hover best;
    if (m_series.Empty() ||
        !m_plot.adjusted(-kHoverReach, -kHoverReach, kHoverReach, kHoverReach).contains(pos)) {
        return best;
    }
    double bestDistance = kHoverReach;
    const double scaleX = m_plot.width() / (m_timeTo - m_timeFrom);
    const double time = m_timeFrom + (pos.x() - m_plot.left()) / scaleX;
    for (std::size_t s = 0; s < m_series.shown.size(); ++s) {
        const auto& points = m_series.shown[s].points;
        const auto at = std::lower_bound(
            points.begin(), points.end(), time,
            [](const ReportPoint& point, double t) { return static_cast<double>(point.time) < t; });
        const std::size_t middle = static_cast<std::size_t>(at - points.begin());
        auto consider = [&](std::size_t i) {
            if (std::isnan(points[i].value)) return true;
            const double dx = XForTime(static_cast<double>(points[i].time)) - pos.x();
            if (std::abs(dx) > bestDistance) return false;  // further along only gets worse
            const double distance = std::hypot(dx, YForValue(points[i].value) - pos.y());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = {static_cast<int>(s), i};
            }
            return true;
        };
        for (std::size_t i = middle; i < points.size() && consider(i); ++i) {
        }
        for (std::size_t i = middle; i-- > 0 && consider(i);) {
        }
    }
    return best;
}

QString CReportChart::ReadOutText(const Hover& hover) const {
    if (hover.series < 0) return {};
    const ReportHostSeries& series = m_series.shown[static_cast<std::size_t>(hover.series)];
    const ReportPoint& point = series.points[hover.point];
    return QString::fromStdString(series.Label()) + "\n" + LocalText(point.time, "%c") + "\n" +
           ValueText(point.value);
}

QString CReportChart::ReadOutAt(QPoint pos) const {
    return ReadOutText(NearestPoint(pos));
}

void CReportChart::mouseMoveEvent(QMouseEvent* event) {
    m_mouse = event->position().toPoint();
    const Hover hover = NearestPoint(*m_mouse);
    if (hover.series != m_hover.series || hover.point != m_hover.point) {
        m_hover = hover;
        m_readOut = ReadOutText(hover);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CReportChart::leaveEvent(QEvent* event) {
    m_mouse.reset();
    if (m_hover.series >= 0) {
        m_hover = {};
        m_readOut.clear();
        update();
    }
    QWidget::leaveEvent(event);
}

// The point's marker and a box with the read-out beside it, kept inside the plot.
void CReportChart::DrawHover(QPainter& painter) const {
    if (m_hover.series < 0 || m_readOut.isEmpty()) return;
    const auto& series = m_series.shown[static_cast<std::size_t>(m_hover.series)];
    const ReportPoint& point = series.points[m_hover.point];
    const QPointF at(XForTime(static_cast<double>(point.time)), YForValue(point.value));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
    painter.drawLine(QPointF(at.x(), m_plot.top()), QPointF(at.x(), m_plot.bottom()));
    painter.setPen(QPen(SeriesColor(static_cast<std::size_t>(m_hover.series)), 2));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawEllipse(at, 4, 4);

    const QFontMetrics metrics(font());
    QRect box = metrics.boundingRect(QRect(0, 0, m_plot.width(), m_plot.height()),
                                     Qt::AlignLeft | Qt::TextWordWrap, m_readOut);
    box.adjust(-6, -4, 6, 4);
    box.moveTopLeft(QPoint(static_cast<int>(at.x()) + 10, static_cast<int>(at.y()) + 10));
    if (box.right() > m_plot.right()) box.moveRight(static_cast<int>(at.x()) - 10);
    if (box.bottom() > m_plot.bottom()) box.moveBottom(static_cast<int>(at.y()) - 10);
    box.moveLeft(std::max(box.left(), m_plot.left()));
    box.moveTop(std::max(box.top(), m_plot.top()));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawRect(box);
    painter.drawText(box.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::TextWordWrap, m_readOut);
    painter.restore();
}

bool CReportChart::event(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_layoutSize = {};  // the labels' widths change
    }
    if (event->type() == QEvent::ToolTip) {
        EnsureLayout();
        const QPoint pos = static_cast<QHelpEvent*>(event)->pos();
        const QFontMetrics metrics(font());
        QString tip;
        for (std::size_t i = 0; i < m_legendRows.size(); ++i) {
            const QString label = QString::fromStdString(m_series.shown[i].Label());
            if (m_legendRows[i].contains(pos) &&
                metrics.horizontalAdvance(label) > m_legendRows[i].width() - kSwatch - 2) {
                tip = label;
            }
        }
        if (m_notShownElided && m_notShown.contains(pos)) tip = NotShownText();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

QString CReportChart::ExportPng(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QString("Failed to save the chart as %1: %2").arg(path, file.errorString());
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(RenderImage())) {
        const QString error =
            QString("Failed to save the chart as %1: %2").arg(path, writer.errorString());
        file.close();
        file.remove();
        return error;
    }
    if (!file.flush()) {
        return QString("Failed to save the chart as %1: %2").arg(path, file.errorString());
    }
    return {};
}
