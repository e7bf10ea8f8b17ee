/*
 * Builds user-visible sentences for host failures and status changes. HostFailureText and
 * HostFailureTitle pick the same group from the result code: -1 is resolving, -2 to -7 is
 * connecting, and everything else is the general failure. HostFailureReason adds the collector's
 * error text read from a CPDH.
 */
#include "engine/HostStatusTexts.h"

#include "engine/EngineTypes.h"
#include "engine/Pdh.h"

namespace {

// Only the first %s is replaced, and the host is inserted literally, so a '%' in a host name is
// never interpreted; a format without %s comes back unchanged.
std::string WithHost(const char* format, const std::string& host) {
    std::string text = format;
    auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, host);
    return text;
}

}  // namespace

std::string HostFailureText(int result, const std::string& host, unsigned reconnectDelay,
                            const char* separator) {
    // For example, -4 gives "Failed to connect to host 'h'.", while 0 or -9 give "Connection to
    // host 'h' failed.".
    const char* format = result == -1                   ? "Failed to resolve address for host '%s'."
                         : result <= -2 && result >= -7 ? "Failed to connect to host '%s'."
                                                        : "Connection to host '%s' failed.";
    std::string text = WithHost(format, host);
    // A delay of 0 adds nothing; 30 with " " appends " Retrying in 30 seconds.".
    if (reconnectDelay > 0) {
        text += separator;
        text += "Retrying in " + std::to_string(reconnectDelay) + " seconds.";
    }
    return text;
}

std::string HostFailureReason(const CPDH& host, const char* separator, const std::string& name) {
    // An empty name falls back to the collector's host name.
    std::string text = HostFailureText(host.m_nResult, name.empty() ? host.GetHost() : name,
                                       host.m_nReconnectDelay, separator);
    const std::string reason = host.GetConnectError();
    // An empty connect error adds no separator, so the text never ends in one.
    if (!reason.empty()) text += separator + reason;
    return text;
}

std::string HostFailureTitle(int result) {
    if (result == -1) return "Address Resolve Failed";
    if (result <= -2 && result >= -7) return "Failed To Connect";
    return "Connection Failed";
}

// HS_LISTCHANGED, HS_PROCESSES_AVAILABLE, HS_FAILED and unknown codes give empty text.
std::string HostStatusLogText(int code, const std::string& host) {
    switch (code) {
        case HS_INITIALIZING:
            return WithHost("Host '%s' initializing", host);
        case HS_INITIALIZED:
            return WithHost("Host '%s' initialized", host);
        case HS_CONNECTING:
            return WithHost("Host '%s' connecting", host);
        case HS_QUERYING:
            return WithHost("Host '%s' querying", host);
        case HS_DATA_AVAILABLE:
            return WithHost("Data available for host '%s'", host);
        case HS_DISCONNECTING:
            return WithHost("Host '%s' disconnecting", host);
        case HS_DISCONNECTED:
            return WithHost("Host '%s' disconnected", host);
        default:
            return {};
    }
}
