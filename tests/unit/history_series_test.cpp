/*
 * Tests the history helpers: thresholds drawn from a host's rules for one value and instance,
 * summary lines over a recorded ValueHistory, and PrintedValues, which keeps the values printed
 * within a window of seconds and summarises them. Rules are parsed from text, stored in a
 * CRuleList and linked to the host by id, so a threshold appears only where both the assignment
 * and the rule exist.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/HistorySeries.h"
#include "engine/ValueFormat.h"
#include "rules/Host.h"
#include "rules/RuleList.h"
#include "rules/RuleText.h"

namespace {

// A rule from its text, kept in rules and assigned to host's instance.
void Assign(CHost& host, CRuleList& rules, const std::string& text, int instance) {
    int ignored = 0;
    std::string error;
    // The int out parameter of ParseRuleText is not used here.
    auto rule = ParseRuleText(text, ignored, error);
    ASSERT_TRUE(rule) << text << ": " << error;
    rules.Put(*rule);
    // The trigger holds only the rule id, so any lookup has to go back through rules.
    host.AddTrigger(rule->m_nResourceKind, instance, rule->m_strId);
}

}  // namespace

TEST(HistorySeries, ThresholdsAreTheHostsRulesOnThatValueAndInstanceInItsUnit) {
    CHost host;
    CRuleList rules;
    Assign(host, rules, "CPULOAD above 90% for 10 seconds", 0);
    Assign(host, rules, "CPULOAD above 50% for 10 seconds", 1);
    Assign(host, rules, "NETRECEIVE above 500kB/s for 1 hour", 0);
    Assign(host, rules, "NETRECEIVE above 80% for 1 hour", 0);  // a share of the link
    Assign(host, rules, "MEMPAGEFILE above 70% for 1 minute", 0);
    // This id is not in rules, so it must add no threshold.
    host.AddTrigger(0, 0, "a rule the session no longer has");

    struct Case {
        ResourceValue value;
        int instance;
        std::vector<double> thresholds;
    } cases[] = {
        {CPULOAD, 0, {90}}, {CPULOAD, 1, {50}},     {CPULOAD, 2, {}}, {NETRECEIVE, 0, {512000}},
        {NETSEND, 0, {}},   {MEMPAGEFILE, 0, {70}}, {MEMUSED, 0, {}},
    };
    // Thresholds come back in the value's unit: 500kB/s becomes 512000 bytes. The 80% rule on
    // network receive is left out. NETSEND and MEMUSED have no rules, and CPULOAD instance 2 has
    // no trigger.
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryThresholds(host, rules, c.value, c.instance), c.thresholds)
            << c.value << " on " << c.instance;
    }
}

TEST(HistorySeries, SummaryLinesNameTheValueAndUseItsUnits) {
    ValueHistory history;
    EXPECT_EQ(HistorySummaryLine(history, CPULOAD, 60), "CPU - Load          no data");
    CHostSamples s;
    s.m_arrCpuNames = s.m_arrDiskNames = s.m_arrNetNames = {"_Total"};
    // Three passes at times 1, 2 and 3 store the same v as the CPU load, as MB of memory (v << 20)
    // and as Mbps of link speed. The static counter keeps t rising across the loop.
    for (uint64_t v : {10, 30, 20}) {
        s.m_arrCpuLoad = {v};
        s.m_nMemUsed = v << 20;
        s.m_arrNetLink = {v * 1000000};
        static int64_t t = 0;
        ++t;
        history.AddPass(s, t, 1'800'000'000 + t);
    }
    // Over 60 seconds all three passes count, so the average is (10+30+20)/3 = 20.
    EXPECT_EQ(HistorySummaryLine(history, CPULOAD, 60),
              "CPU - Load          min 10 %      avg 20 %      max 30 %");
    EXPECT_EQ(HistorySummaryLine(history, MEMUSED, 60),
              "Memory - Used       min 10.00 MB  avg 20.00 MB  max 30.00 MB");
    // A window of 2 keeps only the last two passes, 30 and 20: min 20, avg 25, max 30.
    EXPECT_EQ(HistorySummaryLine(history, NETLINK, 2),
              "Net - Link          min 20 Mbps   avg 25 Mbps   max 30 Mbps");
}

TEST(HistorySeries, PrintedValuesSummariseExactlyWhatWasPrintedOverTheWindow) {
    PrintedValues printed(3);
    EXPECT_EQ(printed.SpanSeconds(), 0);
    EXPECT_FALSE(printed.Summary(CPULOAD));
    CHostSamples s;
    s.m_arrCpuNames = s.m_arrDiskNames = s.m_arrNetNames = {"_Total"};
    // Above 2048 the history's codes would round these; the summary must not.
    const uint64_t used[] = {770'011'955, 770'127'360, 770'230'001, 770'000'123};
    const uint64_t load[] = {10, 30, 20, 50};
    for (int pass = 0; pass < 4; ++pass) {
        s.m_nMemUsed = used[pass];
        s.m_arrCpuLoad = {load[pass]};
        // Passes land at 0, 1040, 2000 and 3040 ms, and the span grows to the window of 3 and then
        // stays there.
        printed.Add(s, 1000 * pass + (pass % 2) * 40);  // a print comes a little late
        EXPECT_EQ(printed.SpanSeconds(), std::min(pass + 1, 3));
    }
    // The first pass left the window of three seconds.
    const auto memory = printed.Summary(MEMUSED);
    ASSERT_TRUE(memory);
    // Passes 1 to 3 remain, so the minimum is used[3] and the maximum is used[2].
    EXPECT_EQ(memory->points, 3u);
    // Pads a cell to 14 columns, or to one space past a longer text, matching the fixed lines
    // above.
    auto cell = [](std::string text) {
        text.resize(std::max<std::size_t>(text.size() + 1, 14), ' ');
        return text;
    };
    // The mean is rounded to the nearest byte.
    const auto mean =
        static_cast<uint64_t>(std::llround(static_cast<double>(used[1] + used[2] + used[3]) / 3));
    EXPECT_EQ(HistorySummaryLine(MEMUSED, memory),
              "Memory - Used       " + cell("min " + CValueFormat::FormatBytes(used[3])) +
                  cell("avg " + CValueFormat::FormatBytes(mean)) + "max " +
                  CValueFormat::FormatBytes(used[2]));
    // The same passes for CPU give 30, 20 and 50: min 20, avg 100/3 shown as 33, max 50.
    EXPECT_EQ(HistorySummaryLine(CPULOAD, printed.Summary(CPULOAD)),
              "CPU - Load          min 20 %      avg 33 %      max 50 %");

    // A value the source cannot supply has no summary.
    s.SetAvailable(NETLINK, false);
    PrintedValues without(60);
    without.Add(s, 0);
    EXPECT_FALSE(without.Summary(NETLINK));
    EXPECT_EQ(HistorySummaryLine(NETLINK, without.Summary(NETLINK)), "Net - Link          no data");
}
