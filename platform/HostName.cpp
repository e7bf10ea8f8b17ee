/*
 * Parses a host as typed, with an optional port, into a HostEntry. Brackets hold an address that
 * may take a port, and a single colon splits name and port. Several colons without brackets must
 * form an IPv6 literal. SplitHostPort and LookupErrorText are thin wrappers for callers that want
 * the plain name or a lookup error's text.
 */
#include "platform/HostName.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>

#include "platform/FileLimit.h"

namespace {

// "port" as entered after the colon: 1..65535, or an error that names it.
bool ParsePort(const std::string& digits, int& port, std::string& error) {
    if (digits.empty()) {
        error = "the port after ':' is missing";
        return false;
    }
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error = "the port '" + digits + "' is not a number";
        return false;
    }
    // Leading zeros are dropped before the length test: "00080" is port 80, while "0000" becomes
    // "0" and is refused.
    const auto first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    // The length test runs first, so stoi never sees a number too long for an int.
    if (significant.size() > 5 || std::stoi(significant) < 1 || std::stoi(significant) > 65535) {
        error = "the port " + digits + " is outside 1-65535";
        return false;
    }
    port = std::stoi(significant);
    return true;
}

}  // namespace

bool IsIpv6Literal(const std::string& name) {
    const auto percent = name.find('%');
    in6_addr parsed{};
    // Only the part before '%' must parse: "fe80::1%eth0" passes, "fe80::1%" does not.
    if (::inet_pton(AF_INET6, name.substr(0, percent).c_str(), &parsed) != 1) return false;
    // A zone names an interface (or its index); nothing else may follow the address.
    return percent == std::string::npos || percent + 1 < name.size();
}

HostEntry ParseHostEntry(const std::string& entered) {
    HostEntry entry;
    if (entered.empty()) {
        entry.error = "no host name was entered";
        return entry;
    }
    if (entered.front() == '[') {
        const auto close = entered.find(']');
        if (close == std::string::npos || close == 1) {
            entry.error = "'" + entered + "' has no address between '[' and ']'";
            return entry;
        }
        // The bracketed text is not checked to be an address.
        entry.name = entered.substr(1, close - 1);
        const std::string rest = entered.substr(close + 1);
        if (rest.empty()) return entry;
        if (rest.front() != ':') {
            entry.error = "'" + entered + "' has '" + rest + "' after ']' where ':port' belongs";
            return entry;
        }
        // A bad port leaves the name set, the error filled and port 0.
        if (!ParsePort(rest.substr(1), entry.port, entry.error)) entry.port = 0;
        return entry;
    }
    const auto colon = entered.find(':');
    if (colon == std::string::npos) {
        entry.name = entered;
        return entry;
    }
    if (entered.find(':', colon + 1) != std::string::npos) {
        // Several colons: an IPv6 address, which takes a port only in brackets.
        if (IsIpv6Literal(entered)) {
            entry.name = entered;
        } else {
            entry.error = "'" + entered +
                          "' is neither name:port nor an IPv6 address (an IPv6 address with a "
                          "port is written [address]:port)";
        }
        return entry;
    }
    entry.name = entered.substr(0, colon);
    if (entry.name.empty()) {
        entry.error = "'" + entered + "' has no host name before ':'";
        return entry;
    }
    if (!ParsePort(entered.substr(colon + 1), entry.port, entry.error)) entry.port = 0;
    return entry;
}

std::string SplitHostPort(const std::string& entered, int& port) {
    HostEntry entry = ParseHostEntry(entered);
    // On any error the caller gets the text as typed and port 0.
    port = entry.error.empty() ? entry.port : 0;
    return entry.error.empty() ? entry.name : entered;
}

std::string LookupErrorText(int lookupError, int systemError) {
    // EAI_SYSTEM puts the reason in errno, which is passed here as systemError, so a descriptor
    // shortage is worded with the limit.
    return lookupError == EAI_SYSTEM ? SystemErrorText(systemError) : ::gai_strerror(lookupError);
}
