#pragma once

#include <array>

// The columns of the process list, in the order of the column combo; position 0 is the default.
struct ProcessColumn {
    const char* name;
    int counterIndex;  // of the process object
};

inline constexpr std::array<ProcessColumn, 12> kProcessColumns = {{
    {"Base Priority", 682},
    {"CPU", 6},
    {"Elapsed Time", 684},
    {"IO Read", 1420},
    {"IO Write", 1422},
    {"IO Total", 1424},
    {"Memory", 180},
    {"Memory Peak", 178},
    {"Page Faults/s", 28},
    {"Pagefile", 184},
    {"Process ID", 784},
    {"Threads", 680},
}};
