/*
 * Tests the SSH-backed machine source: ConnectSshMachine opens it, then Fetch and FetchSystemInfo
 * read the remote machine's sections. Besides the normal path, it checks that a failing remote
 * command is reported with its exit status and output, that Cancel ends a fetch a frozen server
 * never answers, and that a fetch fails soon after the server stops. Once a source has failed, a
 * later call repeats the same error. The last two tests start their own sshd through the test
 * script, so freezing or stopping it leaves the shared server alone.
 */
#include <dirent.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/machine/MachineSnapshot.h"
#include "platform/ssh/SshMachineSource.h"
#include "ssh/SshTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A test sshd of the test's own, so that it can be frozen and stopped.
class OwnSshd {
public:
    // The state directory is named by process id, so it is separate from the shared server's
    // state; the server starts in the constructor.
    OwnSshd() : m_state("/tmp/orvane-test-sshd-source-" + std::to_string(::getpid())) {
        Script("start");
    }
    ~OwnSshd() {
        // SIGCONT comes first so that a server left frozen by SIGSTOP can still act on the stop
        // script.
        Signal(SIGCONT);
        Stop();
    }
    const std::string& State() const { return m_state; }
    void Stop() { Script("stop"); }
    // Every process of the server: the listener and each session it forked.
    void Signal(int sig) {
        const std::string pid = ReadFileText(m_state + "/sshd.pid");
        // No pid file, or an empty one, means there is no server to signal.
        if (pid.empty()) {
            return;
        }
        std::vector<pid_t> tree{static_cast<pid_t>(std::stoi(pid))};
        for (std::size_t i = 0; i < tree.size(); ++i) {
            for (pid_t child : Children(tree[i])) {
                tree.push_back(child);
            }
        }
        for (pid_t p : tree) {
            ::kill(p, sig);
        }
    }

private:
    void Script(const std::string& verb) {
        // The script's output is discarded and its outcome is not checked.
        ShellOutput("ORVANE_TEST_KEEP_ACCOUNT=1 ORVANE_TEST_STATE=" + m_state +
                    " sh " ORVANE_SSHD_SCRIPT " " + verb + " >/dev/null 2>&1");
    }
    // Scans every /proc entry and keeps the numeric names whose parent pid equals parent.
    static std::vector<pid_t> Children(pid_t parent) {
        std::vector<pid_t> children;
        DIR* proc = ::opendir("/proc");
        while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
            const std::string stat = ReadFileText(std::string("/proc/") + entry->d_name + "/stat");
            // The command name in parentheses may itself contain spaces or ')', so parsing starts
            // after the last ')'; the state and then the parent pid follow.
            const auto close = stat.rfind(')');
            // Entries with no readable stat are skipped.
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream fields(stat.substr(close + 2));
            std::string state;
            pid_t ppid = 0;
            fields >> state >> ppid;
            if (ppid == parent) {
                children.push_back(std::stoi(entry->d_name));
            }
        }
        if (proc) {
            ::closedir(proc);
        }
        return children;
    }

    std::string m_state;
};

class SshMachineSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sshd.Load(error)) << error;
        // Both the normal port's and the broken port's host keys are known, so connects to either
        // pass the host key check.
        home.Write("known_hosts",
                   sshd.KnownHostsLine(sshd.port) + sshd.KnownHostsLine(sshd.brokenPort));
    }

    std::unique_ptr<IMachineSource> Connect(const TestSshd& server, int port,
                                            std::shared_ptr<SshCancelToken> cancel = nullptr) {
        std::string error;
        // The kind is preset to a failure value, so expecting None proves the call itself set it.
        SshErrorKind kind = SshErrorKind::Cancelled;
        auto source = ConnectSshMachine(server.PasswordTarget(port), error, kind, cancel);
        EXPECT_TRUE(source) << error;
        EXPECT_EQ(kind, SshErrorKind::None);
        return source;
    }

    TestSshd sshd;
    TestHome home;
};

TEST_F(SshMachineSourceTest, AnswersSnapshotsAndSystemInformationOnOneChannel) {
    auto source = Connect(sshd, sshd.port);
    ASSERT_TRUE(source);
    std::string error;

    RawSnapshot info;
    ASSERT_TRUE(source->FetchSystemInfo(info, error)) << error;
    // The server runs on this very machine.
    EXPECT_EQ(info.sections[section::kKernelRelease], ReadFileText("/proc/sys/kernel/osrelease"));
    EXPECT_FALSE(info.sections[section::kOsRelease].empty());

    struct Case {
        ProcessFields fields;
        const char* prefix;  // of the per-process sections expected
        const char* absent;  // of per-process sections not asked for
    };
    // Each case gives the process fields to fetch, a per-process section prefix that must appear
    // (none for the second case), and one that must not.
    const Case cases[] = {
        {{true, true, false}, section::kProcStatusPrefix, section::kProcIoPrefix},
        {{false, false, false}, nullptr, section::kProcStatPrefix},
        {{true, false, false}, section::kProcStatPrefix, section::kProcStatusPrefix},
    };
    for (const Case& c : cases) {
        RawSnapshot snapshot;
        ASSERT_TRUE(source->Fetch(c.fields, snapshot, error)) << error;
        for (const char* name : {section::kStat, section::kMeminfo, section::kVmstat,
                                 section::kUptime, section::kNetDev, section::kPids}) {
            EXPECT_FALSE(snapshot.sections[name].empty()) << name;
        }
        // /proc/stat starts with the aggregate "cpu " line.
        EXPECT_EQ(snapshot.sections[section::kStat].rfind("cpu ", 0), 0u);
        const auto withPrefix = [&](const char* prefix) {
            // The sections are ordered, so the first key not below the prefix starts with it
            // exactly when any key does.
            const auto it = snapshot.sections.lower_bound(prefix);
            return it != snapshot.sections.end() && it->first.rfind(prefix, 0) == 0;
        };
        if (c.prefix) {
            EXPECT_TRUE(withPrefix(c.prefix)) << c.prefix;
        }
        EXPECT_FALSE(withPrefix(c.absent)) << c.absent;
    }
}

TEST_F(SshMachineSourceTest, FailedRemoteCommandIsReportedWithWhatItSaid) {
    // The broken port's server does not run the command, which exits with status 127 and prints
    // its own message.
    auto source = Connect(sshd, sshd.brokenPort);
    ASSERT_TRUE(source);
    std::string error;
    RawSnapshot snapshot;
    EXPECT_FALSE(source->Fetch(ProcessFields{}, snapshot, error));
    EXPECT_NE(error.find("exit status 127"), std::string::npos) << error;
    EXPECT_NE(error.find("orvane-test: no shell for this command"), std::string::npos) << error;

    std::string again;
    EXPECT_FALSE(source->FetchSystemInfo(snapshot, again));
    // The source stays failed: the next request returns the same error without trying again.
    EXPECT_EQ(again, error);
}

TEST_F(SshMachineSourceTest, CancelEndsAFetchThatGetsNoAnswer) {
    OwnSshd server;
    TestSshd own;
    std::string error;
    ASSERT_TRUE(own.Load(error, server.State())) << error;
    home.Write("known_hosts", own.KnownHostsLine(own.port));
    auto cancel = std::make_shared<SshCancelToken>();
    auto source = Connect(own, own.port, cancel);
    ASSERT_TRUE(source);
    RawSnapshot snapshot;
    ASSERT_TRUE(source->Fetch(ProcessFields{}, snapshot, error)) << error;

    // SIGSTOP freezes the listener and its session, so the open channel gets no answer.
    server.Signal(SIGSTOP);
    std::atomic<bool> returned{false};
    bool fetched = true;
    std::thread worker([&] {
        fetched = source->Fetch(ProcessFields{}, snapshot, error);
        returned = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(returned.load());
    const auto cancelledAt = Clock::now();
    cancel->Cancel();
    worker.join();
    EXPECT_LT(Clock::now() - cancelledAt, 300ms);
    EXPECT_FALSE(fetched);
    // The cancelled fetch must fail with an error that mentions the cancel.
    EXPECT_NE(error.find("cancel"), std::string::npos) << error;
}

TEST_F(SshMachineSourceTest, FetchFailsSoonOnceTheServerIsGone) {
    OwnSshd server;
    TestSshd own;
    std::string error;
    ASSERT_TRUE(own.Load(error, server.State())) << error;
    home.Write("known_hosts", own.KnownHostsLine(own.port));
    auto source = Connect(own, own.port);
    ASSERT_TRUE(source);
    RawSnapshot snapshot;
    ASSERT_TRUE(source->Fetch(ProcessFields{}, snapshot, error)) << error;

    server.Stop();
    const auto start = Clock::now();
    EXPECT_FALSE(source->Fetch(ProcessFields{}, snapshot, error));
    // The failure must come before the request timeout runs out and must name the server's
    // host:port.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(kSshRequestTimeoutSeconds));
    EXPECT_NE(error.find(own.HostPort(own.port)), std::string::npos) << error;
    std::string again;
    EXPECT_FALSE(source->Fetch(ProcessFields{}, snapshot, again));
    EXPECT_EQ(again, error);
}

}  // namespace
