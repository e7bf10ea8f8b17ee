#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/MachineSnapshot.h"
#include "platform/pdh/PdhStatus.h"

// The performance objects and counters a Linux machine answers, by their fixed indexes and
// English names, and how each value is computed from machine snapshots.

enum class InstanceKind {
    None,       // a single value per machine
    Total,      // only the "_Total" instance
    Processor,  // "0".."n-1" and "_Total"
    Mount,      // mount points of block-device file systems and "_Total"
    Disk,       // whole disks and "_Total"
    Interface,  // network interfaces except loopback, and "_Total"
    Process,    // process names, duplicates repeated
};

struct PdhObjectDef {
    uint32_t index;
    const char* name;
    InstanceKind instances;
    std::vector<uint32_t> counters;
};

struct PdhCounterDef {
    uint32_t index;
    const char* name;
    bool rate;     // needs two snapshots
    bool percent;  // capped at 100 like every formatted percentage
};

const std::vector<PdhObjectDef>& PdhObjects();
const PdhObjectDef* FindPdhObject(uint32_t index);
const PdhObjectDef* FindPdhObjectByName(const std::string& name);
const PdhCounterDef* FindPdhCounter(uint32_t index);
const PdhCounterDef* FindPdhCounterByName(const std::string& name);
// Object or counter name of an index.
std::optional<std::string> PdhNameOfIndex(uint32_t index);

// The instance names of an object in a snapshot, in the machine's own order, with "_Total"
// where the object has one.
std::vector<std::string> PdhInstanceNames(const PdhObjectDef& object,
                                          const MachineSnapshot& snapshot);

// A counter bound to one object and instance ("" when the object has none).
struct PdhCounterPath {
    std::string machine;
    uint32_t object = 0;
    uint32_t counter = 0;
    std::string instance;
};

// "\\machine\Object(instance)\Counter" or "\\machine\Object\Counter". Instances may hold any
// characters, parentheses and backslashes included.
std::optional<PdhCounterPath> ParsePdhCounterPath(const std::string& path);

// The value of a counter from the two last snapshots (previous may be null for non-rates).
// Returns the status a formatted read reports.
PDH_STATUS ComputePdhValue(const PdhCounterPath& path, const MachineSnapshot& current,
                           const MachineSnapshot* previous, uint64_t& value);

// Windows base priority (4 idle .. 8 normal .. 13 high, 24 real-time) of a Linux process.
uint64_t BasePriorityOf(int32_t nice, uint32_t policy);
