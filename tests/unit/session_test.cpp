/*
 * Tests CSession's file life cycle: saving, loading, closing with a question, remembering the last
 * session, keeping passwords without a secret service, connecting hosts on open and refusing files
 * that are not sessions. ScriptedUi stands in for the dialogs, returning preset paths and answers,
 * recording errors, and running a hook while the save question is open. Each session is built with
 * a pointer to a snapshot; copying the session into it makes Close ask nothing.
 * SessionQuestionTest adds a connected local host whose rule always holds, to show rules keep
 * firing and failures are handled while Load waits on the question.
 */
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "config/Settings.h"
#include "engine/PasswordCodec.h"
#include "platform/secrets/SecretStore.h"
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

// Answers the session's questions as a test tells it to.
struct ScriptedUi : ISessionUi {
    std::optional<std::string> AskOpenPath() override { return openPath; }
    std::optional<std::string> AskSavePath() override { return savePath; }
    // Counts each question and runs whileAsking before answering, so the hook runs inside the
    // session's close or load.
    Answer AskSaveChanges() override {
        ++asked;
        if (whileAsking) whileAsking();
        return answer;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    std::optional<std::string> openPath, savePath;
    Answer answer = Answer::No;
    std::function<void()> whileAsking;  // runs while the question is "open"
    int asked = 0;
    std::vector<std::string> errors;
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest() { m_session.SetUi(&m_ui); }
    // One rule and two hosts. The first host's triggers are active and name both that rule and an
    // identifier no rule has, which survives save and load.
    void Fill(CSession& session) {
        CRule rule;
        rule.Set(RK_CPU, CPULOAD, 0, 90, 1, 10, 0, "0f8fad5b-d9cb-469f-a165-70867728950e");
        session.AddRule(rule);
        session.AddHost("server1", "admin", "secret", true, false);
        CHost* host = session.GetHost(0);
        host->m_bTriggersActive = 1;
        host->AddTrigger(RK_CPU, 0, rule.m_strId);
        host->AddTrigger(RK_CPU, 1, "no-such-rule");
        session.AddHost("10.0.0.9", "", "", false, false);
    }

    TempDir m_dir;
    ScopedXdgHome m_home{m_dir};
    // Declared before m_session, so the snapshot the session points to is built first and
    // destroyed last.
    CSession m_snapshot;
    CSession m_session{&m_snapshot};
    ScriptedUi m_ui;
};

TEST_F(SessionTest, SavedAndLoadedBackUnchanged) {
    Fill(m_session);
    EXPECT_TRUE(m_session.IsModified());
    // Save takes its path from the UI; afterwards the session counts as unmodified.
    m_ui.savePath = m_dir / "hosts.orv";
    ASSERT_EQ(m_session.Save(), 0);
    EXPECT_FALSE(m_session.IsModified());

    std::string file = ReadFileText(m_dir / "hosts.orv");
    // The saved file starts with the XML declaration and root element, each line ending CR CR LF.
    EXPECT_EQ(file.rfind("<?xml version=\"1.0\"?>\r\r\n<SESSION version=\"001\">\r\r\n", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat((m_dir / "hosts.orv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds passwords
    // Saved over a file that others may read, it is owner-only all the same.
    ASSERT_EQ(::chmod((m_dir / "hosts.orv").c_str(), 0644), 0);
    m_session.GetHost(1)->m_bCheckAverage = 1;
    ASSERT_EQ(m_session.Save(), 0);
    ASSERT_EQ(::stat((m_dir / "hosts.orv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CSession otherSnapshot;
    CSession other(&otherSnapshot);
    ASSERT_EQ(other.Load((m_dir / "hosts.orv").c_str()), 0);
    // The loaded session equals the saved one and starts unmodified, with the password back in
    // clear, both triggers kept and the unknown identifier absent from the rules.
    EXPECT_TRUE(other == m_session);
    EXPECT_FALSE(other.IsModified());
    EXPECT_EQ(other.GetHost(0)->GetPassword(), "secret");
    EXPECT_EQ(other.GetHost(0)->GetNumberOfTriggers(), 2);  // the unknown rule's too, for now
    EXPECT_EQ(other.LookupRule("0f8fad5b-d9cb-469f-a165-70867728950e")->m_nValue, 90);
    EXPECT_EQ(other.FindRule("no-such-rule"), -1);
    EXPECT_EQ(other.GetPath(), m_dir / "hosts.orv");
}

TEST_F(SessionTest, ANewerFileOrAnUnreadableOneLeavesTheSessionAsItWas) {
    Fill(m_session);
    m_ui.savePath = m_dir / "mine.orv";
    ASSERT_EQ(m_session.Save(), 0);
    WriteFileText(m_dir / "newer.orv", "<?xml version=\"1.0\"?>\n<SESSION version=\"002\"/>\n");
    // -1 marks a newer file: one error is shown, and the session keeps its hosts and path.
    EXPECT_EQ(m_session.Load((m_dir / "newer.orv").c_str()), -1);
    ASSERT_EQ(m_ui.errors.size(), 1u);
    EXPECT_EQ(m_ui.errors[0],
              "This session file was created with a newer version of Orvane.\nDownload the new "
              "version to open it.");
    // -2 marks a file that cannot be read.
    EXPECT_EQ(m_session.Load((m_dir / "missing.orv").c_str()), -2);
    EXPECT_EQ(m_session.GetHostCount(), 2);
    EXPECT_EQ(m_session.GetPath(), m_dir / "mine.orv");
}

TEST_F(SessionTest, ClosingAChangedSessionAsksFirst) {
    Fill(m_session);
    m_ui.answer = ISessionUi::Answer::Cancel;
    // Cancel returns -1 and leaves the session open.
    EXPECT_EQ(m_session.Close(), -1);
    EXPECT_EQ(m_session.GetHostCount(), 2);

    // Yes with a save that cannot be written keeps the session open.
    m_ui.answer = ISessionUi::Answer::Yes;
    // A plain file holds the folder's name, so the path cannot be written: Yes fails to save,
    // Close returns -2 and the session stays modified.
    m_ui.savePath = m_dir / "no-such-folder-made-read-only/x.orv";
    WriteFileText(m_dir / "no-such-folder-made-read-only", "a file, not a folder");
    EXPECT_EQ(m_session.Close(), -2);
    EXPECT_EQ(m_ui.errors.back(), "Failed to save file.");
    EXPECT_TRUE(m_session.IsModified());

    m_ui.answer = ISessionUi::Answer::No;
    // No discards the changes: Close returns 0 and empties the hosts and rules.
    EXPECT_EQ(m_session.Close(), 0);
    EXPECT_EQ(m_session.GetHostCount(), 0);
    EXPECT_EQ(m_session.GetRuleCount(), 0);
    int asked = m_ui.asked;
    m_snapshot = m_session;  // what File New does
    EXPECT_EQ(m_session.Close(), 0);
    EXPECT_EQ(m_ui.asked, asked);  // unchanged: nothing asked
}

TEST_F(SessionTest, TheLastSessionIsRemembered) {
    Fill(m_session);
    m_ui.savePath = m_dir / "last.orv";
    ASSERT_EQ(m_session.Save(), 0);
    // SaveLastSession records the current path; a fresh session reopens that file through
    // OpenLastSession.
    m_session.SaveLastSession();
    CSession snapshot;
    CSession reopened(&snapshot);
    ASSERT_EQ(reopened.OpenLastSession(), 0);
    EXPECT_EQ(reopened.GetHostCount(), 2);
    EXPECT_EQ(reopened.GetPath(), m_dir / "last.orv");
}

TEST_F(SessionTest, WithoutASecretServicePasswordsStayInTheFileAndThatIsSaidOnce) {
    // The session bus points at a path that does not exist and the runtime folder is unset, so no
    // secret service can be opened.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    auto secrets = OpenSecretService();
    ASSERT_EQ(secrets, nullptr);
    m_session.SetSecretStore(secrets.get());
    AppSettings().m_nLoggingLevel = LOG_INFO;
    Fill(m_session);
    AppSettings().m_nLoggingLevel = LOG_ERROR;
    m_ui.savePath = m_dir / "kept.orv";
    ASSERT_EQ(m_session.Save(), 0);
    ASSERT_EQ(m_session.Save(), 0);

    std::string file = ReadFileText(m_dir / "kept.orv");
    // Without a store, the file holds the password as EncodeStoredPassword encodes it from
    // password, host and user.
    EXPECT_NE(file.find("<PASSWORD>" + EncodeStoredPassword("secret", "server1", "admin") +
                        "</PASSWORD>"),
              std::string::npos);
    std::string log = LogTail(*m_session.GetHost(0));
    std::string note = "passwords are kept in the session file";
    ASSERT_NE(log.find(note), std::string::npos) << log;
    // Two saves, yet the note appears once: the first and last match fall on the same place.
    EXPECT_EQ(log.find(note), log.rfind(note)) << "said at every save:\n" << log;
}

TEST_F(SessionTest, OpeningConnectsEveryHostOnlyWhenTheSettingsSaySo) {
    CSession source;
    source.AddHost("localhost", "", "", false, false);
    source.AddHost("127.0.0.1", "", "", false, false);
    m_ui.savePath = m_dir / "local.orv";
    source.SetUi(&m_ui);
    ASSERT_EQ(source.Save(), 0);

    StatusRecorder recorder;
    // ConnectOpen 0 leaves every loaded host stopped, and 1 starts each one.
    for (int connectOpen : {0, 1}) {
        AppSettings().m_bConnectOpen = connectOpen;
        ASSERT_EQ(m_session.Load((m_dir / "local.orv").c_str()), 0);
        for (int i = 0; i < m_session.GetHostCount(); ++i) {
            EXPECT_EQ(m_session.GetHost(i)->m_bRunning != 0, connectOpen == 1) << i;
        }
    }
    AppSettings().m_bConnectOpen = 0;
    // Running hosts are stopped and deleted by their collectors when the session closes.
    EXPECT_EQ(m_session.Close(), 0);
    EXPECT_EQ(m_session.GetHostCount(), 0);
    // Every thread CPDH tracks must end within 10 seconds.
    EXPECT_TRUE(CPDH::WaitForAllThreads(std::chrono::seconds(10)));
}

// Load returns -3 for a file that is read but is not a session and -2 for one that cannot be read.
// GetLoadError gives the path followed by the reason. The session keeps its path, two hosts and
// unmodified state, and the save question is never asked.
TEST_F(SessionTest, FilesThatAreNotSessionsAreRefusedAndTheSessionStaysAsItWas) {
    Fill(m_session);
    m_ui.savePath = m_dir / "mine.orv";
    ASSERT_EQ(m_session.Save(), 0);
    std::string saved = ReadFileText(m_dir / "mine.orv");
    WriteFileText(m_dir / "notes.txt", "Remember to renew the certificates.\n");
    WriteFileText(m_dir / "cut.orv", saved.substr(0, saved.size() / 2));
    // Opening a FIFO for reading blocks while it has no writer, so a loader that opened it would
    // hang here.
    ASSERT_EQ(::mkfifo((m_dir / "pipe.orv").c_str(), 0600), 0);
    // One byte over kMaxFileBytes, which the error text gives as 64 MiB.
    WriteFileText(m_dir / "huge.orv", std::string(CSession::kMaxFileBytes + 1, 'x'));

    const struct {
        std::string file;
        int result;
        std::string why;
    } cases[] = {
        {"notes.txt", -3, " is not a session file"},
        {"cut.orv", -3, " is not a session file"},
        {"missing.orv", -2, ": No such file or directory"},
        {"", -2, " is a folder"},
        {"pipe.orv", -2, " is not a regular file"},  // refused at once, never opened
        {"huge.orv", -2, " is larger than 64 MiB"},
    };
    for (const auto& c : cases) {
        // An empty name loads the temporary folder itself.
        std::string path = c.file.empty() ? m_dir.Path() : m_dir / c.file;
        EXPECT_EQ(m_session.Load(path.c_str()), c.result) << c.file;
        EXPECT_EQ(m_session.GetLoadError(), path + c.why);
        EXPECT_EQ(m_session.GetPath(), m_dir / "mine.orv") << c.file;
        EXPECT_EQ(m_session.GetHostCount(), 2) << c.file;
        EXPECT_FALSE(m_session.IsModified()) << c.file;
    }
    EXPECT_EQ(m_ui.asked, 0);  // nothing to close when nothing can be opened
    // Saving still writes the user's own session, not the refused file.
    ASSERT_EQ(m_session.Save(), 0);
    EXPECT_EQ(ReadFileText(m_dir / "notes.txt"), "Remember to renew the certificates.\n");
}

// A connected local host whose rule always holds, in a session that asks before closing.
class SessionQuestionTest : public SessionTest {
protected:
    // Sets a query interval of 1 and no reconnect after failure, and saves other.orv with one
    // remote host for Load to replace the session with.
    SessionQuestionTest() {
        SetRuleLookup(&m_session);
        NotifyWithBalloonsOnly(0);
        AppSettings().m_nQueryInterval = 1;
        AppSettings().m_bReconnectFail = 0;
        CSession other;
        other.SetUi(&m_ui);
        other.AddHost("10.0.0.9", "", "", false, false);
        m_ui.savePath = m_dir / "other.orv";
        EXPECT_EQ(other.Save(), 0);
    }
    ~SessionQuestionTest() override {
        // With no UI, Close asks nothing and returns 0 although the session holds a connected
        // host.
        m_session.SetUi(nullptr);
        EXPECT_EQ(m_session.Close(), 0);
        EXPECT_TRUE(CPDH::WaitForAllThreads(15s));
        EXPECT_TRUE(WaitForNotificationThreads(10s));
        SetRuleLookup(nullptr);
        SetMachineConnector(nullptr);
        NotifyWithBalloonsOnly(5);
    }
    // Adds the always-holding rule and a local host at index 0 with active triggers, then connects
    // it; callers wait for a first balloon before going on.
    CHost* WatchAlwaysHoldingRule() {
        CRule always;
        always.Set(RK_CPU, CPUPROCESSES, 0, 1, 0, 0, 0);
        m_session.AddRule(always);
        m_session.AddHost("localhost", "", "", false, false);
        CHost* host = m_session.GetHost(0);
        host->m_bTriggersActive = 1;
        host->AddTrigger(RK_CPU, 0, always.m_strId);
        host->ConnectHost();
        return host;
    }

    RecordingNotificationSink m_sink;
    StatusRecorder m_status;
};

// The session is modified, so Load asks about saving. A further balloon must arrive while the
// question is open, showing rule evaluation does not wait for the answer. The answer No then
// replaces the hosts with the file's one.
TEST_F(SessionQuestionTest, RulesAreEvaluatedWhileTheSaveQuestionIsOpen) {
    CHost* host = WatchAlwaysHoldingRule();
    ASSERT_TRUE(Eventually([&] { return !m_sink.Balloons().empty(); }, 20s)) << LogTail(*host);
    bool firedWhileAsking = false;
    m_ui.whileAsking = [&] {
        std::size_t before = m_sink.Balloons().size();
        firedWhileAsking = Eventually([&] { return m_sink.Balloons().size() > before; }, 10s);
    };
    ASSERT_EQ(m_session.Load((m_dir / "other.orv").c_str()), 0);
    EXPECT_EQ(m_ui.asked, 1);
    EXPECT_TRUE(firedWhileAsking);
    EXPECT_EQ(m_session.GetHost(0)->GetHost(), "10.0.0.9");
}

TEST_F(SessionQuestionTest, AHostThatFailsWhileTheQuestionIsOpenIsRemovedAfterwards) {
    auto broken = ConnectThroughBreakableSources();
    CHost* host = WatchAlwaysHoldingRule();
    ASSERT_TRUE(Eventually([&] { return !m_sink.Balloons().empty(); }, 20s)) << LogTail(*host);
    bool stopped = false;
    m_ui.whileAsking = [&] {
        *broken = true;
        stopped = m_status.WaitFor(host, HS_FAILED, 20s) &&
                  Eventually([&] { return host->m_bRunning == 0; }, 20s);
    };
    // Without a reconnect the failed host is stopped, so closing deletes it at once: its rule
    // thread must not be waiting for the session meanwhile.
    std::atomic<bool> loaded{false};
    // Load runs on its own thread, so a hang shows as a timeout instead of a stuck test.
    std::thread load([&] {
        EXPECT_EQ(m_session.Load((m_dir / "other.orv").c_str()), 0);
        loaded = true;
    });
    bool finished = Eventually([&] { return loaded.load(); }, 60s);
    if (!finished) {
        load.detach();  // hung: report it rather than hang the test program
        FAIL() << "opening a session hung";
    }
    load.join();
    EXPECT_TRUE(stopped);
    // Only the file's host remains after the load.
    EXPECT_EQ(m_session.GetHostCount(), 1);
}

}  // namespace
