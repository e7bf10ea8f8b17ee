/*
 * Decides whether the machine is online, first by asking NetworkManager over the system D-Bus for
 * its connectivity state and, when that gives no verdict, by looking for a usable default route in
 * the kernel's IPv4 and IPv6 routing tables under /proc. The route checks take the file text as an
 * argument; only IsConnectedToInternet reads the files. Nothing is cached, so each call asks and
 * reads afresh.
 */
#include "platform/NetworkState.h"

#include <gio/gio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT

std::vector<std::string> Fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    // Splits on any run of whitespace, so the column alignment of the /proc tables does not
    // matter.
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

bool IsZeroHex(const std::string& text) {
    // Only a non-empty run of '0' counts as zero, so a missing or blank column never passes for a
    // default route.
    return !text.empty() && text.find_first_not_of('0') == std::string::npos;
}

unsigned HexValue(const std::string& text) {
    try {
        return static_cast<unsigned>(std::stoul(text, nullptr, 16));
    } catch (...) {
        // An unparsable flags column yields 0, which lacks the up bit, so that route is ignored.
        return 0;
    }
}

bool UsableRoute(const std::string& iface, unsigned flags) {
    return iface != "lo" && (flags & kRouteUp) && !(flags & kRouteReject);
}

std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// NetworkManager's "Connectivity" property; nullopt when it does not answer within a second.
std::optional<uint32_t> NetworkManagerConnectivity() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // NO_AUTO_START keeps the call from launching NetworkManager when it is not running, and the
    // 1000 ms timeout bounds the wait.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.NetworkManager", "Connectivity"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<uint32_t> state;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        state = g_variant_get_uint32(value);
    }
    if (value) g_variant_unref(value);
    g_variant_unref(reply);
    return state;
}

}  // namespace

std::optional<bool> ConnectivityMeansConnected(uint32_t state) {
    switch (state) {
        case 1:  // none
        case 2:  // portal: only the captive portal's sign-in page is reachable
            return false;
        case 3:  // limited
        case 4:  // full
            return true;
        default:
            return std::nullopt;
    }
}

bool HasDefaultRouteV4(std::string_view procNetRoute) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    std::istringstream in{std::string(procNetRoute)};
    std::string line;
    std::getline(in, line);  // titles
    while (std::getline(in, line)) {
        const auto f = Fields(line);
        if (f.size() < 8) continue;
        // A default route has destination and mask both zero; e.g. an eth0 line with both zero and
        // flags 0003 counts, since 3 holds the up bit and not the reject bit.
        if (IsZeroHex(f[1]) && IsZeroHex(f[7]) && UsableRoute(f[0], HexValue(f[3]))) return true;
    }
    return false;
}

bool HasDefaultRouteV6(std::string_view procNetIpv6Route) {
    // dest prefix src prefix next-hop metric refcnt use flags iface (no title line)
    std::istringstream in{std::string(procNetIpv6Route)};
    for (std::string line; std::getline(in, line);) {
        const auto f = Fields(line);
        if (f.size() < 10) continue;
        // Here the default route is destination :: with prefix length 00; the flags sit in the
        // ninth column and the interface in the tenth.
        if (IsZeroHex(f[0]) && IsZeroHex(f[1]) && UsableRoute(f[9], HexValue(f[8]))) return true;
    }
    return false;
}

bool IsConnectedToInternet() {
    if (auto state = NetworkManagerConnectivity()) {
        // Only a known state decides; an unreachable NetworkManager or an unknown value (0 or one
        // added later) falls through to the route tables.
        if (auto connected = ConnectivityMeansConnected(*state)) return *connected;
    }
    return HasDefaultRouteV4(ReadFile("/proc/net/route")) ||
           HasDefaultRouteV6(ReadFile("/proc/net/ipv6_route"));
}
