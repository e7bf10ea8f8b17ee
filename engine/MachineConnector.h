#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/HostName.h"
#include "platform/machine/MachineSource.h"
#include "platform/ssh/SshConnection.h"

// How a collector reaches its machine: the local machine directly, any other host over SSH.
struct ConnectRequest {
    std::string host;     // as entered, possibly "name:port" or "[IPv6 address]:port"
    std::string address;  // resolved IPv4 address, or the IPv6 address entered
    bool login = false;
    std::string userName;
    std::string password;
    int timeoutSeconds = 20;
};

struct ConnectResult {
    enum Outcome { Connected, LogonFailed, Unreachable, Cancelled };
    Outcome outcome = Unreachable;
    std::shared_ptr<IMachineSource> source;
    std::string error;  // why, for the host's log; never holds the password
    SshErrorKind errorKind = SshErrorKind::None;  // what the SSH attempt ran into
};

// Runs on a connect thread; cancel fires when the collector stops waiting, and the connector
// then returns soon.
using MachineConnector =
    std::function<ConnectResult(const ConnectRequest&, std::shared_ptr<SshCancelToken> cancel)>;

// The connector new collectors use; by default the local machine or SSH.
void SetMachineConnector(MachineConnector connector);
MachineConnector GetMachineConnector();

// True when a host is read directly: an address in 127.0.0.0/8 or ::1, without login and
// without a port (neither entered nor set for it in the SSH configuration).
bool IsLocalMachine(const std::string& hostAsEntered, const std::string& address, bool login);

// What to do with an SSH host key that is not in known_hosts yet (refused unless set).
void SetUnknownHostKeyPolicy(UnknownHostKeyPolicy policy);
UnknownHostKeyPolicy GetUnknownHostKeyPolicy();
// Answers the Ask policy on the connect thread; without one an unknown key is refused. One for
// the whole process: the host dialog sets it only while it verifies a host.
void SetHostKeyQuestion(HostKeyQuestion question);
HostKeyQuestion GetHostKeyQuestion();

// Reaches a host over SSH (the default connector for every host but the local machine).
ConnectResult ConnectOverSsh(const ConnectRequest& request, std::shared_ptr<SshCancelToken> cancel);

// The name to resolve for a host as entered: the port removed, and an alias of the user's SSH
// configuration replaced by its HostName. proxied: the configuration reaches the host through
// a jump host, so the name need not resolve here.
std::string HostNameToResolve(const std::string& hostAsEntered, bool& proxied);
