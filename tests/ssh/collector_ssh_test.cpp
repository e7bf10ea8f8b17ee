/*
 * Drives the host collector against the test sshd and checks each path it takes. The paths are
 * password and key logins, logon failures, closed and silent ports, IPv6 forms, exhausted
 * descriptors, a server that runs another command, and a reconnect after a private daemon is
 * killed and started again. The fixture loads the sshd state and trusts the main port's host key
 * in a scratch home. Verify runs a CM_VERIFY pass and waits for the host to stop running, while
 * monitoring tests wait for statuses the recorder saw. Results from -2 to -7 mark failures while
 * connecting or logging on, -3 a connection that ends once up, and -8 or below a connection that
 * was lost.
 */
#include <signal.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "config/Settings.h"
#include "engine/HostValues.h"
#include "engine/MachineConnector.h"
#include "ssh/SshTestSupport.h"
#include "support/DescriptorLimit.h"
#include "support/HostsUnderTest.h"
#include "support/StatusRecorder.h"

using namespace std::chrono_literals;

namespace {

class SshCollector : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_sshd.Load(error)) << error;
        // Tests on another port or with another key rewrite this file themselves.
        m_home.Write("known_hosts", m_sshd.KnownHostsLine(m_sshd.port));
    }
    CHostValues* NewHost(const std::string& name, bool login, const std::string& password) {
        // Without login no user is passed, so a key login takes its user from the SSH
        // configuration.
        return m_hosts.New(name, login ? m_sshd.user : "", password, login);
    }
    // Runs a verification and waits for its end.
    CHostValues* Verify(const std::string& name, bool login, const std::string& password) {
        CHostValues* host = NewHost(name, login, password);
        host->StartThread(CM_VERIFY);
        // An EXPECT rather than an ASSERT, so the host is returned for the caller's own checks
        // even after a time-out.
        EXPECT_TRUE(Eventually([&] { return !host->m_bRunning; }, 30s));
        return host;
    }
    static std::string ErrorsOf(CPDH* host) { return LogTail(*host, true); }

    TestSshd m_sshd;
    TestHome m_home;
    StatusRecorder m_status;
    HostsUnderTest m_hosts;
};

TEST_F(SshCollector, PasswordLoginSamplesTheHostAndNeverLogsThePassword) {
    CHostValues* host = NewHost(m_sshd.HostPort(m_sshd.port), true, m_sshd.password);
    // Enabling the process list lets the host reach HS_PROCESSES_AVAILABLE.
    host->EnableProcessList(true);
    host->StartThread(CM_MONITOR);
    ASSERT_TRUE(m_status.WaitFor(host, HS_PROCESSES_AVAILABLE, 30s)) << ErrorsOf(host);
    auto s = host->GetSamples();
    // The test server is this machine, seen through SSH.
    EXPECT_EQ(s->m_arrCpuNames.size(), static_cast<size_t>(::sysconf(_SC_NPROCESSORS_ONLN)) + 1);
    EXPECT_GT(s->m_nProcesses, 5u);
    EXPECT_GT(s->m_nMemUsed, 0u);
    EXPECT_GT(s->m_nUptime, 0u);
    EXPECT_FALSE(s->m_arrProcessNames.empty());
    EXPECT_FALSE(host->GetWinName().empty());
    EXPECT_EQ(host->GetAddress(), "127.0.0.1");
    // No log entry may contain the password anywhere in its text.
    for (const LogEntry& e : host->m_log.CopyEntries()) {
        EXPECT_EQ(e.strText.find(m_sshd.password), std::string::npos) << e.strText;
    }
}

TEST_F(SshCollector, KeyLoginThroughAnAliasOfTheSshConfig) {
    // The client key is copied under a default key file name, and the alias carries host, port and
    // user, so no password is needed.
    m_home.CopyKey(m_sshd.clientKey, "id_ed25519");
    m_home.Write("config", "Host testbox\n  HostName 127.0.0.1\n  Port " +
                               std::to_string(m_sshd.port) + "\n  User " + m_sshd.user + "\n");
    // An alias with a port is an SSH server even where it points at this machine.
    EXPECT_FALSE(IsLocalMachine("testbox", "127.0.0.1", false));
    EXPECT_TRUE(IsLocalMachine("localhost", "127.0.0.1", false));
    // Neither a login nor a password is given; access comes from the alias and the key.
    CHostValues* host = Verify("testbox", false, "");
    EXPECT_FALSE(host->m_bFailed) << ErrorsOf(host);
    EXPECT_EQ(host->GetAddress(), "127.0.0.1");
    std::vector<std::string> disks;
    host->GetCpuDisplayNames(disks);
    EXPECT_GE(disks.size(), 2u);
}

TEST_F(SshCollector, LogonFailuresAreTheLogonStep) {
    // Wrong password.
    CHostValues* wrong = Verify(m_sshd.HostPort(m_sshd.port), true, "not-the-password");
    EXPECT_TRUE(wrong->m_bFailed);
    // -2 marks a failure at the logon step.
    EXPECT_EQ(wrong->m_nResult, -2);
    EXPECT_NE(ErrorsOf(wrong), "");

    // A changed host key refuses the connection and says so.
    TempDir keys;
    // A fresh key's type and base64 fields are written for this host and port, so the stored key
    // differs from the server's.
    std::string otherKey = ShellOutput("ssh-keygen -q -t ed25519 -N '' -f " + (keys / "k") +
                                       " && cut -d' ' -f1,2 " + (keys / "k.pub"));
    m_home.Write("known_hosts",
                 TestSshd::KnownHostsName("127.0.0.1", m_sshd.port) + " " + otherKey);
    CHostValues* changed = Verify(m_sshd.HostPort(m_sshd.port), true, m_sshd.password);
    EXPECT_EQ(changed->m_nResult, -2);
    // The error names the host whose key changed.
    EXPECT_NE(ErrorsOf(changed).find("127.0.0.1"), std::string::npos) << ErrorsOf(changed);

    // An unknown key is refused unless the policy accepts it; accepted, it is remembered.
    m_home.Write("known_hosts", "");
    CHostValues* unknown = Verify(m_sshd.HostPort(m_sshd.port), true, m_sshd.password);
    EXPECT_EQ(unknown->m_nResult, -2);
    SetUnknownHostKeyPolicy(UnknownHostKeyPolicy::AcceptAndRemember);
    CHostValues* accepted = Verify(m_sshd.HostPort(m_sshd.port), true, m_sshd.password);
    EXPECT_FALSE(accepted->m_bFailed) << ErrorsOf(accepted);
    // Remembering means a line for this port now appears in known_hosts.
    EXPECT_NE(ReadFileText(m_home.KnownHosts()).find(std::to_string(m_sshd.port)),
              std::string::npos);
}

TEST_F(SshCollector, UnreachableAndSilentHosts) {
    auto start = std::chrono::steady_clock::now();
    // A port where nothing listens must fail within the connect range, and within 10 s.
    CHostValues* closed = Verify("127.0.0.1:" + std::to_string(ClosedPort()), true, "x");
    EXPECT_TRUE(closed->m_bFailed);
    EXPECT_LE(closed->m_nResult, -2);
    EXPECT_GE(closed->m_nResult, -7);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    // A stop while the connection hangs is honoured at once and is no failure.
    SilentListener silent;
    CHostValues* hanging = NewHost("127.0.0.1:" + std::to_string(silent.Port()), true, "x");
    hanging->StartThread(CM_MONITOR);
    // Waiting for HS_CONNECTING and a little more makes the stop land while the handshake hangs.
    ASSERT_TRUE(m_status.WaitFor(hanging, HS_CONNECTING, 10s));
    std::this_thread::sleep_for(300ms);
    auto stop = std::chrono::steady_clock::now();
    hanging->Disconnect(false);
    ASSERT_TRUE(Eventually([&] { return !hanging->m_bRunning; }, 5s));
    // The stop takes effect within 500 ms, and is recorded neither as a failure nor as an
    // HS_FAILED status.
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 500ms);
    EXPECT_FALSE(hanging->m_bFailed);
    EXPECT_EQ(m_status.Count(hanging, HS_FAILED), 0);
}

TEST_F(SshCollector, Ipv6AddressesWithAndWithoutBrackets) {
    // Skipped when the sshd state says the port is not also served on ::1.
    if (!m_sshd.ipv6) GTEST_SKIP() << "the loopback interface has no ::1";
    // known_hosts names the host as ssh writes it.
    m_home.Write("known_hosts", m_sshd.KnownHostsLine(m_sshd.port, "::1"));
    CHostValues* host = NewHost("[::1]:" + std::to_string(m_sshd.port), true, m_sshd.password);
    host->StartThread(CM_MONITOR);
    ASSERT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 30s)) << ErrorsOf(host);
    EXPECT_EQ(host->GetAddress(), "::1");
    // GetHost keeps the form given, with brackets and port; GetAddress holds the bare address.
    EXPECT_EQ(host->GetHost(), "[::1]:" + std::to_string(m_sshd.port));
    EXPECT_GT(host->GetSamples()->m_nProcesses, 5u);

    // An alias of the SSH configuration whose HostName is one.
    m_home.Write("config",
                 "Host box6\n  HostName ::1\n  Port " + std::to_string(m_sshd.port) + "\n");
    CHostValues* alias = Verify("box6", true, m_sshd.password);
    EXPECT_FALSE(alias->m_bFailed) << ErrorsOf(alias);
    EXPECT_EQ(alias->GetAddress(), "::1");

    // Bare, an IPv6 address takes no port: with a login it is port 22 over SSH, reached or not,
    // never a name for the resolver.
    CHostValues* bare = Verify("::1", true, m_sshd.password);
    EXPECT_EQ(bare->GetAddress(), "::1");
    // Only -1 is ruled out; port 22 may or may not be reached.
    EXPECT_NE(bare->m_nResult, -1) << ErrorsOf(bare);
}

TEST_F(SshCollector, OutOfDescriptorsIsSaidWithTheLimit) {
    // The sanitizer runtime needs descriptors of its own, so it could not run under the low limit.
    if (kSanitizerRuntime) GTEST_SKIP() << "needs descriptors the sanitizer runtime takes";
    CHostValues* host = NewHost(m_sshd.HostPort(m_sshd.port), true, m_sshd.password);
    long limit = 0;
    {
        DescriptorLimit exhausted(8, true);
        // The limit is read while it is in force, so the expected message can quote it.
        limit = exhausted.Limit();
        host->StartThread(CM_VERIFY);
        ASSERT_TRUE(Eventually([&] { return !host->m_bRunning; }, 30s));
    }
    EXPECT_TRUE(host->m_bFailed);
    EXPECT_LE(host->m_nResult, -2);
    EXPECT_GE(host->m_nResult, -7);
    // If Limit() gave 8, the log must read "too many open files (this process may open 8)".
    EXPECT_NE(ErrorsOf(host).find("too many open files (this process may open " +
                                  std::to_string(limit) + ")"),
              std::string::npos)
        << ErrorsOf(host);
}

TEST_F(SshCollector, AConnectionThatEndsOnceUpSaysWhy) {
    // The server runs another command than ours, which ends at once.
    m_home.Write("known_hosts", m_sshd.KnownHostsLine(m_sshd.brokenPort));
    CHostValues* host = Verify(m_sshd.HostPort(m_sshd.brokenPort), true, m_sshd.password);
    EXPECT_TRUE(host->m_bFailed);
    // -3 tells a connection that ends after logging on apart from a logon failure.
    EXPECT_EQ(host->m_nResult, -3);
    // 127 is the shell's status for a command it cannot find, and the error reports that status
    // with a reason.
    EXPECT_NE(ErrorsOf(host).find("exit status 127"), std::string::npos) << ErrorsOf(host);
    EXPECT_NE(ErrorsOf(host).find("no shell for this command"), std::string::npos)
        << ErrorsOf(host);
}

// A server of the test's own, stopped and started again on the same port and keys.
class PrivateSshd {
public:
    // The state directory carries the process id, so separate test runs do not share a daemon; it
    // starts at construction and stops on destruction.
    PrivateSshd() : m_state("/tmp/orvane-test-sshd-restart-" + std::to_string(::getpid())) {
        Run("start");
    }
    ~PrivateSshd() { Run("stop"); }
    std::string State() const { return m_state; }
    // Stops the daemon and every session it serves, as a shutdown of the service would.
    void Kill() {
        std::string pid = ReadFileText(m_state + "/sshd.pid");
        // Each child of the daemon has its own children killed first, then is killed itself, and
        // the daemon gets TERM last.
        ShellOutput("for p in $(pgrep -P " + pid +
                    "); do pkill -KILL -P $p; kill -KILL $p; done; kill -TERM " + pid);
        // Waits up to five seconds until the daemon's process id no longer exists; the result is
        // not checked.
        Eventually([&] { return ::kill(std::stoi(pid), 0) != 0; }, 5000ms);
    }
    void Start() {
        // Started directly from the same configuration, so it returns on the same port with the
        // same keys.
        ShellOutput("/usr/sbin/sshd -f " + m_state + "/sshd_config -E " + m_state + "/sshd.log");
    }

private:
    void Run(const char* verb) {
        ShellOutput("ORVANE_TEST_KEEP_ACCOUNT=1 ORVANE_TEST_STATE=" + m_state +
                    " sh " ORVANE_SSHD_SCRIPT " " + verb + " >/dev/null 2>&1");
    }
    std::string m_state;
};

TEST_F(SshCollector, ReconnectsAfterTheServerCameBack) {
    PrivateSshd server;
    TestSshd own;
    std::string error;
    // Loads the private daemon's state from its own directory instead of the shared one.
    ASSERT_TRUE(own.Load(error, server.State())) << error;
    m_home.Write("known_hosts", own.KnownHostsLine(own.port));

    CHostValues* host = NewHost(own.HostPort(own.port), true, own.password);
    host->Setup(own.HostPort(own.port), own.user, own.password, true, false);
    // A one-step reconnect delay keeps the retry well inside the waits below.
    host->m_nReconnectDelay = 1;
    host->StartThread(CM_MONITOR);
    ASSERT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 30s)) << ErrorsOf(host);

    server.Kill();
    ASSERT_TRUE(m_status.WaitFor(host, HS_FAILED, 30s));
    // -8 or below sets a lost connection apart from the connect failures of -2 to -7.
    EXPECT_LE(host->m_nResult, -8);
    // The failure entry of the main window follows this one, which says why.
    EXPECT_NE(ErrorsOf(host).find("' lost: "), std::string::npos) << ErrorsOf(host);
    // After the failure the thread keeps running, waiting to reconnect.
    EXPECT_TRUE(host->m_bRunning);  // waiting to reconnect
    server.Start();
    ASSERT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 40s, 2)) << ErrorsOf(host);
    // At least two HS_INITIALIZING records show the host went through initialisation again after
    // the restart.
    EXPECT_GE(m_status.Count(host, HS_INITIALIZING), 2);
}

}  // namespace
