#pragma once

#include <string>
#include <vector>

// The usage lines of --trace-route for --help.
const char* TraceRouteUsage();

// orvane --trace-route HOST: traces the route to HOST and prints each hop as it arrives,
// tab-separated under a line of titles, as the Trace Route window lists it. `args` starts
// with "--trace-route". Returns 0 when the host answered, 1 when it did not or cannot be
// resolved, 2 for a mistaken command line.
int RunTraceRoute(const std::vector<std::string>& args);
