// ParseMachineSnapshot: the sections of one collect -> MachineSnapshot. Where each counter
// comes from is written next to the code that reads it.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/machine/MachineSnapshot.h"
#include "platform/machine/ProcText.h"

using proctext::NextField;
using proctext::NextLine;
using proctext::NextToken;
using proctext::ParseCanonicalU64;
using proctext::ParseI64;
using proctext::ParseU64;

namespace {

// Returns a pointer rather than a view, so an absent section (null) differs from an empty one.
const std::string* FindSection(const RawSnapshot& raw, const char* name) {
    auto it = raw.sections.find(name);
    return it == raw.sections.end() ? nullptr : &it->second;
}

// Text that does not parse gives 0.
uint64_t U64Or0(std::string_view text) {
    return ParseU64(text).value_or(0);
}

// An overflowing sum gives 0 rather than a wrapped value.
uint64_t SumOr0(uint64_t a, uint64_t b) {
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? 0 : sum;
}

// /proc/stat: "cpu[N] user nice system idle iowait irq softirq steal guest guest_nice".
// guest and guest_nice are already counted in user and nice, so the total stops at steal.
bool ParseCpuTimes(std::string_view rest, CpuTimes& out) {
    // Fields past the eighth are never read. With exactly four fields, iowait stays 0 from the
    // zeroed array. For example, "100 0 50 800 20 0 0 0" gives total 970 and busy 970 - 800 - 20 =
    // 150. Since idle and iowait are parts of total, the subtraction cannot go below zero.
    uint64_t values[8] = {};
    std::size_t count = 0, pos = 0;
    for (; count < 8; ++count) {
        std::string_view field = NextField(rest, pos);
        if (field.empty()) {
            break;
        }
        auto value = ParseU64(field);
        if (!value) {
            return false;
        }
        values[count] = *value;
    }
    // Fewer than four fields leave no idle figure.
    if (count < 4) {
        return false;
    }
    uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (__builtin_add_overflow(total, values[i], &total)) {
            return false;
        }
    }
    out.total = total;
    out.busy = total - values[3] - values[4];  // idle and iowait are part of total
    return true;
}

bool ParseStat(std::string_view text, MachineSnapshot& out) {
    bool haveAll = false;
    std::optional<uint64_t> lastCpu;
    std::size_t pos = 0;
    std::string_view line;
    while (NextLine(text, pos, line)) {
        std::size_t fieldPos = 0;
        std::string_view name = NextField(line, fieldPos);
        // Lines such as "intr" and "ctxt" are skipped.
        if (name.substr(0, 3) != "cpu") {
            continue;
        }
        CpuTimes times;
        if (!ParseCpuTimes(line.substr(fieldPos), times)) {
            continue;
        }
        // Only the first aggregate line counts; a repeated one is ignored.
        if (name == "cpu") {
            if (!haveAll) {
                out.cpuAll = times;
            }
            haveAll = true;
            continue;
        }
        // The kernel lists online CPUs in ascending order; anything else is damage.
        auto number = ParseCanonicalU64(name.substr(3));
        // For "cpu0, cpu2, cpu1" the last is dropped because 1 is not above 2. Gaps in the
        // numbering are kept.
        if (!number || (lastCpu && *number <= *lastCpu)) {
            continue;
        }
        lastCpu = number;
        out.cpus.emplace_back(std::string(name.substr(3)), times);
    }
    // Per-CPU lines without an aggregate line still fail the parse.
    return haveAll;
}

bool ParseUptime(std::string_view text, double& seconds) {
    std::size_t pos = 0;
    std::string_view field = NextField(text, pos);
    double value = 0;
    // The whole first field must be the number, so "12.5x" and "-3" are refused. The second field
    // is not read.
    auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || ec != std::errc() || ptr != field.data() + field.size() ||
        !std::isfinite(value) || value < 0) {
        return false;
    }
    seconds = value;
    return true;
}

// Key-value files: "Key:   value kB" (meminfo) or "key value" (vmstat).
template <typename Visit>
void ForEachKeyValue(std::string_view text, bool colon, Visit visit) {
    // In colon mode, a line whose key lacks the trailing ':' is skipped, and the colon is removed
    // otherwise. The value is only the next field, so a unit such as "kB" is never looked at.
    std::size_t pos = 0;
    std::string_view line;
    while (NextLine(text, pos, line)) {
        std::size_t fieldPos = 0;
        std::string_view key = NextField(line, fieldPos);
        if (colon) {
            if (key.empty() || key.back() != ':') {
                continue;
            }
            key.remove_suffix(1);
        }
        visit(key, NextField(line, fieldPos));
    }
}

uint64_t KbToBytes(std::string_view value) {
    uint64_t bytes = 0;
    // "2048 kB" gives 2048 × 1024 = 2097152 bytes. An overflowing product gives 0.
    return __builtin_mul_overflow(U64Or0(value), uint64_t{1024}, &bytes) ? 0 : bytes;
}

void ParseMeminfo(std::string_view text, MachineSnapshot& out) {
    // Keys that are absent leave these fields at the defaults set by the reset in
    // ParseMachineSnapshot.
    ForEachKeyValue(text, true, [&](std::string_view key, std::string_view value) {
        if (key == "Committed_AS") {
            out.committedBytes = KbToBytes(value);
        } else if (key == "SwapTotal") {
            out.swapTotalBytes = KbToBytes(value);
        } else if (key == "SwapFree") {
            out.swapFreeBytes = KbToBytes(value);
        }
    });
}

// Pages/sec: pages read to resolve hard faults plus pages written to swap.
void ParseVmstat(std::string_view text, MachineSnapshot& out) {
    uint64_t majorFaults = 0, swappedOut = 0;
    ForEachKeyValue(text, false, [&](std::string_view key, std::string_view value) {
        if (key == "pgmajfault") {
            majorFaults = U64Or0(value);
        } else if (key == "pswpout") {
            swappedOut = U64Or0(value);
        }
    });
    // A missing counter counts as 0.
    out.pagesInOut = SumOr0(majorFaults, swappedOut);
}

// "0.52 0.58 0.59 2/1234 5678": the fourth field is runnable/all scheduling entities, and
// the kernel counts every thread as one.
void ParseLoadavg(std::string_view text, MachineSnapshot& out) {
    std::size_t pos = 0;
    std::string_view field;
    // With fewer than four fields, the last field read is empty and holds no slash, so threads
    // keeps its default.
    for (int i = 0; i < 4; ++i) {
        field = NextField(text, pos);
    }
    std::size_t slash = field.find('/');
    if (slash != std::string_view::npos) {
        // "2/1234" gives 1234.
        out.threads = U64Or0(field.substr(slash + 1));
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The kernel names partition N of disk "sda" "sdaN", and of a disk whose name ends in a digit
// ("nvme0n1", "mmcblk0") "nvme0n1pN". /sys/block is not there for a remote machine, so a name
// is a partition when it is another listed name plus such a suffix.
bool IsPartition(std::string_view name, const std::unordered_set<std::string_view>& names) {
    // "sda1" strips to "sda", which is listed, so it is a partition. "nvme0n1p2" strips to
    // "nvme0n1p", whose 'p' follows a digit, and "nvme0n1" is listed. "nvme0n1" strips to
    // "nvme0n", which is not listed, so it is a whole disk.
    std::size_t end = name.size();
    while (end > 0 && IsDigit(name[end - 1])) {
        --end;
    }
    // A name with no trailing digits, or made only of digits, is never a partition.
    if (end == name.size() || end == 0) {
        return false;
    }
    std::string_view base = name.substr(0, end);
    if (base.size() >= 2 && base.back() == 'p' && IsDigit(base[base.size() - 2]) &&
        names.count(base.substr(0, base.size() - 1))) {
        return true;
    }
    return names.count(base) != 0;
}

// /proc/diskstats: major minor name reads merged sectors-read ms-reading writes merged
// sectors-written ms-writing in-flight ... (sectors of 512 bytes whatever the device).
void ParseDiskstats(std::string_view text, MachineSnapshot& out) {
    std::size_t pos = 0;
    std::string_view line;
    while (NextLine(text, pos, line)) {
        std::size_t fieldPos = 0;
        auto major = ParseU64(NextField(line, fieldPos));
        auto minor = ParseU64(NextField(line, fieldPos));
        std::string_view name = NextField(line, fieldPos);
        // Major and minor must fit the 32-bit fields they are stored in.
        if (!major || !minor || *major > UINT32_MAX || *minor > UINT32_MAX || name.empty()) {
            continue;
        }
        uint64_t values[8] = {};
        bool allZero = true;
        std::size_t count = 0;
        // Every field is counted and checked for zero, but only the first eight are kept. Indexes
        // 2, 3, 6 and 7 are sectors read, ms reading, sectors written and ms writing.
        for (std::string_view field = NextField(line, fieldPos); !field.empty();
             field = NextField(line, fieldPos), ++count) {
            uint64_t value = U64Or0(field);
            if (count < 8) {
                values[count] = value;
            }
            allZero = allZero && value == 0;
        }
        // Lines with fewer than eight counters after the name are skipped.
        if (count < 8) {
            continue;
        }
        // Unused loop and RAM disks are many and never move.
        if (allZero && (name.substr(0, 4) == "loop" || name.substr(0, 3) == "ram" ||
                        name.substr(0, 4) == "zram")) {
            continue;
        }
        DiskCounters disk;
        disk.major = static_cast<uint32_t>(*major);
        disk.minor = static_cast<uint32_t>(*minor);
        disk.name.assign(name);
        disk.sectorsRead = values[2];
        disk.msReading = values[3];
        disk.sectorsWritten = values[6];
        disk.msWriting = values[7];
        out.disks.push_back(std::move(disk));
    }
    // The set views the names inside out.disks, so it is built only after the last push_back. A
    // view taken earlier could dangle once the vector reallocated.
    std::unordered_set<std::string_view> names;
    for (const DiskCounters& disk : out.disks) {
        names.insert(disk.name);
    }
    for (DiskCounters& disk : out.disks) {
        disk.wholeDisk = !IsPartition(disk.name, names);
    }
}

struct Space {
    uint64_t blockSize, blocks, freeBlocks, availBlocks;
};

// statvfs lines: "<escaped mount point> <frsize> <blocks> <bfree> <bavail>".
std::unordered_map<std::string_view, Space> ParseStatvfs(std::string_view text) {
    // Keys are views into text, split on single spaces as AddStatvfs writes them, so an escaped
    // mount point stays one token.
    std::unordered_map<std::string_view, Space> spaces;
    std::size_t pos = 0;
    std::string_view line;
    while (NextLine(text, pos, line)) {
        std::size_t fieldPos = 0;
        std::string_view key = NextToken(line, fieldPos, ' ');
        uint64_t values[4];
        bool ok = !key.empty();
        for (uint64_t& value : values) {
            auto parsed = ParseU64(NextToken(line, fieldPos, ' '));
            ok = ok && parsed;
            value = parsed.value_or(0);
        }
        uint64_t bytes = 0;
        // A line is kept only if it has exactly five tokens, a nonzero block size, and free and
        // available counts no larger than the total. Its total size in bytes must also fit in 64
        // bits. A repeated key takes the later line.
        ok = ok && NextToken(line, fieldPos, ' ').empty() && values[0] != 0 &&
             values[2] <= values[1] && values[3] <= values[1] &&
             !__builtin_mul_overflow(values[0], values[1], &bytes);
        if (ok) {
            spaces[key] = Space{values[0], values[1], values[2], values[3]};
        }
    }
    return spaces;
}

// Block-device mounts of /proc/self/mountinfo, one per mount point: a later mount on the same
// point hides the earlier one, so the last decides (also whether it is a block device).
void ParseMounts(std::string_view mountinfo, std::string_view statvfs, MachineSnapshot& out) {
    std::vector<proctext::MountLine> lines;
    std::unordered_map<std::string_view, std::size_t> byMountPoint;
    std::size_t pos = 0;
    std::string_view line;
    while (NextLine(mountinfo, pos, line)) {
        proctext::MountLine mount;
        if (!proctext::ParseMountLine(line, mount)) {
            continue;
        }
        // The first mount on a point fixes its place in the list, and later ones replace it there.
        // So the last mount decides the content and the first decides the order. The keys view the
        // mountinfo text, which outlives the map.
        auto [it, added] = byMountPoint.emplace(mount.mountPoint, lines.size());
        if (added) {
            lines.push_back(mount);
        } else {
            lines[it->second] = mount;
        }
    }
    const auto spaces = ParseStatvfs(statvfs);
    // Bind mounts and subvolumes show one file system at several points; it is one drive, named
    // by its first (usually outermost) mount.
    std::set<std::pair<uint32_t, uint32_t>> devices;
    for (const proctext::MountLine& mount : lines) {
        if (!proctext::IsBlockDeviceSource(mount.source)) {
            continue;
        }
        MountInfo info;
        info.mountPoint = proctext::DecodeOctalEscapes(mount.mountPoint);
        info.device = proctext::DecodeOctalEscapes(mount.source);
        info.fsType = proctext::DecodeOctalEscapes(mount.fsType);
        std::size_t colon = mount.majorMinor.find(':');
        if (colon != std::string_view::npos) {
            auto major = ParseU64(mount.majorMinor.substr(0, colon));
            auto minor = ParseU64(mount.majorMinor.substr(colon + 1));
            if (major && minor && *major <= UINT32_MAX && *minor <= UINT32_MAX) {
                info.major = static_cast<uint32_t>(*major);
                info.minor = static_cast<uint32_t>(*minor);
                // A device already seen at an earlier point in list order is skipped, so its first
                // mount names the drive. A mount whose major:minor does not parse is never
                // deduplicated.
                if (!devices.emplace(info.major, info.minor).second) {
                    continue;
                }
            }
        }
        // The lookup uses the escaped mount point, the form shared by mountinfo and the statvfs
        // section. Without a match, hasSpace stays false.
        if (auto space = spaces.find(mount.mountPoint); space != spaces.end()) {
            info.hasSpace = true;
            info.blockSize = space->second.blockSize;
            info.blocks = space->second.blocks;
            info.freeBlocks = space->second.freeBlocks;
            info.availBlocks = space->second.availBlocks;
        }
        out.mounts.push_back(std::move(info));
    }
}

// /proc/net/dev after two header lines: "name: rx-bytes packets errs drop fifo frame
// compressed multicast tx-bytes ...". Names cannot hold ':' or white space; old kernels glue
// the first number to the colon.
void ParseNetDev(std::string_view text, std::string_view speeds, MachineSnapshot& out) {
    std::unordered_map<std::string_view, int64_t> speedOf;
    std::size_t pos = 0;
    std::string_view line;
    // Speed lines are "<name> <speed>". Any negative speed becomes -1, and an unparseable one is
    // skipped.
    while (NextLine(speeds, pos, line)) {
        std::size_t fieldPos = 0;
        std::string_view name = NextField(line, fieldPos);
        auto speed = ParseI64(NextField(line, fieldPos));
        if (!name.empty() && speed) {
            speedOf[name] = *speed < 0 ? -1 : *speed;
        }
    }
    std::unordered_set<std::string_view> seen;
    pos = 0;
    while (NextLine(text, pos, line)) {
        // Splitting at the first colon also handles a line such as "eth0:123 …" where the first
        // number is glued on.
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view name = proctext::Trim(line.substr(0, colon));
        // Names are trimmed of their padding. Loopback and repeated names are skipped, so the
        // first line for a name wins.
        if (name.empty() || name == "lo" || name.find_first_of(" \t") != std::string_view::npos ||
            !seen.insert(name).second) {
            continue;
        }
        std::string_view rest = line.substr(colon + 1);
        std::size_t fieldPos = 0;
        std::string_view fields[9];
        for (std::string_view& field : fields) {
            field = NextField(rest, fieldPos);
        }
        // With fewer than nine fields there is no transmit byte count, so the line is skipped.
        // fields[0] and fields[8] are the received and transmitted bytes.
        if (fields[8].empty()) {
            continue;
        }
        NetCounters net;
        net.name.assign(name);
        net.rxBytes = U64Or0(fields[0]);
        net.txBytes = U64Or0(fields[8]);
        // An interface without a speed line keeps the default speedMbps.
        if (auto speed = speedOf.find(name); speed != speedOf.end()) {
            net.speedMbps = speed->second;
        }
        out.nets.push_back(std::move(net));
    }
}

uint64_t CountPids(std::string_view text) {
    uint64_t count = 0;
    std::size_t pos = 0;
    std::string_view line;
    while (NextLine(text, pos, line)) {
        // Lines that are not numbers are not counted.
        count += ParseU64(proctext::Trim(line)) ? 1 : 0;
    }
    return count;
}

int32_t I32Or0(std::string_view text) {
    auto value = ParseI64(text);
    // A value outside int32, or one that does not parse, gives 0.
    return value && *value >= INT32_MIN && *value <= INT32_MAX ? static_cast<int32_t>(*value) : 0;
}

// /proc/<pid>/stat: "pid (comm) state ppid ...". comm may hold any byte, ')' and newlines
// included, so it ends at the last ')'. Field numbers as in proc(5).
bool ParseProcessStat(std::string_view text, ProcessSample& p) {
    std::size_t open = text.find('(');
    // For example, "42 (a) b) S 1 …" gives name "a) b", and the fields after the last ')' start
    // with the state.
    std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return false;
    }
    p.name.assign(text.substr(open + 1, close - open - 1));
    constexpr int kFirst = 3;  // fields[0] is field 3, the state
    // Holds fields 3 to 41, 39 entries. Fields missing from a short line are empty and read as 0,
    // so only missing parentheses fail the parse.
    std::string_view fields[41 - kFirst + 1];
    std::size_t pos = close + 1;
    for (std::string_view& field : fields) {
        field = NextField(text, pos);
    }
    auto field = [&](int number) { return fields[number - kFirst]; };
    p.faults = SumOr0(U64Or0(field(10)), U64Or0(field(12)));    // minflt + majflt
    p.cpuTicks = SumOr0(U64Or0(field(14)), U64Or0(field(15)));  // utime + stime
    p.priority = I32Or0(field(18));
    p.nice = I32Or0(field(19));
    p.threads = U64Or0(field(20));
    p.startTicks = U64Or0(field(22));
    p.rssPages = U64Or0(field(24));
    uint64_t policy = U64Or0(field(41));
    // A policy beyond 32 bits becomes 0.
    p.policy = policy <= UINT32_MAX ? static_cast<uint32_t>(policy) : 0;
    p.hasStat = true;
    return true;
}

void ParseProcessStatus(std::string_view text, ProcessSample& p) {
    uint64_t rssAnon = 0, swap = 0;
    ForEachKeyValue(text, true, [&](std::string_view key, std::string_view value) {
        if (key == "VmHWM") {
            p.peakRssKb = U64Or0(value);
        } else if (key == "RssAnon") {
            rssAnon = U64Or0(value);
        } else if (key == "VmSwap") {
            swap = U64Or0(value);
        }
    });
    // Private committed memory: anonymous pages, resident or swapped out.
    p.privateKb = SumOr0(rssAnon, swap);
    p.hasStatus = true;
}

void ParseProcessIo(std::string_view text, ProcessSample& p) {
    ForEachKeyValue(text, true, [&](std::string_view key, std::string_view value) {
        if (key == "read_bytes") {
            p.ioReadBytes = U64Or0(value);
        } else if (key == "write_bytes") {
            p.ioWriteBytes = U64Or0(value);
        }
    });
    p.hasIo = true;
}

// Calls visit(pid, text) for each section named prefix + canonical pid.
template <typename Visit>
void ForEachProcessSection(const RawSnapshot& raw, std::string_view prefix, Visit visit) {
    // Relies on sections being ordered by key. The scan starts at the first key not below prefix
    // and stops at the first key that does not start with it. Only pids that pass
    // ParseCanonicalU64 and lie in 1..INT32_MAX are visited.
    for (auto it = raw.sections.lower_bound(std::string(prefix));
         it != raw.sections.end() && std::string_view(it->first).substr(0, prefix.size()) == prefix;
         ++it) {
        auto pid = ParseCanonicalU64(std::string_view(it->first).substr(prefix.size()));
        if (pid && *pid > 0 && *pid <= INT32_MAX) {
            visit(static_cast<int32_t>(*pid), it->second);
        }
    }
}

void ParseProcesses(const RawSnapshot& raw, MachineSnapshot& out) {
    std::vector<ProcessSample>& list = out.processList;
    ForEachProcessSection(raw, section::kProcStatPrefix, [&](int32_t pid, const std::string& text) {
        ProcessSample p;
        p.pid = pid;
        if (ParseProcessStat(text, p)) {
            list.push_back(std::move(p));
        }
    });
    // Keys arrive in text order, where "10" precedes "9", so the list is sorted by number before
    // find searches it with lower_bound.
    std::sort(list.begin(), list.end(),
              [](const ProcessSample& a, const ProcessSample& b) { return a.pid < b.pid; });
    // A process that ended between reading its files keeps what was read; one without stat
    // is left out.
    auto find = [&](int32_t pid) -> ProcessSample* {
        auto it = std::lower_bound(list.begin(), list.end(), pid,
                                   [](const ProcessSample& p, int32_t n) { return p.pid < n; });
        return it != list.end() && it->pid == pid ? &*it : nullptr;
    };
    ForEachProcessSection(raw, section::kProcStatusPrefix,
                          [&](int32_t pid, const std::string& text) {
                              // status and io sections whose pid has no parsed stat are ignored.
                              if (ProcessSample* p = find(pid)) {
                                  ParseProcessStatus(text, *p);
                              }
                          });
    ForEachProcessSection(raw, section::kProcIoPrefix, [&](int32_t pid, const std::string& text) {
        if (ProcessSample* p = find(pid)) {
            ParseProcessIo(text, *p);
        }
    });
}

uint64_t PositiveOr(const std::string* text, uint64_t fallback) {
    if (!text) {
        return fallback;
    }
    // A missing, empty, unparseable or zero value keeps the fallback.
    uint64_t value = U64Or0(proctext::Trim(*text));
    return value ? value : fallback;
}

}  // namespace

bool ParseMachineSnapshot(const RawSnapshot& raw, MachineSnapshot& out, std::string& error) {
    // The reset gives every field its default, so a parser that finds nothing leaves defaults and
    // no figure from an earlier snapshot remains.
    out = MachineSnapshot{};
    const std::string* stat = FindSection(raw, section::kStat);
    if (!stat) {
        error = "/proc/stat was not read";
        return false;
    }
    if (!ParseStat(*stat, out)) {
        error = "/proc/stat has no readable \"cpu\" line";
        return false;
    }
    const std::string* uptime = FindSection(raw, section::kUptime);
    if (!uptime) {
        error = "/proc/uptime was not read";
        return false;
    }
    if (!ParseUptime(*uptime, out.uptimeSeconds)) {
        error = "/proc/uptime does not start with a number of seconds";
        return false;
    }
    // Absent sections become empty views, which each parser treats as having no lines. Only stat
    // and uptime are required.
    auto text = [&](const char* name) -> std::string_view {
        const std::string* found = FindSection(raw, name);
        return found ? std::string_view(*found) : std::string_view();
    };
    ParseMeminfo(text(section::kMeminfo), out);
    ParseVmstat(text(section::kVmstat), out);
    ParseLoadavg(text(section::kLoadavg), out);
    ParseDiskstats(text(section::kDiskstats), out);
    ParseMounts(text(section::kMountinfo), text(section::kStatvfs), out);
    ParseNetDev(text(section::kNetDev), text(section::kNetSpeed), out);
    out.processes = CountPids(text(section::kPids));
    ParseProcesses(raw, out);
    // The fallbacks are the defaults set by the reset above.
    out.clockTicks = PositiveOr(FindSection(raw, section::kClockTicks), out.clockTicks);
    out.pageSize = PositiveOr(FindSection(raw, section::kPageSize), out.pageSize);
    return true;
}
