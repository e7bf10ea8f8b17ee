#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/TerminalText.h"

// How every form of the command line turns a mistake down: one line naming the bad value, a
// pointer to the full usage (which would bury that line), and the exit status of a usage error.
inline int CommandLineMistake(const std::string& what) {
    std::fprintf(stderr, "orvane: %s\nTry 'orvane --help'.\n", TerminalText(what).c_str());
    return 2;
}

// The value after the option at args[i], stepping i onto it; null, with error naming the
// option, when the command line ends there.
inline const std::string* OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                      std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " needs a value";
        return nullptr;
    }
    return &args[++i];
}
