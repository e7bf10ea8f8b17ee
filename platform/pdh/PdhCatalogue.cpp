/*
 * Maps fixed object and counter indexes and English names to values computed from machine
 * snapshots. Two static tables, built on first use, hold the counters (index, name, rate and
 * percent flags) and the objects (index, name, instance kind, accepted counter indexes), and the
 * Find functions search them linearly by index or exact name. ParsePdhCounterPath turns a path
 * into object and counter indexes. ComputePdhValue checks that pair against the tables, works out
 * the seconds between the two snapshots for rate counters, and dispatches by object; disk, network
 * and process objects go to helpers that sum or look up instances. Rates and percentages are
 * rounded to whole numbers by PerSecond and Percent.
 */
#include "platform/pdh/PdhCatalogue.h"

#include <algorithm>

namespace {

// Object indexes.
constexpr uint32_t kSystem = 2, kMemory = 4, kProcess = 230, kPhysicalDisk = 234,
                   kLogicalDisk = 236, kProcessor = 238, kNetworkInterface = 510, kPagingFile = 700;

// Each entry is index, name, rate flag and percent flag, with indexes and names each unique, so a
// lookup by either finds at most one entry. A set rate flag makes ComputePdhValue require a
// previous snapshot and a positive elapsed time.
const std::vector<PdhCounterDef>& Counters() {
    static const std::vector<PdhCounterDef> counters = {
        {6, "% Processor Time", true, true},
        {26, "Committed Bytes", false, false},
        {28, "Page Faults/sec", true, false},
        {40, "Pages/sec", true, false},
        {178, "Working Set Peak", false, false},
        {180, "Working Set", false, false},
        {184, "Page File Bytes", false, false},
        {202, "% Disk Read Time", true, true},
        {204, "% Disk Write Time", true, true},
        {220, "Disk Read Bytes/sec", true, false},
        {222, "Disk Write Bytes/sec", true, false},
        {248, "Processes", false, false},
        {250, "Threads", false, false},
        {264, "Bytes Received/sec", true, false},
        {408, "% Free Space", false, true},
        {410, "Free Megabytes", false, false},
        {506, "Bytes Sent/sec", true, false},
        {520, "Current Bandwidth", false, false},
        {674, "System Up Time", false, false},
        {680, "Thread Count", false, false},
        {682, "Priority Base", false, false},
        {684, "Elapsed Time", false, false},
        {702, "% Usage", false, true},
        {784, "ID Process", false, false},
        {1420, "IO Read Bytes/sec", true, false},
        {1422, "IO Write Bytes/sec", true, false},
        {1424, "IO Data Bytes/sec", true, false},
    };
    return counters;
}

// The instance that sums every instance for disks, mounts and interfaces, picks the all-CPU times
// for Processor, and is the only one Paging File accepts.
const std::string kTotal = "_Total";

// An instance that went away since the lists were made (an interface of a stopped container, an
// unmounted drive, a processor taken offline). It reads as a minor error with the value 0, so
// that with minor errors ignored the host goes on being watched instead of reconnecting.
constexpr PDH_STATUS kInstanceGone = PDH_NO_DATA;

uint64_t Delta(uint64_t current, uint64_t previous) {
    // A counter that went backwards was reset (device re-created, wrap): no movement.
    return current >= previous ? current - previous : 0;
}

// Rounds to the nearest whole unit per second; results at or above 1.8e19, past what uint64_t
// holds, become UINT64_MAX instead of an undefined conversion. Callers reach this only after
// ComputePdhValue has made seconds positive. Example: 1536 bytes over 2.0 s gives 768.
uint64_t PerSecond(uint64_t delta, double seconds) {
    double v = static_cast<double>(delta) / seconds;
    return v >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(v + 0.5);
}

// Rounds to the nearest whole percent and caps at 100, so a part larger than the whole reads 100,
// and a zero whole reads 0. Long double keeps part * 100 from overflowing. Example: part 1 of 3
// gives 33.33, stored as 33; part 2 of 3 gives 67.
uint64_t Percent(uint64_t part, uint64_t whole) {
    if (whole == 0) return 0;
    long double v = static_cast<long double>(part) * 100.0L / static_cast<long double>(whole);
    return std::min<uint64_t>(100, static_cast<uint64_t>(v + 0.5L));
}

// The k-th process of that name, by process id, for instance "name#k".
const ProcessSample* FindProcess(const MachineSnapshot& s, const std::string& instance) {
    std::string name = instance;
    uint64_t k = 0;
    // A suffix counts as an index only when it is one to six digits after the last '#'; otherwise
    // the whole string, '#' included, is the name and k stays 0. Example: "bash#2" looks for the
    // third "bash" by ascending pid, "bash" for the lowest, and "a#b" for a process named "a#b".
    auto hash = instance.rfind('#');
    if (hash != std::string::npos && hash + 1 < instance.size() && instance.size() - hash < 8 &&
        std::all_of(instance.begin() + static_cast<long>(hash) + 1, instance.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        name = instance.substr(0, hash);
        k = std::stoull(instance.substr(hash + 1));
    }
    std::vector<const ProcessSample*> matches;
    for (const ProcessSample& p : s.processList) {
        if (p.name == name) matches.push_back(&p);
    }
    // Sorting by pid keeps each duplicate at the same k between snapshots while none of them
    // exits; when one with a lower pid ends, the same "name#k" moves to the next process.
    std::sort(matches.begin(), matches.end(),
              [](const ProcessSample* a, const ProcessSample* b) { return a->pid < b->pid; });
    // An index past the number of matches, or a name with no process, yields null.
    return k < matches.size() ? matches[k] : nullptr;
}

// A null snapshot, as at the first collect, yields null, so the caller treats every rate as having
// no earlier reading.
const ProcessSample* FindPid(const MachineSnapshot* s, int32_t pid) {
    if (!s) return nullptr;
    for (const ProcessSample& p : s->processList) {
        if (p.pid == pid) return &p;
    }
    return nullptr;
}

// Matches the device numbers a mount records, which is how a logical disk finds its activity.
const DiskCounters* FindDisk(const MachineSnapshot& s, uint32_t major, uint32_t minor) {
    for (const DiskCounters& d : s.disks) {
        if (d.major == major && d.minor == minor) return &d;
    }
    return nullptr;
}

// Disk activity of one instance (or all of them for "_Total") as one summed record.
std::optional<DiskCounters> DiskActivity(const MachineSnapshot& s, uint32_t object,
                                         const std::string& instance) {
    // LogicalDisk sums the device behind each matching mount, while PhysicalDisk sums whole disks
    // only, so partitions never count beside their disk. A matching mount whose device is missing
    // from the disk list still marks the instance found but adds zero.
    DiskCounters sum;
    bool found = false;
    auto add = [&](const DiskCounters* d) {
        if (!d) return;
        sum.sectorsRead += d->sectorsRead;
        sum.sectorsWritten += d->sectorsWritten;
        sum.msReading += d->msReading;
        sum.msWriting += d->msWriting;
    };
    if (object == kLogicalDisk) {
        for (const MountInfo& m : s.mounts) {
            if (instance == kTotal || m.mountPoint == instance) {
                found = true;
                add(FindDisk(s, m.major, m.minor));
            }
        }
    } else {
        for (const DiskCounters& d : s.disks) {
            if (d.wholeDisk && (instance == kTotal || d.name == instance)) {
                found = true;
                add(&d);
            }
        }
    }
    // nullopt instead of a zero record lets callers tell a vanished instance from an idle one.
    if (!found) return std::nullopt;
    return sum;
}

PDH_STATUS DiskValue(const PdhCounterPath& path, const MachineSnapshot& cur,
                     const MachineSnapshot* prev, double seconds, uint64_t& value) {
    // Free space needs no earlier snapshot, so it is handled before the rate path; 410 (Free
    // Megabytes) and 408 (% Free Space) share one sum over the matching mounts.
    if (path.object == kLogicalDisk && (path.counter == 410 || path.counter == 408)) {
        uint64_t availBytes = 0, totalBytes = 0;
        bool found = false, hasSpace = false;
        for (const MountInfo& m : cur.mounts) {
            if (path.instance == kTotal || m.mountPoint == path.instance) {
                found = true;
                if (m.hasSpace) {
                    hasSpace = true;
                    availBytes += m.availBlocks * m.blockSize;
                    totalBytes += m.blocks * m.blockSize;
                }
            }
        }
        // No matching mount means a vanished instance; mounts that match but carry no space
        // figures give PDH_NO_DATA instead.
        if (!found) return kInstanceGone;
        if (!hasSpace) return PDH_NO_DATA;
        // Example: 3 GiB available gives 3221225472 >> 20 = 3072 megabytes; 25 of 100 blocks
        // available gives 25 percent.
        value = path.counter == 410 ? availBytes >> 20 : Percent(availBytes, totalBytes);
        return PDH_CSTATUS_VALID_DATA;
    }
    auto now = DiskActivity(cur, path.object, path.instance);
    if (!now) return kInstanceGone;
    if (!prev) return PDH_INVALID_DATA;
    // An instance absent from the previous snapshot is measured against itself, so it reads 0 for
    // this interval instead of failing.
    DiskCounters before = DiskActivity(*prev, path.object, path.instance).value_or(*now);
    switch (path.counter) {
        case 220:
            // Sectors count as 512 bytes. Example: 2048 more sectors over 2 s gives 1048576 / 2 =
            // 524288 bytes per second.
            value = PerSecond(Delta(now->sectorsRead, before.sectorsRead) * 512, seconds);
            break;
        case 222:
            value = PerSecond(Delta(now->sectorsWritten, before.sectorsWritten) * 512, seconds);
            break;
        case 202:
            // Milliseconds spent reading over elapsed milliseconds; 250 ms of reading in 0.5 s
            // gives 50, and more busy time than elapsed is capped at 100.
            value = Percent(Delta(now->msReading, before.msReading),
                            static_cast<uint64_t>(seconds * 1000));
            break;
        case 204:
            value = Percent(Delta(now->msWriting, before.msWriting),
                            static_cast<uint64_t>(seconds * 1000));
            break;
        default:
            return PDH_CSTATUS_NO_COUNTER;
    }
    return PDH_CSTATUS_VALID_DATA;
}

PDH_STATUS NetValue(const PdhCounterPath& path, const MachineSnapshot& cur,
                    const MachineSnapshot* prev, double seconds, uint64_t& value) {
    // Sums the matching interfaces into sum and returns whether any matched, so a vanished
    // interface can be told from a silent one.
    auto collect = [&](const MachineSnapshot& s, NetCounters& sum) {
        bool found = false;
        for (const NetCounters& n : s.nets) {
            if (path.instance == kTotal || n.name == path.instance) {
                found = true;
                sum.rxBytes += n.rxBytes;
                sum.txBytes += n.txBytes;
                // Interfaces without a positive speed add nothing; the max with 0 turns a
                // non-positive running sum into 0, so the first positive speed is taken as it is.
                // Example: 1000 and 100 Mbps sum to 1100.
                if (n.speedMbps > 0)
                    sum.speedMbps = std::max<int64_t>(sum.speedMbps, 0) + n.speedMbps;
            }
        }
        return found;
    };
    NetCounters now;
    if (!collect(cur, now)) return kInstanceGone;
    // Link speed needs no earlier snapshot; megabits become bits per second, so 1000 Mbps gives
    // 1000000000, and a sum not above 0 reads 0.
    if (path.counter == 520) {
        value = now.speedMbps > 0 ? static_cast<uint64_t>(now.speedMbps) * 1000000u : 0;
        return PDH_CSTATUS_VALID_DATA;
    }
    if (!prev) return PDH_INVALID_DATA;
    NetCounters before;
    // An interface absent from the previous snapshot reads 0 for this interval.
    if (!collect(*prev, before)) before = now;
    // Any counter other than 264 (Bytes Received/sec) reaching here is 506 (Bytes Sent/sec), the
    // only other one the object lists.
    uint64_t delta = path.counter == 264 ? Delta(now.rxBytes, before.rxBytes)
                                         : Delta(now.txBytes, before.txBytes);
    value = PerSecond(delta, seconds);
    return PDH_CSTATUS_VALID_DATA;
}

PDH_STATUS ProcessValue(const PdhCounterPath& path, const MachineSnapshot& cur,
                        const MachineSnapshot* prev, double seconds, uint64_t& value) {
    const ProcessSample* p = FindProcess(cur, path.instance);
    // Typically a process that ended since the names were listed.
    if (!p) return PDH_INVALID_DATA;
    // The earlier reading is found by pid, not by name, so a "name#k" that now points to another
    // process is measured against that process's own history.
    const ProcessSample* before = FindPid(prev, p->pid);
    // A process new since the previous snapshot, or one read then without this file, has no
    // rate yet.
    const ProcessSample* beforeStat = before && before->hasStat ? before : nullptr;
    const ProcessSample* beforeIo = before && before->hasIo ? before : nullptr;
    switch (path.counter) {
        case 682:
            if (!p->hasStat) return PDH_INVALID_DATA;
            value = BasePriorityOf(p->nice, p->policy);
            break;
        case 6:
            if (!p->hasStat) return PDH_INVALID_DATA;
            // Ticks used over ticks available in the interval. Example: 50 more ticks in 1.0 s at
            // 100 ticks per second gives 50; a process without an earlier stat reading reads 0.
            value = beforeStat ? Percent(Delta(p->cpuTicks, beforeStat->cpuTicks),
                                         static_cast<uint64_t>(seconds * cur.clockTicks))
                               : 0;
            break;
        case 684: {
            if (!p->hasStat) return PDH_INVALID_DATA;
            // Start time in seconds since boot, converted from ticks; elapsed is uptime minus
            // that, and 0 when the start is not before the uptime.
            double started = static_cast<double>(p->startTicks) / cur.clockTicks;
            value = cur.uptimeSeconds > started ? static_cast<uint64_t>(cur.uptimeSeconds - started)
                                                : 0;
            break;
        }
        case 1420:
        case 1422:
        case 1424:
            if (!p->hasIo) return PDH_INVALID_DATA;
            // Without an earlier io reading the value stays 0 but is still reported as valid.
            if (!beforeIo) break;
            if (path.counter == 1420) {
                value = PerSecond(Delta(p->ioReadBytes, beforeIo->ioReadBytes), seconds);
            } else if (path.counter == 1422) {
                value = PerSecond(Delta(p->ioWriteBytes, beforeIo->ioWriteBytes), seconds);
            } else {
                // Read and write are summed before differencing, so the result is total bytes
                // moved. Example: 300 + 200 now against 100 + 100 before, over 1 s, gives 300.
                value = PerSecond(Delta(p->ioReadBytes + p->ioWriteBytes,
                                        beforeIo->ioReadBytes + beforeIo->ioWriteBytes),
                                  seconds);
            }
            break;
        case 180:
            if (!p->hasStat) return PDH_INVALID_DATA;
            // Resident pages times the page size; 1000 pages of 4096 bytes give 4096000.
            value = p->rssPages * cur.pageSize;
            break;
        case 178:
            if (!p->hasStatus) return PDH_INVALID_DATA;
            value = p->peakRssKb * 1024;
            break;
        case 184:
            if (!p->hasStatus) return PDH_INVALID_DATA;
            value = p->privateKb * 1024;
            break;
        case 28:
            if (!p->hasStat) return PDH_INVALID_DATA;
            // Like the io rates, this leaves 0 but reports valid data when there is no earlier
            // stat reading.
            if (beforeStat) value = PerSecond(Delta(p->faults, beforeStat->faults), seconds);
            break;
        case 784:
            // Needs no flag, because the pid comes from the process list itself.
            value = static_cast<uint64_t>(p->pid);
            break;
        case 680:
            if (!p->hasStat) return PDH_INVALID_DATA;
            value = p->threads;
            break;
        default:
            return PDH_CSTATUS_NO_COUNTER;
    }
    return PDH_CSTATUS_VALID_DATA;
}

}  // namespace

// Each object lists the counters it accepts, in the order EnumObjectItems reports them;
// ComputePdhValue and AddCounter reject any other counter for the object. Counter 6 appears under
// both Process and Processor and is told apart by the object index.
const std::vector<PdhObjectDef>& PdhObjects() {
    static const std::vector<PdhObjectDef> objects = {
        {kSystem, "System", InstanceKind::None, {674, 248, 250}},
        {kMemory, "Memory", InstanceKind::None, {26, 40}},
        {kProcess,
         "Process",
         InstanceKind::Process,
         {682, 6, 684, 1420, 1422, 1424, 180, 178, 28, 184, 784, 680}},
        {kPhysicalDisk, "PhysicalDisk", InstanceKind::Disk, {220, 222, 202, 204}},
        {kLogicalDisk, "LogicalDisk", InstanceKind::Mount, {410, 408, 220, 222, 202, 204}},
        {kProcessor, "Processor", InstanceKind::Processor, {6}},
        {kNetworkInterface, "Network Interface", InstanceKind::Interface, {520, 264, 506}},
        {kPagingFile, "Paging File", InstanceKind::Total, {702}},
    };
    return objects;
}

const PdhObjectDef* FindPdhObject(uint32_t index) {
    for (const auto& o : PdhObjects()) {
        if (o.index == index) return &o;
    }
    return nullptr;
}

// Names compare exactly, case included; the same holds for counter names.
const PdhObjectDef* FindPdhObjectByName(const std::string& name) {
    for (const auto& o : PdhObjects()) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

const PdhCounterDef* FindPdhCounter(uint32_t index) {
    for (const auto& c : Counters()) {
        if (c.index == index) return &c;
    }
    return nullptr;
}

const PdhCounterDef* FindPdhCounterByName(const std::string& name) {
    for (const auto& c : Counters()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

// Objects are searched before counters; no index appears in both tables, so this order matters
// only if one is ever added to both.
std::optional<std::string> PdhNameOfIndex(uint32_t index) {
    if (const PdhObjectDef* o = FindPdhObject(index)) return std::string(o->name);
    if (const PdhCounterDef* c = FindPdhCounter(index)) return std::string(c->name);
    return std::nullopt;
}

// Process names come in list order with duplicates repeated and no "_Total", since FindProcess
// tells duplicates apart as "name#k". None returns an empty list, and every other kind ends with
// "_Total", which is all that Total lists.
std::vector<std::string> PdhInstanceNames(const PdhObjectDef& object, const MachineSnapshot& s) {
    std::vector<std::string> names;
    switch (object.instances) {
        case InstanceKind::None:
            return names;
        case InstanceKind::Total:
            break;
        case InstanceKind::Processor:
            for (const auto& cpu : s.cpus) names.push_back(cpu.first);
            break;
        case InstanceKind::Mount:
            for (const MountInfo& m : s.mounts) names.push_back(m.mountPoint);
            break;
        case InstanceKind::Disk:
            for (const DiskCounters& d : s.disks) {
                if (d.wholeDisk) names.push_back(d.name);
            }
            break;
        case InstanceKind::Interface:
            for (const NetCounters& n : s.nets) names.push_back(n.name);
            break;
        case InstanceKind::Process:
            for (const ProcessSample& p : s.processList) names.push_back(p.name);
            return names;
    }
    names.push_back(kTotal);
    return names;
}

std::optional<PdhCounterPath> ParsePdhCounterPath(const std::string& path) {
    // Needs the two leading backslashes. The machine name runs to the next backslash and the
    // counter name follows the last one, so neither can hold a backslash, while the object part
    // between them can.
    if (path.size() < 3 || path[0] != '\\' || path[1] != '\\') return std::nullopt;
    auto machineEnd = path.find('\\', 2);
    auto counterStart = path.rfind('\\');
    if (machineEnd == std::string::npos || counterStart <= machineEnd) return std::nullopt;
    PdhCounterPath out;
    out.machine = path.substr(2, machineEnd - 2);
    std::string counterName = path.substr(counterStart + 1);
    std::string objectPart = path.substr(machineEnd + 1, counterStart - machineEnd - 1);
    std::string objectName = objectPart;
    // The instance runs from the first '(' to the last ')', which must end the object part.
    // Example: \\host\Process(a(b)\c)\Working Set gives machine "host", object "Process", instance
    // "a(b)\c" and counter "Working Set".
    auto open = objectPart.find('(');
    if (open != std::string::npos) {
        auto close = objectPart.rfind(')');
        if (close == std::string::npos || close < open || close + 1 != objectPart.size()) {
            return std::nullopt;
        }
        objectName = objectPart.substr(0, open);
        out.instance = objectPart.substr(open + 1, close - open - 1);
    }
    const PdhObjectDef* object = FindPdhObjectByName(objectName);
    const PdhCounterDef* counter = FindPdhCounterByName(counterName);
    // Only checks that both names exist; whether the object offers the counter is checked by
    // AddCounter and ComputePdhValue.
    if (!object || !counter) return std::nullopt;
    out.object = object->index;
    out.counter = counter->index;
    return out;
}

// FIFO and round-robin map to 24 and the idle policy to 4 whatever the nice value; otherwise a
// lower nice value means a higher priority. Example: nice -20 gives 13, -5 gives 10, 5 gives 6 and
// 19 gives 4.
uint64_t BasePriorityOf(int32_t nice, uint32_t policy) {
    constexpr uint32_t kFifo = 1, kRoundRobin = 2, kIdle = 5;
    if (policy == kFifo || policy == kRoundRobin) return 24;
    if (policy == kIdle) return 4;
    if (nice <= -15) return 13;
    if (nice < 0) return 10;
    if (nice == 0) return 8;
    if (nice < 10) return 6;
    return 4;
}

PDH_STATUS ComputePdhValue(const PdhCounterPath& path, const MachineSnapshot& cur,
                           const MachineSnapshot* prev, uint64_t& value) {
    // Zeroed first so every failure status leaves 0 in value.
    value = 0;
    const PdhObjectDef* object = FindPdhObject(path.object);
    const PdhCounterDef* counter = FindPdhCounter(path.counter);
    if (!object || !counter) return PDH_CSTATUS_NO_COUNTER;
    // Rejects a counter the object does not list, so each branch below sees only its own counters.
    if (std::find(object->counters.begin(), object->counters.end(), path.counter) ==
        object->counters.end()) {
        return PDH_CSTATUS_NO_COUNTER;
    }
    double seconds = 0;
    // Only rate counters need prev. seconds is the uptime difference, so a pair taken across a
    // reboot or in the wrong order gives a non-positive time and is refused.
    if (counter->rate) {
        if (!prev) return PDH_INVALID_DATA;
        seconds = cur.uptimeSeconds - prev->uptimeSeconds;
        if (seconds <= 0) return PDH_CALC_NEGATIVE_TIMEBASE;
    }
    switch (path.object) {
        case kSystem:
            // System lists only 674, 248 and 250, so anything other than 674 or 248 is 250
            // (Threads).
            if (path.counter == 674) {
                value = static_cast<uint64_t>(cur.uptimeSeconds);
            } else {
                value = path.counter == 248 ? cur.processes : cur.threads;
            }
            return PDH_CSTATUS_VALID_DATA;
        case kMemory:
            // 26 is not a rate; 40 (Pages/sec) is, so prev is non-null whenever it is read.
            value = path.counter == 26
                        ? cur.committedBytes
                        : PerSecond(Delta(cur.pagesInOut, prev->pagesInOut), seconds);
            return PDH_CSTATUS_VALID_DATA;
        case kPagingFile:
            if (path.instance != kTotal) return PDH_CSTATUS_NO_INSTANCE;
            // Used swap is total minus free, with free clamped to total so the subtraction cannot
            // wrap; zero swap reads 0. Example: 1024 total with 256 free gives 75.
            value = Percent(cur.swapTotalBytes - std::min(cur.swapFreeBytes, cur.swapTotalBytes),
                            cur.swapTotalBytes);
            return PDH_CSTATUS_VALID_DATA;
        case kProcessor: {
            // Processor's only counter, 6, is a rate, so prev is non-null here. The percentage is
            // busy time against total time over the interval, so it needs no elapsed seconds; a
            // CPU missing from the earlier snapshot reads 0.
            auto find = [&](const MachineSnapshot& s) -> std::optional<CpuTimes> {
                if (path.instance == kTotal) return s.cpuAll;
                for (const auto& cpu : s.cpus) {
                    if (cpu.first == path.instance) return cpu.second;
                }
                return std::nullopt;
            };
            auto now = find(cur);
            if (!now) return kInstanceGone;
            CpuTimes before = find(*prev).value_or(*now);
            value = Percent(Delta(now->busy, before.busy), Delta(now->total, before.total));
            return PDH_CSTATUS_VALID_DATA;
        }
        case kLogicalDisk:
        case kPhysicalDisk:
            return DiskValue(path, cur, prev, seconds, value);
        case kNetworkInterface:
            return NetValue(path, cur, prev, seconds, value);
        case kProcess:
            return ProcessValue(path, cur, prev, seconds, value);
        default:
            return PDH_CSTATUS_NO_OBJECT;
    }
}
