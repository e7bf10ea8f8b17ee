#pragma once

#include <string>
#include <vector>

// The program without a display: connects hosts, prints their live values once a second on
// standard output and their failures on standard error, until interrupted (or after one pass
// with --once). Returns the process exit status.
int RunHeadless(const std::vector<std::string>& args);

// Its options and their usage text are in app/HeadlessOptions.h.
