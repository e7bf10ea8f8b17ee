#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dnssd/AvahiBrowser.h"

// One computer of a domain as the Find Computers window lists it: the services one host
// announces in that domain, merged.
struct ServerEntry {
    std::string strName;      // host name without its domain: "alpha" for "alpha.local"
    std::string strOS;        // what the host announces about itself; "Unknown" when nothing
    std::string strComment;   // its services: "SSH, SFTP, SMB, web console :9090"
    std::string strHostName;  // the announced host name, "alpha.local"
    std::string strAddress;   // an announced address, IPv4 when there is one
    int nSshPort = 0;         // port of its SSH service; 0 when it announces none
};

// The service types a computer is known by, in the order its description lists them.
const std::vector<std::string>& ComputerServiceTypes();

// The computers of one domain from its resolved services: one per host name (compared without
// regard to case), sorted by name.
std::vector<ServerEntry> MergeServices(const std::string& domain,
                                       const std::vector<DnsSdService>& services);

// The host name Add To Host List gives the collector: the announced name when `resolves` knows
// it, otherwise the announced address; with ":port" when SSH listens on another port than 22.
std::string AddHostName(const ServerEntry& entry,
                        const std::function<bool(const std::string&)>& resolves);

// Whether the system resolver (with nss-mdns, names under "local" too) knows `name`. Blocks
// for as long as the resolver takes.
bool SystemResolves(const std::string& name);
