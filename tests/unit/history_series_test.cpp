#include <gtest/gtest.h>

#include "app/HistorySeries.h"
#include "rules/Host.h"
#include "rules/RuleList.h"
#include "rules/RuleText.h"

namespace {

// A rule from its text, kept in rules and assigned to host's instance.
void Assign(CHost& host, CRuleList& rules, const std::string& text, int instance) {
    int ignored = 0;
    std::string error;
    auto rule = ParseRuleText(text, ignored, error);
    ASSERT_TRUE(rule) << text << ": " << error;
    rules.Put(*rule);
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
    host.AddTrigger(0, 0, "a rule the session no longer has");

    struct Case {
        ResourceValue value;
        int instance;
        std::vector<double> thresholds;
    } cases[] = {
        {CPULOAD, 0, {90}}, {CPULOAD, 1, {50}},     {CPULOAD, 2, {}}, {NETRECEIVE, 0, {512000}},
        {NETSEND, 0, {}},   {MEMPAGEFILE, 0, {70}}, {MEMUSED, 0, {}},
    };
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
    for (uint64_t v : {10, 30, 20}) {
        s.m_arrCpuLoad = {v};
        s.m_nMemUsed = v << 20;
        s.m_arrNetLink = {v * 1000000};
        static int64_t t = 0;
        ++t;
        history.AddPass(s, t, 1'800'000'000 + t);
    }
    EXPECT_EQ(HistorySummaryLine(history, CPULOAD, 60),
              "CPU - Load          min 10 %      avg 20 %      max 30 %");
    EXPECT_EQ(HistorySummaryLine(history, MEMUSED, 60),
              "Memory - Used       min 10.00 MB  avg 20.00 MB  max 30.00 MB");
    EXPECT_EQ(HistorySummaryLine(history, NETLINK, 2),
              "Net - Link          min 20 Mbps   avg 25 Mbps   max 30 Mbps");
}
