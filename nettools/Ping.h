#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Why a ping failed: the codes a trace keeps per hop, in the numbering the program's other
// system errors use (platform/WinError.h).
inline constexpr long PING_ERROR_NOT_PERMITTED = 5;  // neither an ICMP nor a raw socket
inline constexpr long PING_ERROR_UNEXPECTED = 59;    // a reply whose data is not ours
inline constexpr long PING_ERROR_HOST_NOT_FOUND = 11001;
inline constexpr long PING_ERROR_UNREACHABLE = 11003;  // a router or the host refused
inline constexpr long PING_ERROR_TIMED_OUT = 11010;
inline constexpr long PING_ERROR_SOCKET = 11050;  // any other failure of the socket

// The reason given once when this user may not send ICMP echo requests at all.
extern const char* const kIcmpNotPermittedText;

struct PingResult {
    std::string address;      // the replying host or router, dotted IPv4 or IPv6 text
    uint32_t roundTrip = 0;   // milliseconds
    bool ttlExpired = false;  // a router answered that the time-to-live ran out on its way
};

struct PingError {
    long code = 0;
    std::string text;     // for the user: what failed, with the system's reason
    std::string address;  // the router that refused, when one did
};

// Sends one ICMP echo request (ICMPv6 for an IPv6 target) of `size` bytes of 'E' with the
// given time-to-live (hop limit) and waits up to `timeoutMs` for the answer. The target is a
// dotted IPv4 address, an IPv6 address or a name (its first address is used). Succeeds on the
// echo reply, with every data byte returned being 'E', and on a router's "time exceeded",
// which names that router. Uses an ICMP datagram socket, or a raw socket when the datagram
// kind is refused and the process may open one. Blocks the calling thread; safe on any thread.
bool Ping(const std::string& target, PingResult& result, PingError& error, int ttl,
          uint32_t timeoutMs, std::size_t size = 32, uint8_t tos = 0, bool dontFragment = false);

// The first address of a host name, or the address itself when it is one, in dotted IPv4 or
// IPv6 text. Empty with `error` set when it does not resolve.
std::string ResolveHostAddress(const std::string& host, std::string& error);

// The name of an address by reverse lookup; empty when it has none.
std::string ReverseLookup(const std::string& address);
