/*
 * Turns Report Log query rows into per-host time series for one value column. ReadReportSamples
 * parses each row once into a time and twelve numbers, numbering hosts in the order they first
 * appear. BuildReportSeries takes one column, groups its points by host and sorts them by time.
 * RankReportSeries then orders hosts by mean, splits shown from left-out ones and spans time and
 * maximum over the shown. Stored times are read as local time through an hour cache that reuses
 * one mktime result for all rows of the same hour.
 */
#include "app/ReportSeries.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>

#include "engine/ValueFormat.h"

namespace {

std::string Plain(uint64_t value) {
    return std::to_string(value);
}
// The stored value counts megabytes, so 512 becomes 536870912 bytes before formatting.
std::string Megabytes(uint64_t value) {
    return CValueFormat::FormatBytes(value * 1048576);
}

struct StoredTime {
    std::tm hour{};   // the local hour, minutes and seconds zero
    int seconds = 0;  // into that hour
};

// All six numbers must read, or the text is rejected; anything after the seconds, such as a
// fraction, is ignored by sscanf. A second of 60 is accepted.
std::optional<StoredTime> ReadStoredTime(const std::string& stored) {
    StoredTime read;
    std::tm& tm = read.hour;
    int minute = 0;
    int second = 0;
    if (std::sscanf(stored.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &minute, &second) != 6) {
        return std::nullopt;
    }
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour < 0 ||
        tm.tm_hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) {
        return std::nullopt;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // Lets mktime decide whether daylight saving time applies to that hour.
    tm.tm_isdst = -1;
    // Seconds into the hour, e.g. 08:05:09 gives 5 * 60 + 9 = 309.
    read.seconds = minute * 60 + second;
    return read;
}

// mktime is slow next to the rest; rows of one hour share it, and clocks change on the hour.
class HourCache {
public:
    std::optional<time_t> Parse(const std::string& stored) {
        auto read = ReadStoredTime(stored);
        if (!read) return std::nullopt;
        const std::tm& tm = read->hour;
        // Packs year, month, day and hour into one number that differs for every hour, since day
        // stays within 1 to 31 and hour below 24.
        const long key = ((tm.tm_year * 12L + tm.tm_mon) * 31 + tm.tm_mday) * 24 + tm.tm_hour;
        if (key != m_key) {
            // mktime normalises its argument, so it works on a copy.
            std::tm copy = tm;
            const time_t start = std::mktime(&copy);
            // A failed mktime returns nothing and leaves the cached hour as it was.
            if (start == -1) return std::nullopt;
            m_key = key;
            m_start = start;
        }
        // Adding the seconds to the hour's start holds because clocks change only on the hour.
        return m_start + read->seconds;
    }

private:
    long m_key = -1;
    time_t m_start = 0;
};

// Null both for an index past the row's end and for a database NULL.
const std::string* Field(const OdbcTextRow& row, std::size_t index) {
    return index < row.size() && row[index] ? &*row[index] : nullptr;
}

}  // namespace

// Each column's field is its index in a query row; its index into a sample's twelve values is
// field - 4.
const std::vector<ReportColumn>& ReportChartColumns() {
    // ID, ADDTIME, HOSTNAME and HOSTADDRESS come first in a row.
    static const std::vector<ReportColumn> columns = {
        {"CPU Load", 4, ReportUnit::Percent, 1, CValueFormat::FormatPercent},
        {"CPU Threads", 5, ReportUnit::Count, 1, Plain},
        {"CPU Processes", 6, ReportUnit::Count, 1, Plain},
        {"Disk Read", 7, ReportUnit::Rate, 1, CValueFormat::FormatRate},
        {"Disk Write", 8, ReportUnit::Rate, 1, CValueFormat::FormatRate},
        {"Disk Free", 9, ReportUnit::Bytes, 1048576, Megabytes},
        {"Mem Used", 10, ReportUnit::Bytes, 1, CValueFormat::FormatBytes},
        {"Mem Pages/s", 11, ReportUnit::Count, 1, Plain},
        {"Mem Pagefile", 12, ReportUnit::Percent, 1, CValueFormat::FormatPercent},
        {"Net Send", 13, ReportUnit::Rate, 1, CValueFormat::FormatRate},
        {"Net Receive", 14, ReportUnit::Rate, 1, CValueFormat::FormatRate},
        {"Net Link", 15, ReportUnit::Bits, 1, CValueFormat::FormatBits},
    };
    return columns;
}

std::string ReportHostSeries::Label() const {
    if (hostName.empty()) return hostAddress;
    if (hostAddress.empty()) return hostName;
    return hostName + " (" + hostAddress + ")";
}

std::optional<time_t> ParseStoredTime(const std::string& stored) {
    // A fresh cache per call, so no hour is kept between calls.
    return HourCache().Parse(stored);
}

ReportSamples ReadReportSamples(const std::vector<OdbcTextRow>& rows) {
    ReportSamples read;
    read.samples.reserve(rows.size());
    std::map<std::pair<std::string, std::string>, std::size_t> hosts;
    HourCache times;
    static const std::string empty;
    for (const OdbcTextRow& row : rows) {
        const std::string* stored = Field(row, 1);
        // A row whose ADDTIME is missing or unreadable is dropped with all its values.
        const auto time = stored ? times.Parse(*stored) : std::nullopt;
        if (!time) continue;
        ReportSamples::Sample sample;
        sample.time = *time;
        for (std::size_t i = 0; i < sample.values.size(); ++i) {
            // Only whole base-10 integer text with nothing after it and no range error becomes a
            // value; "12.5" or "" stays NaN.
            sample.values[i] = std::numeric_limits<double>::quiet_NaN();
            const std::string* text = Field(row, 4 + i);
            if (!text || text->empty()) continue;
            errno = 0;
            char* end = nullptr;
            const long long value = std::strtoll(text->c_str(), &end, 10);
            if (errno == 0 && *end == '\0') sample.values[i] = static_cast<double>(value);
        }
        const std::string* name = Field(row, 2);
        const std::string* address = Field(row, 3);
        auto key = std::make_pair(name ? *name : empty, address ? *address : empty);
        // The first row of a name and address pair gives it the next index and appends it to
        // hosts; later rows reuse that index. A NULL and an empty field both read as empty, so
        // they fall under the same host.
        auto [it, added] = hosts.try_emplace(key, read.hosts.size());
        if (added) read.hosts.push_back(std::move(key));
        sample.host = it->second;
        read.samples.push_back(sample);
    }
    return read;
}

ReportSeriesSet BuildReportSeries(const std::vector<OdbcTextRow>& rows, std::size_t column,
                                  std::size_t maxSeries) {
    return BuildReportSeries(ReadReportSamples(rows), column, maxSeries);
}

ReportSeriesSet BuildReportSeries(const ReportSamples& samples, std::size_t column,
                                  std::size_t maxSeries) {
    // An out-of-range column gives an empty set.
    if (column >= ReportChartColumns().size()) return {};
    const std::size_t value = ReportChartColumns()[column].field - 4;

    // One slot per host index; hosts with no number in this column end with no points and are
    // erased below.
    std::vector<ReportHostSeries> all(samples.hosts.size());
    for (const ReportSamples::Sample& sample : samples.samples) {
        if (std::isnan(sample.values[value])) continue;
        all[sample.host].points.push_back({sample.time, sample.values[value]});
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i].hostName = samples.hosts[i].first;
        all[i].hostAddress = samples.hosts[i].second;
    }
    std::erase_if(all, [](const ReportHostSeries& series) { return series.points.empty(); });
    for (ReportHostSeries& series : all) {
        // The viewer lists the newest first; a stable sort keeps rows of one second in order.
        std::stable_sort(
            series.points.begin(), series.points.end(),
            [](const ReportPoint& a, const ReportPoint& b) { return a.time < b.time; });
    }
    return RankReportSeries(std::move(all), maxSeries);
}

ReportSeriesSet RankReportSeries(std::vector<ReportHostSeries> all, std::size_t maxSeries) {
    ReportSeriesSet set;
    // Erased again for callers that pass series of their own directly.
    std::erase_if(all, [](const ReportHostSeries& series) { return series.points.empty(); });
    for (ReportHostSeries& series : all) {
        double sum = 0;
        std::size_t count = 0;
        for (const ReportPoint& point : series.points) {
            if (std::isnan(point.value)) continue;
            sum += point.value;
            ++count;
        }
        // The mean skips NaN points; a series of only NaN points gets 0.
        series.mean = count ? sum / static_cast<double>(count) : 0;
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const ReportHostSeries& a, const ReportHostSeries& b) {
                         // Higher mean first; equal means order by name, then address.
                         if (a.mean != b.mean) return a.mean > b.mean;
                         return std::make_pair(a.hostName, a.hostAddress) <
                                std::make_pair(b.hostName, b.hostAddress);
                     });

    for (std::size_t i = 0; i < all.size(); ++i) {
        // A maxSeries of 0 leaves every host out.
        if (i < maxSeries) {
            set.shown.push_back(std::move(all[i]));
        } else {
            set.leftOut.push_back(all[i].Label());
        }
    }
    // front and back are taken as the earliest and latest points, which holds as BuildReportSeries
    // sorts them. The first shown series sets the span and later ones widen it.
    bool first = true;
    for (const ReportHostSeries& series : set.shown) {
        const time_t from = series.points.front().time;
        const time_t to = series.points.back().time;
        set.firstTime = first ? from : std::min(set.firstTime, from);
        set.lastTime = first ? to : std::max(set.lastTime, to);
        first = false;
        for (const ReportPoint& point : series.points) {
            // maxValue starts at 0, so columns of only negative values keep 0.
            if (!std::isnan(point.value)) set.maxValue = std::max(set.maxValue, point.value);
        }
    }
    return set;
}
