#pragma once

#include <string>

// A host as entered, read the way ssh reads it: "name", "name:port", an IPv4 address with or
// without a port, "[IPv6 address]:port", "[IPv6 address]" or a bare IPv6 address (which can
// carry no port: "::1", "fe80::1%eth0"). Nothing here touches the network.
struct HostEntry {
    std::string name;   // without brackets and port
    int port = 0;       // 0: none entered
    std::string error;  // why the entry cannot be used, naming the part at fault; empty when fine
};
HostEntry ParseHostEntry(const std::string& entered);

// The name of a host entry, with its port (0 when none). An entry that cannot be used (see
// ParseHostEntry) is returned whole, with port 0.
std::string SplitHostPort(const std::string& entered, int& port);

// Why getaddrinfo failed: its own text, or for EAI_SYSTEM the system error (errno right after
// the call), a shortage of descriptors with the limit.
std::string LookupErrorText(int lookupError, int systemError);

// An IPv6 address in text form, optionally with a zone ("fe80::1%eth0").
bool IsIpv6Literal(const std::string& name);
