#pragma once

#include <cstdio>
#include <string>

#include "platform/TerminalText.h"

// How every form of the command line turns a mistake down: one line naming the bad value, a
// pointer to the full usage (which would bury that line), and the exit status of a usage error.
inline int CommandLineMistake(const std::string& what) {
    std::fprintf(stderr, "orvane: %s\nTry 'orvane --help'.\n", TerminalText(what).c_str());
    return 2;
}
