/*
 * Integration tests that run the collector against this machine and check its samples against
 * /proc, statvfs, uname and sysconf. The fixture creates hosts through HostsUnderTest, starts them
 * in a connect mode, and uses StatusRecorder to wait for and count the status codes each host
 * reports. Eventually(predicate, timeout) serves as a polling wait. The tests also cover the host
 * record's copy and comparison, history with a reconnection gap, resetting averages, stopping
 * mid-pass, verify and resolve modes, error texts for bad ports and exhausted descriptors, a
 * thread deleting its own host, the process list's selected column, and per-interface sent bytes
 * over a veth pair.
 */
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "config/Settings.h"
#include "engine/HostValues.h"
#include "engine/MachineConnector.h"
#include "support/BusyProcessors.h"
#include "support/DescriptorLimit.h"
#include "support/HostsUnderTest.h"
#include "support/StatusRecorder.h"

using namespace std::chrono_literals;

namespace {

// Counts /proc entries whose names start with a digit, one per process visible now.
int CountProcDirs() {
    int count = 0;
    DIR* dir = ::opendir("/proc");
    while (dirent* e = ::readdir(dir)) {
        if (std::isdigit(static_cast<unsigned char>(e->d_name[0]))) ++count;
    }
    ::closedir(dir);
    return count;
}

// A host whose destruction the test can see.
class WatchedHost : public CHostValues {
public:
    // Keeps the caller's flag and sets it on destruction, so the test sees when the collector
    // thread deleted the host.
    explicit WatchedHost(std::atomic<bool>* deleted) : m_deleted(deleted) {}
    ~WatchedHost() override { *m_deleted = true; }

private:
    std::atomic<bool>* m_deleted;
};

class LocalCollector : public ::testing::Test {
protected:
    CHostValues* NewHost(const std::string& name) { return m_hosts.New(name); }
    // Starts monitoring and waits for the first HS_DATA_AVAILABLE, printing the log tail if it
    // never comes.
    CHostValues* Monitor(const std::string& name) {
        CHostValues* host = NewHost(name);
        host->StartThread(CM_MONITOR);
        EXPECT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 20s)) << LogTail(*host);
        return host;
    }

    StatusRecorder m_status;
    HostsUnderTest m_hosts;
};

TEST_F(LocalCollector, ValuesAgreeWithTheMachine) {
    CHostValues* host = Monitor("localhost");
    auto s = host->GetSamples();
    EXPECT_EQ(host->GetAddress(), "127.0.0.1");
    EXPECT_EQ(host->GetStatusText(), "Querying...");
    // One CPU entry per online processor plus one more: entry 0 is the all-CPU total, as the
    // verify test shows.
    EXPECT_EQ(s->m_arrCpuNames.size(), static_cast<size_t>(::sysconf(_SC_NPROCESSORS_ONLN)) + 1);
    // Processes start and exit between the two counts, so 20 either way is allowed.
    EXPECT_NEAR(static_cast<double>(s->m_nProcesses), CountProcDirs(), 20);
    EXPECT_GE(s->m_nThreads, s->m_nProcesses);
    EXPECT_GT(s->m_nMemUsed, 0u);
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    EXPECT_NEAR(static_cast<double>(s->m_nUptime), uptime, 3);
    // Entry 0 is skipped. The entries from 1 on must be paths that statvfs accepts.
    for (size_t i = 1; i < s->m_arrDiskNames.size(); ++i) {
        struct statvfs vfs {};
        ASSERT_EQ(::statvfs(s->m_arrDiskNames[i].c_str(), &vfs), 0) << s->m_arrDiskNames[i];
        // Free MB is available blocks × fragment size / 2^20, compared with a tolerance of 64 MB
        // plus 1%.
        double freeMB = static_cast<double>(vfs.f_bavail) * vfs.f_frsize / 1048576.0;
        EXPECT_NEAR(static_cast<double>(s->m_arrDiskFreeMB[i]), freeMB, 64 + freeMB / 100);
    }
    utsname names{};
    ::uname(&names);
    EXPECT_NE(host->GetWinVersion().find(names.release), std::string::npos);
    EXPECT_FALSE(host->GetWinName().empty());
    // Right after the first data there is one sample, and the first status reported was
    // HS_INITIALIZING.
    EXPECT_EQ(s->m_nSamples, 1u);
    EXPECT_EQ(m_status.Count(host, HS_DATA_AVAILABLE), 1);
    EXPECT_EQ(m_status.CodesOf(host).front(), HS_INITIALIZING);
}

TEST_F(LocalCollector, CpuLoadRisesWhileABusyLoopRuns) {
    CHostValues* host = Monitor("127.0.0.1");
    BusyProcessors busy;
    uint64_t highest = 0;
    auto end = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < end) {
        // Total load is sampled every 100 ms for 4 s while BusyProcessors runs, and the highest
        // reading must reach 60.
        highest = std::max(highest, host->GetSamples()->m_arrCpuLoad[0]);
        std::this_thread::sleep_for(100ms);
    }
    busy.Stop();
    EXPECT_GE(highest, 60u);
}

// The collector adds each pass to the host's history while another thread reads it, and a
// reconnection leaves a gap; watched processors are kept from the next pass on.
TEST_F(LocalCollector, HistoryFillsPassByPassAndKeepsAGapAcrossAReconnection) {
    CHostValues* host = Monitor("localhost");
    host->WatchHistory(CPULOAD, 1);
    // Counts points in the 15-minute span that are not gaps, one per collected pass.
    auto passes = [&](ResourceValue value, int instance) {
        std::size_t kept = 0;
        for (const HistoryPoint& p :
             host->History().Points(value, instance, HistorySpan::Minutes15)) {
            kept += p.gap ? 0 : 1;
        }
        return kept;
    };
    ASSERT_TRUE(Eventually([&] { return passes(CPULOAD, 0) >= 2; }, 20s));
    // Instance 1 is watched only from the WatchHistory call on, so it gets points from later
    // passes.
    EXPECT_TRUE(Eventually([&] { return passes(CPULOAD, 1) >= 1; }, 20s));
    ASSERT_TRUE(host->Disconnect(false));
    ASSERT_TRUE(Eventually([&] { return !host->m_bRunning; }, 10s));
    // Counts before restarting, then waits for a new point. The disconnection must leave exactly
    // one gap.
    const std::size_t before = passes(MEMUSED, 0);
    host->StartThread(CM_MONITOR);
    ASSERT_TRUE(Eventually([&] { return passes(MEMUSED, 0) > before; }, 20s));
    int gaps = 0;
    for (const HistoryPoint& p : host->History().Points(MEMUSED, 0, HistorySpan::Minutes15)) {
        gaps += p.gap ? 1 : 0;
    }
    EXPECT_EQ(gaps, 1);
    const auto summary = host->History().Summary(MEMUSED, 0, 60);
    ASSERT_TRUE(summary);
    EXPECT_GT(summary->low, 0);
}

TEST_F(LocalCollector, AveragesRunSinceTheLastReset) {
    CHostValues* host = Monitor("localhost");
    // Two samples are needed first so the reset shows as a drop back to 1. The 1.1 s sleep makes
    // the time_t start strictly later.
    ASSERT_TRUE(Eventually([&] { return host->GetSamples()->m_nSamples >= 2; }, 10s));
    time_t before = host->GetSamples()->m_timeAverageStart;
    std::this_thread::sleep_for(1100ms);
    host->RequestResetAverages();
    ASSERT_TRUE(Eventually([&] { return host->GetSamples()->m_nSamples == 1; }, 10s));
    auto s = host->GetSamples();
    EXPECT_GT(s->m_timeAverageStart, before);
    // One pass since the reset: every average equals its current value.
    EXPECT_EQ(s->m_nProcessesSum, s->m_nProcesses);
    EXPECT_EQ(s->m_arrCpuLoadSum, s->m_arrCpuLoad);
    EXPECT_EQ(host->GetAverageText(MEMUSED, 0), host->GetCurrentText(MEMUSED, 0));
}

TEST(CollectorRecord, CopyAndComparison) {
    CHostValues a, b;
    a.Setup("server1", "admin", "secret", true, false);
    a.m_nReconnectDelay = 15;
    a.SetCounterIndex(180);
    a.EnableProcessList(true);
    b = a;
    EXPECT_TRUE(b == a);
    EXPECT_EQ(b.GetPassword(), "secret");
    EXPECT_EQ(b.m_nReconnectDelay, 15u);
    EXPECT_EQ(b.GetProcessCounter(), 180);
    EXPECT_TRUE(b.IsProcessListEnabled());
    EXPECT_EQ(b.GetAddress(), "");  // the address belongs to a run, not to the record

    // The stored form round-trips through Setup with the names it was made with.
    CHostValues c;
    // The final true makes Setup take the already encoded password, which must compare equal to
    // the original record.
    c.Setup("server1", "admin", a.GetEncodedPassword(), true, true);
    EXPECT_TRUE(c == a);
    c.Setup("server1", "admin", "other", true, false);
    EXPECT_FALSE(c == a);
    // A different fourth flag alone makes the records unequal.
    c.Setup("server1", "admin", "secret", false, false);
    EXPECT_FALSE(c == a);
}

TEST_F(LocalCollector, StopInTheSamplingWindowIsAPlainDisconnection) {
    CHostValues* host = Monitor("localhost");
    // Stops at several delays into the pass. Each must finish within 600 ms as a plain
    // disconnection, not a failure, and then reconnect, giving four HS_DISCONNECTED and no
    // HS_FAILED.
    for (int delayMs : {0, 130, 420, 730}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        auto start = std::chrono::steady_clock::now();
        host->Disconnect(false);
        ASSERT_TRUE(Eventually([&] { return !host->m_bRunning; }, 5s));
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, 600ms)
            << "stopping took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_FALSE(host->m_bFailed);
        EXPECT_EQ(host->GetStatusText(), "Disconnected...");
        host->StartThread(CM_MONITOR);
        ASSERT_TRUE(Eventually([&] { return host->m_bDataValid.load() != 0; }, 20s));
    }
    EXPECT_EQ(m_status.Count(host, HS_FAILED), 0);
    EXPECT_EQ(m_status.Count(host, HS_DISCONNECTED), 4);
}

// Verify mode ends disconnected with CPU names filled and never reports HS_QUERYING. Resolve mode
// only finds the address and never reports HS_CONNECTING.
TEST_F(LocalCollector, VerifyFillsTheInstanceListsAndResolveOnlyResolves) {
    CHostValues* verified = NewHost("localhost");
    verified->StartThread(CM_VERIFY);
    ASSERT_TRUE(m_status.WaitFor(verified, HS_DISCONNECTED, 20s));
    EXPECT_FALSE(verified->m_bFailed);
    EXPECT_FALSE(verified->m_bRunning);
    std::vector<std::string> cpus;
    verified->GetCpuDisplayNames(cpus);
    ASSERT_GE(cpus.size(), 2u);
    EXPECT_EQ(cpus[0], "All CPUs");
    EXPECT_EQ(cpus[1], "CPU #1");
    EXPECT_EQ(m_status.Count(verified, HS_QUERYING), 0);

    CHostValues* resolved = NewHost("localhost");
    resolved->StartThread(CM_RESOLVE);
    ASSERT_TRUE(m_status.WaitFor(resolved, HS_DISCONNECTED, 20s));
    EXPECT_EQ(resolved->GetAddress(), "127.0.0.1");
    EXPECT_EQ(m_status.Count(resolved, HS_CONNECTING), 0);

    // A name that cannot resolve (a label over 63 characters never leaves this machine).
    std::string bad = std::string(70, 'x') + ".invalid";
    CHostValues* unresolved = NewHost(bad);
    unresolved->StartThread(CM_RESOLVE);
    ASSERT_TRUE(m_status.WaitFor(unresolved, HS_FAILED, 20s));
    // A name that fails to resolve gives result -1 and leaves the address as entered.
    EXPECT_EQ(unresolved->m_nResult, -1);
    EXPECT_EQ(unresolved->GetAddress(), bad);
}

TEST_F(LocalCollector, Ipv6LoopbackIsThisMachine) {
    // Both bare and bracketed loopback forms connect. The address is normalized to "::1", while
    // GetHost keeps the entered text.
    for (const std::string entered : {"::1", "[::1]"}) {
        CHostValues* host = Monitor(entered);
        EXPECT_TRUE(host->m_bDataValid) << entered << "\n" << LogTail(*host, true);
        EXPECT_EQ(host->GetAddress(), "::1");
        EXPECT_EQ(host->GetHost(), entered);
    }
}

TEST_F(LocalCollector, PortsOutsideTheRangeAreRefusedNamingThePort) {
    // Port 0 and 99999 fall outside 1-65535. Each fails with -1, and the exact reason appears in
    // both the connect error and the log.
    for (const std::string port : {"0", "99999"}) {
        CHostValues* host = NewHost("localhost:" + port);
        host->StartThread(CM_MONITOR);
        ASSERT_TRUE(m_status.WaitFor(host, HS_FAILED, 20s));
        EXPECT_EQ(host->m_nResult, -1);
        EXPECT_EQ(host->GetAddress(), "localhost:" + port);
        std::string why = "the port " + port + " is outside 1-65535";
        EXPECT_NE(host->GetConnectError().find(why), std::string::npos) << host->GetConnectError();
        EXPECT_NE(LogTail(*host, true).find(why), std::string::npos) << LogTail(*host, true);
    }
}

TEST_F(LocalCollector, OutOfDescriptorsIsSaidWithTheLimit) {
    if (kSanitizerRuntime) GTEST_SKIP() << "needs descriptors the sanitizer runtime takes";
    CHostValues* host = NewHost("localhost");
    long limit = 0;
    {
        // The descriptor limit applies only inside this block. The host fails while it lasts, and
        // once it ends the same host connects again.
        DescriptorLimit exhausted(8, true);
        limit = exhausted.Limit();
        host->StartThread(CM_MONITOR);
        ASSERT_TRUE(m_status.WaitFor(host, HS_FAILED, 20s));
        ASSERT_TRUE(Eventually([&] { return !host->m_bRunning; }, 5s));
    }
    // The name is fine: the connection got no descriptor.
    EXPECT_EQ(host->m_nResult, -2);
    std::string why = "too many open files (this process may open " + std::to_string(limit) + ")";
    EXPECT_NE(host->GetConnectError().find(why), std::string::npos) << host->GetConnectError();
    EXPECT_NE(LogTail(*host, true).find(why), std::string::npos) << LogTail(*host, true);

    // With descriptors back, the same host connects.
    host->StartThread(CM_MONITOR);
    EXPECT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 20s)) << LogTail(*host, true);
}

TEST_F(LocalCollector, RunningHostIsDeletedByItsThread) {
    std::atomic<bool> deleted{false};
    // Not registered with m_hosts. Created with new, so only its own thread deletes it after
    // Disconnect(true).
    auto* host = new WatchedHost(&deleted);
    host->Setup("localhost", "", "", false, false);
    host->StartThread(CM_MONITOR);
    ASSERT_TRUE(m_status.WaitFor(host, HS_DATA_AVAILABLE, 20s));
    host->Disconnect(true);
    ASSERT_TRUE(Eventually([&] { return deleted.load(); }, 5s));
    // A deleting disconnect reports HS_DISCONNECTING but never HS_DISCONNECTED.
    EXPECT_EQ(m_status.Count(host, HS_DISCONNECTED), 0);
    EXPECT_EQ(m_status.Count(host, HS_DISCONNECTING), 1);
}

TEST_F(LocalCollector, ProcessListFollowsTheSelectedColumn) {
    CHostValues* host = NewHost("localhost");
    host->SetCounterIndex(784);  // process id
    host->EnableProcessList(true);
    host->StartThread(CM_MONITOR);
    ASSERT_TRUE(m_status.WaitFor(host, HS_PROCESSES_AVAILABLE, 20s));
    auto s = host->GetSamples();
    EXPECT_EQ(s->m_nProcessCounterQueried, 784);
    // Every process of the snapshot, sorted, duplicates numbered apart.
    EXPECT_TRUE(std::is_sorted(s->m_arrProcessNames.begin(), s->m_arrProcessNames.end()));
    EXPECT_NEAR(static_cast<double>(s->m_arrProcessNames.size()), CountProcDirs(), 20);
    bool foundSelf = false;
    for (size_t i = 0; i < s->m_arrProcessNames.size(); ++i) {
        // Column 784 holds process ids, so one value must equal this test's own pid.
        foundSelf = foundSelf || s->m_arrProcessValues[i] == static_cast<uint64_t>(::getpid());
    }
    EXPECT_TRUE(foundSelf);

    // Another column takes effect at the next pass; meanwhile the list is not valid.
    host->SetCounterIndex(180);
    // Changing the column invalidates the list at once, until a pass queries the new column.
    EXPECT_FALSE(host->m_bProcessListValid);
    ASSERT_TRUE(Eventually(
        [&] {
            return host->GetSamples()->m_nProcessCounterQueried == 180 && host->m_bProcessListValid;
        },
        10s))
        << LogTail(*host);
    s = host->GetSamples();
    uint64_t total = 0;
    for (uint64_t v : s->m_arrProcessValues) total += v;
    EXPECT_GT(total, 1u << 20);  // resident memory adds up to more than a megabyte
}

// A veth pair whose far end lives in a network namespace of its own, so that traffic sent to
// it leaves through a real interface of this machine and nowhere else.
class VethToNamespace {
public:
    VethToNamespace() {
        // Names and subnet come from the pid, so parallel runs are unlikely to collide. The /30
        // gives this side .1 and the namespace side .2.
        int id = ::getpid() % 100000;
        m_link = "orv" + std::to_string(id) + "a";
        m_ns = "orvtest" + std::to_string(id);
        std::string net = "10.213." + std::to_string(id % 250) + ".";
        m_peer = net + "2";
        // && stops at the first failing command and leaves m_ok false. The destructor still
        // attempts both deletions.
        m_ok = Run("ip netns add " + m_ns) &&
               Run("ip link add " + m_link + " type veth peer name " + m_link + "b") &&
               Run("ip link set " + m_link + "b netns " + m_ns) &&
               Run("ip addr add " + net + "1/30 dev " + m_link) &&
               Run("ip link set " + m_link + " up") &&
               Run("ip -n " + m_ns + " addr add " + m_peer + "/30 dev " + m_link + "b") &&
               Run("ip -n " + m_ns + " link set " + m_link + "b up");
    }
    ~VethToNamespace() {
        Run("ip link del " + m_link);
        Run("ip netns del " + m_ns);
    }
    bool Ok() const { return m_ok; }
    const std::string& Link() const { return m_link; }
    const std::string& Peer() const { return m_peer; }

private:
    // Output is discarded, and success means the shell returned 0.
    static bool Run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string m_link, m_ns, m_peer;
    bool m_ok = false;
};

TEST_F(LocalCollector, SentBytesRiseWhileTrafficFlows) {
    // Creating a namespace needs root, so the test skips otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to create a network namespace";
    VethToNamespace veth;
    ASSERT_TRUE(veth.Ok());
    CHostValues* host = Monitor("localhost");
    auto s = host->GetSamples();
    auto it = std::find(s->m_arrNetNames.begin(), s->m_arrNetNames.end(), veth.Link());
    ASSERT_NE(it, s->m_arrNetNames.end());
    size_t index = static_cast<size_t>(it - s->m_arrNetNames.begin());

    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    ::inet_pton(AF_INET, veth.Peer().c_str(), &to.sin_addr);
    char payload[1000] = {};
    uint64_t highest = 0;
    // About 2 MB/s for at most four seconds.
    for (int tick = 0; tick < 40 && highest < 500000; ++tick) {
        for (int i = 0; i < 200; ++i) {
            ::sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        std::this_thread::sleep_for(100ms);
        highest = std::max(highest, host->GetSamples()->m_arrNetSend[index]);
    }
    ::close(fd);
    EXPECT_GE(highest, 500000u);
    // Entry 0 is the all-interface total, so it must be at least this interface's value.
    EXPECT_GE(host->GetSamples()->m_arrNetSend[0], host->GetSamples()->m_arrNetSend[index]);
}

}  // namespace
