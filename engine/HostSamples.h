#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"

// What a collector measured, published as one immutable whole after every change so that the
// user interface, the rule threads and the report writer read a consistent view without
// reaching into collector state. Per-instance arrays have one element per name of the matching
// list; element 0 is the aggregate "All".
struct CHostSamples {
    std::vector<std::string> m_arrCpuNames, m_arrDiskNames, m_arrNetNames;

    std::vector<uint64_t> m_arrCpuLoad, m_arrDiskRead, m_arrDiskReadTime, m_arrDiskWrite,
        m_arrDiskWriteTime, m_arrDiskFreeMB, m_arrDiskFreePercent, m_arrNetReceive, m_arrNetSend,
        m_arrNetLink;
    uint64_t m_nProcesses = 0, m_nThreads = 0, m_nMemUsed = 0, m_nMemPages = 0, m_nMemPagefile = 0,
             m_nUptime = 0;

    std::vector<uint64_t> m_arrCpuLoadSum, m_arrDiskReadSum, m_arrDiskReadTimeSum,
        m_arrDiskWriteSum, m_arrDiskWriteTimeSum, m_arrDiskFreeMBSum, m_arrDiskFreePercentSum,
        m_arrNetReceiveSum, m_arrNetSendSum;
    uint64_t m_nProcessesSum = 0, m_nThreadsSum = 0, m_nMemUsedSum = 0, m_nMemPagesSum = 0,
             m_nMemPagefileSum = 0;

    uint64_t m_nSamples = 1;
    // When the values were last computed; the epoch before the first pass.
    std::chrono::system_clock::time_point m_timeSampled{};
    time_t m_timeAverageStart = 0;
    // The values the host's source cannot supply (no free space without file systems that
    // report it, no network values without adapter statistics): they read "not available",
    // never zero.
    std::bitset<RESOURCE_VALUE_COUNT> m_notAvailable;
    bool IsAvailable(ResourceValue value) const {
        return value >= 0 && value < RESOURCE_VALUE_COUNT &&
               !m_notAvailable.test(static_cast<std::size_t>(value));
    }
    void SetAvailable(ResourceValue value, bool available) {
        m_notAvailable.set(static_cast<std::size_t>(value), !available);
    }

    // The last process-list pass: names (sorted, duplicates kept) and the values of the counter
    // it queried.
    std::vector<std::string> m_arrProcessNames;
    std::vector<uint64_t> m_arrProcessValues;
    int m_nProcessCounterQueried = 0;
};
