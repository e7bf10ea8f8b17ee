#pragma once

#include <string>
#include <vector>

// The usage lines of --check-updates for --help.
const char* CheckUpdatesUsage();

// orvane --check-updates: asks the web server once, whatever the date of the last check, and
// prints the answer. `args` starts with "--check-updates". Returns 0 when this version is the
// latest, 10 when another is offered, 1 when the check failed, 2 for a mistaken command line.
int RunCheckUpdates(const std::vector<std::string>& args);
