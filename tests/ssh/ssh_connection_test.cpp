/*
 * Tests the SSH connection class against a test sshd and a temporary home whose known_hosts and
 * config each test writes before connecting. It covers password, keyboard-interactive and
 * default-key logins, host key checks under each unknown-key policy, names checked apart from the
 * address reached, config aliases, ProxyCommand, the error kind of each connect failure,
 * cancellation, and config-only host resolution. The fixture loads the server's description in
 * SetUp. Most tests run a table of cases, each under SCOPED_TRACE, and compare ErrorKind and the
 * error text with what the case expects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ssh/SshConnection.h"
#include "ssh/SshTestSupport.h"

// Kinds by name in failure messages.
void PrintTo(SshErrorKind kind, std::ostream* os) {
    *os << SshErrorKindName(kind);
}

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Shared fixture: every test needs the loaded server description in sshd and the temporary home in
// home.
class SshConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure here skips the test body, so no test runs against a server that could
        // not be loaded.
        ASSERT_TRUE(sshd.Load(error)) << error;
    }

    // The SHA256 fingerprint of the server's host key, as OpenSSH's own tool prints it.
    std::string HostKeyFingerprint() const {
        // ssh-keygen -l prints the key size, then the fingerprint, then more fields; the stream
        // reads the first two words and keeps the second.
        std::istringstream out(ShellOutput("ssh-keygen -l -E sha256 -f '" + sshd.stateDir +
                                           "/ssh_host_ed25519_key.pub'"));
        std::string bits, fingerprint;
        // If the command fails, both words stay empty, and the caller's SHA256: prefix assertion
        // catches that.
        out >> bits >> fingerprint;
        return fingerprint;
    }

    TestSshd sshd;
    TestHome home;
};

// Makes a fresh key pair and returns its public half as "type base64", the key part of a
// known_hosts line, or an empty string if generation or export fails; both libssh objects are
// freed on each path.
std::string NewPublicKey(ssh_keytypes_e type, int bits) {
    ssh_key key = nullptr;
    char* base64 = nullptr;
    std::string line;
    if (ssh_pki_generate(type, bits, &key) == SSH_OK &&
        ssh_pki_export_pubkey_base64(key, &base64) == SSH_OK) {
        line = std::string(ssh_key_type_to_char(type)) + " " + base64;
    }
    ssh_string_free_char(base64);
    ssh_key_free(key);
    return line;
}

SshErrorKind Kind(const SshConnection& connection) {
    return connection.ErrorKind();
}

// Counts the entries of /proc/self/fd. The iterator's own descriptor is open during every count,
// so two counts still compare equal when nothing leaked.
std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

TEST_F(SshConnectionTest, LogsInWithPasswordKeyboardInteractiveOrKey) {
    struct Case {
        const char* name;
        // A pointer to member picks the server's port per case: port for password login, kbdPort
        // for keyboard-interactive.
        int TestSshd::*port;
        bool login;
        bool rightPassword;
        bool defaultKey;  // ~/.ssh/id_ed25519 holds the authorized key
        SshErrorKind expected;
    };
    const Case cases[] = {
        {"password", &TestSshd::port, true, true, false, SshErrorKind::None},
        {"keyboard-interactive", &TestSshd::kbdPort, true, true, false, SshErrorKind::None},
        {"wrong password", &TestSshd::port, true, false, false, SshErrorKind::Auth},
        {"wrong keyboard-interactive answer", &TestSshd::kbdPort, true, false, false,
         SshErrorKind::Auth},
        {"login off with the default key", &TestSshd::port, false, false, true, SshErrorKind::None},
        {"login off without a key", &TestSshd::port, false, false, false, SshErrorKind::Auth},
    };
    // Both ports' host keys are known, so no case here fails on the host key check.
    home.Write("known_hosts", sshd.KnownHostsLine(sshd.port) + sshd.KnownHostsLine(sshd.kbdPort));
    // Without login the user comes from the config, as it would for an administrator.
    home.Write("config", "Host 127.0.0.1\n  User " + sshd.user + "\n");

    // The baseline is taken after the home files are written and before the first connect.
    const std::size_t descriptors = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed in every case, so only a case with defaultKey set has a key; removing a missing
        // file is harmless.
        std::filesystem::remove(home.SshDir() + "/id_ed25519");
        if (c.defaultKey) {
            home.CopyKey(sshd.clientKey, "id_ed25519");
        }
        SshTarget target = sshd.PasswordTarget(sshd.*c.port);
        target.login = c.login;
        if (!c.rightPassword) {
            target.password = "wrong-" + sshd.password;
        }
        if (!c.login) {
            // A bogus user shows that, with login off, the target's user is ignored in favour of
            // the config's User, which the failure message below must still name.
            target.user = "not-used";
        }

        SshConnection connection;
        const bool ok = connection.Connect(target);
        EXPECT_EQ(Kind(connection), c.expected) << connection.Error();
        if (ok) {
            // Running id on the session proves both that it works and that it is logged in as the
            // server's user.
            EXPECT_EQ(RunRemote(connection.Session(), "id -un"), sshd.user + "\n");
        } else {
            EXPECT_EQ(connection.Session(), nullptr);
            // A failure must name the user in quotes and must never contain either the tried or
            // the real password.
            EXPECT_NE(connection.Error().find("'" + sshd.user + "'"), std::string::npos)
                << connection.Error();
            EXPECT_EQ(connection.Error().find(target.password), std::string::npos);
            EXPECT_EQ(connection.Error().find(sshd.password), std::string::npos);
        }
    }
    // A collector reconnects for as long as it runs: nothing may leak.
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Each case starts from its own known_hosts, or none, and checks the error kind, how many times
// the policy asked, and whether the server's key line is in the file afterwards.
TEST_F(SshConnectionTest, HostKeyIsCheckedAgainstKnownHosts) {
    const std::string otherEd25519 = NewPublicKey(SSH_KEYTYPE_ED25519, 0);
    const std::string otherEcdsa = NewPublicKey(SSH_KEYTYPE_ECDSA_P256, 256);
    ASSERT_FALSE(otherEd25519.empty());
    ASSERT_FALSE(otherEcdsa.empty());
    const std::string name = TestSshd::KnownHostsName("127.0.0.1", sshd.port);
    const std::string known = sshd.KnownHostsLine(sshd.port);
    // This is the same server's key under the other port, so only the host entry differs from the
    // real one: entries are told apart by port.
    const std::string otherPort = sshd.KnownHostsLine(sshd.kbdPort);
    const std::string fingerprint = HostKeyFingerprint();
    ASSERT_EQ(fingerprint.rfind("SHA256:", 0), 0u) << fingerprint;

    using P = UnknownHostKeyPolicy;
    struct Case {
        const char* name;
        bool file;  // known_hosts exists
        std::string knownHosts;
        P policy;
        bool answer;  // of the question, for P::Ask
        SshErrorKind expected;
        bool remembered;  // the server's key is in known_hosts afterwards
    };
    // The changed-key cases use AcceptAndRemember with a yes answer and still must fail, including
    // when only a key of another type is on record.
    const Case cases[] = {
        {"known key", true, known, P::Refuse, false, SshErrorKind::None, true},
        {"no known_hosts, refused", false, "", P::Refuse, false, SshErrorKind::HostKeyUnknown,
         false},
        {"no known_hosts, accepted", false, "", P::AcceptAndRemember, false, SshErrorKind::None,
         true},
        {"only another port known, refused", true, otherPort, P::Refuse, false,
         SshErrorKind::HostKeyUnknown, false},
        {"asked and declined", true, otherPort, P::Ask, false, SshErrorKind::HostKeyUnknown, false},
        {"asked and accepted", true, otherPort, P::Ask, true, SshErrorKind::None, true},
        {"changed key", true, name + " " + otherEd25519 + "\n", P::AcceptAndRemember, true,
         SshErrorKind::HostKeyChanged, false},
        {"only a key of another type known", true, name + " " + otherEcdsa + "\n",
         P::AcceptAndRemember, true, SshErrorKind::HostKeyChanged, false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no known_hosts at all; a case with file set then writes its own.
        std::filesystem::remove(home.KnownHosts());
        if (c.file) {
            home.Write("known_hosts", c.knownHosts);
        }
        int asked = 0;
        SshTarget target = sshd.PasswordTarget(sshd.port);
        target.unknownHostKey = c.policy;
        // The question must carry host:port, the key type and the same SHA256 fingerprint that
        // ssh-keygen prints.
        target.askHostKey = [&](const std::string& host, const std::string& keyType,
                                const std::string& sha256) {
            ++asked;
            EXPECT_EQ(host, sshd.HostPort(sshd.port));
            EXPECT_EQ(keyType, "ssh-ed25519");
            EXPECT_EQ(sha256, fingerprint);
            return c.answer;
        };

        SshConnection connection;
        connection.Connect(target);
        EXPECT_EQ(Kind(connection), c.expected) << connection.Error();
        // The callback is called exactly once under Ask and never under the other policies.
        EXPECT_EQ(asked, c.policy == P::Ask ? 1 : 0);
        const std::string after = ReadFileText(home.KnownHosts());
        // For a changed key the file must stay byte for byte as it was, and the error must name
        // the host:port and the offered fingerprint.
        if (c.expected == SshErrorKind::HostKeyChanged) {
            EXPECT_EQ(after, c.knownHosts) << "a changed key must never be written";
            EXPECT_NE(connection.Error().find(sshd.HostPort(sshd.port)), std::string::npos);
            EXPECT_NE(connection.Error().find(fingerprint), std::string::npos)
                << connection.Error();
        }
        // Remembering is judged by the exact line KnownHostsLine produces being present in the
        // file.
        EXPECT_EQ(after.find(known) != std::string::npos, c.remembered) << after;
        if (c.remembered) {
            // A second connect from a fresh target must succeed on that written line alone.
            SshConnection again;
            EXPECT_TRUE(again.Connect(sshd.PasswordTarget(sshd.port))) << again.Error();
        }
    }
}

TEST_F(SshConnectionTest, NameWithPortIsCheckedByNameAndReachedAtTheAddress) {
    // The name never resolves: only the address given is connected to.
    const std::string name = "orvane-test-host.invalid";
    // The name's entry carries the real host key, so this known_hosts lets the name pass the check
    // whether it is looked up as the name or as the address.
    home.Write("known_hosts", TestSshd::KnownHostsName(name, sshd.port) + " " + sshd.hostKey +
                                  "\n" + sshd.KnownHostsLine(sshd.port));

    SshTarget named = sshd.PasswordTarget(sshd.port);
    // Host holds the unresolvable name while address keeps the real one, so the connect only
    // succeeds if it dials the address and never resolves the name.
    named.host = name + ":" + std::to_string(sshd.port);
    SshConnection byName;
    EXPECT_TRUE(byName.Connect(named)) << byName.Error();

    SshTarget unresolved = sshd.PasswordTarget(sshd.port);
    // With no address given, the connection has to come from the target's host field alone.
    unresolved.address.clear();
    SshConnection byAddress;
    EXPECT_TRUE(byAddress.Connect(unresolved)) << byAddress.Error();
}

TEST_F(SshConnectionTest, AliasFromSshConfig) {
    // The key is given a non-default name, so only the config's IdentityFile can supply it.
    home.CopyKey(sshd.clientKey, "orvane_key");
    home.Write("config", "Host orvane-alias\n  HostName 127.0.0.1\n  Port " +
                             std::to_string(sshd.port) + "\n  User " + sshd.user +
                             "\n  IdentityFile " + home.SshDir() + "/orvane_key\n");
    home.Write("known_hosts", sshd.KnownHostsLine(sshd.port));

    SshTarget target;
    // Only the alias is set: host name, port, user and key must all come from the config.
    target.host = "orvane-alias";
    SshConnection connection;
    ASSERT_TRUE(connection.Connect(target)) << connection.Error();
    EXPECT_EQ(RunRemote(connection.Session(), "id -un"), sshd.user + "\n");
}

TEST_F(SshConnectionTest, ProxyCommandFromSshConfig) {
    home.CopyKey(sshd.clientKey, "orvane_key");
    home.Write("known_hosts", sshd.KnownHostsLine(sshd.port));
    // OpenSSH's client carries the connection through the test server to itself.
    home.Write("config", "Host orvane-proxied\n  HostName 127.0.0.1\n  Port " +
                             std::to_string(sshd.port) +
                             "\n  ProxyCommand ssh -F /dev/null -o BatchMode=yes"
                             " -o StrictHostKeyChecking=yes -o UserKnownHostsFile=" +
                             home.KnownHosts() + " -i " + home.SshDir() + "/orvane_key -p " +
                             std::to_string(sshd.port) + " -W %h:%p " + sshd.user + "@127.0.0.1\n");

    // Resolution alone must already report this alias as proxied.
    EXPECT_TRUE(ResolveSshConfigHost("orvane-proxied").proxied);
    SshTarget target = sshd.PasswordTarget(sshd.port);
    target.host = "orvane-proxied";
    // The address is cleared, so the only way to the server is the ProxyCommand.
    target.address.clear();
    SshConnection connection;
    ASSERT_TRUE(connection.Connect(target)) << connection.Error();
    EXPECT_EQ(RunRemote(connection.Session(), "id -un"), sshd.user + "\n");
}

TEST_F(SshConnectionTest, ConnectFailuresHaveTheirKind) {
    SilentListener silent;
    // Port 0 would mean the listener never bound.
    ASSERT_NE(silent.Port(), 0);
    struct Case {
        const char* name;
        std::string host;
        std::string address;
        SshErrorKind expected;
    };
    // A refused port gives Connect, a listener that accepts but never sends a banner gives
    // Timeout, and an unresolvable name, an invalid IPv4 address, a port above 65535 or a scoped
    // address on a missing interface each give Resolve.
    const Case cases[] = {
        {"nothing listens", "127.0.0.1:" + std::to_string(ClosedPort()), "127.0.0.1",
         SshErrorKind::Connect},
        {"server never speaks", "127.0.0.1:" + std::to_string(silent.Port()), "127.0.0.1",
         SshErrorKind::Timeout},
        {"not a host name", "no such host", "", SshErrorKind::Resolve},
        {"not an IPv4 address", "somewhere", "300.1.2.3", SshErrorKind::Resolve},
        {"a port out of range", "127.0.0.1:70000", "127.0.0.1", SshErrorKind::Resolve},
        {"an interface this machine lacks", "fe80::1%nosuchif0", "fe80::1%nosuchif0",
         SshErrorKind::Resolve},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SshTarget target = sshd.PasswordTarget(sshd.port);
        target.host = c.host;
        target.address = c.address;
        // One second keeps the silent-listener case short.
        target.connectTimeoutSeconds = 1;
        SshConnection connection;
        EXPECT_FALSE(connection.Connect(target));
        EXPECT_EQ(Kind(connection), c.expected) << connection.Error();
        // Every error message must contain the host as it was entered.
        EXPECT_NE(connection.Error().find(c.host), std::string::npos) << connection.Error();
    }
}

TEST_F(SshConnectionTest, CancelEndsABlockedConnect) {
    SilentListener silent;
    SshTarget target = sshd.PasswordTarget(silent.Port());
    // Sixty seconds is far longer than the test waits, so only the cancel can end this connect in
    // time.
    target.connectTimeoutSeconds = 60;
    auto token = std::make_shared<SshCancelToken>();
    SshConnection connection(token);
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        connection.Connect(target);
        returned = true;
    });
    // After 300 ms the connect must still be blocked on the silent listener.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(returned.load());
    const auto cancelledAt = Clock::now();
    token->Cancel();
    worker.join();
    // The connect must return within 300 ms of Cancel.
    EXPECT_LT(Clock::now() - cancelledAt, 300ms);
    EXPECT_EQ(Kind(connection), SshErrorKind::Cancelled) << connection.Error();

    // A token cancelled beforehand stops the next attempt before it starts.
    SshConnection later(token);
    // The token stays cancelled, so a connection sharing it fails with Cancelled even against the
    // working server.
    EXPECT_FALSE(later.Connect(sshd.PasswordTarget(sshd.port)));
    EXPECT_EQ(Kind(later), SshErrorKind::Cancelled);
}

// Resolution only reads the config and never touches the network.
TEST_F(SshConnectionTest, ResolveSshConfigHostReadsTheConfigOnly) {
    home.Write("config",
               "Host orvane-alias\n  HostName 127.0.0.1\n  Port 2222\n  User alice\n"
               "Host orvane-jumped\n  HostName inner.example\n  ProxyJump orvane-alias\n");
    struct Case {
        const char* entered;
        std::string hostName;
        int port;
        std::string user;
        bool proxied;
    };
    // An entered :port overrides the config's Port; an unknown name passes through with port 22
    // and no user; ProxyJump marks the host as proxied; an out-of-range port is not split off, so
    // the whole string stays the host name with port 22.
    const Case cases[] = {
        {"orvane-alias", "127.0.0.1", 2222, "alice", false},
        {"orvane-alias:2200", "127.0.0.1", 2200, "alice", false},
        {"plain.example", "plain.example", 22, "", false},
        {"10.1.2.3:2022", "10.1.2.3", 2022, "", false},
        {"orvane-jumped", "inner.example", 22, "", true},
        {"server:99999", "server:99999", 22, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        const SshConfigHost host = ResolveSshConfigHost(c.entered);
        EXPECT_EQ(host.hostName, c.hostName);
        EXPECT_EQ(host.port, c.port);
        EXPECT_EQ(host.user, c.user);
        EXPECT_EQ(host.proxied, c.proxied);
    }
}

}  // namespace
