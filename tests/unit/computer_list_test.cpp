/*
 * Checks how discovered DNS-SD services become rows of computers. MergeServices folds the resolved
 * services of one domain into one ServerEntry per host. AddHostName picks the text a collector
 * would connect to, given a resolver callback. FoundComputerRows flattens per-domain views into
 * sorted rows. The scanner test drives CNetworkScanner through its IDnsSdEvents interface in the
 * order a browser thread would, then reads its snapshot through Domains().
 */
#include <gtest/gtest.h>

#include "nettools/FindComputersCommand.h"
#include "nettools/NetworkScanner.h"

namespace {

// Builds a resolved service whose key joins host and type into the instance name, so two calls
// with the same arguments give equal keys; the duplicate entry and the removal below rely on that.
DnsSdService Service(const std::string& type, const std::string& host, const std::string& address,
                     uint16_t port, std::vector<std::pair<std::string, std::string>> txt = {},
                     int protocol = 0, const std::string& domain = "local") {
    return {{2, protocol, host + " " + type, type, domain}, host, address, port, std::move(txt)};
}

TEST(ComputerList, ServicesOfOneHostMergeIntoOneComputer) {
    // 'Alpha.local.' differs from 'alpha.local' in case and trailing dot, yet is expected to merge
    // with it; the repeated _smb entry must not add a second SMB to the comment.
    std::vector<DnsSdService> services = {
        Service("_smb._tcp", "alpha.local", "10.0.0.1", 445),
        Service("_ssh._tcp", "Alpha.local.", "10.0.0.1", 22),
        Service("_http._tcp", "alpha.local", "fe80::1%eth0", 9090, {}, 1),
        Service("_sftp-ssh._tcp", "alpha.local", "10.0.0.1", 22),
        Service("_device-info._tcp", "alpha.local", "10.0.0.1", 0, {{"model", "ThinkPad X1"}}),
        Service("_workstation._tcp", "alpha.local", "10.0.0.1", 9, {{"os", "Debian 12"}}),
        // the same instance seen over a second interface
        Service("_smb._tcp", "alpha.local", "10.0.0.1", 445, {}, 0, "local"),
        Service("_ssh._tcp", "beta.local", "fe80::2%eth0", 2222, {}, 1),
        Service("_ssh._tcp", "beta.local", "10.0.0.2", 2222),
        Service("_workstation._tcp", "gamma.elsewhere.org", "10.0.0.3", 9),
    };
    // Ten services give three hosts: seven alpha entries counting the duplicate, two beta entries
    // and one gamma.
    std::vector<ServerEntry> computers = MergeServices("local", services);
    ASSERT_EQ(computers.size(), 3u);

    EXPECT_EQ(computers[0].strName, "alpha");
    EXPECT_EQ(computers[0].strHostName, "alpha.local");
    // The workstation's os text comes first, then the device-info model, joined by a comma.
    EXPECT_EQ(computers[0].strOS, "Debian 12, ThinkPad X1");
    // Services appear in a fixed order, not arrival order: _smb arrived first but SMB is listed
    // last. Device-info and workstation add nothing here, and only the web service shows its port.
    EXPECT_EQ(computers[0].strComment, "SSH, SFTP, SMB, web console :9090");
    EXPECT_EQ(computers[0].strAddress, "10.0.0.1");
    // The SSH port is taken from the _ssh._tcp record, 22 for alpha.
    EXPECT_EQ(computers[0].nSshPort, 22);

    EXPECT_EQ(computers[1].strName, "beta");
    // Beta has neither a workstation nor a device-info record, so its OS is Unknown.
    EXPECT_EQ(computers[1].strOS, "Unknown");
    // Unlike alpha's SSH on 22, beta's SSH on 2222 shows its port.
    EXPECT_EQ(computers[1].strComment, "SSH :2222");
    EXPECT_EQ(computers[1].strAddress, "10.0.0.2");  // IPv4 before a link-local IPv6 address
    EXPECT_EQ(computers[1].nSshPort, 2222);

    // A host named outside the domain keeps its whole name.
    EXPECT_EQ(computers[2].strName, "gamma.elsewhere.org");
    // A workstation record alone adds no service to the comment.
    EXPECT_EQ(computers[2].strComment, "");

    // A multicast host announcing in another domain keeps its name under "local".
    computers =
        MergeServices("example.org", {Service("_ssh._tcp", "alpha.local", "10.0.0.1", 22),
                                      Service("_ssh._tcp", "beta.example.org", "10.0.0.2", 22)});
    // Under the domain example.org, 'alpha.local' still loses '.local' and 'beta.example.org'
    // loses the queried domain, so both shorten to bare names.
    ASSERT_EQ(computers.size(), 2u);
    EXPECT_EQ(computers[0].strName, "alpha");
    EXPECT_EQ(computers[1].strName, "beta");
}

// A name that resolves is used, and otherwise the address is. A port other than 22 or 0 is
// appended, with IPv6 addresses bracketed. A scoped link-local address without a port stays bare.
TEST(ComputerList, AddHostNameIsWhatTheCollectorCanReach) {
    struct Case {
        const char* host;
        const char* address;
        int sshPort;
        bool resolves;
        const char* expected;
    };
    const Case cases[] = {
        {"alpha.local", "10.0.0.1", 22, true, "alpha.local"},
        {"alpha.local", "10.0.0.1", 0, true, "alpha.local"},
        {"alpha.local", "10.0.0.1", 22, false, "10.0.0.1"},
        {"beta.local", "10.0.0.2", 2222, true, "beta.local:2222"},
        {"beta.local", "10.0.0.2", 2222, false, "10.0.0.2:2222"},
        {"gamma.local", "fd00::3", 2222, false, "[fd00::3]:2222"},
        {"gamma.local", "fe80::3%eth0", 0, false, "fe80::3%eth0"},
    };
    for (const Case& c : cases) {
        ServerEntry entry;
        entry.strHostName = c.host;
        entry.strAddress = c.address;
        entry.nSshPort = c.sshPort;
        // The resolver ignores its argument and returns the case's flag, so the case alone decides
        // whether the host name counts as reachable.
        EXPECT_EQ(AddHostName(entry, [&](const std::string&) { return c.resolves; }), c.expected)
            << c.host << " " << c.address;
    }
}

// The scanner's bookkeeping, driven by the events its browser thread delivers.
TEST(NetworkScanner, DomainsSearchUntilTheirFirstAnswerAndVanishWithTheNetwork) {
    CNetworkScanner scanner;
    IDnsSdEvents& events = scanner;
    // The daemon is reported up before any domain is added. The second 'local' is counted once,
    // and each new domain starts out searching.
    events.OnDaemon(true, "");
    events.OnDomainAdded("local");
    events.OnDomainAdded("example.org");
    events.OnDomainAdded("local");
    auto domains = scanner.Domains();
    ASSERT_EQ(domains.size(), 2u);
    EXPECT_TRUE(domains[0].bSearching);
    EXPECT_TRUE(domains[1].bSearching);

    // The service in 'local' ends that domain's search by answering. example.org is ended by
    // OnDomainSettled instead. The service in 'gone', a domain never added, must leave both counts
    // at one.
    events.OnServiceResolved(Service("_ssh._tcp", "alpha.local", "10.0.0.1", 22));
    events.OnDomainSettled("example.org");
    events.OnServiceResolved(
        Service("_ssh._tcp", "alpha.example.org", "10.0.0.1", 22, {}, 0, "example.org"));
    events.OnServiceResolved(Service("_ssh._tcp", "nowhere.local", "10.0.0.9", 22, {}, 0, "gone"));
    domains = scanner.Domains();
    EXPECT_FALSE(domains[0].bSearching);
    ASSERT_EQ(domains[0].computers.size(), 1u);
    ASSERT_EQ(domains[1].computers.size(), 1u);
    // One host in two domains is one row in each.
    auto rows = FoundComputerRows(domains, [](const std::string&) { return true; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].computer, "alpha");
    EXPECT_EQ(rows[1].computer, "alpha");
    EXPECT_NE(rows[0].domain, rows[1].domain);

    // Removal goes by key alone; Service() rebuilds the same key as the resolved record.
    events.OnServiceRemoved(Service("_ssh._tcp", "alpha.local", "10.0.0.1", 22).key);
    events.OnDomainRemoved("example.org");
    domains = scanner.Domains();
    ASSERT_EQ(domains.size(), 1u);
    EXPECT_TRUE(domains[0].computers.empty());
    EXPECT_FALSE(domains[0].bSearching);  // it has answered once: no longer a placeholder

    // Losing the daemon drops every domain and keeps both the state and the problem text.
    events.OnDaemon(false, "Daemon not running");
    EXPECT_TRUE(scanner.Domains().empty());
    EXPECT_EQ(scanner.State(), SCAN_NO_DAEMON);
    EXPECT_EQ(scanner.Problem(), "Daemon not running");
}

TEST(FindComputersRows, ComputersSortByNameAndSearchingDomainsComeLast) {
    // The aggregate order is name, OS, comment, host name, address, SSH port.
    ServerEntry zulu{"zulu", "Unknown", "SSH", "zulu.local", "10.0.0.26", 22};
    ServerEntry alpha{"alpha", "Debian 12", "SMB", "alpha.local", "10.0.0.1", 0};
    std::vector<CNetworkScanner::DomainView> domains = {
        {"local", false, {zulu}}, {"slow.example", true, {}}, {"example.org", false, {alpha}}};
    // Alpha from example.org sorts before zulu from local across domains. The still-searching
    // domain has no computers and yields one placeholder row, placed last.
    auto rows = FoundComputerRows(domains, [](const std::string&) { return false; });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].computer, "alpha");
    // The resolver always fails and the port is 0, so the host name is the bare address.
    EXPECT_EQ(rows[0].addHostName, "10.0.0.1");
    EXPECT_EQ(rows[1].computer, "zulu");
    EXPECT_EQ(rows[2].computer, "Searching...");
    EXPECT_EQ(rows[2].domain, "slow.example");
    EXPECT_EQ(rows[2].addHostName, "");
}

}  // namespace
