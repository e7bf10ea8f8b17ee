// Runs beside a private Avahi daemon (tests/servers/avahi.sh), whose browse domains are
// "local" and "test.example".
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "nettools/FindComputersCommand.h"
#include "nettools/NetworkScanner.h"
#include "support/AvahiPublisher.h"
#include "support/ScopedEnv.h"

namespace {

using Rows = std::vector<FoundComputerRow>;

// Builds the rows from whatever Domains() holds at the moment of the call, resolving names through
// SystemResolves, so the polling loops below call it again on every check.
Rows RowsOf(const CNetworkScanner& scanner) {
    return FoundComputerRows(scanner.Domains(), SystemResolves);
}

// Waits (up to half a minute: announcements are probed before they are answered) until `done`.
bool WaitFor(const std::function<bool()>& done) {
    // The deadline is on the steady clock, so a change of the wall clock can neither stretch nor
    // cut the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last check after the deadline, so a condition that became true during the final sleep
    // still counts.
    return done();
}

// Returns the first row that matches both computer and domain, or nullptr. The domain is part of
// the key because the same computer can appear in two browse domains, as alpha does in "local" and
// "test.example".
const FoundComputerRow* Find(const Rows& rows, const std::string& computer,
                             const std::string& domain) {
    for (const FoundComputerRow& row : rows)
        if (row.computer == computer && row.domain == domain) return &row;
    return nullptr;
}

// Each entry of /proc/self/task is one thread of this process. Only "." and ".." start with a dot,
// so those are the only entries skipped. Returns 0 if the directory cannot be opened.
int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

TEST(NetworkScanner, AnnouncedHostsAreListedMergedPerDomainAndWithdrawnHostsGo) {
    AvahiPublisher alpha, beta;
    alpha.Host("alpha.local", "10.78.0.11");
    alpha.Service("alpha.local", "alpha", "_ssh._tcp", 22);
    alpha.Service("alpha.local", "alpha", "_sftp-ssh._tcp", 22);
    alpha.Service("alpha.local", "alpha files", "_smb._tcp", 445);
    alpha.Service("alpha.local", "alpha console", "_https._tcp", 9090);
    // This record has port 0 and carries only TXT pairs; the scanner turns them into the system
    // column checked below.
    alpha.Service("alpha.local", "alpha", "_device-info._tcp", 0,
                  {"model=ThinkPad X1", "os=Debian 12"});
    // This one is registered in "test.example", so alpha gets a second row there that lists SSH
    // only.
    alpha.Service("alpha.local", "alpha", "_ssh._tcp", 22, {}, "test.example");
    beta.Host("beta.local", "10.78.0.12");
    beta.Service("beta.local", "beta", "_ssh._tcp", 2222);

    CNetworkScanner scanner;
    ASSERT_TRUE(scanner.Start());
    // Polls until all three rows exist and alpha's description already merges all of its services.
    // A shorter description only means some announcements are not resolved yet. On failure, the
    // number of domains seen is printed.
    ASSERT_TRUE(WaitFor([&] {
        Rows rows = RowsOf(scanner);
        const FoundComputerRow* a = Find(rows, "alpha", "local");
        return a != nullptr && a->description == "SSH, SFTP, SMB, web console :9090" &&
               Find(rows, "beta", "local") != nullptr &&
               Find(rows, "alpha", "test.example") != nullptr;
    })) << ::testing::PrintToString(scanner.Domains().size());
    EXPECT_EQ(scanner.State(), SCAN_BROWSING);

    Rows rows = RowsOf(scanner);
    const FoundComputerRow* a = Find(rows, "alpha", "local");
    // The "os" value comes before the "model" value in the system column.
    EXPECT_EQ(a->system, "Debian 12, ThinkPad X1");
    EXPECT_EQ(a->addHostName, "alpha.local");  // nss-mdns asks the same daemon
    const FoundComputerRow* b = Find(rows, "beta", "local");
    // Beta's SSH is on 2222, so its port is appended; alpha's SSH on 22 shows as plain "SSH".
    EXPECT_EQ(b->description, "SSH :2222");
    // Without a device-info record, the system column is "Unknown".
    EXPECT_EQ(b->system, "Unknown");
    // Alpha's SSH is on 22 and its add-host name is bare; beta's carries its SSH port.
    EXPECT_EQ(b->addHostName, "beta.local:2222");
    const FoundComputerRow* other = Find(rows, "alpha", "test.example");
    EXPECT_EQ(other->description, "SSH");

    // Only beta's records go away: its row must disappear while alpha's stays.
    beta.Withdraw();
    EXPECT_TRUE(WaitFor([&] { return Find(RowsOf(scanner), "beta", "local") == nullptr; }));
    EXPECT_NE(Find(RowsOf(scanner), "alpha", "local"), nullptr);
    scanner.Stop();
    // Stop empties the domain list and sets the state back to SCAN_STOPPED.
    EXPECT_TRUE(scanner.Domains().empty());
    EXPECT_EQ(scanner.State(), SCAN_STOPPED);
}

// libdbus keeps the system bus address of its first connection: this test needs a process of
// its own, as CTest gives every test.
TEST(NetworkScanner, WithoutTheDaemonItSaysSoAndLeavesNoThreadAfterStop) {
    struct Case {
        const char* what;
        std::string bus;
    };
    // Both cases leave the daemon out of reach: the first uses a live bus with no daemon on it,
    // the second a socket path that does not exist.
    const Case cases[] = {
        {"a bus without the daemon", getenv("ORVANE_TEST_BARE_BUS")},
        {"no bus at all", "unix:path=/nonexistent/orvane-test-bus"},
    };
    // The thread sanitizer starts a thread of its own with the process's first thread.
    std::thread([] {}).join();
    // The baseline is taken after the warm-up thread, so a thread the sanitizer starts itself is
    // not counted against the scanner.
    const int threads = ThreadCount();
    for (const Case& c : cases) {
        ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", c.bus);
        CNetworkScanner scanner;
        // Start still succeeds without a daemon; the failure shows up later through State() and a
        // non-empty Problem().
        ASSERT_TRUE(scanner.Start()) << c.what;
        EXPECT_TRUE(WaitFor([&] { return scanner.State() == SCAN_NO_DAEMON; })) << c.what;
        EXPECT_NE(scanner.Problem(), "") << c.what;
        EXPECT_TRUE(scanner.Domains().empty()) << c.what;
        scanner.Stop();
        EXPECT_FALSE(scanner.IsRunning()) << c.what;
        // After Stop, no thread that the scanner started may remain.
        EXPECT_EQ(ThreadCount(), threads) << c.what;
    }
}

TEST(NetworkScanner, GoesOnWhenTheDaemonStopsAndComesBack) {
    CNetworkScanner scanner;
    ASSERT_TRUE(scanner.Start());
    {
        // The publisher exists only inside this block, so it is gone before the daemon is killed.
        AvahiPublisher before;
        before.Host("delta.local", "10.78.0.14");
        before.Service("delta.local", "delta", "_ssh._tcp", 22);
        ASSERT_TRUE(WaitFor([&] { return Find(RowsOf(scanner), "delta", "local") != nullptr; }));
    }
    // Kills the daemon under the running scanner, which must notice, report SCAN_NO_DAEMON and
    // drop its domains.
    ASSERT_EQ(std::system("avahi-daemon -k"), 0);
    EXPECT_TRUE(WaitFor([&] { return scanner.State() == SCAN_NO_DAEMON; }));
    EXPECT_TRUE(scanner.Domains().empty());

    // Restarts the daemon in the background with the test configuration. Start is not called
    // again, so the scanner has to reconnect by itself before echo can appear.
    const std::string start =
        std::string("avahi-daemon --no-drop-root --no-chroot --no-rlimits -D -f '") +
        getenv("ORVANE_TEST_AVAHI_CONF") + "'";
    ASSERT_EQ(std::system(start.c_str()), 0);
    AvahiPublisher after;
    after.Host("echo.local", "10.78.0.15");
    after.Service("echo.local", "echo", "_ssh._tcp", 22);
    EXPECT_TRUE(WaitFor([&] { return Find(RowsOf(scanner), "echo", "local") != nullptr; }));
    EXPECT_EQ(scanner.State(), SCAN_BROWSING);
    scanner.Stop();
}

// Stop while the browser thread is delivering, and a reader beside both; the thread sanitizer
// build runs this too.
TEST(NetworkScanner, StartAndStopWhileBrowsingAndBeingRead) {
    // There are six hosts with two services each, so a host's row is complete only after both of
    // its announcements are merged.
    AvahiPublisher hosts;
    for (int i = 1; i <= 6; ++i) {
        std::string name = "host" + std::to_string(i) + ".local";
        hosts.Host(name, "10.78.0." + std::to_string(20 + i));
        hosts.Service(name, "host" + std::to_string(i), "_ssh._tcp", 22);
        hosts.Service(name, "host" + std::to_string(i), "_smb._tcp", 445);
    }
    CNetworkScanner scanner;
    std::atomic<bool> done{false};
    // Reads Domains() without pause while this thread starts and stops the scanner, so the thread
    // sanitizer sees any unsynchronized access between the reader, the browser thread and Stop.
    std::thread reader([&] {
        while (!done) {
            for (const auto& domain : scanner.Domains()) (void)domain.computers.size();
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(scanner.Start());
        // Most rounds stop right after Start, while the browser is still delivering. Rounds 4, 9,
        // 14 and 19 first wait for all six hosts, so Stop also runs against a full list.
        if (round % 5 == 4) {
            EXPECT_TRUE(WaitFor([&] {
                auto domains = scanner.Domains();
                return !domains.empty() && domains[0].computers.size() == 6;
            })) << "round "
                << round;
        }
        scanner.Stop();
    }
    // The reader uses the scanner by reference, so it must be joined before the scanner goes out
    // of scope.
    done = true;
    reader.join();
    EXPECT_FALSE(scanner.IsRunning());
}

}  // namespace
