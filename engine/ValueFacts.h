#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/HostSamples.h"
#include "logging/LogRecords.h"

// The facts of the twelve values in one table: where a value is kept in the samples, which
// instances it has, its unit, its percent form, what rules may compare it in and where it goes
// in a report row. Texts, metrics, rules, the history and the report read this table instead
// of switching over the values: a new value is a row (beside the sample members and report
// column it names), and a source that cannot supply a value marks it with
// CHostSamples::SetAvailable. Constant data; any thread.

// Which list names a value's instances; element 0 of each list is the aggregate "All".
enum class ValueInstances : uint8_t { None, Cpu, Disk, Net };

// What a value measures once its stored number is scaled. It also picks the text:
// "42 %", "1234", "1.50 GB", "2.0 kB/s", "100 Mbps".
enum class ValueUnit : uint8_t { Percent, Count, Bytes, BytesPerSecond, BitsPerSecond };

// The percentage some values show beside their number, "2.0 kB/s (10%)", and that rules may
// compare with unit 1 (%).
enum class ValuePercent : uint8_t {
    None,
    BusyTime,   // the drive's busy time, kept in its own member
    FreeShare,  // the free share of the drive, kept in its own member; never above 100
    LinkShare,  // the rate's share of the adapter's link speed (the percent list), computed
};

// Whether every machine source supplies a value, or only a machine that lists it (free space
// needs file systems that report it, network values need adapter statistics). A value of the
// second kind reads "not available" at an instance its list does not hold.
enum class ValueSupply : uint8_t { Always, IfListed };

using SampleList = std::vector<uint64_t> CHostSamples::*;
using SampleScalar = uint64_t CHostSamples::*;

// Where a number is kept: a per-instance list, or one number for the whole host.
struct SampleField {
    SampleList list = nullptr;
    SampleScalar scalar = nullptr;
    constexpr bool Empty() const { return !list && !scalar; }
};

struct ValueFact {
    ResourceValue value = CPULOAD;
    const char* name = "";   // as rule texts write it: "CPULOAD"
    const char* label = "";  // "Load"; rule sentences quote it, charts name their lines with it
    ValueInstances instances = ValueInstances::None;
    SampleField current;
    SampleField sum;  // summed over the passes for the average; empty: no average (a link)
    ValueUnit unit = ValueUnit::Count;
    uint64_t scale = 1;  // the stored number times scale is the value in its unit (free MB)
    ValuePercent percent = ValuePercent::None;
    SampleList percentList = nullptr;     // where the percentage is kept; link speeds for LinkShare
    SampleList percentSumList = nullptr;  // its sums (BusyTime, FreeShare)
    ValueSupply supply = ValueSupply::Always;
    // The rule unit indexes (rules/Rule.h) offered for the value, the first preselected; -1
    // ends the list. Stored in session files, so they never change.
    std::array<int8_t, 7> ruleUnits{};
    ReportValue reportColumn = RV_CPULOAD;  // the value's column in a report row
    const char* metricName = "";            // in the metrics exposition, in base units
    const char* metricHelp = "";
};

// The twelve rows, in ResourceValue order.
const std::array<ValueFact, RESOURCE_VALUE_COUNT>& ValueFacts();
// The row of a value; the row of CPULOAD for a number outside the twelve.
const ValueFact& FactOf(ResourceValue value);
// "CPU", "Disk", "Memory", "Net".
const char* KindName(ResourceKind kind);

// The instance list of a value's samples; null for a value without instances.
const std::vector<std::string>* InstanceNames(const CHostSamples& samples,
                                              ValueInstances instances);

// Whether the host supplies value at instance: its source supplies the value and, for a value
// supplied only where listed, the instance is in its list. Otherwise it shows "N/A", no rule
// fires on it, no metric line and no history point is made of it.
bool IsValueAvailable(const CHostSamples& samples, ResourceValue value, int instance);

// The stored number of one instance (free space in megabytes), 0 past the end of its list.
uint64_t StoredValue(const CHostSamples& samples, ResourceValue value, int instance);
// The value of one instance in its unit (free space in bytes), 0 past the end of its list.
uint64_t UnitValue(const CHostSamples& samples, ResourceValue value, int instance);
// The average since the last reset in its unit; the current value where there is no average.
uint64_t AverageUnitValue(const CHostSamples& samples, ResourceValue value, int instance);
// The percentage beside the current value or beside the average (the link share of an average
// rate is taken of the current link speed); 0 for a value without one.
uint64_t PercentValue(const CHostSamples& samples, ResourceValue value, int instance);
uint64_t AveragePercentValue(const CHostSamples& samples, ResourceValue value, int instance);

// The value as the history keeps it: nothing where it is not available or its list has no
// such instance yet.
std::optional<uint64_t> HistoryValue(const CHostSamples& samples, ResourceValue value,
                                     int instance);
