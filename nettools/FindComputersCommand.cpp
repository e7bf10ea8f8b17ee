/*
 * Implements the --find-computers command: it parses an optional number of seconds, runs a
 * CNetworkScanner for that long and prints what it found as tab-separated rows. FoundComputerRows
 * turns the scanner's domain views into rows in the window's order, asking the given resolver for
 * each computer's Add To Host List name. RunFindComputers passes it the blocking SystemResolves
 * only after the scanner has been stopped.
 */
#include "nettools/FindComputersCommand.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include "config/CommandLineMistake.h"
#include "platform/TerminalText.h"

namespace {

constexpr int kDefaultSeconds = 5;
constexpr int kMaxSeconds = 3600;

// Only one to four ASCII digits pass, so signs, spaces and trailing text are refused and stoi
// cannot overflow; then 1 to 3600: "0005" gives 5, while "0" and "9999" fail after writing
// seconds.
bool ParseSeconds(const std::string& text, int& seconds) {
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    seconds = std::stoi(text);
    return seconds >= 1 && seconds <= kMaxSeconds;
}

}  // namespace

const char* FindComputersUsage() {
    return "usage: orvane --find-computers [SECONDS]\n"
           "Browses the network for SECONDS (1 to 3600, default 5) through the Avahi daemon\n"
           "and prints the computers found: Computer, Domain/Workgroup, System, Description\n"
           "and Host (the name Add To Host List gives the host), tab-separated.\n";
}

std::vector<FoundComputerRow> FoundComputerRows(
    const std::vector<CNetworkScanner::DomainView>& domains,
    const std::function<bool(const std::string&)>& resolves) {
    // Searching rows are kept apart so they follow every computer, whatever their domain.
    std::vector<FoundComputerRow> computers, searching;
    for (const auto& domain : domains) {
        // A domain still searching gets a placeholder row with empty system, description and host.
        if (domain.bSearching) searching.push_back({"Searching...", domain.strName, "", "", ""});
        for (const ServerEntry& entry : domain.computers)
            computers.push_back({entry.strName, domain.strName, entry.strOS, entry.strComment,
                                 AddHostName(entry, resolves)});
    }
    // Stable, case-sensitive sort by name keeps domain order among equal names, such as one host
    // seen in two domains.
    std::stable_sort(computers.begin(), computers.end(),
                     [](const auto& a, const auto& b) { return a.computer < b.computer; });
    computers.insert(computers.end(), searching.begin(), searching.end());
    return computers;
}

int RunFindComputers(const std::vector<std::string>& args) {
    int seconds = kDefaultSeconds;
    std::string bad;
    // args[0] is "--find-computers", so a third entry is an extra argument.
    if (args.size() > 2) {
        bad = "--find-computers takes one number of seconds, not also '" + args[2] + "'";
    } else if (args.size() == 2 && !ParseSeconds(args[1], seconds)) {
        bad = "--find-computers takes seconds from 1 to 3600, not '" + args[1] + "'";
    }
    if (!bad.empty()) return CommandLineMistake(bad);

    CNetworkScanner scanner;
    if (!scanner.Start()) {
        std::fprintf(stderr, "orvane: %s\n", scanner.Problem().c_str());
        return 1;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Polls every 100 ms until the time is up, leaving early only when the daemon is reported
    // missing.
    while (std::chrono::steady_clock::now() < end && scanner.State() != SCAN_NO_DAEMON)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Domains, state and problem are read before Stop, which empties the domain list and clears
    // the problem text.
    std::vector<CNetworkScanner::DomainView> domains = scanner.Domains();
    bool noDaemon = scanner.State() == SCAN_NO_DAEMON;
    std::string problem = scanner.Problem();
    scanner.Stop();
    if (noDaemon) {
        std::fprintf(stderr, "orvane: %s (%s)\n", NoDaemonText(), problem.c_str());
        return 1;
    }

    std::printf("Computer\tDomain/Workgroup\tSystem\tDescription\tHost\n");
    // One blocking lookup per computer that has a host name, made after the scanner is stopped;
    // each field goes through TerminalText before printing.
    for (const FoundComputerRow& row : FoundComputerRows(domains, SystemResolves)) {
        std::printf("%s\t%s\t%s\t%s\t%s\n", TerminalText(row.computer).c_str(),
                    TerminalText(row.domain).c_str(), TerminalText(row.system).c_str(),
                    TerminalText(row.description).c_str(), TerminalText(row.addHostName).c_str());
    }
    return 0;
}
