/*
 * Turns the DNS-SD services resolved in one browse domain into one list entry per computer, and
 * picks the name a host list should use for each. MergeServices groups services by host name,
 * compared without case or root dot. For each host it keeps the first name, address, os and model
 * it sees, replacing an IPv6 address once an IPv4 one arrives. It also collects one description
 * part per announced kind from kKinds. The parts are ordered by their kind's place in kKinds, the
 * same order ComputerServiceTypes hands to the browser. AddHostName then chooses between name and
 * address through a caller-supplied resolver such as SystemResolves, which blocks on getaddrinfo.
 */
#include "nettools/ComputerList.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/HostName.h"

namespace {

// One service type the list knows; its index in kKinds is the sort key of its part of a host's
// description.
struct ServiceKind {
    const char* type;
    const char* label;  // in the description; nullptr: tells who the host is, not what it offers
    bool showPort;      // the port is shown when it says something
};

// Workstation and device-info say who a host is; the others are what an administrator reaches.
const ServiceKind kKinds[] = {
    {"_workstation._tcp", nullptr, false}, {"_ssh._tcp", "SSH", false},
    {"_sftp-ssh._tcp", "SFTP", false},     {"_smb._tcp", "SMB", false},
    {"_https._tcp", "web console", true},  {"_http._tcp", "web console", true},
    {"_device-info._tcp", nullptr, false},
};

// Each byte goes through unsigned char, so bytes above 127 reach tolower without a negative value;
// used for every case-blind comparison here.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Drops one trailing root dot: "alpha.local." becomes "alpha.local"; an empty name stays empty.
std::string WithoutRootDot(std::string name) {
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

// "alpha.local" in domain "local" is "alpha"; a name outside the domain stays whole.
std::string WithoutDomain(const std::string& hostName, const std::string& domain) {
    std::string host = WithoutRootDot(hostName);
    std::string suffix = "." + Lower(WithoutRootDot(domain));
    // The test is case-blind but the cut is made on the announced text, so "Alpha.LOCAL." in
    // domain "local" gives "Alpha"; the strict size test keeps a name that is only the suffix,
    // such as ".local", whole.
    std::string lower = Lower(host);
    if (lower.size() > suffix.size() &&
        lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
        host.resize(host.size() - suffix.size());
    return host;
}

// Hosts announced over multicast are named under "local" whatever domain they announce in.
std::string ShortName(const std::string& hostName, const std::string& domain) {
    std::string name = WithoutDomain(hostName, domain);
    // When the domain cut changed nothing, "local" is tried instead: "beta.local" announced in
    // domain "example.org" still becomes "beta".
    return name != WithoutRootDot(hostName) ? name : WithoutDomain(hostName, "local");
}

// Families are told apart only by the colon that IPv6 text carries; any text without one counts as
// IPv4.
bool IsIpv4(const std::string& address) {
    return address.find(':') == std::string::npos;
}

// Keys are tried in the order given, each against every TXT key lowercased; the first non-empty
// value wins, so "os" beats "osversion" when both exist. Empty when none matches.
std::string TxtValue(const DnsSdService& service, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        for (const auto& [k, v] : service.txt)
            if (Lower(k) == key && !v.empty()) return v;
    return {};
}

// What MergeServices gathers for one host before it becomes a ServerEntry; each part carries the
// index of its kind in kKinds.
struct HostServices {
    ServerEntry entry;
    std::string os, model;
    std::vector<std::pair<std::size_t, std::string>> parts;  // (kind, text) for the description
};

}  // namespace

// Built once, on the first call, from kKinds in table order; the local static is initialised
// thread-safely and lives for the whole program.
const std::vector<std::string>& ComputerServiceTypes() {
    static const std::vector<std::string> types = [] {
        std::vector<std::string> list;
        for (const ServiceKind& kind : kKinds) list.emplace_back(kind.type);
        return list;
    }();
    return types;
}

std::vector<ServerEntry> MergeServices(const std::string& domain,
                                       const std::vector<DnsSdService>& services) {
    // Keyed by the lowercased name without root dot, so "Alpha.local." and "alpha.local" merge;
    // the final order comes from the sort at the end, not from the map.
    std::map<std::string, HostServices> hosts;
    for (const DnsSdService& service : services) {
        if (service.hostName.empty()) continue;
        HostServices& host = hosts[Lower(WithoutRootDot(service.hostName))];
        ServerEntry& entry = host.entry;
        // The first service of a host fixes both names; later ones spelled in another case keep
        // them.
        if (entry.strHostName.empty()) {
            entry.strHostName = WithoutRootDot(service.hostName);
            entry.strName = ShortName(service.hostName, domain);
        }
        // Taken when no address is known yet, or to replace an IPv6 address with an IPv4 one; an
        // IPv4 address once held is kept.
        if (entry.strAddress.empty() || (!IsIpv4(entry.strAddress) && IsIpv4(service.address)))
            entry.strAddress = service.address;
        // os and model come from whichever service first carries them, even one whose type is not
        // in kKinds, since this runs before the kind check.
        if (host.os.empty()) host.os = TxtValue(service, {"os", "osname", "osversion"});
        if (host.model.empty()) host.model = TxtValue(service, {"model"});

        // Linear search for the type's index in kKinds; a type outside the table ends at its size
        // and adds no part.
        std::size_t kind = 0;
        while (kind < std::size(kKinds) && service.key.type != kKinds[kind].type) ++kind;
        if (kind == std::size(kKinds)) continue;
        // Only the first SSH service seen sets the port AddHostName appends; a later SSH service
        // on another port only adds a part.
        if (service.key.type == "_ssh._tcp" && entry.nSshPort == 0) entry.nSshPort = service.port;
        // Workstation and device-info stop here: they counted for names, address, os and model but
        // add no part.
        if (kKinds[kind].label == nullptr) continue;
        std::string text = kKinds[kind].label;
        // SSH on 2222 gives "SSH :2222", on 22 just "SSH"; a web console always shows its port, as
        // in "web console :9090".
        bool otherSshPort = service.key.type == "_ssh._tcp" && service.port != 22;
        if (kKinds[kind].showPort || otherSshPort) text += " :" + std::to_string(service.port);
        auto& parts = host.parts;
        // An identical (kind, text) pair is added once; the same label on two ports stays twice.
        if (std::find(parts.begin(), parts.end(), std::make_pair(kind, text)) == parts.end())
            parts.emplace_back(kind, text);
    }

    std::vector<ServerEntry> computers;
    for (auto& [key, host] : hosts) {
        ServerEntry entry = std::move(host.entry);
        // "Linux" with "Pi" gives "Linux, Pi"; only one of them gives that one alone.
        if (!host.os.empty() && !host.model.empty()) {
            entry.strOS = host.os + ", " + host.model;
        } else if (!host.os.empty() || !host.model.empty()) {
            entry.strOS = host.os + host.model;
        } else {
            entry.strOS = "Unknown";
        }
        // Stable sort by kind index: parts follow kKinds, and equal kinds keep arrival order, so
        // an https console precedes an http one.
        std::stable_sort(host.parts.begin(), host.parts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& part : host.parts)
            entry.strComment += (entry.strComment.empty() ? "" : ", ") + part.second;
        computers.push_back(std::move(entry));
    }
    // Case-blind by short name; std::sort is not stable, so names equal apart from case may come
    // out in either order.
    std::sort(computers.begin(), computers.end(), [](const ServerEntry& a, const ServerEntry& b) {
        return Lower(a.strName) < Lower(b.strName);
    });
    return computers;
}

// The announced name is used only when the resolver knows it, else the address, and the name again
// when there is no address. A port other than 22 is appended, bracketed for an IPv6 literal:
// "fe80::1" on 2222 gives "[fe80::1]:2222".
std::string AddHostName(const ServerEntry& entry,
                        const std::function<bool(const std::string&)>& resolves) {
    bool byName = !entry.strHostName.empty() && resolves(entry.strHostName);
    std::string name = byName ? entry.strHostName : entry.strAddress;
    if (name.empty()) name = entry.strHostName;
    if (entry.nSshPort == 0 || entry.nSshPort == 22) return name;
    if (IsIpv6Literal(name)) return "[" + name + "]:" + std::to_string(entry.nSshPort);
    return name + ":" + std::to_string(entry.nSshPort);
}

// Asks only whether getaddrinfo finds any stream address of either family; the results are freed
// unused, and every failure counts as not resolving.
bool SystemResolves(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0) return false;
    freeaddrinfo(result);
    return true;
}
