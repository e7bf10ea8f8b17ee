// Reaching hosts over SSH for the collectors.
#include <arpa/inet.h>

#include <mutex>

#include "engine/MachineConnector.h"
#include "platform/ssh/SshMachineSource.h"

namespace {
// Starts at Refuse, so hosts with unknown keys are refused until a policy is set. It is atomic
// because connect threads read it while it may be changed elsewhere.
std::atomic<UnknownHostKeyPolicy> g_unknownHostKeyPolicy{UnknownHostKeyPolicy::Refuse};
std::mutex g_questionMutex;
// Guarded by g_questionMutex. GetHostKeyQuestion hands out a copy, so a connect thread works on
// its own object while the shared one is replaced.
HostKeyQuestion g_hostKeyQuestion;
}  // namespace

void SetUnknownHostKeyPolicy(UnknownHostKeyPolicy policy) {
    g_unknownHostKeyPolicy = policy;
}
UnknownHostKeyPolicy GetUnknownHostKeyPolicy() {
    return g_unknownHostKeyPolicy;
}
void SetHostKeyQuestion(HostKeyQuestion question) {
    std::lock_guard lock(g_questionMutex);
    g_hostKeyQuestion = std::move(question);
}
HostKeyQuestion GetHostKeyQuestion() {
    std::lock_guard lock(g_questionMutex);
    return g_hostKeyQuestion;
}

// The HostName from the SSH configuration wins; otherwise the port is split off the entered text.
// proxied reports that the configuration reaches the host through a jump host.
std::string HostNameToResolve(const std::string& hostAsEntered, bool& proxied) {
    SshConfigHost config = ResolveSshConfigHost(hostAsEntered);
    proxied = config.proxied;
    if (!config.hostName.empty()) return config.hostName;
    int port = 0;
    return SplitHostPort(hostAsEntered, port);
}

ConnectResult ConnectOverSsh(const ConnectRequest& request,
                             std::shared_ptr<SshCancelToken> cancel) {
    SshTarget target;
    target.host = request.host;
    in_addr parsed{};
    // Only an IP literal is passed as the address. A name kept for a proxied host is left for the
    // SSH layer to reach from the host as entered.
    if (::inet_pton(AF_INET, request.address.c_str(), &parsed) == 1 ||
        IsIpv6Literal(request.address)) {
        target.address = request.address;
    }
    target.login = request.login;
    target.user = request.userName;
    target.password = request.password;
    target.unknownHostKey = GetUnknownHostKeyPolicy();
    if (target.unknownHostKey == UnknownHostKeyPolicy::Ask)
        target.askHostKey = GetHostKeyQuestion();
    target.connectTimeoutSeconds = request.timeoutSeconds;

    ConnectResult result;
    SshErrorKind kind = SshErrorKind::None;
    std::unique_ptr<IMachineSource> source =
        ConnectSshMachine(target, result.error, kind, std::move(cancel));
    if (source) {
        result.source = std::move(source);
        result.outcome = ConnectResult::Connected;
        return result;
    }
    result.errorKind = kind;
    // Host-key problems count as logon failures along with bad credentials, so
    // SetupThreadImpersonation ends the run for them. Anything else not cancelled is treated as
    // unreachable.
    switch (kind) {
        case SshErrorKind::HostKeyChanged:
        case SshErrorKind::HostKeyUnknown:
        case SshErrorKind::Auth:
            result.outcome = ConnectResult::LogonFailed;
            break;
        case SshErrorKind::Cancelled:
            result.outcome = ConnectResult::Cancelled;
            break;
        default:
            result.outcome = ConnectResult::Unreachable;
            break;
    }
    return result;
}
