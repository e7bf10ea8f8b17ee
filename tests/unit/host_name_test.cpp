/*
 * Checks how a typed host entry is read and judged. ParseHostEntry splits the entry into a name
 * and a port, where port 0 means none was given, and sets an error text for unusable entries.
 * SplitHostPort returns such unusable entries whole, with port 0. IsLocalMachine decides from the
 * entry, the resolved address and the login flag.
 */
#include <gtest/gtest.h>

#include "engine/MachineConnector.h"
#include "platform/HostName.h"

namespace {

// Square brackets are needed only to put a port after an IPv6 address. A bare entry with several
// colons, such as 2001:db8::17, is read as an address with no port. Leading zeros in a port are
// accepted, so 00022 reads as 22.
TEST(HostEntry, NamesPortsAndIpv6AddressesAreReadAsSshReadsThem) {
    struct Case {
        const char* entered;
        const char* name;
        int port;
    };
    const Case cases[] = {
        {"server1", "server1", 0},
        {"server1:2222", "server1", 2222},
        {"192.168.1.20", "192.168.1.20", 0},
        {"192.168.1.20:22", "192.168.1.20", 22},
        {"localhost:65535", "localhost", 65535},
        {"localhost:00022", "localhost", 22},
        {"[::1]:2222", "::1", 2222},
        {"[::1]", "::1", 0},
        {"::1", "::1", 0},
        {"[fe80::1%eth0]", "fe80::1%eth0", 0},
        {"[fe80::1%eth0]:22", "fe80::1%eth0", 22},
        {"fe80::1%eth0", "fe80::1%eth0", 0},
        {"2001:db8::17", "2001:db8::17", 0},
        {"[server1]:2222", "server1", 2222},
    };
    for (const Case& c : cases) {
        // Each case must give an empty error, the expected name and the expected port.
        HostEntry entry = ParseHostEntry(c.entered);
        EXPECT_EQ(entry.error, "") << c.entered;
        EXPECT_EQ(entry.name, c.name) << c.entered;
        EXPECT_EQ(entry.port, c.port) << c.entered;
    }
}

TEST(HostEntry, UnusableEntriesAreRefusedNamingWhatIsWrong) {
    struct Case {
        const char* entered;
        const char* errorHas;
    };
    const Case cases[] = {
        {"localhost:0", "the port 0 is outside 1-65535"},
        {"localhost:99999", "the port 99999 is outside 1-65535"},
        {"localhost:1000000000000", "the port 1000000000000 is outside 1-65535"},
        {"localhost:", "the port after ':' is missing"},
        {"localhost:ssh", "the port 'ssh' is not a number"},
        {"[::1]:0", "the port 0 is outside 1-65535"},
        {"[::1]:70000", "the port 70000 is outside 1-65535"},
        {"[::1", "no address between '[' and ']'"},
        {"[]:22", "no address between '[' and ']'"},
        {"[::1]2222", "after ']' where ':port' belongs"},
        {"::1:2222:x", "neither name:port nor an IPv6 address"},
        {":22", "no host name before ':'"},
        {"", "no host name"},
    };
    for (const Case& c : cases) {
        HostEntry entry = ParseHostEntry(c.entered);
        // Only a telling part of each error is checked, so the rest of the wording can change.
        EXPECT_NE(entry.error.find(c.errorHas), std::string::npos)
            << c.entered << ": " << entry.error;
        // Starts at -1 so the check below proves SplitHostPort writes 0, not merely leaves the
        // value alone.
        int port = -1;
        // For an entry ParseHostEntry refuses, SplitHostPort gives back the whole text unsplit.
        EXPECT_EQ(SplitHostPort(c.entered, port), c.entered);
        EXPECT_EQ(port, 0) << c.entered;
    }
}

TEST(HostEntry, LocalMachineIsLoopbackWithoutPortAndLogin) {
    // The arguments are the entry, its resolved address and whether a login is used. An entry is
    // local only when it is a loopback address with no port and no login, so any port or login
    // makes it remote.
    EXPECT_TRUE(IsLocalMachine("localhost", "127.0.0.1", false));
    EXPECT_TRUE(IsLocalMachine("127.0.0.2", "127.0.0.2", false));
    EXPECT_TRUE(IsLocalMachine("::1", "::1", false));
    EXPECT_TRUE(IsLocalMachine("[::1]", "::1", false));
    EXPECT_FALSE(IsLocalMachine("[::1]:2222", "::1", false));
    EXPECT_FALSE(IsLocalMachine("::1", "::1", true));
    EXPECT_FALSE(IsLocalMachine("localhost:22", "127.0.0.1", false));
    // The address here is the unresolved entry itself, and the entry carries a port, so it is not
    // local.
    EXPECT_FALSE(IsLocalMachine("localhost:0", "localhost:0", false));
    EXPECT_FALSE(IsLocalMachine("2001:db8::17", "2001:db8::17", false));
}

}  // namespace
