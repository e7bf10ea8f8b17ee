/*
 * Checks the per-host record CHost. Triggers are unique (kind, instance, rule) entries kept in
 * insertion order. A stored process column selection maps to a counter number. Assignment copies
 * settings but not event data, and equality compares the settings. ConnectionChanged compares
 * hosts by resolved address and login. The last test starts the host's resolve thread and waits
 * for the disconnected status before comparing.
 */
#include <gtest/gtest.h>

#include "rules/Host.h"
#include "support/StatusRecorder.h"

using namespace std::chrono_literals;

namespace {

const std::string kRuleA = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kRuleB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Adding an identical triple twice keeps one entry. Changing only the instance, only the kind or
// only the rule makes a new one, so the five calls leave four triggers.
TEST(HostRecord, TriggersAreUniqueAssignmentsInOrder) {
    CHost host;
    host.AddTrigger(0, 0, kRuleA);
    host.AddTrigger(0, 0, kRuleA);
    EXPECT_EQ(host.GetNumberOfTriggers(), 1);
    host.AddTrigger(0, 1, kRuleA);  // another instance
    host.AddTrigger(3, 0, kRuleA);  // another kind
    host.AddTrigger(0, 0, kRuleB);
    EXPECT_EQ(host.GetNumberOfTriggers(), 4);
    // Returns the index of the match, 2 here, because the match was the third added; the result is
    // -1 when none matches.
    EXPECT_EQ(host.TriggerExists(3, 0, kRuleA), 2);
    // Rule ids are compared case-sensitively: the upper-case spelling of kRuleA matches nothing.
    EXPECT_EQ(host.TriggerExists(0, 0, "0F8FAD5B-D9CB-469F-A165-70867728950E"), -1);

    // A trigger that does not exist returns 0 and leaves the list as it was.
    EXPECT_EQ(host.RemoveTrigger(2, 0, kRuleA), 0);  // not there: nothing changes
    EXPECT_EQ(host.GetNumberOfTriggers(), 4);
    host.RemoveTrigger(0, 1, kRuleA);
    ASSERT_EQ(host.GetNumberOfTriggers(), 3);
    EXPECT_EQ(host.m_arrTriggers[1], CTrigger(3, 0, kRuleA));  // the rest keep their order
    // With three triggers, this one-argument call with 7 removes nothing.
    host.RemoveTrigger(7);
    EXPECT_EQ(host.GetNumberOfTriggers(), 3);
}

TEST(HostRecord, ProcessColumnSelectsTheCounter) {
    CHost host;
    EXPECT_EQ(host.GetProcessCounter(), 682);  // a new host shows "Base Priority"
    host.SetSelComboProcesses(6);
    EXPECT_EQ(host.GetProcessCounter(), 180);
    // The selection 12 is stored as given, but the counter stays the one chosen for 6.
    host.SetSelComboProcesses(12);
    EXPECT_EQ(host.m_nSelComboProcesses, 12);
    EXPECT_EQ(host.GetProcessCounter(), 180);
}

TEST(HostRecord, CopyAndEquality) {
    CHost a;
    a.Setup("server1", "admin", "pw", true, false);
    a.m_bCheckAverage = 1;
    a.m_nSelComboDisk = 2;
    a.m_bTriggersActive = 1;
    a.SetSelComboProcesses(1);
    a.AddTrigger(0, 0, kRuleA);
    a.AddTrigger(1, 2, kRuleB);
    a.m_notification.m_bEmail = 1;
    a.m_notification.m_strEmailAddress = "ops@example.org";
    a.m_notification.m_nCount = 4;

    CHost b;
    b = a;
    EXPECT_TRUE(b == a);
    // Assignment carries the process selection over, so b shows the counter that selection 1 chose
    // in a.
    EXPECT_EQ(b.GetProcessCounter(), 6);
    EXPECT_EQ(b.m_notification.m_nCount, 0u);  // event data is not a setting

    // Same triggers in another order: a change.
    CHost c;
    c = a;
    // Equality compares triggers position by position, so the same two triggers swapped count as a
    // change.
    std::swap(c.m_arrTriggers[0], c.m_arrTriggers[1]);
    EXPECT_FALSE(c == a);
    c = a;
    c.m_notification.m_bVisual = 0;
    EXPECT_FALSE(c == a);
    c = a;
    c.m_nSelComboNet = 1;
    EXPECT_FALSE(c == a);
}

TEST(HostRecord, TheSameMachineByAddressIsNoNewConnection) {
    StatusRecorder status;
    auto* host = new CHost;
    host->Setup("localhost", "", "", false, false);
    // The resolve thread must report HS_DISCONNECTED before GetAddress holds the looked-up address
    // that the comparisons below rely on.
    host->StartThread(CM_RESOLVE);
    ASSERT_TRUE(status.WaitFor(host, HS_DISCONNECTED, 10s));
    ASSERT_EQ(host->GetAddress(), "127.0.0.1");

    CHost byAddress;
    byAddress.Setup("127.0.0.1", "", "", false, false);
    // Same resolved address under another name: not a new connection. Another address, or adding a
    // login, is one.
    EXPECT_FALSE(host->ConnectionChanged(byAddress));
    CHost other;
    other.Setup("127.0.0.2", "", "", false, false);
    EXPECT_TRUE(host->ConnectionChanged(other));
    CHost withLogin;
    withLogin.Setup("localhost", "admin", "pw", true, false);
    EXPECT_TRUE(host->ConnectionChanged(withLogin));
    delete host;
}

}  // namespace
