// The main window's history of one host: building and drawing its six charts over 24 hours of
// passes, at the size the panel gives them.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

#include "OffscreenBenchMain.h"
#include "app/HistorySeries.h"
#include "ui/charts/ReportChart.h"

namespace {

// Fixed wall-clock base for the passes: pass t is stamped kWall + t, so the day of passes ends at
// kWall + kDay, which the benchmark uses as the end of its time window.
constexpr time_t kWall = 1'800'000'000;
constexpr int kDay = 24 * 3600;

// A day of one pass a second of a host whose values wander.
const ValueHistory& DayOfPasses() {
    // Built once, on the first call, through a function-local static, so every benchmark iteration
    // reads the same 86,400 passes and building them stays out of the timing.
    static const auto history = [] {
        auto h = std::make_unique<ValueHistory>();
        CHostSamples s;
        // One "_Total" name in each processor, disk and network list, so each sample array below
        // holds exactly one value.
        s.m_arrCpuNames = s.m_arrDiskNames = s.m_arrNetNames = {"_Total"};
        for (int t = 0; t < kDay; ++t) {
            // A sine of period 2π·900 s swinging 40 around 50, plus t % 7, so values stay between
            // 10 and 96; t = 1 gives 50 + 0.04 + 1, truncated to 51.
            const auto wave = static_cast<uint64_t>(50 + 40 * std::sin(t / 900.0) + t % 7);
            s.m_arrCpuLoad = {wave};
            // Shifting by 16 multiplies the wave by 65,536, e.g. 50 becomes 3,276,800.
            s.m_arrDiskRead = s.m_arrDiskWrite = s.m_arrNetReceive = s.m_arrNetSend = {wave << 16};
            s.m_arrDiskReadTime = s.m_arrDiskWriteTime = s.m_arrDiskFreePercent = {wave};
            s.m_arrDiskFreeMB = {wave << 10};
            s.m_arrNetLink = {1'000'000'000};
            s.m_nMemUsed = wave << 26;
            s.m_nMemPagefile = wave / 2;
            h->AddPass(s, t, kWall + t);
        }
        return h;
    }();
    return *history;
}

void BM_DrawSixChartsOfADay(benchmark::State& state) {
    const ValueHistory& history = DayOfPasses();
    // One chart per HistoryCharts() entry, created and sized before the timed loop so widget
    // construction is not measured.
    std::vector<std::unique_ptr<CReportChart>> charts;
    for (std::size_t i = 0; i < HistoryCharts().size(); ++i) {
        charts.push_back(std::make_unique<CReportChart>());
        charts.back()->resize(290, 200);
    }
    QImage image(QSize(290, 200), QImage::Format_ARGB32_Premultiplied);
    const time_t until = kWall + kDay;
    for (auto _ : state) {
        for (std::size_t i = 0; i < charts.size(); ++i) {
            const HistoryChart& chart = HistoryCharts()[i];
            // The series is rebuilt inside the timed loop, so each iteration measures building
            // from the history as well as drawing.
            charts[i]->SetSeries(BuildHistorySeries(history, chart, 0, HistorySpan::Day, until),
                                 HistoryColumn(chart.values.front()));
            charts[i]->SetTimeWindow(until - kDay, until);
            charts[i]->SetThresholds({75});
            // A new painter per chart on the shared image; it is destroyed at the end of each loop
            // body, before the next chart opens another on the same image.
            QPainter painter(&image);
            charts[i]->Render(painter);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawSixChartsOfADay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
