#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct ssh_session_struct;

enum class SshErrorKind {
    None,
    Resolve,         // the host name did not resolve
    Connect,         // no TCP connection (refused, unreachable)
    Timeout,         // no connection or no answer in time
    HostKeyChanged,  // known_hosts holds another key for the host: never connected
    HostKeyUnknown,  // unknown key refused by the policy or by the user
    Auth,            // user name, password or keys not accepted
    Channel,         // the remote command could not be started or ended
    Protocol,        // SSH negotiation failed or the answer was malformed
    Cancelled,
};
const char* SshErrorKindName(SshErrorKind kind);

enum class UnknownHostKeyPolicy { Refuse, AcceptAndRemember, Ask };

// Asked on the connecting thread about a host key that ~/.ssh/known_hosts does not hold; true
// accepts it and remembers it there. The fingerprint reads "SHA256:<base64>".
using HostKeyQuestion = std::function<bool(const std::string& host, const std::string& keyType,
                                           const std::string& sha256Fingerprint)>;

struct SshTarget {
    std::string host;     // as entered: "name", "address", "name:port" or "[IPv6 address]:port"
    std::string address;  // IPv4 or IPv6 address to connect to; empty: resolved during Connect
    bool login = false;   // on: user and password; off: current (or configured) user with keys
    std::string user;
    std::string password;  // used for authentication only, never kept or reported
    UnknownHostKeyPolicy unknownHostKey = UnknownHostKeyPolicy::Refuse;
    HostKeyQuestion askHostKey;  // for UnknownHostKeyPolicy::Ask
    int connectTimeoutSeconds = 10;
};

// What ~/.ssh/config makes of a host as entered, without any network traffic: the name to
// resolve (HostName of an alias), the port ("name:port" wins over Port) and the configured
// User (empty when none). proxied: the config reaches the host through ProxyJump or
// ProxyCommand, so the name is resolved by the jump host, not here.
struct SshConfigHost {
    std::string hostName;
    int port = 22;
    std::string user;
    bool proxied = false;
};
SshConfigHost ResolveSshConfigHost(const std::string& hostAsEntered);

// Lets any thread stop one connection attempt and everything later done on that connection.
// Cancelling is for good. Shared by the caller and the connection; one connection at a time.
class SshCancelToken {
public:
    SshCancelToken();
    ~SshCancelToken();
    SshCancelToken(const SshCancelToken&) = delete;
    SshCancelToken& operator=(const SshCancelToken&) = delete;

    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }

private:
    friend class SshConnection;
    void Attach(int socketFd);
    void Detach();
    int WakeFd() const { return m_wakeFd; }

    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    int m_wakeFd = -1;    // eventfd signalled by Cancel, for waits before the socket exists
    int m_socketFd = -1;  // our own duplicate of the connection's socket
};

// One SSH session to one host. Connect, Session() and destruction belong to one thread (the
// connecting one, which then owns the connection); Cancel may be called from any thread.
class SshConnection {
public:
    explicit SshConnection(std::shared_ptr<SshCancelToken> cancel = nullptr);
    ~SshConnection();
    SshConnection(const SshConnection&) = delete;
    SshConnection& operator=(const SshConnection&) = delete;

    // Connects, checks the host key against ~/.ssh/known_hosts and logs in. Blocks for at
    // most about the target's time-out per step; false with ErrorKind() and Error().
    bool Connect(const SshTarget& target);
    void Cancel() { m_cancel->Cancel(); }
    bool IsCancelled() const { return m_cancel->IsCancelled(); }

    SshErrorKind ErrorKind() const { return m_errorKind; }
    const std::string& Error() const { return m_strError; }
    // The host as entered, for messages.
    const std::string& Host() const { return m_strHost; }
    // The logged-in session, for opening channels; null before a successful Connect.
    ssh_session_struct* Session() const { return m_connected ? m_session : nullptr; }

private:
    bool Fail(SshErrorKind kind, std::string message);
    bool FailFromSession(SshErrorKind kind, const std::string& what);
    bool Configure(const SshTarget& target);
    bool OpenSocket(const SshTarget& target, int& fd);
    bool Handshake(const SshTarget& target);
    bool CheckHostKey(const SshTarget& target);
    bool Authenticate(const SshTarget& target);
    int AuthenticateKeyboardInteractive(const std::string& password);

    std::shared_ptr<SshCancelToken> m_cancel;
    ssh_session_struct* m_session = nullptr;
    bool m_connected = false;
    int m_ownSocket = -1;  // the socket we connected and handed to libssh, and its inode
    unsigned long m_ownSocketInode = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_strHost;
    SshErrorKind m_errorKind = SshErrorKind::None;
    std::string m_strError;
};
