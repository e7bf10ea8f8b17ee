#pragma once

#include <optional>
#include <string>

// An address to listen on, written ADDRESS:PORT, [IPV6]:PORT, :PORT or PORT. Only numeric
// addresses: a name could resolve to something else tomorrow. Without an address it is the
// loopback 127.0.0.1.
struct ListenAddress {
    std::string address;  // numeric IPv4 or IPv6, without brackets
    int port = 0;
    bool ipv6 = false;
    bool loopback = true;  // 127.0.0.0/8 or ::1

    // "127.0.0.1:9464", "[::1]:9464"
    std::string Text() const;
};

// The address of text, or nothing with the reason in error.
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string& error);
