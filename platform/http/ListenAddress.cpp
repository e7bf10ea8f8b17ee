/*
 * Parses listen-address text into a ListenAddress and formats one back as text. Text that starts
 * with '[' is bracketed IPv6. Otherwise the last colon splits host from port, and text without a
 * colon is a port alone. The port goes through ParsePort, and an empty IPv4 host becomes
 * 127.0.0.1. The host must be numeric for inet_pton, and the loopback flag is read from the parsed
 * bytes.
 */
#include "platform/http/ListenAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>

namespace {

// Allowing at most five digits keeps atoi from overflowing. "65536" then fails the range check,
// and "0" is accepted.
bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    port = std::atoi(text.c_str());
    return port <= 65535;
}

}  // namespace

std::string ListenAddress::Text() const {
    std::string host = ipv6 ? "[" + address + "]" : address;
    return host + ":" + std::to_string(port);
}

std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string& error) {
    ListenAddress result;
    std::string host, port;
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        // "[::1]:9464" gives close 4, host "::1" and port "9464". "[::1]" has nothing after the
        // bracket and is refused, and "[::1]:" leaves an empty port that ParsePort refuses.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "'" + text + "' is not [IPV6]:PORT";
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        result.ipv6 = true;
    } else if (std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // Because the split is at the last colon, an unbracketed "::1:80" leaves host "::1", which
        // still holds a colon.
        if (host.find(':') != std::string::npos) {
            error = "'" + text + "': write an IPv6 address in brackets, [ADDRESS]:PORT";
            return std::nullopt;
        }
    } else {
        port = text;
    }
    if (!ParsePort(port, result.port)) {
        error = "'" + text + "' does not give a port number from 0 to 65535";
        return std::nullopt;
    }
    if (host.empty() && !result.ipv6) host = "127.0.0.1";
    result.address = host;
    if (result.ipv6) {
        in6_addr a{};
        if (inet_pton(AF_INET6, host.c_str(), &a) != 1) {
            error = "'" + host + "' is not an IPv6 address";
            return std::nullopt;
        }
        result.loopback = IN6_IS_ADDR_LOOPBACK(&a);
    } else {
        in_addr a{};
        if (inet_pton(AF_INET, host.c_str(), &a) != 1) {
            error = "'" + host + "' is not an IPv4 address (names are not taken)";
            return std::nullopt;
        }
        result.loopback = (ntohl(a.s_addr) >> 24) == 127;
    }
    return result;
}
