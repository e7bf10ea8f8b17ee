#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Whether this machine can reach the internet. NetworkManager's own verdict is taken when it
// runs and knows one (full or limited connectivity count as connected; none, or a captive
// portal, do not); otherwise a default route is taken to mean connected. Blocks for at most
// about a second (one system-bus call); safe from any thread.
bool IsConnectedToInternet();

// NetworkManager's connectivity value (NMConnectivityState): nullopt for unknown (0) and for
// values it may add later, so that the caller falls back on the routes.
std::optional<bool> ConnectivityMeansConnected(uint32_t state);

// Whether the text of /proc/net/route, or of /proc/net/ipv6_route, holds a usable default
// route (up, not a reject route, not on the loopback interface).
bool HasDefaultRouteV4(std::string_view procNetRoute);
bool HasDefaultRouteV6(std::string_view procNetIpv6Route);
