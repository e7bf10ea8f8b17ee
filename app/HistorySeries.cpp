/*
 * Turns a host's stored value history into data for the history charts and summary lines. Each
 * entry of a fixed chart list names one or more resource values. BuildHistorySeries makes one line
 * per value, with gap points carried as NaN, ranks them with RankReportSeries, then puts them back
 * in the chart's own value order. BuildHostsHistorySeries makes one line per host for a single
 * value, and the thresholds and firing times come from the host's triggers and rules.
 * HistoryColumn gives each value a title and formatter for HistorySummaryLine, and PrintedValues
 * keeps a sliding window of the exact values a run printed, for its closing summary.
 */
#include "app/HistorySeries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/ValueFacts.h"
#include "engine/ValueFormat.h"
#include "rules/Host.h"
#include "rules/RuleList.h"

namespace {

// Wraps FormatNumber in the same uint64_t-to-text shape as the other formatters, so it can stand
// as a column's formatter.
std::string Plain(uint64_t value) {
    return CValueFormat::FormatNumber(value);
}

// Link speeds are round numbers that the history keeps to about three and a half digits; the
// text truncates, so 1 Gbps kept as 999.8 Mbps would read "999 Mbps".
std::string Bits(uint64_t value) {
    // Values of four or more digits are rounded to three significant digits. For 999,800,000:
    // floor(log10) is 8, so magnitude is 10^6; 999.8 rounds to 1000, and the value becomes
    // 1,000,000,000. Smaller values are formatted as they are.
    if (value >= 1000) {
        const double magnitude =
            std::pow(10.0, std::floor(std::log10(static_cast<double>(value))) - 2);
        value =
            static_cast<uint64_t>(std::llround(static_cast<double>(value) / magnitude) * magnitude);
    }
    return CValueFormat::FormatBits(value);
}

std::vector<ReportPoint> LinePoints(const std::vector<HistoryPoint>& points) {
    std::vector<ReportPoint> line;
    line.reserve(points.size());
    for (const HistoryPoint& point : points) {
        // A gap point carries NaN instead of its mean, so the time stays in the line but has no
        // value.
        line.push_back(
            {point.time, point.gap ? std::numeric_limits<double>::quiet_NaN() : point.mean});
    }
    return line;
}

// Rules whose percent form compares something other than the value the chart draws.
bool ThresholdOnAnotherAxis(const CRule& rule) {
    // The counter is range-checked before FactOf is called. A rule out of range, or not in percent
    // form, counts as on the chart's own axis.
    return rule.m_nValueType == 1 && rule.m_nCounter >= 0 &&
           rule.m_nCounter < RESOURCE_VALUE_COUNT &&
           FactOf(static_cast<ResourceValue>(rule.m_nCounter)).percent != ValuePercent::None;
}

// Maps a value's unit to the report unit and formatter of its column; the title pointer is stored
// as given, so it must outlive the column.
ReportColumn ColumnOf(const char* title, ValueUnit unit) {
    // The field is unused here: history values are not rows of a table.
    switch (unit) {
        case ValueUnit::Percent:
            return {title, 0, ReportUnit::Percent, 1, CValueFormat::FormatPercent};
        case ValueUnit::Count:
            return {title, 0, ReportUnit::Count, 1, Plain};
        case ValueUnit::Bytes:
            return {title, 0, ReportUnit::Bytes, 1, CValueFormat::FormatBytes};
        case ValueUnit::BytesPerSecond:
            return {title, 0, ReportUnit::Rate, 1, CValueFormat::FormatRate};
        case ValueUnit::BitsPerSecond:
            // Bits per second leaves the switch and takes the Bits column after it, which also
            // serves any unit not listed.
            break;
    }
    return {title, 0, ReportUnit::Bits, 1, Bits};
}

}  // namespace

const std::vector<HistoryChart>& HistoryCharts() {
    // Built once on first use; the list's order is the order of the charts, and every entry names
    // at least one value.
    static const std::vector<HistoryChart> charts = {
        {"CPU load", {CPULOAD}},         {"Memory used", {MEMUSED}},
        {"Page file", {MEMPAGEFILE}},    {"Disk read and write", {DISKREAD, DISKWRITE}},
        {"Disk free space", {DISKFREE}}, {"Network receive and send", {NETRECEIVE, NETSEND}},
    };
    return charts;
}

ValueInstances HistoryChart::Instances() const {
    // Takes the instance list of the first value, so values must not be empty; the values of one
    // chart share that list.
    return FactOf(values.front()).instances;
}

const ReportColumn& HistoryColumn(ResourceValue value) {
    // "CPU - Load": the titles live as long as the columns that point at them.
    static const auto titles = [] {
        std::array<std::string, RESOURCE_VALUE_COUNT> made;
        for (const ValueFact& fact : ValueFacts()) {
            made[static_cast<std::size_t>(fact.value)] =
                std::string(KindName(KindOf(fact.value))) + " - " + fact.label;
        }
        return made;
    }();
    static const auto columns = [] {
        std::vector<ReportColumn> made;
        for (const ValueFact& fact : ValueFacts()) {
            made.push_back(
                ColumnOf(titles[static_cast<std::size_t>(fact.value)].c_str(), fact.unit));
        }
        return made;
    }();
    // Columns are pushed in ValueFacts order but indexed by the value's number, so the two orders
    // must match.
    return columns[static_cast<std::size_t>(FactOf(value).value)];
}

const char* HistoryValueLabel(ResourceValue value) {
    return FactOf(value).label;
}

ReportSeriesSet BuildHistorySeries(const ValueHistory& history, const HistoryChart& chart,
                                   int instance, HistorySpan span, time_t until) {
    std::vector<ReportHostSeries> lines;
    for (ResourceValue value : chart.values) {
        ReportHostSeries line;
        line.hostName = HistoryValueLabel(value);
        line.points = LinePoints(history.Points(value, instance, span, until));
        lines.push_back(std::move(line));
    }
    // The limit equals the number of the chart's values, so no line of the chart is left out;
    // ranking only sets the order, which the sort below replaces.
    ReportSeriesSet set = RankReportSeries(std::move(lines), chart.values.size());
    // Read above write, receive above send, whichever is busier: the legend keeps its order.
    std::stable_sort(set.shown.begin(), set.shown.end(),
                     [&](const ReportHostSeries& a, const ReportHostSeries& b) {
                         // Finds a line's place by its label; a name matching none sorts after all
                         // the others.
                         auto order = [&](const ReportHostSeries& s) {
                             for (std::size_t i = 0; i < chart.values.size(); ++i) {
                                 if (s.hostName == HistoryValueLabel(chart.values[i])) return i;
                             }
                             return chart.values.size();
                         };
                         return order(a) < order(b);
                     });
    return set;
}

ReportSeriesSet BuildHostsHistorySeries(const std::vector<HistoryHost>& hosts, ResourceValue value,
                                        HistorySpan span, time_t until, std::size_t maxSeries) {
    std::vector<ReportHostSeries> lines;
    for (const HistoryHost& host : hosts) {
        // Hosts without a history get no line.
        if (!host.history) continue;
        ReportHostSeries line;
        line.hostName = host.name;
        // The address is left empty when it only repeats the name, e.g. a host known only by its
        // address.
        line.hostAddress = host.address == host.name ? std::string() : host.address;
        // Several-host charts always read instance 0.
        line.points = LinePoints(host.history->Points(value, 0, span, until));
        lines.push_back(std::move(line));
    }
    return RankReportSeries(std::move(lines), maxSeries);
}

std::vector<double> HistoryThresholds(const CHost& host, const IRuleLookup& rules,
                                      ResourceValue value, int instance) {
    std::vector<double> thresholds;
    for (const CTrigger& trigger : host.m_arrTriggers) {
        // Only triggers on the requested instance count.
        if (trigger.m_nResourceIndex != instance) continue;
        const auto rule = rules.LookupRule(trigger.m_strRuleId);
        // Skipped: a rule that can't be found, one on another value, and one whose percent form is
        // on another axis.
        if (!rule || rule->m_nCounter != value || ThresholdOnAnotherAxis(*rule)) continue;
        const auto threshold = static_cast<double>(rule->m_nThreshold);
        // Equal thresholds are kept once, in first-seen order: two triggers at 90 give a single
        // 90.
        if (std::find(thresholds.begin(), thresholds.end(), threshold) == thresholds.end()) {
            thresholds.push_back(threshold);
        }
    }
    return thresholds;
}

std::vector<time_t> HistoryFirings(const CHost& host, ResourceValue value, int instance,
                                   time_t from, time_t to) {
    std::vector<time_t> times;
    // Keeps firings on this value and instance whose time lies in [from, to], both ends included,
    // in the order RecentFirings gives them.
    for (const auto& firing : host.m_notification.RecentFirings()) {
        if (firing.counter == value && firing.index == instance && firing.time >= from &&
            firing.time <= to) {
            times.push_back(firing.time);
        }
    }
    return times;
}

std::string HistorySummaryLine(const ValueHistory& history, ResourceValue value, int seconds) {
    // The summary is always of instance 0.
    return HistorySummaryLine(value, history.Summary(value, 0, seconds));
}

std::string HistorySummaryLine(ResourceValue value, const std::optional<HistorySummary>& summary) {
    const ReportColumn& column = HistoryColumn(value);
    std::string line = column.title;
    // Titles are padded to 20 characters so the cells line up; longer titles are kept whole.
    if (line.size() < 20) line.resize(20, ' ');
    if (!summary) return line + "no data";
    auto text = [&](double v) {
        // Formatters take unsigned values, so negatives clamp to 0 before rounding: -0.4 gives 0
        // and 12.6 gives 13.
        return column.format(static_cast<uint64_t>(std::llround(std::max(0.0, v))));
    };
    auto cell = [](std::string text) {
        // A text as wide as the cell still keeps a space before the next.
        text.resize(std::max<std::size_t>(text.size() + 1, 14), ' ');
        return text;
    };
    return line + cell("min " + text(summary->low)) + cell("avg " + text(summary->mean)) + "max " +
           text(summary->high);
}

void PrintedValues::Add(const CHostSamples& samples, int64_t steadyMs, bool averages) {
    Pass pass;
    pass.time = steadyMs;
    // Every value is recorded for each pass; an unavailable one is stored as 0 with its flag off,
    // so Summary skips it.
    for (const ValueFact& fact : ValueFacts()) {
        const auto v = static_cast<std::size_t>(fact.value);
        pass.available[v] = IsValueAvailable(samples, fact.value, 0);
        pass.values[v] = !pass.available[v] ? 0
                         : averages         ? AverageUnitValue(samples, fact.value, 0)
                                            : UnitValue(samples, fact.value, 0);
    }
    m_passes.push_back(pass);
    // Passes come a second apart, each a little late: half a second tells them apart.
    const int64_t window = int64_t(m_seconds) * 1000 - 500;
    while (steadyMs - m_passes.front().time > window) m_passes.pop_front();
}

std::optional<HistorySummary> PrintedValues::Summary(ResourceValue value) const {
    const auto v = static_cast<std::size_t>(value);
    // low starts at the largest double so the first value replaces it; high can start at 0 because
    // values are unsigned. points counts available passes only.
    HistorySummary summary{std::numeric_limits<double>::max(), 0, 0, 0};
    double sum = 0;
    for (const Pass& pass : m_passes) {
        if (!pass.available[v]) continue;
        const auto x = static_cast<double>(pass.values[v]);
        summary.low = std::min(summary.low, x);
        summary.high = std::max(summary.high, x);
        sum += x;
        ++summary.points;
    }
    if (summary.points == 0) return std::nullopt;
    summary.mean = sum / static_cast<double>(summary.points);
    return summary;
}

int PrintedValues::SpanSeconds() const {
    if (m_passes.empty()) return 0;
    // Rounds the first-to-last distance to whole seconds and counts both ends. From 9,020 ms
    // apart: (9,020 + 500) / 1000 = 9, plus 1 gives 10. A single pass gives 1.
    return static_cast<int>((m_passes.back().time - m_passes.front().time + 500) / 1000 + 1);
}
