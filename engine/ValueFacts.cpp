/*
 * Keeps one constant row for each resource value and answers every per-value question by reading
 * that row. A row's SampleField holds a member pointer into CHostSamples, and Read applies it to
 * the samples passed in: a list member yields one instance, a scalar member yields the host's
 * single number. Current values, averages (a sum divided by the pass count), scaled units and
 * percentages all reach their row through FactOf, which sends an out-of-range value to the first
 * row. A static_assert checks at compile time that each row sits at its value's index.
 */
#include "engine/ValueFacts.h"

#include "engine/ValueFormat.h"

namespace {

using S = CHostSamples;
using VI = ValueInstances;
using VU = ValueUnit;
using VP = ValuePercent;
using VS = ValueSupply;

// List and Scalar each set exactly one of the two pointers; Read tries the list first, so a field
// with both set would read as a list.
constexpr SampleField List(SampleList list) {
    return {list, nullptr};
}
constexpr SampleField Scalar(SampleScalar scalar) {
    return {nullptr, scalar};
}

// Rule unit ladders, by index into the rule unit table.
constexpr std::array<int8_t, 7> kNoUnit = {0, -1, -1, -1, -1, -1, -1};
// Each ladder holds up to seven rule unit indexes, padded with -1; kNoUnit offers only index 0 and
// kPercentUnit only index 1.
constexpr std::array<int8_t, 7> kPercentUnit = {1, -1, -1, -1, -1, -1, -1};
constexpr std::array<int8_t, 7> kBytesUnits = {2, 3, 4, 5, 6, 7, -1};
// Index 1 followed by kBytesUnits' six indexes fills all seven places, so this ladder and
// kPercentOrRates carry no -1 at all.
constexpr std::array<int8_t, 7> kPercentOrBytes = {1, 2, 3, 4, 5, 6, 7};
constexpr std::array<int8_t, 7> kPercentOrRates = {1, 8, 9, 10, 11, 12, 13};
constexpr std::array<int8_t, 7> kBitRates = {14, 15, 16, 17, 18, 19, -1};

// A row without .instances reads a scalar, and one without .sum has no average. DISKFREE's scale
// turns stored megabytes into bytes: 2048 stored gives 2048 × 1048576 = 2 147 483 648. For the two
// network rates, percentList points at the link speeds rather than at stored percentages.
constexpr std::array<ValueFact, RESOURCE_VALUE_COUNT> kFacts{{
    {.value = CPULOAD,
     .name = "CPULOAD",
     .label = "Load",
     .instances = VI::Cpu,
     .current = List(&S::m_arrCpuLoad),
     .sum = List(&S::m_arrCpuLoadSum),
     .unit = VU::Percent,
     .ruleUnits = kPercentUnit,
     .reportColumn = RV_CPULOAD,
     .metricName = "orvane_host_cpu_load_ratio",
     .metricHelp = "Processor time in use (0-1)."},
    {.value = CPUPROCESSES,
     .name = "CPUPROCESSES",
     .label = "Processes",
     .current = Scalar(&S::m_nProcesses),
     .sum = Scalar(&S::m_nProcessesSum),
     .unit = VU::Count,
     .ruleUnits = kNoUnit,
     .reportColumn = RV_CPUPROCESSES,
     .metricName = "orvane_host_processes",
     .metricHelp = "Processes running."},
    {.value = CPUTHREADS,
     .name = "CPUTHREADS",
     .label = "Threads",
     .current = Scalar(&S::m_nThreads),
     .sum = Scalar(&S::m_nThreadsSum),
     .unit = VU::Count,
     .ruleUnits = kNoUnit,
     .reportColumn = RV_CPUTHREADS,
     .metricName = "orvane_host_threads",
     .metricHelp = "Threads running."},
    {.value = DISKREAD,
     .name = "DISKREAD",
     .label = "Read",
     .instances = VI::Disk,
     .current = List(&S::m_arrDiskRead),
     .sum = List(&S::m_arrDiskReadSum),
     .unit = VU::BytesPerSecond,
     .percent = VP::BusyTime,
     .percentList = &S::m_arrDiskReadTime,
     .percentSumList = &S::m_arrDiskReadTimeSum,
     .ruleUnits = kPercentOrRates,
     .reportColumn = RV_DISKREAD,
     .metricName = "orvane_host_disk_read_bytes_per_second",
     .metricHelp = "Bytes read from the drive per second."},
    {.value = DISKWRITE,
     .name = "DISKWRITE",
     .label = "Write",
     .instances = VI::Disk,
     .current = List(&S::m_arrDiskWrite),
     .sum = List(&S::m_arrDiskWriteSum),
     .unit = VU::BytesPerSecond,
     .percent = VP::BusyTime,
     .percentList = &S::m_arrDiskWriteTime,
     .percentSumList = &S::m_arrDiskWriteTimeSum,
     .ruleUnits = kPercentOrRates,
     .reportColumn = RV_DISKWRITE,
     .metricName = "orvane_host_disk_write_bytes_per_second",
     .metricHelp = "Bytes written to the drive per second."},
    {.value = DISKFREE,
     .name = "DISKFREE",
     .label = "Free",
     .instances = VI::Disk,
     .current = List(&S::m_arrDiskFreeMB),
     .sum = List(&S::m_arrDiskFreeMBSum),
     .unit = VU::Bytes,
     .scale = 1048576,
     .percent = VP::FreeShare,
     .percentList = &S::m_arrDiskFreePercent,
     .percentSumList = &S::m_arrDiskFreePercentSum,
     .supply = VS::IfListed,
     .ruleUnits = kPercentOrBytes,
     .reportColumn = RV_DISKFREE,
     .metricName = "orvane_host_disk_free_bytes",
     .metricHelp = "Free space of the drive."},
    {.value = MEMUSED,
     .name = "MEMUSED",
     .label = "Used",
     .current = Scalar(&S::m_nMemUsed),
     .sum = Scalar(&S::m_nMemUsedSum),
     .unit = VU::Bytes,
     .ruleUnits = kBytesUnits,
     .reportColumn = RV_MEMUSED,
     .metricName = "orvane_host_memory_committed_bytes",
     .metricHelp = "Memory committed."},
    {.value = MEMPAGES,
     .name = "MEMPAGES",
     .label = "Pages/s",
     .current = Scalar(&S::m_nMemPages),
     .sum = Scalar(&S::m_nMemPagesSum),
     .unit = VU::Count,
     .ruleUnits = kNoUnit,
     .reportColumn = RV_MEMPAGES,
     .metricName = "orvane_host_memory_pages_per_second",
     .metricHelp = "Pages read from or written to swap per second."},
    // Rules keep the paging file's percentage without a unit of its own (unit 0).
    {.value = MEMPAGEFILE,
     .name = "MEMPAGEFILE",
     .label = "Pagefile",
     .current = Scalar(&S::m_nMemPagefile),
     .sum = Scalar(&S::m_nMemPagefileSum),
     .unit = VU::Percent,
     .ruleUnits = kNoUnit,
     .reportColumn = RV_MEMPAGEFILE,
     .metricName = "orvane_host_pagefile_usage_ratio",
     .metricHelp = "Swap space in use (0-1)."},
    {.value = NETRECEIVE,
     .name = "NETRECEIVE",
     .label = "Receive",
     .instances = VI::Net,
     .current = List(&S::m_arrNetReceive),
     .sum = List(&S::m_arrNetReceiveSum),
     .unit = VU::BytesPerSecond,
     .percent = VP::LinkShare,
     .percentList = &S::m_arrNetLink,
     .supply = VS::IfListed,
     .ruleUnits = kPercentOrRates,
     .reportColumn = RV_NETRECEIVE,
     .metricName = "orvane_host_network_receive_bytes_per_second",
     .metricHelp = "Bytes received by the adapter per second."},
    {.value = NETSEND,
     .name = "NETSEND",
     .label = "Send",
     .instances = VI::Net,
     .current = List(&S::m_arrNetSend),
     .sum = List(&S::m_arrNetSendSum),
     .unit = VU::BytesPerSecond,
     .percent = VP::LinkShare,
     .percentList = &S::m_arrNetLink,
     .supply = VS::IfListed,
     .ruleUnits = kPercentOrRates,
     .reportColumn = RV_NETSEND,
     .metricName = "orvane_host_network_send_bytes_per_second",
     .metricHelp = "Bytes sent by the adapter per second."},
    // A link speed has no average.
    {.value = NETLINK,
     .name = "NETLINK",
     .label = "Link",
     .instances = VI::Net,
     .current = List(&S::m_arrNetLink),
     .unit = VU::BitsPerSecond,
     .supply = VS::IfListed,
     .ruleUnits = kBitRates,
     .reportColumn = RV_NETLINK,
     .metricName = "orvane_host_network_link_speed_bytes_per_second",
     .metricHelp = "Link speed of the adapter (0 when unknown)."},
}};

// FactOf indexes the table by value, and Read returns 0 for an empty field. A row out of place or
// without a current field would therefore answer for the wrong value, so this fails the build
// instead.
constexpr bool RowsInValueOrder() {
    for (std::size_t i = 0; i < kFacts.size(); ++i) {
        if (kFacts[i].value != static_cast<int>(i) || kFacts[i].current.Empty()) return false;
    }
    return true;
}
static_assert(RowsInValueOrder(), "one row per value, in ResourceValue order");

// A negative index, or one at or past the list's end, reads as 0 instead of leaving the vector's
// bounds.
uint64_t At(const std::vector<uint64_t>& values, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < values.size()
               ? values[static_cast<std::size_t>(i)]
               : 0;
}

// A scalar ignores the instance, so a host-wide value reads the same number at every instance. A
// field with neither pointer reads 0.
uint64_t Read(const CHostSamples& s, const SampleField& field, int i) {
    if (field.list) return At(s.*field.list, i);
    return field.scalar ? s.*field.scalar : 0;
}

// Averages are sums over the passes since the last reset, in whole units.
uint64_t Avg(uint64_t sum, const CHostSamples& s) {
    // A zero pass count divides by 1, so the result is the raw sum rather than a division by zero.
    // Integer division truncates: a sum of 10 over 3 passes gives 3.
    return sum / (s.m_nSamples ? s.m_nSamples : 1);
}

}  // namespace

const std::array<ValueFact, RESOURCE_VALUE_COUNT>& ValueFacts() {
    return kFacts;
}

// An index outside 0..RESOURCE_VALUE_COUNT-1 falls back to row 0, so callers always get a valid
// row.
const ValueFact& FactOf(ResourceValue value) {
    return kFacts[value >= 0 && value < RESOURCE_VALUE_COUNT ? static_cast<std::size_t>(value) : 0];
}

// Indexes kNames by the enum's number, so the names must follow ResourceKind's order up to RK_NET;
// anything outside gives an empty string.
const char* KindName(ResourceKind kind) {
    static constexpr const char* kNames[] = {"CPU", "Disk", "Memory", "Net"};
    return kind >= 0 && kind <= RK_NET ? kNames[kind] : "";
}

// ValueInstances::None, and any number outside the enumerators, leaves the switch and returns
// null.
const std::vector<std::string>* InstanceNames(const CHostSamples& s, ValueInstances instances) {
    switch (instances) {
        case ValueInstances::Cpu:
            return &s.m_arrCpuNames;
        case ValueInstances::Disk:
            return &s.m_arrDiskNames;
        case ValueInstances::Net:
            return &s.m_arrNetNames;
        case ValueInstances::None:
            break;
    }
    return nullptr;
}

// The source's own flag is checked first. An Always value is then available at any instance, even
// one past its list where StoredValue reads 0. An IfListed value with no instance list is
// available too. Otherwise the instance must index its list: with three adapter names, instance 2
// passes and instance 3 does not.
bool IsValueAvailable(const CHostSamples& s, ResourceValue value, int instance) {
    if (!s.IsAvailable(value)) return false;
    const ValueFact& fact = FactOf(value);
    if (fact.supply == ValueSupply::Always) return true;
    const auto* names = InstanceNames(s, fact.instances);
    return !names || (instance >= 0 && static_cast<std::size_t>(instance) < names->size());
}

// The raw number, before scale, as the sample source stored it.
uint64_t StoredValue(const CHostSamples& s, ResourceValue value, int instance) {
    return Read(s, FactOf(value).current, instance);
}

// Multiplies after reading, so for free space 500 stored megabytes become 524 288 000 bytes.
uint64_t UnitValue(const CHostSamples& s, ResourceValue value, int instance) {
    return StoredValue(s, value, instance) * FactOf(value).scale;
}

// A row without a sum, the link speed, returns its current value. Otherwise the sum is averaged in
// stored units and only then scaled, so free space truncates to whole megabytes before it becomes
// bytes.
uint64_t AverageUnitValue(const CHostSamples& s, ResourceValue value, int instance) {
    const ValueFact& fact = FactOf(value);
    if (fact.sum.Empty()) return UnitValue(s, value, instance);
    return Avg(Read(s, fact.sum, instance), s) * fact.scale;
}

// BusyTime and FreeShare return their stored percentage as it is. LinkShare is computed: 1 000 000
// B/s on a 100 000 000 bit/s link gives a capacity of 12 500 000 B/s, so 8 (truncated). The rate
// is read unscaled, which matches its unit because the network rows keep scale 1.
uint64_t PercentValue(const CHostSamples& s, ResourceValue value, int instance) {
    const ValueFact& fact = FactOf(value);
    switch (fact.percent) {
        case ValuePercent::BusyTime:
        case ValuePercent::FreeShare:
            return At(s.*fact.percentList, instance);
        case ValuePercent::LinkShare:
            return CValueFormat::NetPercent(StoredValue(s, value, instance),
                                            At(s.*fact.percentList, instance));
        case ValuePercent::None:
            break;
    }
    return 0;
}

// BusyTime and FreeShare average the percentages summed over the passes through percentSumList,
// which every row with those kinds sets. LinkShare divides the average rate by the link speed read
// now.
uint64_t AveragePercentValue(const CHostSamples& s, ResourceValue value, int instance) {
    const ValueFact& fact = FactOf(value);
    switch (fact.percent) {
        case ValuePercent::BusyTime:
        case ValuePercent::FreeShare:
            return Avg(At(s.*fact.percentSumList, instance), s);
        case ValuePercent::LinkShare:
            return CValueFormat::NetPercent(AverageUnitValue(s, value, instance),
                                            At(s.*fact.percentList, instance));
        case ValuePercent::None:
            break;
    }
    return 0;
}

// A scalar counts as a list of one, so a host-wide value has history only at instance 0. A listed
// value needs the instance to be in its current list before availability is even checked. The
// result is in its unit, so free space is kept in bytes.
std::optional<uint64_t> HistoryValue(const CHostSamples& s, ResourceValue value, int instance) {
    const ValueFact& fact = FactOf(value);
    const std::size_t count = fact.current.list ? (s.*fact.current.list).size() : 1;
    if (instance < 0 || static_cast<std::size_t>(instance) >= count) return std::nullopt;
    if (!IsValueAvailable(s, value, instance)) return std::nullopt;
    return UnitValue(s, value, instance);
}
