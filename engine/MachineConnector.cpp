/*
 * Chooses how a collector reaches its host: a connector set with SetMachineConnector, or else a
 * default that reads the local machine directly and every other host over SSH. One connector is
 * shared by the whole process behind a mutex, and each caller gets a copy to run on its own
 * connect thread.
 */
#include "engine/MachineConnector.h"

#include <arpa/inet.h>

#include <mutex>

#include "platform/machine/LocalMachineSource.h"

namespace {

std::mutex g_connectorMutex;
MachineConnector g_connector;

ConnectResult ConnectDefault(const ConnectRequest& request,
                             std::shared_ptr<SshCancelToken> cancel) {
    ConnectResult result;
    if (cancel && cancel->IsCancelled()) {
        result.outcome = ConnectResult::Cancelled;
        return result;
    }
    if (IsLocalMachine(request.host, request.address, request.login)) {
        result.source = std::make_shared<LocalMachineSource>();
        result.outcome = ConnectResult::Connected;
        return result;
    }
    return ConnectOverSsh(request, std::move(cancel));
}

}  // namespace

void SetMachineConnector(MachineConnector connector) {
    std::lock_guard lock(g_connectorMutex);
    g_connector = std::move(connector);
}

MachineConnector GetMachineConnector() {
    std::lock_guard lock(g_connectorMutex);
    // An empty connector, including one set on purpose, falls back to the default.
    return g_connector ? g_connector : MachineConnector(ConnectDefault);
}

bool IsLocalMachine(const std::string& hostAsEntered, const std::string& address, bool login) {
    const HostEntry entry = ParseHostEntry(hostAsEntered);
    if (!entry.error.empty() || entry.port != 0 || login) return false;
    // An alias whose SSH configuration names a port is an SSH server, wherever it points.
    if (ResolveSshConfigHost(hostAsEntered).port != 22) return false;
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) == 1) {
        return (ntohl(parsed.s_addr) >> 24) == 127;
    }
    in6_addr parsed6{};
    return ::inet_pton(AF_INET6, address.c_str(), &parsed6) == 1 && IN6_IS_ADDR_LOOPBACK(&parsed6);
}
