#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/ReportSeries.h"

class QPainter;

// A line chart of one value over time: one coloured line per series (a host, or one of a
// host's values), a legend, the hosts left out, axes in local time and the value's own units,
// and a read-out of the point nearest the mouse. Optionally a fixed time window, thresholds as
// dashed lines and marks on the time axis. A point whose value is NaN breaks its line. Lines
// are reduced to the lowest and highest value of each pixel column, so the drawing time
// follows the width and not the number of points. Never takes the focus.
// User-interface thread only.
class CReportChart : public QWidget {
    Q_OBJECT

public:
    struct AxisTick {
        double at;       // time or value
        QString text;    // first line
        QString second;  // time axis: the date below, where it changes
    };

    explicit CReportChart(QWidget* parent = nullptr);

    // The series to draw and the column they belong to (an index into ReportChartColumns).
    void SetSeries(ReportSeriesSet series, std::size_t column);
    // The series to draw in the units and with the title of column.
    void SetSeries(ReportSeriesSet series, const ReportColumn& column);
    // The title above the plot; empty: the column's.
    void SetTitle(const QString& title);
    QString Title() const;
    // The time axis runs from from to to whatever the data; to <= from: it follows the data.
    void SetTimeWindow(time_t from, time_t to);
    // Values drawn as dashed lines across the plot; the value axis reaches up to them.
    void SetThresholds(std::vector<double> thresholds);
    const std::vector<double>& Thresholds() const { return m_thresholds; }
    // Times marked with a triangle on the time axis.
    void SetMarks(std::vector<time_t> marks);
    const std::vector<time_t>& Marks() const { return m_marks; }
    // Off: no legend, the plot takes its room (a chart of one line named by its title).
    void SetLegendShown(bool on);
    // Off: the time axis shows times only, without the row of dates below them.
    void SetDateRow(bool on);
    // The colour of thresholds and marks.
    static QColor AlertColor();
    const ReportSeriesSet& Series() const { return m_series; }
    std::size_t Column() const { return m_column; }
    bool IsEmpty() const { return m_series.Empty(); }

    // Where the current size puts the plot, a time and a value (in widget pixels).
    QRect PlotRect() const;
    double XForTime(double time) const;
    double YForValue(double value) const;
    // The axis ranges the current data and size give.
    double TimeFrom() const;
    double TimeTo() const;
    double ValueTop() const;
    // The ticks the axes show at the current size, first to last.
    const std::vector<AxisTick>& TimeAxis() const;
    const std::vector<AxisTick>& ValueAxis() const;

    // The legend's row of the series at index: beside the plot, or right of the title when
    // the chart is narrow; empty when it does not fit.
    QRect LegendRect(std::size_t index) const;

    // The colour of the series at index (in Series().shown order).
    static QColor SeriesColor(std::size_t index);

    // "host\ntime\nvalue" of the point nearest pos (within reach of the plot), else empty;
    // ReadOut is the one shown for the mouse's last position.
    QString ReadOutAt(QPoint pos) const;
    QString ReadOut() const { return m_readOut; }
    // "Not shown: a, b" when hosts were left out, else empty.
    QString NotShownText() const;

    // The chart as drawn at the current size.
    QImage RenderImage() const;
    void Render(QPainter& painter) const;
    // Writes RenderImage as a PNG file; empty on success, else why it failed.
    QString ExportPng(const QString& path) const;

    QSize sizeHint() const override { return {640, 360}; }
    QSize minimumSizeHint() const override { return {320, 200}; }
    // What the plot says when there is nothing to draw ("No data").
    void SetEmptyText(const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Hover {
        int series = -1;
        std::size_t point = 0;
    };

    // Works out the parts below for the current size and data; cached until either changes.
    void EnsureLayout() const;
    void ValueTicks(int plotHeight) const;
    void TimeTicks(int plotWidth) const;
    Hover NearestPoint(QPoint pos) const;
    QString ReadOutText(const Hover& hover) const;
    QString ValueText(double value) const;
    void DrawAxes(QPainter& painter) const;
    void DrawSeries(QPainter& painter) const;
    void DrawLegend(QPainter& painter) const;
    void DrawHover(QPainter& painter) const;
    void DrawAlerts(QPainter& painter) const;
    double TopValue() const;
    // The axis' range for a top tick: a few pixels more, so a line on that tick stays inside.
    static double WithHeadroom(double topTick, int plotHeight);

    ReportSeriesSet m_series;
    std::size_t m_column = 0;
    ReportColumn m_columnInfo;
    QString m_title;
    time_t m_windowFrom = 0, m_windowTo = 0;
    std::vector<double> m_thresholds;
    std::vector<time_t> m_marks;
    bool m_legendShown = true;
    bool m_dateRow = true;
    QString m_noData = "No data";

    // Worked out by EnsureLayout, which a hidden widget's resize does not announce.
    mutable QSize m_layoutSize;
    mutable QRect m_plot;
    mutable QRect m_legend;
    mutable QRect m_notShown;
    mutable double m_timeFrom = 0;
    mutable double m_timeTo = 1;
    mutable double m_valueTop = 1;
    mutable std::vector<AxisTick> m_valueTicks;
    mutable std::vector<AxisTick> m_timeTicks;
    mutable std::vector<QRect> m_legendRows;
    mutable bool m_notShownElided = false;

    Hover m_hover;
    std::optional<QPoint> m_mouse;  // over the chart, where it was last
    QString m_readOut;
};
