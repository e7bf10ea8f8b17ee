#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/machine/MachineSource.h"
#include "platform/pdh/PdhCatalogue.h"
#include "platform/pdh/PdhStatus.h"

using PDH_HQUERY = uintptr_t;    // 0: none
using PDH_HCOUNTER = uintptr_t;  // 0: none

// The counter interface of one connected machine: name lookup by index, instance listing,
// queries of counters addressed by path, collection and formatted 64-bit values. A collect
// fetches one snapshot for every open query of the machine in one round trip; the other
// queries take that same snapshot at their next collect, so counters of two queries collected
// one after the other agree. Rates come from the last two collects of a query.
//
// Used by one thread at a time (the host's collector), except Cancel.
class CPdhConnection {
public:
    explicit CPdhConnection(std::string machineName) : m_strMachine(std::move(machineName)) {}

    const std::string& MachineName() const { return m_strMachine; }
    // The source answering for the machine; none means the machine is not reached.
    void SetSource(std::shared_ptr<IMachineSource> source);
    bool IsConnected() const { return m_source != nullptr; }
    // Makes a blocked fetch return soon; any thread.
    void Cancel();
    // The reason of the last failed fetch.
    const std::string& LastError() const { return m_strLastError; }

    PDH_STATUS LookupPerfNameByIndex(uint32_t index, std::string& name) const;
    PDH_STATUS EnumObjects(bool refresh);
    PDH_STATUS EnumObjectItems(const std::string& objectName, std::vector<std::string>& counters,
                               std::vector<std::string>& instances);
    PDH_STATUS OpenQuery(PDH_HQUERY* query);
    PDH_STATUS AddCounter(PDH_HQUERY query, const std::string& path, PDH_HCOUNTER* counter);
    PDH_STATUS CollectQueryData(PDH_HQUERY query);
    PDH_STATUS GetFormattedCounterValue(PDH_HCOUNTER counter, uint64_t* value);
    PDH_STATUS RemoveCounter(PDH_HCOUNTER counter);
    PDH_STATUS CloseQuery(PDH_HQUERY query);

    // The machine's system information, for the remote system texts.
    PDH_STATUS FetchSystemInfo(SystemInfo& info);

private:
    struct Query {
        std::vector<PDH_HCOUNTER> counters;
        uint64_t generation = 0;  // snapshot generation of the last collect
        std::shared_ptr<const MachineSnapshot> current, previous;
    };
    struct Counter {
        PDH_HQUERY query = 0;
        PdhCounterPath path;
    };

    PDH_STATUS Fetch(ProcessFields fields);
    ProcessFields FieldsNeeded() const;
    bool NeedsSlowFigures() const;
    static void CarryOverSlowFigures(const MachineSnapshot& from, MachineSnapshot& to);

    static bool Covers(const ProcessFields& have, const ProcessFields& want);

    static constexpr std::chrono::milliseconds kSlowFiguresMaxAge{4900};
    // A collect this soon after the last fetch takes that snapshot.
    static constexpr std::chrono::milliseconds kReuseWindow{250};

    std::string m_strMachine;
    std::shared_ptr<IMachineSource> m_source;
    mutable std::mutex m_sourceMutex;  // guards m_source for Cancel from other threads
    std::string m_strLastError;

    std::map<PDH_HQUERY, Query> m_queries;
    std::map<PDH_HCOUNTER, Counter> m_counters;
    uintptr_t m_nNextHandle = 1;
    ProcessFields m_lastProcessFields{};
    std::chrono::steady_clock::time_point m_lastSlowFigures{};
    std::shared_ptr<const MachineSnapshot> m_latest;
    std::chrono::steady_clock::time_point m_latestAt{};
    ProcessFields m_latestFields{};
    uint64_t m_nGeneration = 0;
};
