/*
 * Drives the full path from a rule firing on a watched host to an e-mail stored by the local test
 * SMTP server, and checks that a server that is down is reported. SetUp points the application
 * settings at the test server and installs the fixture's rule list for rule lookups. Watch stores
 * a CPU rule that fires at once and attaches it as a trigger to a connected localhost host.
 * TearDown destroys the hosts and waits for notification threads before clearing the rule lookup.
 */
#include <gtest/gtest.h>

#include "rules/Host.h"
#include "rules/RuleList.h"
#include "support/HostsUnderTest.h"
#include "support/RecordingNotificationSink.h"
#include "support/StatusRecorder.h"
#include "support/TestSmtpd.h"

using namespace std::chrono_literals;

namespace {

// A rule that always holds fires e-mail notifications through the test server.
class RuleMail : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_smtpd.Load(error)) << error;
        SetRuleLookup(&m_rules);
        CSettings& s = AppSettings();
        s.m_strSMTPServer = "127.0.0.1";
        s.m_nSMTPPort = m_smtpd.port;
        // The subject and body are templates; the first test checks that the host, address and
        // rule text are filled in.
        s.m_strEmailSubject = "Triggered event on #HOSTNAME# (#HOSTIP#)";
        s.m_strEmailBody =
            "Resource: #RESOURCENAME# (#RESOURCETYPE# index #RESOURCEINDEX#)\r\n"
            "Rule: #RULE#";
        s.m_bStopNotifications = 1;
        s.m_nStopNotificationsValue = 1;
        s.m_bDisableNotifications = 0;
    }
    void TearDown() override {
        // The hosts go first, then the notification threads are waited for, and only then is the
        // lookup cleared, because a sender that is still running may look up its rule.
        m_hosts.reset();
        EXPECT_TRUE(WaitForNotificationThreads(90s));  // no notification outlives the test
        SetRuleLookup(nullptr);
    }
    CHost* Watch(const std::string& recipients) {
        CRule always;
        always.Set(RK_CPU, CPUPROCESSES, 0, 1, 0, 0, 0);
        m_rules.Put(always);
        CHost* host = m_hosts->New<CHost>("localhost");
        host->m_log.SetLevel(LOG_INFO);
        host->m_notification.m_bVisual = 0;
        host->m_notification.m_bEmail = 1;
        host->m_notification.m_strEmailAddress = recipients;
        host->m_bTriggersActive = 1;
        host->AddTrigger(RK_CPU, 0, always.m_strId);
        host->ConnectHost();
        return host;
    }

    TestSmtpd m_smtpd;
    CRuleList m_rules;
    RecordingNotificationSink m_sink;
    StatusRecorder m_status;
    std::optional<HostsUnderTest> m_hosts{std::in_place};
};

TEST_F(RuleMail, AFiringIsMailedToEveryRecipient) {
    // The process id in both addresses lets FindMessage find this run's message among any left by
    // earlier runs.
    const std::string first = "rule-" + std::to_string(::getpid()) + "@example.org";
    const std::string second = "ops-" + std::to_string(::getpid()) + "@example.org";
    // The recipient text mixes ';' and ',', has a display name and ends with a trailing comma, so
    // this test also goes through the recipient parsing.
    Watch(first + "; Operations Desk <" + second + ">,");
    std::string message;
    ASSERT_TRUE(Eventually([&] { return !(message = m_smtpd.FindMessage(second)).empty(); }, 30s));
    // The message was found through the second recipient; its envelope must list the first one
    // too.
    std::string envelope = ReadFileText(message + ".rcpt");
    EXPECT_NE(envelope.find(first), std::string::npos);
    std::string text = ReadFileText(message + ".eml");
    EXPECT_NE(text.find("Subject: Triggered event on localhost (127.0.0.1)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Operations Desk"), std::string::npos);
    EXPECT_NE(text.find("Rule: Trigger when 'Processes' is above 1 for 0 seconds"),
              std::string::npos)
        << text;
}

TEST_F(RuleMail, AServerThatIsDownIsReported) {
    // The test expects a refused connection at port 1, which gives a Connect failure.
    AppSettings().m_nSMTPPort = 1;  // nothing listens there
    CHost* host = Watch("nobody@example.org");
    ASSERT_TRUE(Eventually([&] { return !m_sink.Errors().empty(); }, 30s)) << LogTail(*host);
    // The sink and the host's log must both carry the sentence SmtpFailureText gives for a Connect
    // failure.
    EXPECT_EQ(m_sink.Errors().front(), "Failed to connect to SMTP server (127.0.0.1:1).");
    EXPECT_NE(LogTail(*host, true).find("Failed to connect to SMTP server (127.0.0.1:1)."),
              std::string::npos);
}

}  // namespace
