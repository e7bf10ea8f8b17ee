#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "app/MetricsExposition.h"
#include "engine/HostValues.h"
#include "engine/ValueFacts.h"
#include "engine/ValueHistory.h"
#include "rules/Rule.h"
#include "rules/TriggerValue.h"

namespace {

// Every value of a host with two processors, one drive and one adapter, averaged over two
// passes.
CHostSamples EveryValue() {
    CHostSamples s;
    s.m_nSamples = 2;
    s.m_arrCpuNames = {"All", "0", "1"};
    s.m_arrCpuLoad = {30, 20, 40};
    s.m_arrCpuLoadSum = {50, 30, 70};
    s.m_nProcesses = 212;
    s.m_nProcessesSum = 420;
    s.m_nThreads = 640;
    s.m_nThreadsSum = 1300;
    s.m_arrDiskNames = {"All", "/"};
    s.m_arrDiskRead = {4096, 4096};
    s.m_arrDiskReadSum = {4096, 4096};
    s.m_arrDiskReadTime = {12, 12};
    s.m_arrDiskReadTimeSum = {20, 20};
    s.m_arrDiskWrite = {512, 512};
    s.m_arrDiskWriteSum = {2048, 2048};
    s.m_arrDiskWriteTime = {3, 3};
    s.m_arrDiskWriteTimeSum = {8, 8};
    s.m_arrDiskFreeMB = {2048, 2048};
    s.m_arrDiskFreeMBSum = {3072, 3072};
    s.m_arrDiskFreePercent = {40, 40};
    s.m_arrDiskFreePercentSum = {82, 82};
    s.m_nMemUsed = 1u << 30;
    s.m_nMemUsedSum = 3u << 29;
    s.m_nMemPages = 17;
    s.m_nMemPagesSum = 30;
    s.m_nMemPagefile = 5;
    s.m_nMemPagefileSum = 14;
    s.m_arrNetNames = {"All", "eth0"};
    s.m_arrNetReceive = {1250000, 1250000};
    s.m_arrNetReceiveSum = {5000000, 5000000};
    s.m_arrNetSend = {10, 10};
    s.m_arrNetSendSum = {30, 30};
    s.m_arrNetLink = {100000000, 100000000};
    s.m_timeSampled = std::chrono::system_clock::now();
    return s;
}

// The texts every value has shown for these samples, current and average.
TEST(ValueFacts, TextsOfEveryValue) {
    const CHostSamples s = EveryValue();
    struct {
        ResourceValue value;
        const char* current;
        const char* average;
    } cases[] = {
        {CPULOAD, "30 %", "25 %"},
        {CPUPROCESSES, "212", "210"},
        {CPUTHREADS, "640", "650"},
        {DISKREAD, "4.0 kB/s (12%)", "2.0 kB/s (10%)"},
        {DISKWRITE, "512 B/s (3%)", "1.0 kB/s (4%)"},
        {DISKFREE, "2.00 GB (40%)", "1.50 GB (41%)"},
        {MEMUSED, "1.00 GB", "768.00 MB"},
        {MEMPAGES, "17", "15"},
        {MEMPAGEFILE, "5 %", "7 %"},
        {NETRECEIVE, "1.2 MB/s (10%)", "2.4 MB/s (20%)"},
        {NETSEND, "10 B/s (0%)", "15 B/s (0%)"},
        {NETLINK, "100 Mbps", "100 Mbps"},  // a link has no average
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CHostValues::CurrentText(s, c.value, 0), c.current) << c.value;
        EXPECT_EQ(CHostValues::AverageText(s, c.value, 0), c.average) << c.value;
    }
    // An instance a listed-only value's list does not hold is not available; one of a value
    // every source supplies reads as zero, as it always has.
    EXPECT_EQ(CHostValues::CurrentText(s, DISKFREE, 2), "N/A");
    EXPECT_EQ(CHostValues::CurrentText(s, NETSEND, 2), "N/A");
    EXPECT_EQ(CHostValues::CurrentText(s, DISKREAD, 2), "0 B/s (0%)");
}

// A value marked not available reads "N/A", makes no metric line, no history point and no
// rule firing, and leaves the other values as they were.
TEST(ValueFacts, AValueTheSourceCannotSupplyIsNotAvailableEverywhere) {
    for (const ValueFact& fact : ValueFacts()) {
        SCOPED_TRACE(fact.name);
        const ResourceValue other = fact.value == CPULOAD ? MEMUSED : CPULOAD;
        const int instance = fact.instances == ValueInstances::None ? 0 : 1;
        auto samples = std::make_shared<CHostSamples>(EveryValue());

        // A rule below a threshold no value of these samples reaches.
        CRule below;
        below.Set(KindOf(fact.value), fact.value, 1, 2000000000, fact.ruleUnits[0], 1, 0, "id");
        EXPECT_TRUE(TriggerConditionHolds(*samples, below, instance));

        samples->SetAvailable(fact.value, false);
        EXPECT_FALSE(samples->IsAvailable(fact.value));
        EXPECT_TRUE(samples->IsAvailable(other));
        for (int i : {0, instance}) {
            EXPECT_EQ(CHostValues::CurrentText(*samples, fact.value, i), "N/A");
            EXPECT_EQ(CHostValues::AverageText(*samples, fact.value, i), "N/A");
        }
        EXPECT_NE(CHostValues::CurrentText(*samples, other, 0), "N/A");
        EXPECT_FALSE(TriggerConditionHolds(*samples, below, instance));

        HostMetrics host;
        host.host = "web";
        host.state = HostState::Querying;
        host.samples = samples;
        const auto now = std::chrono::system_clock::now();
        const std::string page = RenderMetrics({host}, {}, now, MetricsFormat::Text);
        EXPECT_EQ(page.find(std::string("\n") + fact.metricName + "{"), std::string::npos);
        EXPECT_NE(page.find(std::string("\n") + FactOf(other).metricName + "{"), std::string::npos);

        ValueHistory history;
        history.Watch(fact.value, instance);
        history.AddPass(*samples, 100, 1'800'000'000);
        EXPECT_TRUE(history.Points(fact.value, 0, HistorySpan::Minutes15).empty());
        EXPECT_TRUE(history.Points(fact.value, instance, HistorySpan::Minutes15).empty());
        EXPECT_EQ(history.Points(other, 0, HistorySpan::Minutes15).size(), 1u);
    }
}

// The rows agree with the order and grouping the rest of the program relies on.
TEST(ValueFacts, RowsFitTheirKindsAndColumns) {
    std::set<int> columns;
    std::set<std::string> names;
    for (const ValueFact& fact : ValueFacts()) {
        SCOPED_TRACE(fact.name);
        EXPECT_EQ(&FactOf(fact.value), &fact);
        // Per-instance values keep lists, whole-host values keep one number.
        EXPECT_EQ(fact.instances != ValueInstances::None, fact.current.list != nullptr);
        // Of the processor's values only the load is per processor.
        const ValueInstances byKind[] = {
            fact.value == CPULOAD ? ValueInstances::Cpu : ValueInstances::None,
            ValueInstances::Disk, ValueInstances::None, ValueInstances::Net};
        EXPECT_EQ(fact.instances, byKind[KindOf(fact.value)]);
        // Only the link speed has no average.
        EXPECT_EQ(fact.sum.Empty(), fact.value == NETLINK);
        // Unit 1 (%) is offered exactly where a percentage stands beside the value, or the
        // value is one.
        const bool percentOffered = fact.ruleUnits[0] == 1;
        EXPECT_EQ(percentOffered, fact.percent != ValuePercent::None || fact.value == CPULOAD);
        EXPECT_EQ(UnitsForValue(fact.value).front(), fact.ruleUnits[0]);
        columns.insert(fact.reportColumn);
        names.insert(fact.name);
    }
    EXPECT_EQ(columns.size(), std::size_t(RV_COUNT));
    EXPECT_EQ(names.size(), std::size_t(RESOURCE_VALUE_COUNT));
    EXPECT_EQ(std::string(RuleCounterName(MEMPAGES)), "'Pages/s'");
    EXPECT_STREQ(RuleUnitText(MEMPAGEFILE, 0), "%");
    EXPECT_STREQ(RuleUnitText(CPUPROCESSES, 0), "");
    EXPECT_STREQ(RuleUnitText(NETLINK, 16), "Mbps");
}

}  // namespace
