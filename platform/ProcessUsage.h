#pragma once

#include <cstdint>

// What this process uses, for its own metrics. Fields that cannot be read stay 0.
struct ProcessUsage {
    double cpuSeconds = 0;        // user and system time since start
    uint64_t residentBytes = 0;   // resident set
    uint64_t virtualBytes = 0;    // address space
    double startTimeSeconds = 0;  // since the epoch
    uint64_t openDescriptors = 0;
    uint64_t maxDescriptors = 0;  // the soft limit
};

// Reads the usage of the calling process from getrusage and /proc/self. Any thread.
ProcessUsage ReadProcessUsage();
