#pragma once

#include <array>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/ReportSeries.h"
#include "engine/ValueFacts.h"
#include "engine/ValueHistory.h"

class CHost;
class IRuleLookup;

// What the history charts draw, taken from the hosts' value histories: the series of each
// chart, the thresholds of the rules that watch a value and the times they fired. Pure reads
// of the hosts; any thread.

struct HistoryChart {
    const char* title;
    std::vector<ResourceValue> values;  // drawn together, one line each, of one instance list
    // Which instance list (and so which instance combo) chooses the instance the chart shows.
    ValueInstances Instances() const;
};

// The six charts of one host: CPU load, memory used, page file, disk read and write, disk free
// space, network receive and send.
const std::vector<HistoryChart>& HistoryCharts();

// The units, value texts and title of a value ("Disk - Read", rates as "1.5 MB/s").
const ReportColumn& HistoryColumn(ResourceValue value);
// The short name of a value as a line's label: "Read", "Send", "Load", ...
const char* HistoryValueLabel(ResourceValue value);

// One host's chart: a line per value of the chart, for the instance the chart shows.
ReportSeriesSet BuildHistorySeries(const ValueHistory& history, const HistoryChart& chart,
                                   int instance, HistorySpan span, time_t until);

// One value of several hosts: a line per host, the busiest (highest mean) first, at most
// maxSeries of them; the others are named as left out.
struct HistoryHost {
    std::string name;
    std::string address;
    const ValueHistory* history = nullptr;
};
ReportSeriesSet BuildHostsHistorySeries(const std::vector<HistoryHost>& hosts, ResourceValue value,
                                        HistorySpan span, time_t until,
                                        std::size_t maxSeries = kMaxReportSeries);

// The thresholds of the host's rules on value for instance, in the value's own unit. Rules
// that compare a percentage of a value shown in other units (disk busy time, link share) are
// left out: their line would mean nothing on this axis.
std::vector<double> HistoryThresholds(const CHost& host, const IRuleLookup& rules,
                                      ResourceValue value, int instance);
// When the host's rules on value for instance fired, within [from, to].
std::vector<time_t> HistoryFirings(const CHost& host, ResourceValue value, int instance,
                                   time_t from, time_t to);

// "CPU - Load  min 3 %  avg 12 %  max 87 %" over the last seconds, or "... no data".
std::string HistorySummaryLine(const ValueHistory& history, ResourceValue value, int seconds);
// The same line for a summary taken elsewhere (none: "no data").
std::string HistorySummaryLine(ResourceValue value, const std::optional<HistorySummary>& summary);

// The values of instance 0 a run printed, kept exactly for the summary at its end: the
// history keeps 16-bit codes that round values above 2048, so its summary could disagree
// with the digits the run showed. Keeps the passes of the last `seconds` (a day at most,
// about 10 MB); one thread.
class PrintedValues {
public:
    explicit PrintedValues(int seconds) : m_seconds(seconds) {}

    // One printed pass at steadyMs (a monotonic clock): its current values, or its averages
    // when those were printed; values not available are left out.
    void Add(const CHostSamples& samples, int64_t steadyMs, bool averages = false);
    // Lowest, mean and highest of value over the passes kept; empty when it had none.
    std::optional<HistorySummary> Summary(ResourceValue value) const;
    // The seconds the passes kept cover, one per pass: the window asked for, or less when the
    // run was shorter; 0 before the first pass.
    int SpanSeconds() const;

private:
    struct Pass {
        int64_t time = 0;  // ms
        std::array<uint64_t, RESOURCE_VALUE_COUNT> values{};
        std::array<bool, RESOURCE_VALUE_COUNT> available{};
    };
    int m_seconds;
    std::deque<Pass> m_passes;  // oldest first
};
