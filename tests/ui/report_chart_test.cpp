// The Report Log's chart: lines where the values are, the read-out of the nearest point, the
// PNG export, the empty state and the hosts beyond eight, on images rendered offscreen.
#include <QAbstractButton>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

#include "app/ReportSeries.h"
#include "support/ChartPixels.h"
#include "support/UiTest.h"
#include "ui/charts/ReportChart.h"
#include "ui/charts/ReportChartPanel.h"

namespace {

// A REPORTLOG row as the query returns it; value is put in every value column.
OdbcTextRow Row(const QString& time, const std::string& name, const std::string& address,
                long long value) {
    OdbcTextRow row{"1", time.toStdString(), name, address};
    for (int i = 0; i < 12; ++i) row.push_back(std::to_string(value));
    return row;
}

QString Stamp(int minute) {
    // The minute is padded to two digits, so Stamp(5) gives "2026-12-13 10:05:00". Only minutes 0
    // to 59 make a valid stamp.
    return QString("2026-12-13 10:%1:00").arg(minute, 2, 10, QChar('0'));
}

// Two hosts over ten minutes: alpha at 25 throughout, beta at 50 and from 10:06 at 75.
std::vector<OdbcTextRow> TwoHosts() {
    // Eleven stamps from 10:10 down to 10:00, each with both hosts: 22 rows in all.
    std::vector<OdbcTextRow> rows;
    for (int minute = 10; minute >= 0; --minute) {  // newest first, as the window lists them
        rows.push_back(Row(Stamp(minute), "alpha", "10.0.0.1", 25));
        rows.push_back(Row(Stamp(minute), "beta", "10.0.0.2", minute < 6 ? 50 : 75));
    }
    return rows;
}

double TimeOf(int minute) {
    // ParseStoredTime's result is dereferenced without a check, so the stamp must parse.
    return static_cast<double>(*ParseStoredTime(Stamp(minute).toStdString()));
}

QString TipAt(QWidget* widget, QPoint pos) {
    // An earlier tip is hidden first, with up to three seconds of waiting. A tip that stays is
    // returned as "(tip stuck)" so it is not taken for a new one.
    QToolTip::hideText();  // hides after a delay
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000)) return "(tip stuck)";
    // Sends the tool-tip help event directly at pos. The result is the tip then shown, or an empty
    // string if the widget shows none.
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// reports of two hosts every interval seconds from 2026-12-13 00:00 local time, value up to top.
std::vector<OdbcTextRow> Span(int reports, int interval, long long top) {
    std::vector<OdbcTextRow> rows;
    const time_t start = *ParseStoredTime("2026-12-13 00:00:00");
    // Rows run newest first, like TwoHosts. The stamps come from localtime_r and strftime, so they
    // match what ParseStoredTime reads back for local time.
    for (int r = reports - 1; r >= 0; --r) {
        const time_t when = start + static_cast<time_t>(r) * interval;
        std::tm local{};
        localtime_r(&when, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        // r % 7 runs from 0 to 6, so "one" climbs from 0 to top in sixths. With top 100 and r = 3,
        // it is 100 × 3 / 6 = 50, using integer division.
        rows.push_back(Row(stamp, "one", "", top * (r % 7) / 6));
        // "two" stays at a third of top, so the busier host is not always the same one.
        rows.push_back(Row(stamp, "two", "", top / 3));
    }
    return rows;
}

}  // namespace

class ReportChartTest : public QObject {
    Q_OBJECT

private slots:
    void linesAreDrawnWhereTheValuesAre() {
        CReportChart chart;
        chart.resize(800, 400);
        chart.SetSeries(BuildReportSeries(TwoHosts(), 0), 0);
        // Both hosts fit, so none is left out.
        QCOMPARE(chart.Series().shown.size(), 2u);
        QVERIFY(chart.Series().leftOut.empty());
        const QImage image = chart.RenderImage();
        QCOMPARE(image.size(), QSize(800, 400));

        // The axes span the data: the first and last report at the plot's edges, and the
        // value axis reaching at least the highest value.
        const QRect plot = chart.PlotRect();
        // The first report maps to the plot's left edge. The last maps to right() + 1, one past
        // the last pixel column, because QRect's right() is left + width − 1.
        QCOMPARE(chart.XForTime(TimeOf(0)), double(plot.left()));
        QCOMPARE(chart.XForTime(TimeOf(10)), double(plot.right() + 1));
        QVERIFY(chart.ValueTop() >= 75);
        // The top value maps to within one pixel of the plot's top, and 0 maps to the row just
        // below its bottom.
        QVERIFY(chart.YForValue(chart.ValueTop()) <= plot.top() + 1);
        QCOMPARE(chart.YForValue(0), double(plot.bottom() + 1));

        // Beta's values are higher, so it comes first and takes colour 0; alpha takes colour 1.
        const QColor beta = CReportChart::SeriesColor(0);  // the busier host comes first
        const QColor alpha = CReportChart::SeriesColor(1);
        struct Case {
            double minute;
            QColor color;
            double value;  // where the line must be
            double not_;   // where it must not be
        };
        // Each case names a minute after 10:00, a value the line must cross there and a value it
        // must not. 5.5 is halfway along beta's rise from 50 at 10:05 to 75 at 10:06, so the line
        // is at 62.5.
        const Case
            cases[] =
                {
                    {1, alpha, 25, 50},    {3.5, alpha, 25, 75}, {8.5, alpha, 25, 50},
                    {1, beta, 50, 75},     {3.5, beta, 50, 25},  {8.5, beta, 75, 50},
                    {5.5, beta, 62.5, 75},  // half way up the step from 10:05 to 10:06
                };
        for (const Case& c : cases) {
            const double t = TimeOf(0) + c.minute * 60;
            const double x = chart.XForTime(t);
            QVERIFY2(ColorNear(image, x, chart.YForValue(c.value), c.color),
                     qPrintable(QString("minute %1 value %2").arg(c.minute).arg(c.value)));
            QVERIFY2(!ColorNear(image, x, chart.YForValue(c.not_), c.color),
                     qPrintable(QString("minute %1 not at %2").arg(c.minute).arg(c.not_)));
        }
        // Nothing of either line outside the plot but the legend's samples.
        QImage outside = image;
        QPainter painter(&outside);
        // Paints over the plot, with a 3-pixel margin, and each legend sample in white. Any line
        // colour left is drawing outside the plot.
        painter.fillRect(plot.adjusted(-3, -3, 3, 3), Qt::white);
        for (std::size_t i = 0; i < 2; ++i) painter.fillRect(chart.LegendRect(i), Qt::white);
        painter.end();
        QCOMPARE(CountColor(outside, alpha) > 0 || CountColor(outside, beta) > 0, false);
        // Legend: the busiest first, in their colours.
        QCOMPARE(QString::fromStdString(chart.Series().shown[0].Label()), "beta (10.0.0.2)");
        QVERIFY(!chart.LegendRect(1).isEmpty());
        QVERIFY(!chart.LegendRect(1).intersects(plot));
    }

    void aLegendTakesAtMostAQuarterOfTheWidthAndTheAxesKeepTheirLabels() {
        CReportChart chart;
        chart.SetSeries(BuildReportSeries(TwoHosts(), 0), 0);
        for (int width : {200, 330, 480, 800}) {
            chart.resize(width, 240);
            const QRect plot = chart.PlotRect();
            const QString at = QString("%1 wide").arg(width);
            // The room right of the plot is at most a quarter of the width, using integer
            // division. At 200 wide, plot.right() + 1 must be at least 150.
            QVERIFY2(width - (plot.right() + 1) <= width / 4, qPrintable(at));
            // Even at 200 pixels, each axis keeps at least two labels.
            QVERIFY2(chart.ValueAxis().size() >= 2 && chart.TimeAxis().size() >= 2, qPrintable(at));
            // The busiest host is named, inside the chart and off the plot.
            const QRect first = chart.LegendRect(0);
            QVERIFY2(!first.isEmpty() && chart.rect().contains(first), qPrintable(at));
            QVERIFY2(!first.intersects(plot), qPrintable(at));
        }
    }

    void axesFitTheirLabelsAndFollowTheSpan() {
        // The index of the last chart column, the Net Link one.
        const std::size_t netLink = ReportChartColumns().size() - 1;
        const struct {
            int reports;
            int interval;
            long long top;
            std::size_t column;
            const char* timePattern;  // of the first line of every time label
            int unitSeconds;          // every tick on a whole one of these, local time
        } cases[] = {
            {120, 1, 100, 0, R"(^\d\d:\d\d(:\d\d)?$)", 1},       // seconds, minutes when narrow
            {40, 15, 2500000, 3, R"(^\d\d:\d\d$)", 60},          // minutes
            {300, 60, 5000000000LL, 6, R"(^\d\d:\d\d$)", 1800},  // hours
            {2000, 600, 1500000000, netLink, R"(^\d\d \w+$)", 86400},  // days
        };
        CReportChart chart;
        const QFontMetrics metrics(chart.font());
        for (const auto& c : cases) {
            for (const QSize size : {QSize(800, 400), QSize(420, 260)}) {
                chart.resize(size);
                // Set after each resize, so the axes are worked out for the new size.
                chart.SetSeries(BuildReportSeries(Span(c.reports, c.interval, c.top), c.column),
                                c.column);
                const QString where = QString("%1 x %2s at %3x%4")
                                          .arg(c.reports)
                                          .arg(c.interval)
                                          .arg(size.width())
                                          .arg(size.height());
                const auto& times = chart.TimeAxis();
                QVERIFY2(times.size() >= 2, qPrintable(where));
                // Starts at −1, so the first label may begin at pixel 0.
                int previousEnd = -1;
                for (const auto& tick : times) {
                    QVERIFY2(QRegularExpression(c.timePattern).match(tick.text).hasMatch(),
                             qPrintable(where + ": " + tick.text));
                    std::tm local{};
                    const time_t at = static_cast<time_t>(tick.at);
                    localtime_r(&at, &local);
                    const int secondsOfDay =
                        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
                    // Ticks fall on whole units counted from local midnight. With 1800, only
                    // minute 0 or 30 with second 0 passes.
                    QVERIFY2(secondsOfDay % c.unitSeconds == 0,
                             qPrintable(where + ": " + tick.text));
                    QVERIFY(tick.at >= chart.TimeFrom() && tick.at <= chart.TimeTo());
                    // Centred labels do not touch and stay inside the widget.
                    const int width = metrics.horizontalAdvance(tick.text);
                    const int x = static_cast<int>(std::lround(chart.XForTime(tick.at)));
                    // A label is centred on its tick and pushed right at the widget's left edge.
                    // It must start after the previous label ends and end inside the widget.
                    const int left = std::max(0, x - width / 2);
                    QVERIFY2(left > previousEnd, qPrintable(where + ": " + tick.text));
                    QVERIFY2(left + width <= size.width(), qPrintable(where + ": " + tick.text));
                    previousEnd = left + width;
                }
                // The first time label carries a second line, which holds the date.
                QVERIFY2(!times.front().second.isEmpty(), qPrintable(where));  // the date

                const auto& values = chart.ValueAxis();
                QVERIFY2(values.size() >= 2, qPrintable(where));
                // The value axis starts at exactly 0 and its last tick reaches at least the top
                // value.
                QCOMPARE(values.front().at, 0.0);
                QVERIFY(values.back().at >= static_cast<double>(c.top));
                for (std::size_t i = 1; i < values.size(); ++i) {
                    QVERIFY2(values[i].text != values[i - 1].text, qPrintable(values[i].text));
                    // Screen y falls as value rises, so neighbouring value labels must be at least
                    // one font line apart.
                    QVERIFY(chart.YForValue(values[i - 1].at) - chart.YForValue(values[i].at) >=
                            metrics.height());
                    // Whole numbers of the unit or halves: never "819.2 kB/s".
                    QVERIFY2(
                        !QRegularExpression(R"(\.[1-46-9]0* )").match(values[i].text).hasMatch(),
                        qPrintable(where + ": " + values[i].text));
                }
            }
        }
    }

    void readOutNamesTheNearestPointWithoutTakingTheFocus() {
        QWidget window;
        // A line edit holds the focus, and the chart sits below it; moving over the chart must not
        // take that focus.
        auto* edit = new QLineEdit(&window);
        auto* chart = new CReportChart(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(chart, 1);
        window.resize(800, 450);
        chart->SetSeries(BuildReportSeries(TwoHosts(), 0), 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        const time_t at = static_cast<time_t>(TimeOf(7));
        char expectedTime[128];
        std::tm local{};
        localtime_r(&at, &local);
        // The read-out's time line is the report time in local time, formatted with %c.
        std::strftime(expectedTime, sizeof expectedTime, "%c", &local);
        const QPointF beta(chart->XForTime(TimeOf(7)), chart->YForValue(75));
        // Moves 3 pixels right and 4 down from beta's point at 10:07. That point is still the
        // nearest, and ReadOut then names it.
        MoveMouse(chart, beta + QPointF(3, 4));
        // Three lines: label, time, then value and unit. Column 0's unit is %.
        QCOMPARE(chart->ReadOut(), QString("beta (10.0.0.2)\n%1\n75 %").arg(expectedTime));
        QVERIFY(edit->hasFocus());
        QCOMPARE(chart->focusPolicy(), Qt::NoFocus);

        const QPointF alpha(chart->XForTime(TimeOf(7)), chart->YForValue(25));
        // ReadOutAt works the read-out out for a point without moving the mouse.
        QCOMPARE(chart->ReadOutAt((alpha + QPointF(-2, 3)).toPoint()),
                 QString("alpha (10.0.0.1)\n%1\n25 %").arg(expectedTime));
        // Far from every line (the empty top of the plot, over the title) there is none.
        QCOMPARE(chart->ReadOutAt(QPoint(chart->width() - 2, 2)), QString());
        // The read-out is drawn: the box's background shows near the point.
        const QImage image = chart->RenderImage();
        // More than 100 pixels in the tool-tip base colour show that the read-out box is part of
        // the rendered image.
        QVERIFY(CountColor(image, chart->palette().color(QPalette::ToolTipBase)) > 100);
        QEvent leave(QEvent::Leave);
        // A Leave event clears the read-out.
        QCoreApplication::sendEvent(chart, &leave);
        QCOMPARE(chart->ReadOut(), QString());
    }

    void readOutAndAxisUseTheColumnsUnits() {
        CReportChartPanel panel;
        panel.resize(900, 500);
        // Alpha at 3 × 2^30 at 10:00 and 2^30 at 10:05. Each column then formats the same raw
        // value with its own unit.
        std::vector<OdbcTextRow> rows{Row(Stamp(0), "alpha", "", 3 * 1073741824LL),
                                      Row(Stamp(5), "alpha", "", 1073741824LL)};
        panel.SetRows(rows);
        const struct {
            const char* title;
            const char* value;  // at 10:05
        } cases[] = {{"CPU Load", "1073741824 %"}, {"CPU Threads", "1073741824"},
                     {"Disk Read", "1.0 GB/s"},    {"Disk Free", "1.00 PB"},
                     {"Mem Used", "1.00 GB"},      {"Net Link", "1 Gbps"}};
        for (const auto& c : cases) {
            // The panel's first combo box is taken as its column choice.
            auto* combo = panel.findChild<QComboBox*>();
            combo->setCurrentText(c.title);
            CReportChart* chart = panel.Chart();
            QCOMPARE(ReportChartColumns()[chart->Column()].title, c.title);
            // Alpha's point at 10:05, where its value is 2^30.
            const QPointF at(chart->XForTime(TimeOf(5)), chart->YForValue(1073741824.0));
            QVERIFY2(chart->ReadOutAt(at.toPoint()).endsWith(QString("\n") + c.value),
                     qPrintable(chart->ReadOutAt(at.toPoint())));
        }
    }

    void exportWritesThePngOfTheChart() {
        CReportChart chart;
        chart.resize(640, 360);
        chart.SetSeries(BuildReportSeries(TwoHosts(), 0), 0);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("chart.png");
        // An empty string means the export worked.
        QCOMPARE(chart.ExportPng(path), QString());
        QImage loaded;
        QVERIFY(loaded.load(path, "PNG"));
        QCOMPARE(loaded.size(), chart.size());
        // Both images are compared as RGB32, so a difference in pixel format alone does not fail.
        QCOMPARE(loaded.convertToFormat(QImage::Format_RGB32),
                 chart.RenderImage().convertToFormat(QImage::Format_RGB32));

        // A folder that does not exist: the text names the file and the reason.
        const QString bad = dir.filePath("missing/chart.png");
        // When the folder is missing, the error names the path and the system's reason, and no
        // file is left behind.
        const QString error = chart.ExportPng(bad);
        QVERIFY2(error.contains(bad) && error.contains("No such file"), qPrintable(error));
        QVERIFY(!QFile::exists(bad));
    }

    // The panel's saving: the image, or an error box saying why (a file that takes no data: a
    // link to /dev/full, after the question to replace it).
    void saveAsPngTellsAFailure() {
        CReportChartPanel panel;
        panel.resize(700, 400);
        panel.SetRows(TwoHosts());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString full = dir.filePath("full.png");
        // The link makes the name exist, so the panel asks to replace it, and writing to /dev/full
        // fails for lack of space.
        QVERIFY(QFile::link("/dev/full", full));
        for (const QString& path : {dir.filePath("saved.png"), full}) {
            QStringList boxes;
            // Answers the boxes as a user would, once the panel's loop shows them.
            QTimer answer;
            // Every 20 ms, visible message boxes are recorded and then answered. Yes is clicked
            // where offered; otherwise the box is closed. This lets SaveAsPngTo's boxes return.
            answer.setInterval(20);
            connect(&answer, &QTimer::timeout, [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(top);
                    if (!box || !box->isVisible()) continue;
                    boxes << box->text();
                    if (box->button(QMessageBox::Yes)) {
                        box->button(QMessageBox::Yes)->click();
                    } else {
                        box->close();
                    }
                }
            });
            answer.start();
            const bool saved = panel.SaveAsPngTo(path);
            answer.stop();
            // For the full file there are two boxes: the replace question, then the failure naming
            // the path. A new file saves with no box, at the chart's size.
            if (path == full) {
                QVERIFY(!saved);
                QCOMPARE(boxes.size(), 2);
                QVERIFY2(boxes[0].contains("already exists"), qPrintable(boxes[0]));
                QVERIFY2(boxes[1].startsWith("Failed to save the chart as " + full + ": "),
                         qPrintable(boxes[1]));
            } else {
                QVERIFY(saved);
                QCOMPARE(boxes, QStringList());
                QCOMPARE(QImage(path).size(), panel.Chart()->size());
            }
        }
    }

    void noRowsShowTheNoDataState() {
        CReportChartPanel panel;
        panel.resize(640, 360);
        panel.SetRows(TwoHosts());
        // The panel's first push button is taken as its save button.
        auto* save = panel.findChild<QPushButton*>();
        QVERIFY(save->isEnabled());
        // With rows, colour 0 is drawn, so the cleared state below differs from it.
        QVERIFY(CountColor(panel.Chart()->RenderImage(), CReportChart::SeriesColor(0)) > 0);

        // No rows at all, and a row whose time does not parse, must both leave the chart empty.
        for (const auto& rows : {std::vector<OdbcTextRow>{},
                                 std::vector<OdbcTextRow>{Row("garbage", "alpha", "", 5)}}) {
            panel.SetRows(rows);
            CReportChart* chart = panel.Chart();
            QVERIFY(chart->IsEmpty());
            QVERIFY(!save->isEnabled());
            const QImage image = chart->RenderImage();
            // No series colour is drawn anywhere in the empty state.
            for (std::size_t i = 0; i < kMaxReportSeries; ++i) {
                QCOMPARE(CountColor(image, CReportChart::SeriesColor(i)), 0);
            }
            QCOMPARE(chart->ReadOutAt(chart->PlotRect().center()), QString());
            // The "No data" text is drawn in the plot's middle.
            const QRect middle(chart->PlotRect().center() - QPoint(40, 10), QSize(80, 20));
            QVERIFY(CountColor(image.copy(middle), chart->palette().color(QPalette::WindowText)) >
                    5);
        }
    }

    void hostsBeyondEightAreListed() {
        std::vector<OdbcTextRow> rows;
        const std::string longName(120, 'x');
        // Eleven hosts: host h reports h × 10 at 10:00 and 10:09. The eleventh has a 120-character
        // name.
        for (int h = 1; h <= 11; ++h) {
            const std::string name = h == 11 ? longName : "host" + std::to_string(h);
            rows.push_back(Row(Stamp(0), name, "10.0.1." + std::to_string(h), h * 10));
            rows.push_back(Row(Stamp(9), name, "10.0.1." + std::to_string(h), h * 10));
        }
        CReportChart chart;
        chart.resize(700, 400);
        chart.SetSeries(BuildReportSeries(rows, 0), 0);
        // Only kMaxReportSeries hosts are drawn. The three lowest, at 30, 20 and 10, are listed
        // from the highest down.
        QCOMPARE(chart.Series().shown.size(), kMaxReportSeries);
        QCOMPARE(chart.NotShownText(),
                 QString("Not shown: host3 (10.0.1.3), host2 (10.0.1.2), host1 (10.0.1.1)"));
        const QImage image = chart.RenderImage();
        for (std::size_t i = 0; i < kMaxReportSeries; ++i) {
            // The busiest come first, so shown series i sits at (11 − i) × 10. The long-named
            // host, at 110, takes colour 0.
            const double value = (11 - static_cast<double>(i)) * 10;
            QVERIFY(ColorNear(image, chart.XForTime(TimeOf(4)), chart.YForValue(value),
                              CReportChart::SeriesColor(i)));
            // Every legend row fits inside the widget.
            QVERIFY(chart.rect().contains(chart.LegendRect(i)));
        }
        // The long name is cut in the legend and whole in its tip; a short one has no tip.
        QCOMPARE(TipAt(&chart, chart.LegendRect(0).center()),
                 QString::fromStdString(longName + " (10.0.1.11)"));
        QCOMPARE(TipAt(&chart, chart.LegendRect(1).center()), QString());

        // A narrow chart cuts the list and tells it whole in the tip.
        chart.resize(330, 300);
        const QRect plot = chart.PlotRect();
        const int below = plot.bottom() + 1;
        QString tip;
        // Scans every second row below the plot at x = 20 until a tip appears. The tip must hold
        // the whole list that the narrow width cuts.
        for (int y = below; y < chart.height() && tip.isEmpty(); y += 2) {
            tip = TipAt(&chart, QPoint(20, y));
        }
        QCOMPARE(tip, chart.NotShownText());
    }
};

ORVANE_UI_TEST(ReportChartTest);
#include "report_chart_test.moc"
