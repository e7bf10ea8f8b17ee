/*
 * Checks the notification rules: quiet hours given as minutes of the day, #TAG# expansion in
 * message texts, and the event a host records when a rule fires, including the resource it names
 * and the log line it writes.
 */
#include <gtest/gtest.h>

#include "rules/Host.h"
#include "rules/Notification.h"

namespace {

TEST(Notification, QuietHoursLeaveTheBoundaryMinutesOutside) {
    // Times are minutes since midnight, and a range whose from is after its to wraps past
    // midnight. From and to themselves are not quiet, and from equal to to leaves no minute quiet.
    // For 16:00 to 08:00, 16:01 and 07:59 are quiet but 16:00, 08:00 and 12:00 are not.
    constexpr int h16 = 16 * 60, h8 = 8 * 60, h12 = 12 * 60;
    struct {
        int now, from, to;
        bool quiet;
    } cases[] = {
        {h16, h16, h8, false},    {h8, h16, h8, false},    {h16 + 1, h16, h8, true},
        {23 * 60, h16, h8, true}, {h8 - 1, h16, h8, true}, {h12, h16, h8, false},
        {h12, h8, h16, true},     {h8, h8, h16, false},    {h16, h8, h16, false},
        {h12, h12, h12, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsQuietMinute(c.now, c.from, c.to), c.quiet)
            << c.now << " in " << c.from << ".." << c.to;
    }
}

TEST(Notification, TagsAreReplacedEverywhere) {
    NotificationEvent e;
    e.hostName = "server1";
    e.hostAddress = "10.0.0.5";
    e.resourceIndex = 3;
    e.ruleText = "Trigger when 'Load' is above 90% for 10 seconds";
    e.currentValue = "95 %";
    std::string text =
        "#HOSTNAME# (#HOSTIP#) #HOSTNAME#: #CURRENTVALUE# index #RESOURCEINDEX# "
        "#RULE# #hostname#";
    // Each known tag is replaced at every occurrence, #HOSTNAME# twice here. Tags match only in
    // upper case, so #hostname# stays.
    ExpandTags(text, e);
    EXPECT_EQ(text,
              "server1 (10.0.0.5) server1: 95 % index 3 Trigger when 'Load' is above 90% for 10 "
              "seconds #hostname#");
    std::string plain = "No tags here.";
    ExpandTags(plain, e);
    EXPECT_EQ(plain, "No tags here.");
}

TEST(Notification, RecordNamesTheResource) {
    CHost host;
    host.Setup("server1", "", "", false, false);
    // Info level keeps the event's log line so it can be found below.
    host.m_log.SetLevel(LOG_INFO);
    CRule rule;
    rule.Set(RK_DISK, DISKFREE, 1, 1, 5, 1, 0, "r");
    NotificationEvent e = host.m_notification.RecordEvent(host, rule, 4, "1 B", "2 B");
    // The host lists no drives yet: the index lies beyond the list.
    EXPECT_EQ(e.resourceName, "Resource-Out-Of-Bound");
    EXPECT_EQ(e.resourceType, "Disk Drive");
    EXPECT_EQ(e.ruleText, "Trigger when 'Free' is below 1GB for 1 second");
    rule.Set(RK_MEMORY, MEMUSED, 0, 1, 4, 1, 0, "r");
    // For a memory rule the resource name and the resource type are both "Memory".
    EXPECT_EQ(host.m_notification.RecordEvent(host, rule, 0, "", "").resourceName, "Memory");
    EXPECT_EQ(host.m_notification.LastEvent().resourceType, "Memory");
    bool logged = false;
    // The expected log line names the resource, its index, the host and the rule text.
    for (const LogEntry& entry : host.m_log.CopyEntries()) {
        logged = logged || entry.strText ==
                               "Resource 'Resource-Out-Of-Bound' (index 4) triggered on host "
                               "'server1' (rule: Trigger when 'Free' is below 1GB for 1 second)";
    }
    EXPECT_TRUE(logged);
}

}  // namespace
