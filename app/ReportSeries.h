#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/odbc/OdbcStatement.h"

// What the Report Log's chart draws: the rows shown in the window (as QueryLog returns them:
// ID, ADDTIME, HOSTNAME, HOSTADDRESS, then the twelve values) turned into one time series per
// host for one value column. Pure data, no I/O; any thread.

// How the values of a column grow: the chart's axis picks its steps so the texts stay whole.
enum class ReportUnit { Count, Percent, Bytes, Rate, Bits };

struct ReportColumn {
    const char* title;  // as the Report Log's column title
    std::size_t field;  // index of the value in a query row
    ReportUnit unit;
    uint64_t bytesPerValue;           // stored megabytes count 1048576 bytes, others 1
    std::string (*format)(uint64_t);  // the stored value as the Report Log shows it
};

// The twelve value columns, in the Report Log's column order.
const std::vector<ReportColumn>& ReportChartColumns();

struct ReportPoint {
    time_t time = 0;
    double value = 0;
};

struct ReportHostSeries {
    std::string hostName;
    std::string hostAddress;
    std::vector<ReportPoint> points;  // oldest first
    double mean = 0;

    // "name (address)", or whichever of the two is not empty.
    std::string Label() const;
};

struct ReportSeriesSet {
    std::vector<ReportHostSeries> shown;  // the busiest first
    std::vector<std::string> leftOut;     // labels of the hosts not shown, the busiest first
    time_t firstTime = 0;                 // over the shown series
    time_t lastTime = 0;
    double maxValue = 0;

    bool Empty() const { return shown.empty(); }
};

inline constexpr std::size_t kMaxReportSeries = 8;

// The rows read once, so that choosing another column reads no text again.
struct ReportSamples {
    struct Sample {
        time_t time = 0;
        std::size_t host = 0;             // index into hosts
        std::array<double, 12> values{};  // NaN where the stored text is no number
    };
    std::vector<std::pair<std::string, std::string>> hosts;  // name and address
    std::vector<Sample> samples;                             // rows with a readable ADDTIME
};
ReportSamples ReadReportSamples(const std::vector<OdbcTextRow>& rows);

// The series of column (an index into ReportChartColumns) for rows: one per host name and
// address, the hosts with the highest mean value shown (ties by label), at most maxSeries of
// them. Rows whose time or value does not read as one are left out.
ReportSeriesSet BuildReportSeries(const ReportSamples& samples, std::size_t column,
                                  std::size_t maxSeries = kMaxReportSeries);
ReportSeriesSet BuildReportSeries(const std::vector<OdbcTextRow>& rows, std::size_t column,
                                  std::size_t maxSeries = kMaxReportSeries);

// The series with at least one point, the hosts with the highest mean value first (ties by
// label), at most maxSeries of them shown and the others named as left out. Points are in
// time order; NaN values (breaks in a line) count for neither the mean nor the axis.
ReportSeriesSet RankReportSeries(std::vector<ReportHostSeries> series, std::size_t maxSeries);

// A stored ADDTIME ("2026-12-13 08:05:09", fractions of a second ignored) as local time.
std::optional<time_t> ParseStoredTime(const std::string& stored);
