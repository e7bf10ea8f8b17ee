/*
 * Opens an SSH session with libssh to one host and logs in. Connect runs Configure, Handshake,
 * CheckHostKey and Authenticate in that order, stopping at the first that fails, and every failure
 * goes through Fail, which records one SshErrorKind and one message. Configure builds a session
 * from the user's ssh config. Handshake then either connects a TCP socket of its own under a
 * deadline and hands it to libssh, or lets libssh start the configured proxy command. An
 * SshCancelToken shared with the caller holds a duplicate of that socket and an eventfd, so a
 * Cancel from another thread ends any wait. ResolveSshConfigHost reuses the config parsing without
 * any network traffic.
 */
#include "platform/ssh/SshConnection.h"

#include "platform/FileLimit.h"
#include "platform/HostName.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

// Cancelling: libssh blocks in its own poll() on the connection's socket, so Cancel() shuts
// that socket down; the blocked call then sees end of file and returns at once, and every later
// call fails fast. The shutdown goes through our own duplicate of the descriptor, so a number
// that libssh has already closed, and the system has handed to someone else, is never touched.
// Before the socket exists (the TCP connect), we wait in poll() on an eventfd that Cancel
// signals.

namespace {

using Clock = std::chrono::steady_clock;

// Bounds the info-request rounds answered in AuthenticateKeyboardInteractive; past this many the
// attempt counts as denied.
constexpr int kMaxKeyboardInteractiveRounds = 8;

// HOME wins. When it is unset or empty, the password database entry of the real user supplies the
// home; a buffer too small makes getpwuid_r fail and leaves dir empty, giving "/.ssh".
std::string SshDirectory() {
    const char* home = ::getenv("HOME");
    std::string dir = home ? home : "";
    if (dir.empty()) {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found) {
            dir = found->pw_dir;
        }
    }
    return dir + "/.ssh";
}

// Empty both when libssh reports an error and when the option is unset; the copy libssh allocates
// is freed here.
std::string GetOption(ssh_session session, ssh_options_e option) {
    char* value = nullptr;
    if (ssh_options_get(session, option, &value) != SSH_OK || !value) {
        return {};
    }
    std::string result = value;
    ssh_string_free_char(value);
    return result;
}

// The return code is ignored; the preset 22 is the value used whenever the call does not write the
// port.
unsigned int GetPort(ssh_session session) {
    unsigned int port = 22;
    ssh_options_get_port(session, &port);
    return port;
}

// A ProxyCommand of "none" switches the proxy off in ssh config, so it counts as no proxy.
bool IsProxied(ssh_session session) {
    const std::string proxy = GetOption(session, SSH_OPTIONS_PROXYCOMMAND);
    return !proxy.empty() && proxy != "none";
}

// A session set up from ~/.ssh/config (then /etc/ssh/ssh_config) for the name as entered.
ssh_session NewConfiguredSession(const std::string& name, int port, std::string& error) {
    ssh_session session = ssh_new();
    if (!session) {
        error = "out of memory";
        return nullptr;
    }
    const std::string sshDir = SshDirectory();
    // ssh_options_parse_config below reads the config file from this directory, as the error text
    // there assumes.
    ssh_options_set(session, SSH_OPTIONS_SSH_DIR, sshDir.c_str());
    // For an IPv6 literal carrying a %zone, the message names the zone as a missing interface:
    // "fe80::1%eth9" gives "this machine has no interface 'eth9' for fe80::1%eth9".
    if (name.empty() || ssh_options_set(session, SSH_OPTIONS_HOST, name.c_str()) != SSH_OK) {
        const auto zone = name.find('%');
        error = IsIpv6Literal(name) && zone != std::string::npos
                    ? "this machine has no interface '" + name.substr(zone + 1) + "' for " + name
                    : "'" + name + "' is not a valid host name";
        ssh_free(session);
        return nullptr;
    }
    if (ssh_options_parse_config(session, nullptr) != SSH_OK) {
        error = "cannot use " + sshDir + "/config: " + ssh_get_error(session);
        ssh_free(session);
        return nullptr;
    }
    // Set after parsing so that an explicit port wins over a Port line; 0 keeps the configured or
    // default port.
    if (port > 0) {
        ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    }
    return session;
}

// Rounds up and never returns less than one, so a deadline already passed still gives libssh a
// one-second timeout instead of zero or a negative one. Example: 2.1 s left gives 3; 0.5 s past
// the deadline gives ceil(-0.5) = 0, raised to 1.
long SecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now()).count();
    return std::max<long>(1, left);
}

}  // namespace

const char* SshErrorKindName(SshErrorKind kind) {
    switch (kind) {
        case SshErrorKind::None:
            return "None";
        case SshErrorKind::Resolve:
            return "Resolve";
        case SshErrorKind::Connect:
            return "Connect";
        case SshErrorKind::Timeout:
            return "Timeout";
        case SshErrorKind::HostKeyChanged:
            return "HostKeyChanged";
        case SshErrorKind::HostKeyUnknown:
            return "HostKeyUnknown";
        case SshErrorKind::Auth:
            return "Auth";
        case SshErrorKind::Channel:
            return "Channel";
        case SshErrorKind::Protocol:
            return "Protocol";
        case SshErrorKind::Cancelled:
            return "Cancelled";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

SshConfigHost ResolveSshConfigHost(const std::string& hostAsEntered) {
    SshConfigHost result;
    int port = 0;
    const std::string name = SplitHostPort(hostAsEntered, port);
    result.hostName = name;
    result.port = port > 0 ? port : 22;
    std::string error;
    ssh_session session = NewConfiguredSession(name, port, error);
    if (!session) {
        return result;
    }
    const std::string configured = GetOption(session, SSH_OPTIONS_HOST);
    if (!configured.empty()) {
        result.hostName = configured;
    }
    result.port = static_cast<int>(GetPort(session));
    result.user = GetOption(session, SSH_OPTIONS_USER);
    result.proxied = IsProxied(session);
    ssh_free(session);
    return result;
}

// --- SshCancelToken

SshCancelToken::SshCancelToken() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Closes only descriptors this token opened itself, the eventfd and the socket duplicate, never
// the connection's own socket.
SshCancelToken::~SshCancelToken() {
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
    if (m_socketFd >= 0) {
        ::close(m_socketFd);
    }
}

// The flag is set under the mutex, so an Attach either runs first and has its duplicate shut down
// here, or runs after and shuts it down itself. The eventfd write wakes a poll in OpenSocket; its
// result is ignored.
void SshCancelToken::Cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_socketFd >= 0) {
        ::shutdown(m_socketFd, SHUT_RDWR);
    }
}

// Duplicating gives the token a number that only it closes, so a later shutdown cannot reach an
// unrelated descriptor that took over the connection's number. A cancel that came before the
// socket existed takes effect at once.
void SshCancelToken::Attach(int socketFd) {
    std::lock_guard lock(m_mutex);
    if (m_socketFd >= 0) {
        ::close(m_socketFd);
    }
    m_socketFd = ::fcntl(socketFd, F_DUPFD_CLOEXEC, 0);
    if (m_cancelled && m_socketFd >= 0) {
        ::shutdown(m_socketFd, SHUT_RDWR);
    }
}

// Resetting to -1 keeps the destructor and a later Cancel away from the closed number.
void SshCancelToken::Detach() {
    std::lock_guard lock(m_mutex);
    if (m_socketFd >= 0) {
        ::close(m_socketFd);
        m_socketFd = -1;
    }
}

// --- SshConnection

SshConnection::SshConnection(std::shared_ptr<SshCancelToken> cancel)
    : m_cancel(cancel ? std::move(cancel) : std::make_shared<SshCancelToken>()) {}

SshConnection::~SshConnection() {
    if (m_session) {
        // A disconnect is sent only after a full successful login; a half-made session is just
        // freed.
        if (m_connected) {
            ssh_disconnect(m_session);
        }
        ssh_free(m_session);
    }
    // libssh closes a socket given to it in some paths and not in others (not after a
    // disconnect). Close it only while the number still names that very socket, not one that
    // another thread has opened since.
    struct stat st {};
    if (m_ownSocket >= 0 && ::fstat(m_ownSocket, &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_ino == m_ownSocketInode) {
        ::close(m_ownSocket);
    }
    m_cancel->Detach();
}

// Always returns false, for return Fail(...). Once cancelled, every failure is reported as
// Cancelled with one fixed message, whatever kind and text the caller passed; a message that
// already names "too many open files" gets no second prefix.
bool SshConnection::Fail(SshErrorKind kind, std::string message) {
    if (IsCancelled()) {
        kind = SshErrorKind::Cancelled;
        message = "connection to " + m_strHost + " cancelled";
    } else if (const int shortage = DescriptorShortageNow();
               shortage != 0 && message.find("too many open files") == std::string::npos) {
        // libssh reads keys, known_hosts and the agent through descriptors of its own and says
        // nothing of a shortage: without one, a login or a host key check fails for no reason
        // the user could act on, so the shortage is named first and no logon failure claimed.
        message = DescriptorShortageText(shortage) + ": " + message;
        if (kind == SshErrorKind::Auth || kind == SshErrorKind::HostKeyUnknown) {
            kind = SshErrorKind::Connect;
        }
    }
    m_errorKind = kind;
    m_strError = std::move(message);
    return false;
}

// Appends libssh's last error for this session, so it needs m_session set.
bool SshConnection::FailFromSession(SshErrorKind kind, const std::string& what) {
    return Fail(kind, what + ": " + ssh_get_error(m_session));
}

// Clears the error state first, so ErrorKind and Error describe the latest call. A second call on
// the same object fails with Protocol, since the session is kept for the object's lifetime.
bool SshConnection::Connect(const SshTarget& target) {
    m_strHost = target.host;
    m_errorKind = SshErrorKind::None;
    m_strError.clear();
    if (m_session) {
        return Fail(SshErrorKind::Protocol, "already connected");
    }
    if (IsCancelled()) {
        return Fail(SshErrorKind::Cancelled, {});
    }
    // Each step relies on the session state the previous one left, and the first failure has
    // already set the error, so the chain stops there.
    const bool ok =
        Configure(target) && Handshake(target) && CheckHostKey(target) && Authenticate(target);
    // libssh's texts never hold it, but the message may reach a log: make sure.
    if (!ok && target.password.size() >= 4) {
        // Passwords shorter than four characters are left unmasked. Each replacement shortens the
        // text by at least one character, so the loop ends even when a replacement joins with its
        // neighbours into a new match: "****" inside "*****" becomes "****", then "***".
        for (auto at = m_strError.find(target.password); at != std::string::npos;
             at = m_strError.find(target.password)) {
            m_strError.replace(at, target.password.size(), "***");
        }
    }
    // Gates Session() and the disconnect in the destructor.
    m_connected = ok;
    return ok;
}

bool SshConnection::Configure(const SshTarget& target) {
    const HostEntry entry = ParseHostEntry(target.host);
    if (!entry.error.empty()) {
        // The entered text is checked before any session exists, and a bad entry counts as
        // Resolve.
        return Fail(SshErrorKind::Resolve, "cannot use " + target.host + ": " + entry.error);
    }
    std::string error;
    m_session = NewConfiguredSession(entry.name, entry.port, error);
    if (!m_session) {
        return Fail(SshErrorKind::Resolve, error);
    }
    const int on = 1;
    ssh_options_set(m_session, SSH_OPTIONS_NODELAY, &on);
    // At least one second; libssh reads this option as a long, hence the copy.
    const long timeout = std::max(1, target.connectTimeoutSeconds);
    ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeout);
    // Without login the user comes from the config or libssh's default, for key login as that
    // user.
    if (target.login && !target.user.empty()) {
        ssh_options_set(m_session, SSH_OPTIONS_USER, target.user.c_str());
    }
    return true;
}

// Hands back through fd a connected non-blocking socket; on every failure path after creation the
// socket is closed and the error set.
bool SshConnection::OpenSocket(const SshTarget& target, int& fd) {
    const std::string hostName = GetOption(m_session, SSH_OPTIONS_HOST);
    const unsigned int port = GetPort(m_session);
    // An address (IPv4, or IPv6 with its zone) is taken as it is; a name resolves to IPv4.
    const std::string& wanted = target.address.empty() ? hostName : target.address;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Tried first as a numeric address, with no lookup; a given target.address must pass this
    // step.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(wanted.c_str(), nullptr, &hints, &found);
    if (rc != 0 && !target.address.empty()) {
        return Fail(SshErrorKind::Resolve,
                    "the address '" + target.address + "' of " + m_strHost + " is not valid");
    }
    // Only the configured host name falls back to a real lookup, and that lookup asks for IPv4
    // only.
    if (rc != 0) {
        hints.ai_family = AF_INET;
        hints.ai_flags = 0;
        // Cleared so that a lookup failure without a system error does not report a stale errno.
        errno = 0;
        rc = ::getaddrinfo(hostName.c_str(), nullptr, &hints, &found);
        if (rc != 0 || !found) {
            const int systemError = errno;
            if (found) ::freeaddrinfo(found);
            return Fail(SshErrorKind::Resolve,
                        "cannot resolve " + hostName + ": " + LookupErrorText(rc, systemError));
        }
    }
    // Only the first result is used; its address is copied into storage large enough for either
    // family before the list is freed.
    sockaddr_storage addr{};
    const socklen_t addrLen = found->ai_addrlen;
    std::memcpy(&addr, found->ai_addr, addrLen);
    const int family = found->ai_family;
    ::freeaddrinfo(found);
    char text[INET6_ADDRSTRLEN] = {};
    // The session's port goes into the copied address, and the numeric text is kept for messages.
    // Example: ::1 on port 2222 reads "host ([::1]:2222)".
    if (family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
        in6->sin6_port = htons(static_cast<uint16_t>(port));
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&addr);
        in4->sin_port = htons(static_cast<uint16_t>(port));
        ::inet_ntop(AF_INET, &in4->sin_addr, text, sizeof text);
    }
    const std::string where = m_strHost + " (" + (family == AF_INET6 ? "[" : "") + text +
                              (family == AF_INET6 ? "]" : "") + ":" + std::to_string(port) + ")";

    // Non-blocking, so connect returns at once and the wait below can watch the deadline and the
    // cancel eventfd together.
    fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        return Fail(SshErrorKind::Connect,
                    "cannot create a socket for " + where + ": " + SystemErrorText(error));
    }
    int err = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0) {
        err = errno;
    }
    // An EINTR from connect or poll just goes round again; each round takes the time left from
    // m_deadline, which Handshake sets before calling.
    while (err == EINPROGRESS || err == EINTR) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (left.count() <= 0) {
            ::close(fd);
            return Fail(SshErrorKind::Timeout, "no connection to " + where + " within " +
                                                   std::to_string(target.connectTimeoutSeconds) +
                                                   " s");
        }
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_cancel->WakeFd(), POLLIN, 0}};
        // The eventfd is missing when eventfd() failed in the token's constructor; then only the
        // socket is polled.
        const int nfds = fds[1].fd >= 0 ? 2 : 1;
        // Without an eventfd, wake now and then to look at the cancel flag.
        const int waitMs = nfds == 2 ? static_cast<int>(std::min<long long>(left.count(), 60000))
                                     : static_cast<int>(std::min<long long>(left.count(), 50));
        const int ready = ::poll(fds, nfds, waitMs);
        if (IsCancelled()) {
            ::close(fd);
            return Fail(SshErrorKind::Cancelled, {});
        }
        if (ready < 0) {
            err = errno;
            continue;
        }
        // Writable means the connect finished one way or the other; SO_ERROR tells which, 0
        // meaning connected.
        if (ready > 0 && fds[0].revents) {
            socklen_t len = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
                err = errno;
            }
            break;
        }
        // Reached on a poll timeout, since an eventfd wake-up has already returned as Cancelled
        // above.
        err = EINPROGRESS;
    }
    if (err != 0) {
        ::close(fd);
        return Fail(SshErrorKind::Connect,
                    "cannot connect to " + where + ": " + std::strerror(err));
    }
    return true;
}

bool SshConnection::Handshake(const SshTarget& target) {
    // One deadline covers the TCP connect and the SSH negotiation together.
    m_deadline = Clock::now() + std::chrono::seconds(std::max(1, target.connectTimeoutSeconds));
    int rc = SSH_ERROR;
    if (!IsProxied(m_session)) {
        int fd = -1;
        if (!OpenSocket(target, fd)) {
            return false;
        }
        // Attached before libssh gets the socket, so a cancel during ssh_connect shuts it down.
        m_cancel->Attach(fd);
        struct stat st {};
        // The inode lets the destructor tell whether this number still names our socket.
        if (::fstat(fd, &st) == 0) {
            m_ownSocket = fd;
            m_ownSocketInode = st.st_ino;
        }
        ssh_options_set(m_session, SSH_OPTIONS_FD, &fd);
        // libssh waits at most the whole seconds left, at least one, so time spent on the TCP
        // connect is not granted twice.
        const long left = SecondsLeft(m_deadline);
        ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &left);
        rc = ssh_connect(m_session);
    } else {
        // libssh starts the proxy command itself; a first non-blocking step gives us its
        // socket to cancel before the blocking wait.
        ssh_set_blocking(m_session, 0);
        rc = ssh_connect(m_session);
        const int fd = ssh_get_fd(m_session);
        if (fd >= 0) {
            m_cancel->Attach(fd);
        }
        ssh_set_blocking(m_session, 1);
        // SSH_AGAIN means the non-blocking step had more to do; the blocking call finishes it.
        if (rc == SSH_AGAIN) {
            rc = ssh_connect(m_session);
        }
    }
    // The full per-step timeout is restored for the login and later blocking calls.
    const long timeout = std::max(1, target.connectTimeoutSeconds);
    ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeout);
    if (rc == SSH_OK) {
        return true;
    }
    // A cancelled attempt is left for Fail to report; only a failure past the deadline without a
    // cancel becomes Timeout.
    if (!IsCancelled() && Clock::now() >= m_deadline) {
        return Fail(SshErrorKind::Timeout, "no SSH answer from " + m_strHost + " within " +
                                               std::to_string(target.connectTimeoutSeconds) + " s");
    }
    return FailFromSession(SshErrorKind::Protocol, "SSH negotiation with " + m_strHost + " failed");
}

// Key type and SHA-256 fingerprint serve only the messages and the question; the verdict comes
// from ssh_session_is_known_server.
bool SshConnection::CheckHostKey(const SshTarget& target) {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_session, &key) != SSH_OK || !key) {
        return FailFromSession(SshErrorKind::Protocol, m_strHost + " sent no host key");
    }
    const char* typeName = ssh_key_type_to_char(ssh_key_type(key));
    const std::string keyType = typeName ? typeName : "unknown";
    std::string fingerprint;
    unsigned char* hash = nullptr;
    size_t hashLen = 0;
    // A failed hash leaves the fingerprint empty and the check goes on.
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == SSH_OK) {
        if (char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen)) {
            fingerprint = text;
            ssh_string_free_char(text);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    const std::string offered = keyType + " key " + fingerprint;

    // Changed keys and keys of another type are refused whatever the policy; only unknown or
    // missing entries reach the policy below.
    switch (ssh_session_is_known_server(m_session)) {
        case SSH_KNOWN_HOSTS_OK:
            return true;
        case SSH_KNOWN_HOSTS_CHANGED:
            return Fail(SshErrorKind::HostKeyChanged,
                        "the host key of " + m_strHost + " has changed: it now offers the " +
                            offered + ", not the key in ~/.ssh/known_hosts. Refusing to " +
                            "connect (someone may be intercepting the connection)");
        case SSH_KNOWN_HOSTS_OTHER:
            return Fail(SshErrorKind::HostKeyChanged,
                        "the host key of " + m_strHost + " has changed: it offers the " + offered +
                            ", but ~/.ssh/known_hosts holds a key of another type. " +
                            "Refusing to connect (someone may be intercepting the connection)");
        case SSH_KNOWN_HOSTS_UNKNOWN:
        case SSH_KNOWN_HOSTS_NOT_FOUND:
            break;
        // An error during the check is reported as HostKeyUnknown, not as a change.
        case SSH_KNOWN_HOSTS_ERROR:
        default:
            return FailFromSession(SshErrorKind::HostKeyUnknown,
                                   "cannot check the host key of " + m_strHost);
    }

    // Ask without a callback ends like Refuse: accept stays false.
    bool accept = target.unknownHostKey == UnknownHostKeyPolicy::AcceptAndRemember;
    if (target.unknownHostKey == UnknownHostKeyPolicy::Ask && target.askHostKey) {
        accept = target.askHostKey(m_strHost, keyType, fingerprint);
    }
    // Checked again because the question may have waited on the user while another thread
    // cancelled.
    if (IsCancelled()) {
        return Fail(SshErrorKind::Cancelled, {});
    }
    if (!accept) {
        return Fail(SshErrorKind::HostKeyUnknown, "the host key of " + m_strHost + " (" + offered +
                                                      ") is not known and was not " + "accepted");
    }
    // Remembering is a convenience: a key that could not be written is still accepted now.
    ssh_session_update_known_hosts(m_session);
    return true;
}

// Every prompt of every round, including rounds with no prompt, is answered with the password. A
// server still asking after the last round gets SSH_AUTH_DENIED rather than SSH_AUTH_INFO, so
// Authenticate reports it as a refused login.
int SshConnection::AuthenticateKeyboardInteractive(const std::string& password) {
    int rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
    // Servers (PAM) may send extra rounds, often with no prompt at all.
    for (int round = 0; rc == SSH_AUTH_INFO && round < kMaxKeyboardInteractiveRounds; ++round) {
        const int prompts = ssh_userauth_kbdint_getnprompts(m_session);
        for (int i = 0; i < prompts; ++i) {
            if (ssh_userauth_kbdint_setanswer(m_session, static_cast<unsigned int>(i),
                                              password.c_str()) < 0) {
                return SSH_AUTH_ERROR;
            }
        }
        rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
    }
    return rc == SSH_AUTH_INFO ? SSH_AUTH_DENIED : rc;
}

// Starts with the none method, which either logs in at once or tells which methods the server
// allows. With login, the password method is tried, then keyboard-interactive when that was denied
// or partial; without login only public keys from the agent or ~/.ssh are tried.
bool SshConnection::Authenticate(const SshTarget& target) {
    const std::string user = GetOption(m_session, SSH_OPTIONS_USER);
    const std::string who = "'" + user + "' on " + m_strHost;
    int rc = ssh_userauth_none(m_session, nullptr);
    bool tried = false;
    if (rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL) {
        const int methods = ssh_userauth_list(m_session, nullptr);
        if (target.login) {
            if (methods & SSH_AUTH_METHOD_PASSWORD) {
                tried = true;
                rc = ssh_userauth_password(m_session, nullptr, target.password.c_str());
            }
            // The method list is asked for again because a partial success can change what the
            // server offers.
            if ((rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL) &&
                (ssh_userauth_list(m_session, nullptr) & SSH_AUTH_METHOD_INTERACTIVE)) {
                tried = true;
                rc = AuthenticateKeyboardInteractive(target.password);
            }
        } else if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
            tried = true;
            rc = ssh_userauth_publickey_auto(m_session, nullptr, nullptr);
        }
    }
    if (rc == SSH_AUTH_SUCCESS) {
        return true;
    }
    if (rc == SSH_AUTH_ERROR) {
        return FailFromSession(SshErrorKind::Auth, "login as " + who + " failed");
    }
    if (rc == SSH_AUTH_AGAIN) {
        return Fail(SshErrorKind::Timeout, m_strHost + " did not answer the login within " +
                                               std::to_string(target.connectTimeoutSeconds) + " s");
    }
    // tried stays false when the server offered no method this mode can use, which gets its own
    // message.
    if (!tried) {
        return Fail(SshErrorKind::Auth, m_strHost + " offers no " +
                                            (target.login ? "password" : "public key") +
                                            " login for '" + user + "'");
    }
    // Partial after trying means one method was accepted but the server asks for another that this
    // code does not supply.
    if (rc == SSH_AUTH_PARTIAL) {
        return Fail(SshErrorKind::Auth,
                    m_strHost + " asks for more than one way of logging in as '" + user + "'");
    }
    return Fail(SshErrorKind::Auth, target.login
                                        ? "user name or password not accepted for " + who
                                        : "no key from ssh-agent or ~/.ssh accepted for " + who);
}
