/*
 * Turns the headless command line into HeadlessOptions in one left-to-right pass. Flags set
 * fields, valued options take the next argument through OptionValue, and counts and process
 * columns are checked. Any other argument is a host, or the single session when it looks like a
 * file. The metrics options are combined only after the loop, because --metrics-allow-remote may
 * come before or after --metrics-listen. With neither hosts nor a session, the local machine is
 * watched. HeadlessUsage holds the matching help text.
 */
#include "app/HeadlessOptions.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

#include "app/MetricsEndpoint.h"
#include "config/CommandLineMistake.h"
#include "engine/ProcessColumns.h"
#include "rules/RuleText.h"

namespace {

// Compares names without regard to case and stores the matching column's index; false when no
// column has that name.
bool ParseColumn(const std::string& text, int& column) {
    for (std::size_t i = 0; i < kProcessColumns.size(); ++i) {
        if (strcasecmp(text.c_str(), kProcessColumns[i].name) == 0) {
            column = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// A whole number from low to high, nothing else in the text.
bool ParseCount(const std::string& text, long low, long high, int& count) {
    // errno is cleared first so that an out-of-range value is caught; *end rejects trailing text.
    // With low 1, "10" gives 10, while "10s", "", "0" and "-3" all fail.
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || n < low || n > high) return false;
    count = static_cast<int>(n);
    return true;
}

// A host name never holds a '/', so such an argument is a file whatever its name.
bool IsSessionArgument(const std::string& arg) {
    // A session is "/i", anything with a slash, or a name longer than four characters that ends in
    // ".orv" in any case. So "web01" is a host, while "./web01" and "a.ORV" are files.
    return strcasecmp(arg.c_str(), "/i") == 0 || arg.find('/') != std::string::npos ||
           (arg.size() > 4 && strcasecmp(arg.c_str() + arg.size() - 4, ".orv") == 0);
}

}  // namespace

std::optional<HeadlessOptions> ParseHeadlessOptions(const std::vector<std::string>& args,
                                                    std::string& error) {
    HeadlessOptions options;
    std::string metricsListen;
    bool metricsAllowRemote = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A null result from OptionValue ends parsing with no options.
        auto value = [&] { return OptionValue(args, i, error); };
        const std::string* v = nullptr;
        // Skipped, so the mode's own switch may appear anywhere among the arguments.
        if (arg == "--headless") {
            continue;
        } else if (arg == "--once") {
            options.once = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--average") {
            options.average = true;
        } else if (arg == "--instances") {
            options.instances = true;
        } else if (arg == "--rule") {
            if (!(v = value())) return std::nullopt;
            int instance = 0;
            std::string why;
            // The rule text also yields the instance it watches; the rule and instance are stored
            // as a pair.
            auto rule = ParseRuleText(*v, instance, why);
            if (!rule) {
                error = "--rule '" + *v + "': " + why;
                return std::nullopt;
            }
            options.rules.emplace_back(*rule, instance);
        } else if (arg == "--audio") {
            options.audio = true;
        } else if (arg == "--email") {
            if (!(v = value())) return std::nullopt;
            options.email = *v;
        } else if (arg == "--metrics-listen") {
            if (!(v = value())) return std::nullopt;
            metricsListen = *v;
        } else if (arg == "--metrics-allow-remote") {
            metricsAllowRemote = true;
        } else if (arg == "--accept-new-host-keys") {
            options.acceptNewHostKeys = true;
        } else if (arg == "--processes") {
            if (!(v = value())) return std::nullopt;
            // Zero is refused because a count of 0 is what leaves the process list off.
            if (!ParseCount(*v, 1, 100000, options.processes)) {
                error = "--processes takes a count from 1 to 100000, not '" + *v + "'";
                return std::nullopt;
            }
        } else if (arg == "--history") {
            if (!(v = value())) return std::nullopt;
            // From 1 second up to 86400, one day; 0 stays the default meaning no summary.
            if (!ParseCount(*v, 1, 86400, options.historySeconds)) {
                error = "--history takes seconds from 1 to 86400, not '" + *v + "'";
                return std::nullopt;
            }
        } else if (arg == "--column") {
            if (!(v = value())) return std::nullopt;
            if (!ParseColumn(*v, options.column)) {
                error = "unknown process column '" + *v + "'";
                return std::nullopt;
            }
        } else if (arg == "--user") {
            if (!(v = value())) return std::nullopt;
            options.userName = *v;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        } else if (!IsSessionArgument(arg)) {
            options.hosts.push_back(arg);
        } else if (options.sessionFile.empty()) {
            options.sessionFile = arg;
        } else {
            error = "one session at a time, not '" + arg + "'";
            return std::nullopt;
        }
    }
    // The address is resolved only now, once both metrics options are known.
    if (!metricsListen.empty()) {
        std::string why;
        options.metricsAddress = MetricsListenAddress(metricsListen, metricsAllowRemote, why);
        if (!options.metricsAddress) {
            error = "--metrics-listen " + why;
            return std::nullopt;
        }
    } else if (metricsAllowRemote) {
        error = "--metrics-allow-remote goes with --metrics-listen";
        return std::nullopt;
    }
    // Only when nothing was named; a session file alone brings its own hosts.
    if (options.hosts.empty() && options.sessionFile.empty()) options.hosts.push_back("localhost");
    return options;
}

const char* HeadlessUsage() {
    return "usage: orvane --headless [options] [HOST...]\n"
           "       orvane --headless [options] FILE.orv|/i [HOST...]\n"
           "Watches the given hosts (the local machine when none is given), or the hosts and\n"
           "rules of a session file (/i: the last session), and prints their\n"
           "values once a second. A host is a name or address, optionally with :port, or an\n"
           "alias of ~/.ssh/config; hosts other than the local machine are reached over SSH.\n"
           "  --once                 print one pass and exit (non-zero when a host fails)\n"
           "  --quiet                print no values, only rule notices and host failures\n"
           "  --average              show averages instead of current values\n"
           "  --instances            add a line per processor, drive and network adapter\n"
           "  --processes N          show the top N processes of the first host\n"
           "  --column NAME          process column: CPU, Memory, \"IO Total\", ... (default CPU)\n"
           "  --history SECONDS      at the end, print the lowest, mean and highest of each\n"
           "                         value over the last SECONDS (1 to 86400)\n"
           "  --user NAME            log on with this user; the password is asked for\n"
           "  --accept-new-host-keys accept and remember hosts whose SSH key is not known yet\n"
           "  --rule TEXT            watch a rule on every host, e.g. \"CPULOAD above 90% for 10\n"
           "                         seconds\" or \"NETRECEIVE above 500kB/s for 1 hour on 1\"\n"
           "                         (the instance after 'on'; 0, the default, is all of them);\n"
           "                         a firing prints a notice, and sounds and mails as asked:\n"
           "  --audio                play the audio notification of the settings\n"
           "  --email LIST           mail the firing to LIST (\"a@x; Name <b@y>\") through the\n"
           "                         SMTP server of the settings\n"
           "  --metrics-listen ADDRESS:PORT\n"
           "                         serve the values for Prometheus at /metrics (PORT alone:\n"
           "                         127.0.0.1; [::1]:PORT for IPv6)\n"
           "  --metrics-allow-remote allow a --metrics-listen address other than loopback\n";
}
