// The Report Log's chart: drawing 100,000 points (8 hosts, 12,500 reports each, a report every
// minute) into a 1200 x 600 image, and reading the rows the window hands over into series.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "OffscreenBenchMain.h"
#include "app/ReportSeries.h"
#include "ui/charts/ReportChart.h"

namespace {

// 8 × 12,500 = 100,000 rows, reserved up front.
constexpr int kHosts = 8;
constexpr int kReports = 12500;

std::vector<OdbcTextRow> Rows() {
    std::vector<OdbcTextRow> rows;
    rows.reserve(kHosts * kReports);
    const time_t start = 1797120000;           // 2026-12-13
    // r counts down, so the first rows are the latest, and consecutive r values are 60 s apart.
    for (int r = kReports - 1; r >= 0; --r) {  // newest first, as the window lists them
        std::tm local{};
        const time_t when = start + r * 60;
        // Stamps are formatted in the local time zone; consecutive r values still differ by one
        // minute.
        localtime_r(&when, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        for (int h = 0; h < kHosts; ++h) {
            // A noisy daily wave per host, so every pixel column has a real spread.
            const double wave = 40 + 30 * std::sin(r / 200.0 + h) + (r * 7919 + h * 104729) % 17;
            // IDs are unique across hosts and reports: r = 1, h = 2 gives 10.
            OdbcTextRow row{std::to_string(r * kHosts + h), stamp, "host" + std::to_string(h),
                            "10.0.0." + std::to_string(h + 1)};
            // Twelve value columns, the v-th being the truncated wave times v + 1; 40 gives 40, 80
            // and so on up to 480.
            for (int v = 0; v < 12; ++v)
                row.push_back(std::to_string(static_cast<long>(wave) * (v + 1)));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

const std::vector<OdbcTextRow>& SharedRows() {
    // Generated once and shared, so row generation stays out of every benchmark's timing.
    static const std::vector<OdbcTextRow> rows = Rows();
    return rows;
}

void BM_DrawHundredThousandPoints(benchmark::State& state) {
    CReportChart chart;
    chart.resize(1200, 600);
    // The series is built once outside the loop, so only Render is timed; the shown points are
    // counted for the reported counter.
    chart.SetSeries(BuildReportSeries(SharedRows(), 0), 0);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    std::size_t points = 0;
    for (const auto& series : chart.Series().shown) points += series.points.size();
    for (auto _ : state) {
        QPainter painter(&image);
        chart.Render(painter);
        // Ends the painter before the image's bits are read, so each iteration's drawing is
        // finished.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_DrawHundredThousandPoints)->Unit(benchmark::kMillisecond);

void BM_ReadRowsIntoSeries(benchmark::State& state) {
    for (auto _ : state) {
        // Times both parsing the text rows and building the first column's series.
        const ReportSamples samples = ReadReportSamples(SharedRows());
        benchmark::DoNotOptimize(BuildReportSeries(samples, 0));
    }
}
BENCHMARK(BM_ReadRowsIntoSeries)->Unit(benchmark::kMillisecond);

void BM_ChooseAnotherColumn(benchmark::State& state) {
    const ReportSamples samples = ReadReportSamples(SharedRows());
    std::size_t column = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildReportSeries(samples, column));
        // Cycles through every chart column, so each iteration builds a different column from the
        // same parsed samples.
        column = (column + 1) % ReportChartColumns().size();
    }
}
BENCHMARK(BM_ChooseAnotherColumn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
