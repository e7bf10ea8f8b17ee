#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nettools/NetworkScanner.h"

// The usage lines of --find-computers for --help.
const char* FindComputersUsage();

// One line of the list as the Find Computers window shows it, in its order: computers by name,
// then each domain still being searched. `addHostName` is the host name Add To Host List uses
// (empty for a domain being searched).
struct FoundComputerRow {
    std::string computer, domain, system, description, addHostName;
};
std::vector<FoundComputerRow> FoundComputerRows(
    const std::vector<CNetworkScanner::DomainView>& domains,
    const std::function<bool(const std::string&)>& resolves);

// orvane --find-computers [SECONDS]: browses the network for SECONDS (default 5) and prints the
// computers found, tab-separated under a line of titles. `args` starts with "--find-computers".
// Returns 0 after printing the list, 1 when the network browser is not running, 2 for a
// mistaken command line.
int RunFindComputers(const std::vector<std::string>& args);
