/*
 * Runs the --trace-route command: it checks the arguments, starts a CTraceRoute and prints hops
 * from the main thread. The notify callback, run on trace threads, only sets flags under a local
 * mutex and wakes the main loop. The loop wakes on an event or every 200 ms, copies the hops,
 * prints those whose name lookup has finished in hop order, and shows the trace's problem once on
 * stderr. It exits with 1 when the host did not resolve or the last hop is not the target, else 0.
 */
#include "nettools/TraceRouteCommand.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "config/CommandLineMistake.h"
#include "nettools/TraceRoute.h"
#include "platform/HostName.h"

namespace {

std::string TimeText(const TraceHop& hop, uint32_t value) {
    // Probe zeroes a failed hop's times, so "*" is printed for them instead.
    return hop.dwError != 0 ? "*" : std::to_string(value) + " ms";
}

void PrintHop(const TraceHop& hop) {
    std::printf("%u\t%s\t%s\t%s\t%s\t%s\n", hop.nTTL, hop.strName.c_str(), hop.strAddress.c_str(),
                TimeText(hop, hop.nMin).c_str(), TimeText(hop, hop.nAvg).c_str(),
                TimeText(hop, hop.nMax).c_str());
    std::fflush(stdout);
}

}  // namespace

const char* TraceRouteUsage() {
    return "usage: orvane --trace-route HOST\n"
           "Traces the route to HOST (a name, an IPv4 or an IPv6 address) with ICMP echo\n"
           "requests, 3 per hop, up to 30 hops, and prints each hop as it is named:\n"
           "Hop, Host Name, IP Address, Min, Avg, Max, tab-separated.\n";
}

int RunTraceRoute(const std::vector<std::string>& args) {
    std::string bad;
    if (args.size() < 2 || args[1].empty()) {
        bad = "--trace-route needs a host";
    } else if (args.size() > 2) {
        bad = "--trace-route takes one host, not also '" + args[2] + "'";
    } else {
        // The entry is parsed only to reject a bad host; the raw argument is what the trace
        // receives.
        HostEntry entry = ParseHostEntry(args[1]);
        if (!entry.error.empty()) bad = "--trace-route: " + entry.error;
    }
    if (!bad.empty()) return CommandLineMistake(bad);
    const std::string& host = args[1];

    std::mutex lock;
    std::condition_variable changed;
    bool ended = false, unresolved = false;
    // trace is declared after lock, changed and the flags, so its destructor runs Dispose and
    // silences the callback before the objects it captures are destroyed.
    CTraceRoute trace;
    trace.Start(host, [&](TraceEvent event, unsigned) {
        std::lock_guard<std::mutex> guard(lock);
        if (event == TRACE_ENDED) ended = true;
        if (event == TRACE_TARGET_UNRESOLVED) unresolved = true;
        changed.notify_all();
    });

    // A hop is printed once it is named, in hop order, so a line never changes afterwards.
    std::size_t printed = 0;
    bool titles = false, problemShown = false;
    for (;;) {
        bool over, failed;
        {
            std::unique_lock<std::mutex> guard(lock);
            // The timeout matters because a lookup clears bResolving only after its named event
            // was sent, so a wake-up can see the hop still resolving.
            changed.wait_for(guard, std::chrono::milliseconds(200));
            over = ended;
            failed = unresolved;
        }
        if (failed) break;
        std::vector<TraceHop> hops = trace.Hops();
        if (!titles && !hops.empty()) {
            std::printf("Hop\tHost Name\tIP Address\tMin\tAvg\tMax\n");
            titles = true;
        }
        while (printed < hops.size() && !hops[printed].bResolving) PrintHop(hops[printed++]);
        std::string problem = trace.Problem();
        if (!problem.empty() && !problemShown) {
            std::fprintf(stderr, "orvane: %s\n", problem.c_str());
            problemShown = true;
        }
        // Every hop is added before TRACE_ENDED, so once it is seen and all hops are printed
        // nothing remains.
        if (over && printed == hops.size()) break;
    }
    std::lock_guard<std::mutex> guard(lock);
    if (unresolved) {
        std::fprintf(stderr, "Failed to resolve IP address for host '%s'.\n", host.c_str());
        return 1;
    }
    std::vector<TraceHop> hops = trace.Hops();
    // Target() holds the resolved address by now; a last hop of "*" or of a router means the host
    // never answered.
    if (hops.empty() || hops.back().strAddress != trace.Target()) {
        std::fprintf(stderr, "orvane: %s did not answer within 30 hops\n", host.c_str());
        return 1;
    }
    return 0;
}
