/*
 * Runs rules against the local machine end to end. The fixture registers its rule list as the
 * lookup and records balloon notifications and host status changes. Its hosts connect, sample data
 * and run one trigger thread per assigned rule. Tests cover the time before a rule fires, rules
 * that cannot hold, unknown instances, the notification limit and quiet hours, deleting a running
 * rule, and resuming after the collector reconnects.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/machine/LocalMachineSource.h"
#include "rules/Host.h"
#include "rules/RuleList.h"
#include "support/BreakableSource.h"
#include "support/BusyProcessors.h"
#include "support/HostsUnderTest.h"
#include "support/RecordingNotificationSink.h"
#include "support/StatusRecorder.h"

using namespace std::chrono_literals;

namespace {

// Rules evaluated on the local machine, with visual notifications recorded.
class RuleEvaluation : public ::testing::Test {
protected:
    // Balloons only, with a limit of five, which the limit test counts on.
    RuleEvaluation() {
        SetRuleLookup(&m_rules);
        NotifyWithBalloonsOnly(5);
    }
    // The hosts go first, so their trigger threads stop before the notification threads are waited
    // for and the lookup is cleared. The quiet-hours flag is reset because the settings are shared
    // across tests.
    ~RuleEvaluation() override {
        m_hosts.reset();
        EXPECT_TRUE(WaitForNotificationThreads(10s));
        SetRuleLookup(nullptr);
        AppSettings().m_bDisableNotifications = 0;
    }
    // A connected local host watching one rule on instance 0.
    CHost* Watch(const CRule& rule) {
        m_rules.Put(rule);
        CHost* host = m_hosts->New<CHost>("localhost");
        host->m_bTriggersActive = 1;
        host->AddTrigger(rule.m_nResourceKind, 0, rule.m_strId);
        host->ConnectHost();
        return host;
    }
    // A firing is a log entry starting with "Resource '"; rfind at position 0 checks only that
    // prefix.
    static int Firings(CHost& host) {
        int count = 0;
        for (const LogEntry& e : host.m_log.CopyEntries()) {
            count += e.strText.rfind("Resource '", 0) == 0;
        }
        return count;
    }

    CRuleList m_rules;
    RecordingNotificationSink m_sink;
    StatusRecorder m_status;
    std::optional<HostsUnderTest> m_hosts{std::in_place};
};

// The rule asks for load above 1 % for 2 seconds, and BusyProcessors keeps the machine loaded. The
// balloon should therefore come only after the condition has held that long, timed from the first
// data.
TEST_F(RuleEvaluation, ABusyProcessorFiresAfterTheDuration) {
    CRule rule;
    rule.Set(RK_CPU, CPULOAD, 0, 1, 1, 2, 0);
    BusyProcessors busy;
    CHost* host = Watch(rule);
    ASSERT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 20s));
    auto dataAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(Eventually([&] { return !m_sink.Balloons().empty(); }, 20s)) << LogTail(*host);
    auto firedAfter = std::chrono::steady_clock::now() - dataAt;
    busy.Stop();
    // More than two whole seconds of the condition holding, checked once a second.
    EXPECT_GE(firedAfter, 2s);
    EXPECT_LT(firedAfter, 8s);
    std::string balloon = m_sink.Balloons().front();
    EXPECT_NE(balloon.find("Triggered event at "), std::string::npos);
    EXPECT_NE(balloon.find("Resource: All CPUs (CPU index 0).\nRule: Trigger when 'Load' is above "
                           "1% for 2 seconds."),
              std::string::npos)
        << balloon;
}

TEST_F(RuleEvaluation, ARuleThatCannotHoldNeverFires) {
    CRule rule;
    rule.Set(RK_CPU, CPUPROCESSES, 1, 1, 0, 0, 0);  // fewer than one process
    CHost* host = Watch(rule);
    ASSERT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 20s));
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(Firings(*host), 0);
    EXPECT_TRUE(m_sink.Balloons().empty());
    // The trigger thread keeps running even though its rule never fires.
    EXPECT_TRUE(host->m_arrTriggers[0].IsThreadRunning());
}

TEST_F(RuleEvaluation, AnInstanceTheHostDoesNotHaveIsLoggedOnceWhenItConnects) {
    CRule load;
    load.Set(RK_CPU, CPULOAD, 0, 90, 1, 10, 0);
    m_rules.Put(load);
    CHost* host = m_hosts->New<CHost>("localhost");
    host->m_bTriggersActive = 1;
    host->AddTrigger(RK_CPU, 1, load.m_strId);   // every machine has a first processor
    host->AddTrigger(RK_CPU, 99, load.m_strId);  // and this one has not
    host->ConnectHost();
    ASSERT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 20s));
    auto warnings = [&] {
        std::vector<std::string> found;
        for (const LogEntry& e : host->m_log.CopyEntries()) {
            if (e.nLevel == LOG_WARNING) found.push_back(e.strText);
        }
        return found;
    };
    // A warning appears for processor 99; instance 1 exists and gives none.
    ASSERT_TRUE(Eventually([&] { return !warnings().empty(); }, 10s)) << LogTail(*host);
    std::this_thread::sleep_for(2500ms);  // two more passes: still said once
    ASSERT_EQ(warnings().size(), 1u) << LogTail(*host);
    EXPECT_EQ(warnings()[0].rfind("Host 'localhost' has no processor 99 (it has ", 0), 0u)
        << warnings()[0];
    EXPECT_NE(warnings()[0].find("the rule 'Trigger when 'Load' is above 90% for 10 seconds' "
                                 "assigned to it can never fire."),
              std::string::npos)
        << warnings()[0];
}

TEST_F(RuleEvaluation, TheLimitAndQuietHoursHoldNotificationsBack) {
    // With the defaults (on, 5) the sixth firing after the connect is not notified.
    CRule always;
    always.Set(RK_CPU, CPUPROCESSES, 0, 1, 0, 0, 0);  // fires every second
    CHost* host = Watch(always);
    // Seven firings but five balloons: the count stops notifications after the fifth.
    ASSERT_TRUE(Eventually([&] { return Firings(*host) >= 7; }, 30s)) << LogTail(*host);
    EXPECT_EQ(m_sink.Balloons().size(), 5u);
    EXPECT_EQ(host->m_notification.m_nCount, 5u);

    // Quiet hours around now: firings are recorded but nobody is disturbed.
    host->KillTriggerThreads(1);
    // The limit is raised to 100 so that only the quiet hours, two hours either side of now, can
    // hold notifications back.
    AppSettings().m_nStopNotificationsValue = 100;
    AppSettings().m_bDisableNotifications = 1;
    time_t now = std::time(nullptr);
    AppSettings().m_timeDisableNotificationsFrom = static_cast<int32_t>(now - 7200);
    AppSettings().m_timeDisableNotificationsTo = static_cast<int32_t>(now + 7200);
    int before = Firings(*host);
    host->StartTriggerThreads();
    ASSERT_TRUE(Eventually([&] { return Firings(*host) >= before + 2; }, 20s));
    EXPECT_EQ(m_sink.Balloons().size(), 5u);
    // The metrics count every firing, notified or held back.
    host->KillTriggerThreads(1);
    // The trigger threads were stopped first, so the firing count cannot move between the two
    // reads; a rule id never assigned counts zero.
    EXPECT_EQ(host->m_notification.FiringCount(always.m_strId), uint64_t(Firings(*host)));
    EXPECT_EQ(host->m_notification.FiringCount("another rule"), 0u);
}

TEST_F(RuleEvaluation, DeletingTheRuleEndsItsEvaluation) {
    CRule rule;
    rule.Set(RK_CPU, CPUPROCESSES, 1, 1, 0, 0, 0);
    CHost* host = Watch(rule);
    ASSERT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 20s));
    ASSERT_TRUE(host->m_arrTriggers[0].IsThreadRunning());
    m_rules.Remove(rule.m_strId);
    auto removed = std::chrono::steady_clock::now();
    // The trigger thread has to notice the removal within 1.5 seconds.
    ASSERT_TRUE(Eventually([&] { return !host->m_arrTriggers[0].IsThreadRunning(); }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - removed, 1500ms);
    EXPECT_EQ(host->m_arrTriggers[0].m_run->result, -3);
    // The next start drops the assignment of the deleted rule.
    host->StartTriggerThreads();
    EXPECT_EQ(host->GetNumberOfTriggers(), 0);
}

TEST_F(RuleEvaluation, EvaluationResumesAfterTheCollectorReconnects) {
    // While the returned flag is true, the collector's sources are broken.
    auto broken = ConnectThroughBreakableSources();
    // The limit is two per connection, so two balloons before the break and two more after
    // reconnecting show that the count restarts with each connection.
    AppSettings().m_nStopNotificationsValue = 2;
    CRule always;
    always.Set(RK_CPU, CPUPROCESSES, 0, 1, 0, 0, 0);
    m_rules.Put(always);
    CHost* host = m_hosts->New<CHost>("localhost");
    // A reconnect delay of 1 keeps the retry after the break quick.
    host->m_nReconnectDelay = 1;
    host->m_bTriggersActive = 1;
    host->AddTrigger(RK_CPU, 0, always.m_strId);
    host->ConnectHost();
    ASSERT_TRUE(Eventually([&] { return m_sink.Balloons().size() == 2; }, 20s)) << LogTail(*host);

    *broken = true;
    ASSERT_TRUE(m_status.WaitFor(host, HS_FAILED, 20s));
    *broken = false;
    // The last argument waits for the second time the host reaches data available.
    ASSERT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 20s, 2));
    // A new connection: the rules go on, and so do the notifications.
    ASSERT_TRUE(Eventually([&] { return m_sink.Balloons().size() == 4; }, 20s)) << LogTail(*host);
    EXPECT_TRUE(host->m_arrTriggers[0].IsThreadRunning());
    // Clears the connector that ConnectThroughBreakableSources set up, so later tests do not use
    // it.
    SetMachineConnector(nullptr);
}

}  // namespace
