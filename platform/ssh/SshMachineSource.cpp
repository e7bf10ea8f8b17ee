/*
 * Turns one logged-in SSH connection into a machine source. ConnectSshMachine connects, and Start
 * opens a session channel that runs the remote command. After that, each Fetch or FetchSystemInfo
 * writes one request line and reads the channel until the ResponseReader reports a complete or
 * malformed answer. One buffer serves both stdout reads and stderr drains, and stderr is kept as a
 * bounded tail so that a failure can quote it. Any failure stores its reason in m_strBroken, and
 * every later Exchange returns that reason without touching the channel; a cancelled connection
 * turns any reason into the cancelled message.
 */
#include "platform/ssh/SshMachineSource.h"

#include <libssh/libssh.h>

#include <chrono>
#include <vector>

#include "platform/machine/RemoteProtocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// Size of m_buffer: each read asks for at most this many bytes, so a longer answer reaches the
// reader over several Feed calls.
constexpr std::size_t kReadChunk = 64 * 1024;
// What the remote side wrote to stderr, kept to explain a failure; its last part is the telling
// one.
constexpr std::size_t kMaxStderrBytes = 2048;

// Remote text in our messages: printable, one line.
std::string Printable(const std::string& text) {
    // Newlines, carriage returns and tabs collapse into one space; leading and trailing ones
    // vanish. For example "a\r\nb\n" gives "a b": '\r' adds the space, '\n' finds one already
    // there, and the final '\n' adds a space that the trimming loop removes.
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r' || c == '\t') {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            // Other control bytes and DEL become '?'; bytes from 0x80 up pass unchanged, so UTF-8
            // text survives.
            out += (u < 0x20 || u == 0x7f) ? '?' : c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// Once m_strBroken is set it is never cleared, so a source that failed stays failed until it is
// destroyed.
class SshMachineSource final : public IMachineSource {
public:
    // The buffer is allocated once here and reused by every read and every stderr drain.
    explicit SshMachineSource(std::unique_ptr<SshConnection> connection)
        : m_connection(std::move(connection)), m_buffer(kReadChunk) {}

    // m_channel is null only when ssh_channel_new failed or Start never ran; then there is nothing
    // to release.
    ~SshMachineSource() override {
        if (m_channel) {
            // A live channel is closed politely; a broken one would only wait for nothing.
            if (m_strBroken.empty()) {
                ssh_channel_close(m_channel);
            }
            // Freed in the destructor body, which runs before any member is destroyed, so the
            // channel goes before m_connection.
            ssh_channel_free(m_channel);
        }
    }

    // Must run once, right after construction and before any Fetch. On false, ConnectSshMachine
    // drops the source, and its destructor frees whatever channel was created.
    bool Start(SshErrorKind& kind, std::string& error) {
        ssh_session session = m_connection->Session();
        m_channel = ssh_channel_new(session);
        if (!m_channel || ssh_channel_open_session(m_channel) != SSH_OK) {
            return StartFailed(kind, error, "cannot open a channel");
        }
        if (ssh_channel_request_exec(m_channel, RemoteCommand().c_str()) != SSH_OK) {
            return StartFailed(kind, error, "cannot start the remote command");
        }
        // Prepares the reader before the first Exchange feeds it bytes.
        m_reader.ExpectGreeting();
        return true;
    }

    // Fetch and FetchSystemInfo differ only in the request line; both go through Exchange and so
    // share its time limit and its broken state.
    bool Fetch(const ProcessFields& fields, RawSnapshot& out, std::string& error) override {
        return Exchange(SnapshotRequestLine(fields), out, error);
    }

    bool FetchSystemInfo(RawSnapshot& out, std::string& error) override {
        return Exchange(SystemInfoRequestLine(), out, error);
    }

    // m_strBroken is left alone here; the next Exchange, or the failure the cancel causes, sees
    // IsCancelled and reports the cancelled reason.
    void Cancel() override { m_connection->Cancel(); }

private:
    // A cancel during start is reported as Cancelled without the libssh text; otherwise the kind
    // is Channel and the message reads like "cannot open a channel on HOST: <libssh error>".
    bool StartFailed(SshErrorKind& kind, std::string& error, const std::string& what) {
        kind = m_connection->IsCancelled() ? SshErrorKind::Cancelled : SshErrorKind::Channel;
        error = kind == SshErrorKind::Cancelled ? Cancelled()
                                                : what + " on " + m_connection->Host() + ": " +
                                                      ssh_get_error(m_connection->Session());
        return false;
    }

    // A cancel noticed before sending makes the source broken for good, just like a failure. A
    // short write fails the request, because the remote side would see a partial line.
    bool Exchange(const std::string& request, RawSnapshot& out, std::string& error) {
        if (m_strBroken.empty() && m_connection->IsCancelled()) {
            m_strBroken = Cancelled();
        }
        if (!m_strBroken.empty()) {
            error = m_strBroken;
            return false;
        }
        const int written =
            ssh_channel_write(m_channel, request.data(), static_cast<uint32_t>(request.size()));
        if (written != static_cast<int>(request.size())) {
            return Broken(error, ChannelGone("cannot send the request"));
        }
        // The deadline covers the whole answer, not each read: with 10 s, chunks that arrive at 4
        // s and 9 s leave 1 s for the rest.
        const auto deadline = Clock::now() + std::chrono::seconds(kSshRequestTimeoutSeconds);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // duration_cast truncates, so less than one millisecond left counts as the time-out.
            if (left.count() <= 0) {
                return Broken(error, "no answer from " + m_connection->Host() + " within " +
                                         std::to_string(kSshRequestTimeoutSeconds) + " s");
            }
            // Blocks in libssh's poll(); Cancel shuts the socket down to end the wait.
            const int n = ssh_channel_read_timeout(m_channel, m_buffer.data(),
                                                   static_cast<uint32_t>(m_buffer.size()), 0,
                                                   static_cast<int>(left.count()));
            if (n > 0) {
                switch (m_reader.Feed(m_buffer.data(), static_cast<std::size_t>(n))) {
                    case ResponseReader::State::Complete:
                        out = m_reader.Take();
                        // Draining stderr even on success keeps it from piling up between requests
                        // and keeps the tail current for a later failure.
                        KeepStderr();
                        return true;
                    case ResponseReader::State::Malformed:
                        return Broken(error, "malformed answer from " + m_connection->Host() +
                                                 ": " + m_reader.Error());
                    case ResponseReader::State::NeedMore:
                        break;
                }
            } else if (n < 0) {
                // A negative read is a channel error; ChannelGone works out whether the connection
                // or the remote command ended.
                return Broken(error, ChannelGone("the answer was cut off"));
            } else {
                // libssh reports no end of file while stderr still holds unread bytes.
                KeepStderr();
                // Zero bytes can also mean the read timed out, and then the loop checks the
                // deadline again; end of file or close means no more answer can come.
                if (ssh_channel_is_eof(m_channel) || ssh_channel_is_closed(m_channel)) {
                    return Broken(error, ChannelGone("the answer was cut off"));
                }
            }
        }
    }

    std::string Cancelled() const { return "connection to " + m_connection->Host() + " cancelled"; }

    // A cancel shuts the socket down and so makes I/O fail; the cancel check replaces that
    // failure's reason with the cancelled one. The reason is kept so that every later Exchange
    // repeats it.
    bool Broken(std::string& error, std::string reason) {
        if (m_connection->IsCancelled()) {
            reason = Cancelled();
        }
        m_strBroken = reason;
        error = std::move(reason);
        return false;
    }

    // Why the channel stopped: the connection dropped, or the remote command ended (then with
    // its exit status and what it wrote to stderr, e.g. a missing shell).
    std::string ChannelGone(const std::string& what) {
        // Gives one of three reasons: the connection was lost; the channel is still open after the
        // wait (the libssh error); or the command ended, e.g. "cannot send the request: the remote
        // command on HOST ended (exit status 127): sh: foo: not found".
        const std::string host = m_connection->Host();
        if (!ssh_is_connected(m_connection->Session())) {
            return what + ": connection to " + host + " lost (" +
                   ssh_get_error(m_connection->Session()) + ")";
        }
        // A command that is ending right now sends its last words and end of file a moment
        // later: wait for them briefly, so the reason names what really happened.
        const auto until = Clock::now() + std::chrono::seconds(1);
        // Polls for about one second at most, in 100 ms steps, and stops early on cancel; each
        // pass drains stderr so the command's last words are collected.
        while (!ssh_channel_is_eof(m_channel) && !ssh_channel_is_closed(m_channel) &&
               !m_connection->IsCancelled() && Clock::now() < until) {
            // Polls the stderr stream so that libssh processes incoming packets, including end of
            // file, close and the exit status.
            ssh_channel_poll_timeout(m_channel, 100, 1);
            KeepStderr();
        }
        if (!ssh_channel_is_eof(m_channel) && !ssh_channel_is_closed(m_channel)) {
            return what + " to " + host + ": " + ssh_get_error(m_connection->Session());
        }
        KeepStderr();
        std::string reason = "the remote command on " + host + " ended";
        // A negative value means no exit status arrived, which the reason reports as a session
        // closed by the server.
        const int status = ssh_channel_get_exit_status(m_channel);
        reason += status >= 0 ? " (exit status " + std::to_string(status) + ")"
                              : " without a status (the server closed the session)";
        const std::string text = Printable(m_strStderr);
        if (!text.empty()) {
            reason += ": " + text;
        }
        return reason;
    }

    // Drains stderr so that it cannot pile up, keeping its tail.
    void KeepStderr() {
        for (;;) {
            // Non-blocking reads of the stderr stream until none is pending. They reuse m_buffer,
            // so this runs only when the buffer holds no stdout still waiting for Feed.
            const int n = ssh_channel_read_nonblocking(m_channel, m_buffer.data(),
                                                       static_cast<uint32_t>(m_buffer.size()), 1);
            if (n <= 0) {
                break;
            }
            m_strStderr.append(m_buffer.data(), static_cast<std::size_t>(n));
            // Keeps only the last kMaxStderrBytes: holding 2000 bytes and reading 100 gives 2100,
            // so the first 52 are erased.
            if (m_strStderr.size() > kMaxStderrBytes) {
                m_strStderr.erase(0, m_strStderr.size() - kMaxStderrBytes);
            }
        }
    }

    std::unique_ptr<SshConnection> m_connection;
    // Stays null until Start calls ssh_channel_new.
    ssh_channel m_channel = nullptr;
    ResponseReader m_reader;
    std::vector<char> m_buffer;
    // Tail of the remote stderr, never longer than kMaxStderrBytes after a drain.
    std::string m_strStderr;
    std::string m_strBroken;  // why the source no longer answers
};

}  // namespace

// On a connect failure the connection's kind and error are copied; on a start failure Start has
// already filled them. On success both are reset, so the caller never sees a stale reason.
std::unique_ptr<IMachineSource> ConnectSshMachine(const SshTarget& target, std::string& error,
                                                  SshErrorKind& kind,
                                                  std::shared_ptr<SshCancelToken> cancel) {
    auto connection = std::make_unique<SshConnection>(std::move(cancel));
    if (!connection->Connect(target)) {
        kind = connection->ErrorKind();
        error = connection->Error();
        return nullptr;
    }
    auto source = std::make_unique<SshMachineSource>(std::move(connection));
    if (!source->Start(kind, error)) {
        return nullptr;
    }
    kind = SshErrorKind::None;
    error.clear();
    return source;
}
