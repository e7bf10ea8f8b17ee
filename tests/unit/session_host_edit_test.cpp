/*
 * Exercises CSession::EditHost and ApplyHostSettings. EditHost takes an edited copy of a host and
 * either updates the host in place or, when its connection changes, replaces it. ApplyHostSettings
 * pushes the application settings onto every host. The fixture builds a two-host session under a
 * temporary XDG home and, on teardown, removes the hosts and waits for collector and notification
 * threads. Only then does it clear the global rule lookup and machine connector that connecting
 * tests set, and it restores the settings it recorded.
 */
#include <gtest/gtest.h>

#include "config/Settings.h"
#include "rules/RuleList.h"
#include "session/Session.h"
#include "support/BreakableSource.h"
#include "support/HostsUnderTest.h"
#include "support/RecordingNotificationSink.h"
#include "support/ScopedEnv.h"
#include "support/StatusRecorder.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// A session of two hosts, the first with a rule assigned; the settings the edits read are put
// back afterwards.
class SessionHostEditTest : public ::testing::Test {
protected:
    SessionHostEditTest() {
        m_rule.Set(RK_CPU, CPUPROCESSES, 0, 1, 0, 0, 0);  // holds on every machine
        m_session.AddRule(m_rule);
        m_session.AddHost("server1", "admin", "secret", true, false);
        // The rule's trigger goes on the first host; the second host has none.
        m_session.GetHost(0)->AddTrigger(RK_CPU, 0, m_rule.m_strId);
        m_session.AddHost("10.0.0.9", "", "", false, false);
    }
    ~SessionHostEditTest() override {
        while (m_session.GetHostCount() > 0) m_session.RemoveHost(0);
        EXPECT_TRUE(CPDH::WaitForAllThreads(15s));
        EXPECT_TRUE(WaitForNotificationThreads(10s));
        // The global hooks are reset only after every thread has finished.
        SetRuleLookup(nullptr);
        SetMachineConnector(nullptr);
        CSettings& s = AppSettings();
        s.m_bConnectAdd = m_saved.connectAdd;
        s.m_bReconnectFail = m_saved.reconnectFail;
        s.m_nLoggingLevel = m_saved.loggingLevel;
    }

    // A copy of the host at index as the host dialog hands it back.
    std::unique_ptr<CHost> CopyOf(int index) {
        auto copy = std::make_unique<CHost>();
        *copy = *m_session.GetHost(index);
        return copy;
    }

    // Declared first, so its initializers read the settings before any other member is built or
    // any test changes them; the destructor writes them back.
    struct Saved {
        int32_t connectAdd = AppSettings().m_bConnectAdd.load();
        int32_t reconnectFail = AppSettings().m_bReconnectFail.load();
        int32_t loggingLevel = AppSettings().m_nLoggingLevel.load();
    } m_saved;
    // The folder precedes the XDG home that points into it, and both precede the session, so the
    // session is destroyed first.
    TempDir m_dir;
    ScopedXdgHome m_home{m_dir};
    CRule m_rule;
    CSession m_session;
};

// An edit that keeps host, user, password and login is Updated. The host stays at the same address
// and index and takes every edited choice: notification, average check, combo selections, active
// triggers and an added trigger.
TEST_F(SessionHostEditTest, TheSameConnectionKeepsTheHostAndTakesTheEditedChoices) {
    CHost* host = m_session.GetHost(0);
    auto edited = CopyOf(0);
    edited->m_notification.m_bEmail = 1;
    edited->m_notification.m_strEmailAddress = "ops@example.org";
    edited->m_bCheckAverage = 1;
    edited->m_nSelComboCpu = 2;
    edited->m_nSelComboDisk = 3;
    edited->m_nSelComboNet = 1;
    edited->SetSelComboProcesses(4);
    edited->m_bTriggersActive = 1;
    edited->AddTrigger(RK_MEMORY, 0, m_rule.m_strId);

    EXPECT_EQ(m_session.EditHost(0, *edited), CSession::HostEdit::Updated);
    ASSERT_EQ(m_session.GetHostCount(), 2);
    EXPECT_EQ(m_session.GetHost(0), host);  // the same host, its collector and log kept
    EXPECT_TRUE(*host == *edited);
    EXPECT_EQ(m_session.GetHost(1)->GetHost(), "10.0.0.9");
}

// Changing any one of host, user, password or login gives Replaced: the old host is removed and
// the edited one appended, so the untouched second host moves to index 0.
TEST_F(SessionHostEditTest, AnotherConnectionReplacesTheHostAtTheEndOfTheList) {
    AppSettings().m_bConnectAdd = 0;
    struct Case {
        const char* what;
        std::string host, user, password;
        bool login;
    };
    const Case cases[] = {
        {"host", "server2", "admin", "secret", true},
        {"user", "server1", "root", "secret", true},
        {"password", "server1", "admin", "other", true},
        {"login", "server1", "admin", "secret", false},
    };
    for (const Case& c : cases) {
        while (m_session.GetHostCount() > 0) m_session.RemoveHost(0);
        m_session.AddHost("server1", "admin", "secret", true, false);
        m_session.AddHost("10.0.0.9", "", "", false, false);

        auto edited = CopyOf(0);
        edited->Setup(c.host, c.user, c.password, c.login, false);
        edited->m_bCheckAverage = 1;
        EXPECT_EQ(m_session.EditHost(0, *edited), CSession::HostEdit::Replaced) << c.what;
        ASSERT_EQ(m_session.GetHostCount(), 2) << c.what;
        EXPECT_EQ(m_session.GetHost(0)->GetHost(), "10.0.0.9") << c.what;
        EXPECT_TRUE(*m_session.GetHost(1) == *edited) << c.what;
        EXPECT_FALSE(m_session.GetHost(1)->m_bRunning) << c.what;  // ConnectAdd is off
    }
}

// An index past the end or a negative one gives Missing and changes nothing.
TEST_F(SessionHostEditTest, AHostThatIsGoneIsLeftAlone) {
    auto edited = CopyOf(0);
    edited->Setup("server2", "", "", false, false);
    EXPECT_EQ(m_session.EditHost(2, *edited), CSession::HostEdit::Missing);
    EXPECT_EQ(m_session.EditHost(-1, *edited), CSession::HostEdit::Missing);
    ASSERT_EQ(m_session.GetHostCount(), 2);
    EXPECT_EQ(m_session.GetHost(0)->GetHost(), "server1");
    EXPECT_EQ(m_session.GetHost(1)->GetHost(), "10.0.0.9");
}

// Checks two things. Activating the triggers through an edit starts notifications on a running
// local host whose rule always holds. With ConnectAdd on, a replacement host connects at once and
// monitors.
TEST_F(SessionHostEditTest, ARunningHostEvaluatesTheEditedRulesAndAReplacementConnects) {
    ConnectThroughBreakableSources();
    SetRuleLookup(&m_session);
    RecordingNotificationSink sink;
    NotifyWithBalloonsOnly(0);
    AppSettings().m_nQueryInterval = 1;
    AppSettings().m_bConnectAdd = 1;
    // This machine in place of the first host: its name must resolve.
    m_session.RemoveHost(0);
    m_session.AddHost("localhost", "", "", false, false);
    // Removing the first host and adding the local one puts the local host at index 1.
    CHost* host = m_session.GetHost(1);
    host->AddTrigger(RK_CPU, 0, m_rule.m_strId);
    host->ConnectHost();
    ASSERT_TRUE(Eventually([&] { return host->m_bDataValid != 0; }, 20s)) << LogTail(*host);
    EXPECT_TRUE(sink.Balloons().empty());  // the rule is assigned but not active

    auto edited = CopyOf(1);
    edited->m_bTriggersActive = 1;
    ASSERT_EQ(m_session.EditHost(1, *edited), CSession::HostEdit::Updated);
    EXPECT_TRUE(Eventually([&] { return !sink.Balloons().empty(); }, 20s)) << LogTail(*host);

    // The remaining original host is now at index 0; once replaced, its replacement sits at index
    // 1 behind the local host.
    edited = CopyOf(0);
    edited->Setup("10.0.0.10", "", "", false, false);
    ASSERT_EQ(m_session.EditHost(0, *edited), CSession::HostEdit::Replaced);
    const CHost* replacement = m_session.GetHost(1);
    EXPECT_EQ(replacement->GetHost(), "10.0.0.10");
    EXPECT_TRUE(replacement->m_bRunning && replacement->m_nMode == CM_MONITOR);
}

// ApplyHostSettings(false) sets every host's log level but leaves each reconnect delay, 7 and 0,
// as it was. With true, the delay becomes kReconnectDelaySeconds while ReconnectFail is on and 0
// when it is off.
TEST_F(SessionHostEditTest, HostSettingsReachEveryHostAndTheDelayOnlyWhenItsSwitchChanged) {
    CSettings& s = AppSettings();
    s.m_nLoggingLevel = LOG_ERROR;
    s.m_bReconnectFail = 1;
    m_session.GetHost(0)->m_nReconnectDelay = 7;  // a host's own delay
    m_session.GetHost(1)->m_nReconnectDelay = 0;

    m_session.ApplyHostSettings(false);
    EXPECT_EQ(m_session.GetHost(0)->m_nReconnectDelay.load(), 7u);
    EXPECT_EQ(m_session.GetHost(1)->m_nReconnectDelay.load(), 0u);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(m_session.GetHost(i)->m_log.GetLevel(), int(LOG_ERROR));

    m_session.ApplyHostSettings(true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_session.GetHost(i)->m_nReconnectDelay.load(), kReconnectDelaySeconds);
    }
    s.m_bReconnectFail = 0;
    s.m_nLoggingLevel = LOG_INFO;
    m_session.ApplyHostSettings(true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_session.GetHost(i)->m_nReconnectDelay.load(), 0u);
        EXPECT_EQ(m_session.GetHost(i)->m_log.GetLevel(), int(LOG_INFO));
    }
}

}  // namespace
