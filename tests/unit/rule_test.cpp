/*
 * Checks how a rule's parameters turn into its sentence, byte threshold and duration in seconds.
 * It also covers rule identifiers and equality, how the current value of a rule's counter is taken
 * from host samples and compared, how the rule list hands out copies, and how command-line rule
 * text is parsed or refused. Rules are built through CRule::Set from kind, counter, direction,
 * value, unit type, duration and duration type. The expected sentences show the codes: direction 0
 * is above and 1 below, and duration types 0, 1 and 2 are seconds, minutes and hours.
 */
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "engine/EngineTypes.h"
#include "rules/RuleList.h"
#include "rules/RuleText.h"
#include "rules/TriggerValue.h"

namespace {

// The threshold is the value times its unit's size: 500 kB/s gives 500 × 1024 = 512000 and 1 GB
// gives 2^30 = 1073741824, while 100 Mbps is the decimal 100000000. The seconds are the duration
// times its unit, so 1 hour and 60 minutes both give 3600.
TEST(Rule, SentenceThresholdAndSeconds) {
    struct {
        int kind, counter, direction, value, type, duration, durationType;
        const char* text;
        uint64_t threshold;
        int seconds;
    } cases[] = {
        {RK_NET, NETRECEIVE, 0, 500, 9, 1, 2, "Trigger when 'Receive' is above 500kB/s for 1 hour",
         512000, 3600},
        {RK_CPU, CPULOAD, 0, 90, 1, 10, 0, "Trigger when 'Load' is above 90% for 10 seconds", 90,
         10},
        {RK_DISK, DISKFREE, 1, 1, 5, 60, 1, "Trigger when 'Free' is below 1GB for 60 minutes",
         1073741824, 3600},
        {RK_CPU, CPUPROCESSES, 0, 300, 0, 1, 1,
         "Trigger when 'Processes' is above 300 for 1 minute", 300, 60},
        {RK_NET, NETLINK, 1, 100, 16, 0, 0, "Trigger when 'Link' is below 100Mbps for 0 seconds",
         100000000, 0},
        // The value counts as unsigned 32 bits and the product wraps modulo 2^64.
        {RK_MEMORY, MEMUSED, 0, -1, 7, 1, 0, "Trigger when 'Used' is above -1PB for 1 second",
         4294967295ull * 1125899906842624ull, 1},
    };
    for (const auto& c : cases) {
        CRule rule;
        rule.Set(c.kind, c.counter, c.direction, c.value, c.type, c.duration, c.durationType, "id");
        EXPECT_EQ(rule.m_strText, c.text);
        EXPECT_EQ(rule.m_nThreshold, c.threshold) << c.text;
        EXPECT_EQ(rule.m_nDurationSeconds, c.seconds) << c.text;
        EXPECT_EQ(rule.m_strId, "id");
    }
}

TEST(Rule, IdentifiersAndEquality) {
    std::set<std::string> ids;
    // An identifier must have the form of a random version-4 UUID in lower-case hex, with the
    // variant digit one of 8, 9, a or b.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (int i = 0; i < 200; ++i) {
        CRule rule;
        EXPECT_TRUE(std::regex_match(rule.m_strId, form)) << rule.m_strId;
        ids.insert(rule.m_strId);
    }
    // The set holds 200 entries only if no two fresh rules drew the same identifier.
    EXPECT_EQ(ids.size(), 200u);

    CRule a, b;
    a.Set(RK_CPU, CPULOAD, 0, 90, 1, 10, 0, "x");
    b.Set(RK_CPU, CPULOAD, 0, 90, 1, 10, 0, "x");
    // Same parameters and identifier compare equal; the next steps show the sentence is left out
    // of the comparison, while the identifier, case included, is not.
    EXPECT_TRUE(a == b);
    b.m_strText = "derived members are not compared";
    EXPECT_TRUE(a == b);
    b.Set(RK_CPU, CPULOAD, 0, 90, 1, 10, 0, "X");
    EXPECT_FALSE(a == b);
    b.Set(RK_CPU, CPULOAD, 0, 90, 1, 10, 0, "");
    EXPECT_NE(b.m_strId, "");  // an empty identifier draws a new one
    // DISKFREE lists the percent type 1 as its first unit, while MEMPAGEFILE offers only the
    // unitless type 0.
    EXPECT_EQ(UnitsForValue(DISKFREE).front(), 1);
    EXPECT_EQ(UnitsForValue(MEMPAGEFILE), std::vector<int32_t>{0});
}

// The expected values show which series a unit reads. GB on DISKFREE takes the free megabytes and
// scales them by 1048576 into bytes. Percent on DISKFREE takes the separate percent series, and
// percent on DISKREAD takes the read-time series instead of bytes.
TEST(TriggerValue, FromTheSamplesByCounterAndUnit) {
    CHostSamples s;
    s.m_arrCpuLoad = {50, 91};
    s.m_arrDiskFreeMB = {0, 500};
    s.m_arrDiskFreePercent = {0, 7};
    s.m_arrDiskRead = {0, 4096};
    s.m_arrDiskReadTime = {0, 12};
    s.m_arrNetReceive = {0, 6250000};
    s.m_arrNetLink = {0, 100000000};
    s.m_nMemPagefile = 33;
    struct {
        int kind, counter, type, index;
        uint64_t value;
    } cases[] = {
        {RK_CPU, CPULOAD, 1, 1, 91},         {RK_DISK, DISKFREE, 5, 1, 500ull * 1048576},
        {RK_DISK, DISKFREE, 1, 1, 7},  // "%" compares the free share, not bytes
        {RK_DISK, DISKREAD, 9, 1, 4096},     {RK_DISK, DISKREAD, 1, 1, 12},
        {RK_NET, NETRECEIVE, 1, 1, 50},  // 6.25 MB/s of 12.5 MB/s
        {RK_NET, NETLINK, 16, 1, 100000000}, {RK_MEMORY, MEMPAGEFILE, 0, 0, 33},
        {RK_CPU, DISKFREE, 5, 1, 0},   // a counter of another kind
        {RK_DISK, DISKFREE, 5, 9, 0},  // an instance that is not there
    };
    // The receive share compares the byte rate with the link rate in bits: 6250000 × 8 = 50000000
    // of 100000000 gives 50.
    for (const auto& c : cases) {
        CRule rule;
        // Direction, value and duration are fixed, since only kind, counter, unit and instance
        // choose the sample that is read.
        rule.Set(c.kind, c.counter, 0, 1, c.type, 1, 0, "id");
        EXPECT_EQ(TriggerCurrentValue(s, rule, c.index), c.value)
            << rule.m_strText << " instance " << c.index;
    }
    s.m_arrNetLink = {0, 7};  // too slow to share
    CRule percent;
    percent.Set(RK_NET, NETRECEIVE, 0, 1, 1, 1, 0, "id");
    // The same percent rule that read 50 above now reads 0 instead of a share.
    EXPECT_EQ(TriggerCurrentValue(s, percent, 1), 0u);
}

// Both directions compare strictly, so a value equal to the threshold never holds: 90 against
// 'above 90%' fails, and 100000000 against 'below 100Mbps' fails too.
TEST(TriggerValue, ConditionIsStrict) {
    CRule above, below;
    above.Set(RK_CPU, CPULOAD, 0, 90, 1, 10, 0, "a");
    below.Set(RK_NET, NETLINK, 1, 100, 16, 0, 0, "b");
    EXPECT_FALSE(RuleConditionHolds(above, 90));
    EXPECT_TRUE(RuleConditionHolds(above, 91));
    EXPECT_TRUE(RuleConditionHolds(below, 10000000));
    EXPECT_FALSE(RuleConditionHolds(below, 100000000));
}

// LookupRule returns a copy, so a held result keeps 90 after Put replaces the rule of the same
// identifier. The list still holds one rule, and Remove reports false once the rule is gone.
TEST(RuleList, LookupGivesCopiesWhileTheListChanges) {
    CRuleList list;
    CRule rule;
    rule.Set(RK_CPU, CPULOAD, 0, 90, 1, 10, 0, "r1");
    list.Put(rule);
    auto found = list.LookupRule("r1");
    ASSERT_TRUE(found);
    rule.Set(RK_CPU, CPULOAD, 0, 95, 1, 10, 0, "r1");
    list.Put(rule);
    EXPECT_EQ(found->m_nValue, 90);
    EXPECT_EQ(list.LookupRule("r1")->m_nValue, 95);
    EXPECT_EQ(list.Rules().size(), 1u);
    EXPECT_TRUE(list.Remove("r1"));
    EXPECT_FALSE(list.LookupRule("r1"));
    EXPECT_FALSE(list.Remove("r1"));
}

}  // namespace

namespace {

// Text reads as counter, above or below, a value with its unit, 'for' and a duration, then an
// optional 'on' instance that is 0 when absent. The counter name matches in any case, and a space
// may stand between value and unit. The 100 cap applies to 'above' with percent, also on
// MEMPAGEFILE, whose % is accepted but left out of the sentence.
TEST(RuleText, CommandLineRules) {
    struct {
        const char* text;
        const char* sentence;  // empty: refused
        int instance;
    } cases[] = {
        {"CPULOAD above 90% for 10 seconds", "Trigger when 'Load' is above 90% for 10 seconds", 0},
        {"netreceive above 500kB/s for 1 hour on 2",
         "Trigger when 'Receive' is above 500kB/s for 1 hour", 2},
        {"DISKFREE below 1 GB for 5 minutes on 1", "Trigger when 'Free' is below 1GB for 5 minutes",
         1},
        {"CPUPROCESSES above 400 for 0 seconds",
         "Trigger when 'Processes' is above 400 for 0 seconds", 0},
        {"MEMPAGEFILE above 50% for 1 minute", "Trigger when 'Pagefile' is above 50 for 1 minute",
         0},
        {"MEMPAGEFILE below 20 for 1 minute", "Trigger when 'Pagefile' is below 20 for 1 minute",
         0},
        {"CPULOAD above 90kB/s for 10 seconds", "", 0},  // a unit the value does not offer
        {"CPULOAD over 90% for 10 seconds", "", 0},
        {"CPULOAD above -5% for 10 seconds", "", 0},
        {"LOAD above 90% for 10 seconds", "", 0},
        {"CPULOAD above 90% for 10 days", "", 0},
        {"CPULOAD above 90%", "", 0},
        // Percentages never rise above 100: such a rule could never fire.
        {"CPULOAD above 100% for 1 second", "Trigger when 'Load' is above 100% for 1 second", 0},
        {"CPULOAD above 101% for 1 second", "", 0},
        {"MEMPAGEFILE above 150% for 1 second", "", 0},
        {"DISKFREE above 101% for 1 second", "", 0},
        {"DISKFREE above 101B for 1 second", "Trigger when 'Free' is above 101B for 1 second", 0},
        {"CPULOAD below 101% for 1 second", "Trigger when 'Load' is below 101% for 1 second", 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so each case shows that a parsed rule writes the instance, 0 included.
        int instance = -1;
        std::string error;
        auto rule = ParseRuleText(c.text, instance, error);
        // An empty expected sentence marks a text that must give no rule and a non-empty error.
        if (*c.sentence == '\0') {
            EXPECT_FALSE(rule) << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(error, "") << c.text;
        ASSERT_TRUE(rule) << c.text << ": " << error;
        EXPECT_EQ(rule->m_strText, c.sentence);
        EXPECT_EQ(instance, c.instance) << c.text;
    }
}

}  // namespace
