#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What one collect of a Linux machine returns, in two stages:
// RawSnapshot is the bytes as fetched (locally or over SSH), named sections of file contents;
// MachineSnapshot is what the pure parser makes of them. Every counter is cumulative as the
// kernel keeps it; rates are computed later between two snapshots.

// Section names of a RawSnapshot. Each holds the contents of the file it is named after.
namespace section {
inline constexpr const char* kStat = "stat";                 // /proc/stat
inline constexpr const char* kMeminfo = "meminfo";           // /proc/meminfo
inline constexpr const char* kVmstat = "vmstat";             // /proc/vmstat
inline constexpr const char* kUptime = "uptime";             // /proc/uptime
inline constexpr const char* kLoadavg = "loadavg";           // /proc/loadavg
inline constexpr const char* kDiskstats = "diskstats";       // /proc/diskstats
inline constexpr const char* kMountinfo = "mountinfo";       // /proc/self/mountinfo
inline constexpr const char* kNetDev = "netdev";             // /proc/net/dev
// "<mount point (octal escapes as in mountinfo)> <f_frsize> <f_blocks> <f_bfree> <f_bavail>"
// per line, one line per block-device mount that could be queried (a mount whose query failed
// has no line).
inline constexpr const char* kStatvfs = "statvfs";
// "<interface> <speed in Mbit/s, -1 when unknown>" per line.
inline constexpr const char* kNetSpeed = "netspeed";
// "<pid>" per line: every numeric entry of /proc.
inline constexpr const char* kPids = "pids";
// Per process, "<prefix><pid>": /proc/<pid>/stat, status and io as asked for.
inline constexpr const char* kProcStatPrefix = "pstat/";
inline constexpr const char* kProcStatusPrefix = "pstatus/";
inline constexpr const char* kProcIoPrefix = "pio/";
// System information, fetched once per connection. Clock ticks and page size also come in
// every snapshot, so that one snapshot is enough to turn ticks and pages into time and bytes.
inline constexpr const char* kOsRelease = "os-release";      // /etc/os-release
inline constexpr const char* kKernelRelease = "osrelease";   // /proc/sys/kernel/osrelease
inline constexpr const char* kKernelVersion = "kversion";    // /proc/sys/kernel/version
inline constexpr const char* kBiosDate = "bios_date";        // /sys/class/dmi/id/bios_date
inline constexpr const char* kRootBirth = "root_birth";      // seconds since 1970, or empty
inline constexpr const char* kClockTicks = "clk_tck";        // getconf CLK_TCK
inline constexpr const char* kPageSize = "pagesize";         // getconf PAGESIZE
}  // namespace section

struct RawSnapshot {
    std::map<std::string, std::string> sections;
};

// Which per-process files a collect reads (each costs a file per process). The stat file is
// read whenever any is set: it names the process, and a process without it is left out.
struct ProcessFields {
    bool stat = false;    // name, CPU, priority, elapsed, threads, faults, resident memory
    bool status = false;  // peak resident memory, private committed memory
    bool io = false;      // bytes read and written
    // The figures that change slowly and cost more to read: the free space of the mounts (the
    // statvfs section, a process start on a remote machine) and the link speeds of the
    // interfaces (the netspeed section, a file per interface). Callers that can live with a
    // slightly older figure ask for them only now and then.
    bool slowFigures = true;
    // Any per-process file.
    bool Any() const { return stat || status || io; }
};

struct CpuTimes {
    uint64_t busy = 0;   // jiffies not idle and not waiting for I/O
    uint64_t total = 0;  // all jiffies
};

struct DiskCounters {
    uint32_t major = 0, minor = 0;
    std::string name;               // "sda", "nvme0n1p2", "dm-0"
    bool wholeDisk = false;         // a disk, not a partition
    uint64_t sectorsRead = 0;       // 512-byte sectors
    uint64_t sectorsWritten = 0;
    uint64_t msReading = 0;
    uint64_t msWriting = 0;
};

struct MountInfo {
    std::string mountPoint;  // decoded path
    std::string device;      // mount source, e.g. "/dev/sda1"
    std::string fsType;
    uint32_t major = 0, minor = 0;
    // From statvfs, when it could be queried and the numbers agree (free and available blocks
    // at most blocks, blocks * blockSize within 64 bits, blockSize not 0).
    bool hasSpace = false;
    uint64_t blockSize = 0, blocks = 0, freeBlocks = 0, availBlocks = 0;
};

struct NetCounters {
    std::string name;
    uint64_t rxBytes = 0, txBytes = 0;
    int64_t speedMbps = -1;  // -1 when unknown
};

struct ProcessSample {
    int32_t pid = 0;
    std::string name;          // comm, any bytes
    uint64_t cpuTicks = 0;     // utime + stime
    uint64_t startTicks = 0;   // since boot
    int32_t priority = 0;      // kernel priority field
    int32_t nice = 0;
    uint32_t policy = 0;       // scheduling policy
    uint64_t threads = 0;
    uint64_t faults = 0;       // minor + major
    uint64_t rssPages = 0;
    uint64_t peakRssKb = 0;    // VmHWM, from status
    uint64_t privateKb = 0;    // RssAnon + VmSwap, from status
    uint64_t ioReadBytes = 0;  // read_bytes from io
    uint64_t ioWriteBytes = 0;
    bool hasStat = false, hasStatus = false, hasIo = false;
};

struct SystemInfo {
    std::string productName;    // PRETTY_NAME, else NAME, of os-release
    std::string kernelRelease;  // "6.1.0-18-amd64"
    std::string kernelVersion;  // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
    std::optional<int64_t> installTime;  // seconds since 1970
    std::string biosDate;       // as the firmware gives it, "MM/DD/YYYY"
    uint64_t clockTicks = 100;  // per second
    uint64_t pageSize = 4096;   // bytes
};

struct MachineSnapshot {
    double uptimeSeconds = 0;  // time base of every rate
    CpuTimes cpuAll;
    std::vector<std::pair<std::string, CpuTimes>> cpus;  // "0", "1", ... as the kernel numbers them
    uint64_t processes = 0;
    uint64_t threads = 0;
    uint64_t committedBytes = 0;
    uint64_t swapTotalBytes = 0, swapFreeBytes = 0;
    uint64_t pagesInOut = 0;  // major faults + pages swapped out, cumulative
    std::vector<DiskCounters> disks;
    std::vector<MountInfo> mounts;  // block-device mounts only
    std::vector<NetCounters> nets;  // without loopback
    std::vector<ProcessSample> processList;
    uint64_t clockTicks = 100;  // from the snapshot's own clk_tck and pagesize sections
    uint64_t pageSize = 4096;
};

// The pure parsers (no I/O). Local files, SSH answers and test fixtures all go through them.
// False with a reason when an essential section (stat, uptime) is missing or unreadable; any
// other missing or damaged section leaves its part empty or 0. out is reset first.
bool ParseMachineSnapshot(const RawSnapshot& raw, MachineSnapshot& out, std::string& error);
// Never fails: what is missing stays empty (clock ticks and page size keep their defaults).
SystemInfo ParseSystemInfo(const RawSnapshot& raw);
