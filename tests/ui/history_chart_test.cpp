// The history charts: a host's values drawn where they are, a reconnection as a break in the
// line, rule thresholds as dashed lines, firings on the time axis, the read-out under the
// mouse, several hosts in one chart, and a dark palette; on images rendered offscreen.
#include <QPalette>
#include <QtTest>
#include <cmath>

#include "app/HistorySeries.h"
#include "support/ChartPixels.h"
#include "support/DarkPalette.h"
#include "support/UiTest.h"
#include "ui/charts/ReportChart.h"

namespace {

// Rounded down to a whole minute, so kStart and every kStart + 60 n fall on minute boundaries.
constexpr time_t kStart = 1'800'000'000 - 1'800'000'000 % 60;

// Samples whose every value is v.
CHostSamples Samples(uint64_t v) {
    // Each kind of value gets one item, named "_Total", holding v.
    CHostSamples s;
    s.m_arrCpuNames = {"_Total"};
    s.m_arrDiskNames = {"_Total"};
    s.m_arrNetNames = {"_Total"};
    s.m_arrCpuLoad = {v};
    for (auto* a : {&s.m_arrDiskRead, &s.m_arrDiskReadTime, &s.m_arrDiskWrite,
                    &s.m_arrDiskWriteTime, &s.m_arrDiskFreeMB, &s.m_arrDiskFreePercent,
                    &s.m_arrNetReceive, &s.m_arrNetSend, &s.m_arrNetLink}) {
        *a = {v};
    }
    // Disk write is half of v, so in the disk chart the Write line sits at half the height of
    // Read.
    s.m_arrDiskWrite = {v / 2};
    s.m_nMemUsed = s.m_nMemPagefile = v;
    return s;
}

// Ten minutes of a host: load 20 % for four minutes, away for two, then 80 % for four.
void FillHost(ValueHistory& history) {
    // One pass per second for 240 seconds; the break then leaves 240..359 with no passes.
    for (int t = 0; t < 240; ++t) history.AddPass(Samples(20), 1000 + t, kStart + t);
    history.MarkBreak();
    for (int t = 360; t < 600; ++t) history.AddPass(Samples(80), 1000 + t, kStart + t);
}

// Looks a chart up by title; an unknown title gives the first chart instead of failing.
const HistoryChart& Chart(const char* title) {
    for (const HistoryChart& chart : HistoryCharts()) {
        if (QString(chart.title) == title) return chart;
    }
    return HistoryCharts().front();
}

// A chart of one host's CPU load over the last 15 minutes, as the main window sets it up.
void ShowLoad(CReportChart& chart, const ValueHistory& history) {
    // The last pass is at kStart + 599, so a 900-second window ending here has no data in its
    // first 300 seconds.
    const time_t until = kStart + 600;
    // A fixed size, so XForTime and YForValue map to the same pixels on every run.
    chart.resize(600, 240);
    chart.SetLegendShown(false);
    chart.SetSeries(
        BuildHistorySeries(history, Chart("CPU load"), 0, HistorySpan::Minutes15, until),
        HistoryColumn(CPULOAD));
    chart.SetTimeWindow(until - 900, until);
}

}  // namespace

class HistoryChartTest : public QObject {
    Q_OBJECT

private slots:
    void valuesAreDrawnWhereTheyAreAndAGapStaysEmpty() {
        ValueHistory history;
        FillHost(history);
        CReportChart chart;
        ShowLoad(chart, history);
        QCOMPARE(chart.Title(), QString("CPU - Load"));
        // The window starts 900 s before kStart + 600, at kStart - 300.
        QCOMPARE(chart.TimeFrom(), double(kStart + 600 - 900));
        QCOMPARE(chart.TimeTo(), double(kStart + 600));
        const QImage image = chart.RenderImage();
        const QColor line = CReportChart::SeriesColor(0);

        // Each case checks the line colour near a time and value: values where they were recorded,
        // and at second 300, in the break, none at 20, at 80 or at the 50 a line joined over the
        // gap would cross.
        struct Case {
            int second;
            double value;
            bool drawn;
        } cases[] = {{10, 20, true},   {200, 20, true},  {400, 80, true},
                     {590, 80, true},  {300, 20, false}, {300, 80, false},
                     {300, 50, false}, {200, 80, false}, {400, 20, false}};
        for (const Case& c : cases) {
            const double x = chart.XForTime(double(kStart + c.second));
            const double y = chart.YForValue(c.value);
            QVERIFY2(ColorNear(image, x, y, line) == c.drawn,
                     qPrintable(QString("second %1, value %2").arg(c.second).arg(c.value)));
        }
        // Nothing before the first pass.
        QVERIFY(!ColorNear(image, chart.XForTime(double(kStart - 60)), chart.YForValue(20), line));
    }

    void aValueOnTheAxisTopIsDrawnInsideThePlot() {
        ValueHistory history;
        // Every five seconds: a line of fewer points than pixels, drawn with its wide pen.
        for (int t = 0; t < 600; t += 5) history.AddPass(Samples(100), 1000 + t, kStart + t);
        CReportChart chart;
        ShowLoad(chart, history);
        // The top tick of the value axis is exactly 100, so the data touches the axis top.
        QCOMPARE(chart.ValueAxis().back().at, 100.0);
        const QRect plot = chart.PlotRect();
        // At least 3 pixels below the plot's top leaves room for the wide pen inside the plot.
        QVERIFY2(chart.YForValue(100) >= plot.top() + 3,
                 qPrintable(QString::number(chart.YForValue(100))));
        const QImage image = chart.RenderImage();
        const QColor line = CReportChart::SeriesColor(0);
        int drawn = 0, onEdge = 0;
        // 60, 90, ... 510 are 16 times, hence drawn == 16.
        for (int t = 60; t < 540; t += 30) {
            const double x = chart.XForTime(double(kStart + t));
            drawn += ColorNear(image, x, chart.YForValue(100), line);
            // A tolerance of 0 on the row just above the plot finds any pixel of the line drawn
            // outside it.
            onEdge += ColorNear(image, x, plot.top() - 1, line, 0);
        }
        QVERIFY2(drawn == 16 && onEdge == 0,
                 qPrintable(QString("%1 drawn, %2 on the edge").arg(drawn).arg(onEdge)));
    }

    void thresholdsAreDashedLinesTheAxisReachesAndFiringsSitOnTheTimeAxis() {
        ValueHistory history;
        FillHost(history);
        CReportChart chart;
        ShowLoad(chart, history);
        chart.SetThresholds({90});
        // kStart - 3000 lies before the window's start at kStart - 300, so only the first mark
        // should appear.
        chart.SetMarks({kStart + 420, kStart - 3000});  // the second is outside the window
        // The data reaches only 80, so the axis must extend to show the 90 threshold.
        QVERIFY(chart.ValueTop() >= 90);
        const QImage image = chart.RenderImage();
        const QColor alert = CReportChart::AlertColor();
        const QRect plot = chart.PlotRect();
        const int y = static_cast<int>(std::lround(chart.YForValue(90)));
        int on = 0, off = 0;
        for (int x = plot.left() + 2; x < plot.right() - 2; ++x) {
            (ColorNear(image, x, y, alert, 0) ? on : off) += 1;
        }
        // More than a quarter of the row in the alert colour shows the threshold is drawn; more
        // than a tenth without it shows gaps between dashes.
        QVERIFY2(on > plot.width() / 4, qPrintable(QString("%1 of the line drawn").arg(on)));
        QVERIFY2(off > plot.width() / 10, "the threshold is not dashed");
        // The firing: a triangle standing on the axis at its time.
        QVERIFY(ColorNear(image, chart.XForTime(double(kStart + 420)), plot.bottom() - 2, alert));
        // Second 300 has no firing, so no alert colour sits on the axis there.
        QVERIFY(!ColorNear(image, chart.XForTime(double(kStart + 300)), plot.bottom() - 2, alert));
    }

    void hoverReadsOutTimeAndValueInTheValuesUnits() {
        ValueHistory history;
        FillHost(history);
        CReportChart chart;
        ShowLoad(chart, history);
        // At second 500 the host is at 80, in the second stretch.
        const QPointF at(chart.XForTime(double(kStart + 500)), chart.YForValue(80));
        MoveMouse(&chart, at);
        const QStringList lines = chart.ReadOut().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("Load"));
        // Only hours and minutes are compared, and in the C locale, so the exact second of the
        // read-out does not matter.
        QVERIFY2(lines[1].contains(QLocale::c().toString(
                     QDateTime::fromSecsSinceEpoch(kStart + 500).time(), "HH:mm:")),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], QString("80 %"));
        // Over the gap the nearest pass is read out, never an invented value.
        MoveMouse(&chart, QPointF(chart.XForTime(double(kStart + 300)), chart.YForValue(50)));
        QVERIFY(!chart.ReadOut().contains("50 %"));
    }

    void twoValuesShareAChartWithALegendInTheirOwnUnits() {
        ValueHistory history;
        for (int t = 0; t < 60; ++t) {
            // 3 x 1048576 bytes per pass, so the axis ticks come out in MB/s.
            history.AddPass(Samples(3 * 1048576), 1000 + t, kStart + t);
        }
        CReportChart chart;
        chart.resize(600, 240);
        const HistoryChart& disk = Chart("Disk read and write");
        chart.SetSeries(BuildHistorySeries(history, disk, 0, HistorySpan::Minutes15, kStart + 60),
                        HistoryColumn(disk.values.front()));
        // The disk chart shows Read and Write together; the legend is left at its default here,
        // unlike in ShowLoad, so LegendRect(1) is not empty.
        QCOMPARE(chart.Series().shown.size(), 2u);
        QCOMPARE(QString::fromStdString(chart.Series().shown[0].Label()), QString("Read"));
        QCOMPARE(QString::fromStdString(chart.Series().shown[1].Label()), QString("Write"));
        QVERIFY(!chart.LegendRect(1).isEmpty());
        QStringList ticks;
        for (const auto& tick : chart.ValueAxis()) ticks << tick.text;
        QVERIFY2(ticks.join(' ').contains("MB/s"), qPrintable(ticks.join(' ')));
        const QImage image = chart.RenderImage();
        const double x = chart.XForTime(double(kStart + 30));
        QVERIFY(ColorNear(image, x, chart.YForValue(3 * 1048576), CReportChart::SeriesColor(0)));
        // Write is half of Read (see Samples), so its line is at 1.5 x 1048576.
        QVERIFY(ColorNear(image, x, chart.YForValue(1.5 * 1048576), CReportChart::SeriesColor(1)));
    }

    void severalHostsAreOneLineEachTheBusiestFirstAndNineAreTooMany() {
        std::vector<std::unique_ptr<ValueHistory>> histories;
        std::vector<HistoryHost> hosts;
        // Host h runs at load 10 h, from 0 for host0 to 80 for host8.
        for (int h = 0; h < 9; ++h) {
            histories.push_back(std::make_unique<ValueHistory>());
            for (int t = 0; t < 30; ++t) {
                histories.back()->AddPass(Samples(uint64_t(10 * h)), 1000 + t, kStart + t);
            }
            hosts.push_back({"host" + std::to_string(h), "10.0.0." + std::to_string(h),
                             histories.back().get()});
        }
        const ReportSeriesSet set =
            BuildHostsHistorySeries(hosts, CPULOAD, HistorySpan::Hour, kStart + 30);
        // At most 8 lines: sorted busiest first, host8 at 80 leads and host0 at 0 is the one left
        // out.
        QCOMPARE(set.shown.size(), 8u);
        QCOMPARE(set.shown.front().Label(), std::string("host8 (10.0.0.8)"));
        QCOMPARE(set.leftOut, std::vector<std::string>{"host0 (10.0.0.0)"});
        // maxValue is the highest value among the hosts, 80.
        QCOMPARE(set.maxValue, 80.0);
    }

    void aDarkPaletteDrawsOnDarkWithLightText() {
        ValueHistory history;
        FillHost(history);
        CReportChart chart;
        const QPalette dark = DarkPalette();
        // The palette is set before ShowLoad, so everything the chart draws uses it.
        chart.setPalette(dark);
        ShowLoad(chart, history);
        const QImage image = chart.RenderImage();
        const QRect plot = chart.PlotRect();
        // The plot is filled with Base and the area around it with Window, both checked a few
        // pixels in from their edges.
        QVERIFY(
            Near(image.pixelColor(plot.left() + 3, plot.top() + 3), dark.color(QPalette::Base)));
        QVERIFY(Near(image.pixelColor(2, 2), dark.color(QPalette::Window)));
        // More than 20 pixels in WindowText show the labels and title are drawn in the light text
        // colour.
        QVERIFY(CountColor(image, dark.color(QPalette::WindowText)) > 20);  // labels and title
    }
};

ORVANE_UI_TEST(HistoryChartTest);
#include "history_chart_test.moc"
