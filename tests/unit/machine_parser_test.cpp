/*
 * Checks ParseMachineSnapshot and ParseSystemInfo on RawSnapshot data that is either loaded whole
 * from a named fixture or has single sections replaced by hand-written text. Parsed and
 * ParsedFixture wrap the parse in a non-fatal expectation of success, so tests can read fields
 * straight from the result. The cases fix the parser's rules. stat and uptime are required, and a
 * failure there resets the snapshot. Any other missing section empties only its own part, damaged
 * or overflowing numbers become 0, and lines of the wrong shape are dropped. The SystemInfo tests
 * cover os-release quoting and the root birth time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/MachineSnapshot.h"
#include "support/MachineFixture.h"

namespace {

// A failed parse is recorded against the running test, but the snapshot is still returned so the
// caller's checks also run and report.
MachineSnapshot Parsed(const RawSnapshot& raw) {
    MachineSnapshot snapshot;
    std::string error;
    EXPECT_TRUE(ParseMachineSnapshot(raw, snapshot, error)) << error;
    return snapshot;
}

MachineSnapshot ParsedFixture(const std::string& name) {
    return Parsed(FixtureSnapshot(name));
}

// Turns kB figures from meminfo into the bytes the snapshot holds.
constexpr uint64_t KB = 1024;

TEST(MachineParser, SystemCountersOfFixtureMachines) {
    // all and lastCpu are {busy, total} pairs for the aggregate cpu line and the last per-CPU
    // line; pagesInOut is expected as the sum of two vmstat counters.
    struct Case {
        const char* machine;
        double uptime;
        CpuTimes all;
        std::vector<std::string> cpus;
        CpuTimes lastCpu;
        uint64_t processes, threads, committed, swapTotal, swapFree, pagesInOut;
    };
    const Case cases[] = {
        // Guest time (300 per CPU) is inside user time already and must not count twice.
        {"quad_nvme_sata",
         402931.58,
         {2859640, 40742425},
         {"0", "1", "2", "3"},
         {712485, 10186929},
         5,
         1187,
         19876544 * KB,
         8388604 * KB,
         8101372 * KB,
         48213 + 71830},
        {"single_noswap",
         100545.27,
         {106725, 10022526},
         {"0"},
         {106725, 10022526},
         1,
         143,
         712340 * KB,
         0,
         0,
         2345},
        // Only stat, uptime and mountinfo: everything else stays 0.
        {"statvfs_failed", 53.10, {1500, 9600}, {"0", "1"}, {750, 4800}, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        const MachineSnapshot s = ParsedFixture(c.machine);
        EXPECT_DOUBLE_EQ(s.uptimeSeconds, c.uptime);
        EXPECT_EQ(s.cpuAll.busy, c.all.busy);
        EXPECT_EQ(s.cpuAll.total, c.all.total);
        // cpus holds (name, times) pairs, named by the digits after "cpu", in file order.
        EXPECT_EQ(NamesOf(s.cpus, [](const auto& cpu) { return cpu.first; }), c.cpus);
        // Guards the back() calls below, which are not allowed on an empty vector.
        ASSERT_FALSE(s.cpus.empty());
        EXPECT_EQ(s.cpus.back().second.busy, c.lastCpu.busy);
        EXPECT_EQ(s.cpus.back().second.total, c.lastCpu.total);
        EXPECT_EQ(s.processes, c.processes);
        EXPECT_EQ(s.threads, c.threads);
        EXPECT_EQ(s.committedBytes, c.committed);
        EXPECT_EQ(s.swapTotalBytes, c.swapTotal);
        EXPECT_EQ(s.swapFreeBytes, c.swapFree);
        EXPECT_EQ(s.pagesInOut, c.pagesInOut);
    }
}

TEST(MachineParser, DisksOfFixtureMachines) {
    const MachineSnapshot quad = ParsedFixture("quad_nvme_sata");
    const MachineSnapshot single = ParsedFixture("single_noswap");
    auto name = [](const DiskCounters& d) { return d.name; };
    // Unused loop devices are left out; a used one and an empty optical drive stay.
    EXPECT_EQ(NamesOf(quad.disks, name),
              (std::vector<std::string>{"loop1", "nvme0n1", "nvme0n1p1", "nvme0n1p2", "sda", "sda1",
                                        "sr0"}));
    EXPECT_EQ(NamesOf(single.disks, name),
              (std::vector<std::string>{"vda", "vda1", "vda14", "vda15"}));

    struct Row {
        const MachineSnapshot* machine;
        const char* name;
        uint32_t major, minor;
        bool whole;
        uint64_t sectorsRead, msReading, sectorsWritten, msWriting;
    };
    const Row rows[] = {
        {&quad, "nvme0n1", 259, 0, true, 40960000, 230000, 98765432, 1234567},
        {&quad, "nvme0n1p1", 259, 1, false, 56789, 1000, 2, 0},
        {&quad, "sda", 8, 0, true, 18000000, 400000, 3000000, 90000},
        {&quad, "sda1", 8, 1, false, 17990000, 399000, 3000000, 90000},
        {&quad, "loop1", 7, 1, true, 2536, 52, 0, 0},
        {&single, "vda15", 254, 15, false, 12000, 100, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto d = std::find_if(r.machine->disks.begin(), r.machine->disks.end(),
                              [&](const DiskCounters& disk) { return disk.name == r.name; });
        // The ASSERT ends this row before d is dereferenced when the device is missing.
        ASSERT_NE(d, r.machine->disks.end());
        EXPECT_EQ(d->major, r.major);
        EXPECT_EQ(d->minor, r.minor);
        EXPECT_EQ(d->wholeDisk, r.whole);
        EXPECT_EQ(d->sectorsRead, r.sectorsRead);
        EXPECT_EQ(d->msReading, r.msReading);
        EXPECT_EQ(d->sectorsWritten, r.sectorsWritten);
        EXPECT_EQ(d->msWriting, r.msWriting);
    }
}

TEST(MachineParser, PartitionsAreKnownDisksWithTheKernelsSuffix) {
    // Every line carries the same 8:0 numbers and counters, so wholeDisk can only come from the
    // name. A name is a partition only when its disk is also listed and the rest is the kernel's
    // suffix: digits after a name ending in a letter, "p" and digits after one ending in a digit.
    // "sdz3" stays whole because no sdz line exists. "nvme0n10" stays whole because nvme0n1's
    // partitions take a "p". "mmcblk0boot0" and "sdaa" stay whole because "boot0" and "a" are no
    // such suffix.
    const std::pair<const char*, bool> names[] = {
        {"sda", true},      {"sda1", false},      {"sdp", true},          {"sdp1", false},
        {"sdaa", true},     {"nvme0n1", true},    {"nvme0n1p1", false},   {"nvme0n10", true},
        {"mmcblk0", true},  {"mmcblk0p1", false}, {"mmcblk0boot0", true}, {"md127", true},
        {"md127p1", false}, {"loop10", true},     {"dm-0", true},         {"sdz3", true},
    };
    RawSnapshot raw = FixtureSnapshot("statvfs_failed");
    std::string diskstats;
    for (const auto& [name, whole] : names) {
        diskstats += std::string(" 8 0 ") + name + " 1 0 8 1 0 0 0 0 0 1 1 0 0 0 0 0 0\n";
    }
    raw.sections[section::kDiskstats] = diskstats;
    const MachineSnapshot s = Parsed(raw);
    // Every line is kept in order, so disks[i] lines up with names[i].
    ASSERT_EQ(s.disks.size(), std::size(names));
    for (std::size_t i = 0; i < s.disks.size(); ++i) {
        EXPECT_EQ(s.disks[i].wholeDisk, names[i].second) << s.disks[i].name;
    }
}

TEST(MachineParser, BlockDeviceMountsWithTheirSpace) {
    struct Row {
        const char* machine;
        const char* mountPoint;
        const char* device;
        const char* fsType;
        uint32_t major, minor;
        bool hasSpace;
        uint64_t blockSize, blocks, freeBlocks, availBlocks;  // checked when given
    };
    const Row rows[] = {
        {"quad_nvme_sata", "/", "/dev/nvme0n1p2", "ext4", 259, 2, true, 4096, 243900000, 150000000,
         137600000},
        {"quad_nvme_sata", "/boot/efi", "/dev/nvme0n1p1", "vfat", 259, 1, true, 4096, 130812,
         117000, 117000},
        {"quad_nvme_sata", "/mnt/backup disk", "/dev/sda1", "ext4", 8, 1, true, 4096, 488378000,
         300000000, 275000000},
        {"quad_nvme_sata", "/snap/core22/1380", "/dev/loop1", "squashfs", 7, 1, true, 131072, 596,
         0, 0},
        // The fixture tree has "/" but no /data, so the local reader's statvfs of it failed.
        {"statvfs_failed", "/", "/dev/sda2", "ext4", 8, 2, true, 0, 0, 0, 0},
        {"statvfs_failed", "/data", "/dev/sdb1", "xfs", 8, 17, false, 0, 0, 0, 0},
        {"single_noswap", "/boot/efi", "/dev/vda15", "vfat", 254, 15, false, 0, 0, 0, 0},
    };
    auto mountPoint = [](const MountInfo& m) { return m.mountPoint; };
    EXPECT_EQ(
        NamesOf(ParsedFixture("quad_nvme_sata").mounts, mountPoint),
        (std::vector<std::string>{"/", "/boot/efi", "/mnt/backup disk", "/snap/core22/1380"}));
    EXPECT_EQ(NamesOf(ParsedFixture("statvfs_failed").mounts, mountPoint),
              (std::vector<std::string>{"/", "/data"}));
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.machine) + " " + r.mountPoint);
        const MachineSnapshot s = ParsedFixture(r.machine);
        auto m = std::find_if(s.mounts.begin(), s.mounts.end(), [&](const MountInfo& mount) {
            return mount.mountPoint == r.mountPoint;
        });
        ASSERT_NE(m, s.mounts.end());
        EXPECT_EQ(m->device, r.device);
        EXPECT_EQ(m->fsType, r.fsType);
        EXPECT_EQ(m->major, r.major);
        EXPECT_EQ(m->minor, r.minor);
        EXPECT_EQ(m->hasSpace, r.hasSpace);
        // A zero blockSize in a row means the space figures are not pinned. A mount with space
        // must still report a non-zero block size, as "/" of statvfs_failed does.
        if (r.blockSize) {
            EXPECT_EQ(m->blockSize, r.blockSize);
            EXPECT_EQ(m->blocks, r.blocks);
            EXPECT_EQ(m->freeBlocks, r.freeBlocks);
            EXPECT_EQ(m->availBlocks, r.availBlocks);
        } else if (r.hasSpace) {
            EXPECT_GT(m->blockSize, 0u);
        }
    }
}

TEST(MachineParser, MountTableDetails) {
    struct Case {
        const char* mountinfo;
        std::vector<std::string> mountPoints;
    };
    // In the second case a tmpfs mounted over /srv hides the ext4 mount and, not being a block
    // device, is left out too, so nothing remains. The last case drops a line with no "-"
    // separator, one cut short after the mount point, and an empty line.
    const Case cases[] = {
        // A later mount on the same point hides the earlier one.
        {"1 0 8:1 / /srv rw - ext4 /dev/sda1 rw\n2 0 8:2 / /srv rw - xfs /dev/sda2 rw\n", {"/srv"}},
        {"1 0 8:1 / /srv rw - ext4 /dev/sda1 rw\n2 0 0:40 / /srv rw - tmpfs tmpfs rw\n", {}},
        // Optional fields before the separator; escapes of tab, newline and backslash.
        {"1 0 8:1 / /a\\011b\\012c\\134d rw shared:1 master:2 - ext4 /dev/sda1 rw\n",
         {"/a\tb\nc\\d"}},
        // An escape followed by a digit is still exactly three digits.
        {"1 0 8:1 / /disk\\0402 rw - ext4 /dev/sda1 rw\n", {"/disk 2"}},
        // A bind mount of a file system already listed is the same drive.
        {"1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:1 /srv /srv rw - ext4 /dev/sda1 rw\n"
         "3 1 8:2 / /home rw - ext4 /dev/sda2 rw\n",
         {"/", "/home"}},
        // Not block devices, or lines that do not have the form.
        {"1 0 0:5 / /dev rw - devtmpfs udev rw\n1 0 8:1 / /x rw ext4 /dev/sda1 rw\n"
         "1 0 8:1 / /y\n\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mountinfo);
        // odd_names supplies the required sections, since Parsed expects success; only mountinfo
        // is replaced per case.
        RawSnapshot raw = FixtureSnapshot("odd_names");
        raw.sections[section::kMountinfo] = c.mountinfo;
        const MachineSnapshot s = Parsed(raw);
        EXPECT_EQ(NamesOf(s.mounts, [](const MountInfo& m) { return m.mountPoint; }),
                  c.mountPoints);
    }
    RawSnapshot raw = FixtureSnapshot("odd_names");
    raw.sections[section::kMountinfo] = "1 0 8:1 / /srv rw - ext4 /dev/sda1 rw\n";
    // A statvfs line is the mount point followed by block size, blocks, free and available counts.
    // hasSpace requires all of these: exactly four non-negative numbers, a non-zero block size,
    // free and available counts no larger than blocks, blocks times block size within 64 bits
    // (2^52 × 4096 = 2^64 is not), and the mount point of a listed mount.
    const std::pair<const char*, bool> statvfsLines[] = {
        {"/srv 4096 100 50 40\n", true},
        {"/srv 4096 100 100 100\n", true},
        {"/srv 4096 100 101 40\n", false},  // more free than there is
        {"/srv 4096 100 50 101\n", false},
        {"/srv 0 100 50 40\n", false},                // no block size
        {"/srv 4096 4503599627370496 0 0\n", false},  // 2^52 blocks of 4 KiB overflow
        {"/srv 4096 100 50\n", false},
        {"/srv 4096 100 50 40 7\n", false},
        {"/srv 4096 100 -5 40\n", false},
        {"/other 4096 100 50 40\n", false},
    };
    for (const auto& [line, hasSpace] : statvfsLines) {
        SCOPED_TRACE(line);
        raw.sections[section::kStatvfs] = line;
        const MachineSnapshot s = Parsed(raw);
        // The mount stays even when its space line is rejected; only hasSpace changes.
        ASSERT_EQ(s.mounts.size(), 1u);
        EXPECT_EQ(s.mounts[0].hasSpace, hasSpace);
    }
}

TEST(MachineParser, NetworkInterfacesWithoutLoopback) {
    struct Row {
        const char* machine;
        std::vector<std::string> names;
        const char* name;
        uint64_t rx, tx;
        int64_t speed;
    };
    const Row rows[] = {
        {"quad_nvme_sata", {"enp3s0", "wlp2s0"}, "enp3s0", 9876543210, 1234567890, 1000},
        // No speed file: unknown.
        {"quad_nvme_sata", {"enp3s0", "wlp2s0"}, "wlp2s0", 5123456, 987654, -1},
        {"single_noswap", {"eth0"}, "eth0", 734567890, 45678901, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const MachineSnapshot s = ParsedFixture(r.machine);
        // Loopback is absent from every expected list.
        EXPECT_EQ(NamesOf(s.nets, [](const NetCounters& n) { return n.name; }), r.names);
        auto n = std::find_if(s.nets.begin(), s.nets.end(),
                              [&](const NetCounters& net) { return net.name == r.name; });
        ASSERT_NE(n, s.nets.end());
        EXPECT_EQ(n->rxBytes, r.rx);
        EXPECT_EQ(n->txBytes, r.tx);
        EXPECT_EQ(n->speedMbps, r.speed);
    }
    RawSnapshot raw = FixtureSnapshot("odd_names");
    // Old kernels glue big counters to the colon.
    raw.sections[section::kNetDev] =
        "Inter-|\n face |\neth1:4294967296 9 0 0 0 0 0 0 77 5 0 0 0 0 0 0\n"
        "  bad: 1 2 3\n  br0: x 0 0 0 0 0 0 0 12 0 0 0 0 0 0 0\n";
    // Only a non-negative number for a listed interface sets the speed. A negative, a word, a
    // missing value or another interface's line all leave -1, as does -1 itself.
    const std::pair<const char*, int64_t> speeds[] = {
        {"eth1 10000\n", 10000}, {"eth1 -1\n", -1}, {"eth1 -5\n", -1},
        {"eth1 abc\n", -1},      {"eth1\n", -1},    {"eth0 100\n", -1},
    };
    for (const auto& [text, speed] : speeds) {
        SCOPED_TRACE(text);
        raw.sections[section::kNetSpeed] = text;
        const MachineSnapshot s = Parsed(raw);
        // The header lines and "bad:", which has too few numbers, are skipped, leaving eth1 and
        // br0.
        ASSERT_EQ(s.nets.size(), 2u);
        EXPECT_EQ(s.nets[0].name, "eth1");
        // 4294967296 is 2^32, so the counter glued to the colon is read as a full 64-bit number.
        EXPECT_EQ(s.nets[0].rxBytes, 4294967296u);
        EXPECT_EQ(s.nets[0].txBytes, 77u);
        EXPECT_EQ(s.nets[0].speedMbps, speed);
        EXPECT_EQ(s.nets[1].rxBytes, 0u);  // damaged number
        EXPECT_EQ(s.nets[1].txBytes, 12u);
    }
}

TEST(MachineParser, ProcessesFromTheirFiles) {
    struct Row {
        const char* machine;
        int32_t pid;
        std::string name;
        uint64_t cpuTicks, startTicks;
        int32_t priority, nice;
        uint32_t policy;
        uint64_t threads, faults, rssPages, peakRssKb, privateKb, ioRead, ioWrite;
        bool hasStatus, hasIo;
    };
    // The expected names keep parentheses, spaces and raw bytes as they are. For "x) (y" the name
    // must therefore run to the last ")" of the stat line rather than the first.
    const Row rows[] = {
        {"quad_nvme_sata", 1, "systemd", 3744, 12, 20, 0, 0, 1, 412468, 3265, 14228, 5240,
         1512345600, 987654144, true, true},
        // A kernel thread: status without memory lines.
        {"quad_nvme_sata", 2, "kthreadd", 128, 2, 20, 0, 0, 1, 0, 0, 0, 0, 0, 0, true, true},
        {"quad_nvme_sata", 612, "irq/51-nvme0q1", 4321, 301, -51, 0, 1, 1, 0, 0, 0, 0, 0, 0, false,
         false},
        {"quad_nvme_sata", 1234, "pipewire", 88888, 2456789, 9, -11, 0, 3, 81246, 4321, 0, 0, 0, 0,
         false, false},
        {"odd_names", 700, "(sd-pam)", 18, 5000, 20, 0, 0, 1, 152, 250, 0, 0, 0, 0, false, false},
        {"odd_names", 701, "a b", 18, 5000, 20, 0, 0, 1, 152, 250, 0, 0, 0, 0, false, false},
        {"odd_names", 702, "x) (y", 18, 5000, 20, 0, 0, 1, 152, 250, 0, 0, 0, 0, false, false},
        {"odd_names", 703, "new\nline\xff", 18, 5000, 20, 0, 0, 1, 152, 250, 0, 0, 0, 0, false,
         false},
        // utime overflows, nice is not a number, rss is negative: those fields are 0.
        {"odd_names", 704, "bad", 7, 5000, 20, 0, 0, 1, 152, 0, 0, 0, 0, 0, false, false},
        // Cut short after num_threads.
        {"odd_names", 705, "short", 18, 0, 20, 5, 0, 4, 152, 0, 0, 0, 0, 0, false, false},
    };
    // The pid is turned into text so NamesOf yields strings comparable with the expected vectors.
    auto pid = [](const ProcessSample& p) { return std::to_string(p.pid); };
    // 4321 ended before its stat was read.
    EXPECT_EQ(NamesOf(ParsedFixture("quad_nvme_sata").processList, pid),
              (std::vector<std::string>{"1", "2", "612", "1234"}));
    EXPECT_EQ(NamesOf(ParsedFixture("odd_names").processList, pid),
              (std::vector<std::string>{"700", "701", "702", "703", "704", "705"}));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pid);
        const MachineSnapshot s = ParsedFixture(r.machine);
        auto p = std::find_if(s.processList.begin(), s.processList.end(),
                              [&](const ProcessSample& sample) { return sample.pid == r.pid; });
        ASSERT_NE(p, s.processList.end());
        EXPECT_EQ(p->name, r.name);
        EXPECT_EQ(p->cpuTicks, r.cpuTicks);
        EXPECT_EQ(p->startTicks, r.startTicks);
        EXPECT_EQ(p->priority, r.priority);
        EXPECT_EQ(p->nice, r.nice);
        EXPECT_EQ(p->policy, r.policy);
        EXPECT_EQ(p->threads, r.threads);
        EXPECT_EQ(p->faults, r.faults);
        EXPECT_EQ(p->rssPages, r.rssPages);
        EXPECT_EQ(p->peakRssKb, r.peakRssKb);
        EXPECT_EQ(p->privateKb, r.privateKb);
        EXPECT_EQ(p->ioReadBytes, r.ioRead);
        EXPECT_EQ(p->ioWriteBytes, r.ioWrite);
        // Processes without a stat section are left out entirely, so every sample has stat.
        EXPECT_TRUE(p->hasStat);
        EXPECT_EQ(p->hasStatus, r.hasStatus);
        EXPECT_EQ(p->hasIo, r.hasIo);
    }
}

TEST(MachineParser, ProcessSectionsThatDoNotFit) {
    RawSnapshot raw;
    // Only the two required sections are given, so process data comes solely from the pstat and
    // pstatus keys below.
    raw.sections = {{"stat", "cpu 1 2 3 4\n"}, {"uptime", "5.0 1.0\n"}};
    raw.sections["pstat/10"] = "10 (ok) S 1";
    // Every key below except pstat/10 is rejected: a pid with a leading zero, zero, a value above
    // the 32-bit signed range, a non-number, and stat lines whose name parentheses are missing or
    // reversed.
    raw.sections["pstat/010"] = "10 (leading zero) S 1";
    raw.sections["pstat/0"] = "0 (zero) S 1";
    raw.sections["pstat/2147483648"] = "2147483648 (too big) S 1";
    raw.sections["pstat/x"] = "1 (not a pid) S 1";
    raw.sections["pstat/11"] = "11 no parentheses S 1";
    raw.sections["pstat/12"] = "12 )backwards( S 1";
    raw.sections["pstatus/13"] = "VmHWM: 5 kB\n";  // no stat: left out
    // VmHWM overflows 64 bits and becomes 0. RssAnon is the largest 64-bit value, so adding
    // VmSwap's 1 kB overflows and privateKb falls to 0.
    raw.sections["pstatus/10"] =
        "VmHWM: 99999999999999999999 kB\nRssAnon: 18446744073709551615 kB"
        "\nVmSwap: 1 kB\n";
    const MachineSnapshot s = Parsed(raw);
    ASSERT_EQ(s.processList.size(), 1u);
    EXPECT_EQ(s.processList[0].name, "ok");
    EXPECT_EQ(s.processList[0].peakRssKb, 0u);
    EXPECT_EQ(s.processList[0].privateKb, 0u);  // the sum overflows
}

TEST(MachineParser, EssentialSectionsMissingOrDamaged) {
    struct Case {
        const char* section;
        const char* text;  // nullptr: removed
        const char* mentioned;
    };
    // stat fails without a "cpu " line holding at least four numbers, when its total overflows, or
    // with only per-CPU lines. uptime fails when it is empty, not a number, negative or infinite.
    const Case cases[] = {
        {"stat", nullptr, "stat"},          {"stat", "intr 1 2 3\nctxt 5\n", "stat"},
        {"stat", "cpu 1 2 3\n", "stat"},    {"stat", "cpu 18446744073709551615 1 0 0\n", "stat"},
        {"stat", "cpu0 1 2 3 4\n", "stat"}, {"uptime", nullptr, "uptime"},
        {"uptime", "", "uptime"},           {"uptime", "abc 1.0\n", "uptime"},
        {"uptime", "-3.5 1.0\n", "uptime"}, {"uptime", "inf 1.0\n", "uptime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + ": " + (c.text ? c.text : "(none)"));
        RawSnapshot raw = FixtureSnapshot("quad_nvme_sata");
        if (c.text) {
            raw.sections[c.section] = c.text;
        } else {
            raw.sections.erase(c.section);
        }
        MachineSnapshot s;
        // Preset so the check below shows that a failed parse resets the whole snapshot.
        s.threads = 77;
        std::string error;
        EXPECT_FALSE(ParseMachineSnapshot(raw, s, error));
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
        EXPECT_EQ(s.threads, 0u);  // reset, not left from before
    }
}

TEST(MachineParser, OtherSectionsMissingLeaveOnlyTheirPartEmpty) {
    const MachineSnapshot full = ParsedFixture("quad_nvme_sata");
    struct Case {
        const char* section;
        std::function<bool(const MachineSnapshot&)> emptied;
    };
    // Each check must hold after its section is removed and fail on the full parse, so it really
    // tells the two apart. Removing statvfs leaves all four mounts without space. Removing pids
    // zeroes only the count, while pstat still yields four samples. Removing pstat/1 drops pid 1
    // even though its status and io remain.
    const Case cases[] = {
        {"meminfo", [](auto& s) { return s.committedBytes == 0 && s.swapTotalBytes == 0; }},
        {"vmstat", [](auto& s) { return s.pagesInOut == 0; }},
        {"loadavg", [](auto& s) { return s.threads == 0; }},
        {"diskstats", [](auto& s) { return s.disks.empty(); }},
        {"mountinfo", [](auto& s) { return s.mounts.empty(); }},
        {"statvfs",
         [](auto& s) {
             return s.mounts.size() == 4 && std::none_of(s.mounts.begin(), s.mounts.end(),
                                                         [](auto& m) { return m.hasSpace; });
         }},
        {"netdev", [](auto& s) { return s.nets.empty(); }},
        {"netspeed", [](auto& s) { return s.nets.size() == 2 && s.nets[0].speedMbps == -1; }},
        {"pids", [](auto& s) { return s.processes == 0 && s.processList.size() == 4; }},
        {"pstatus/1", [](auto& s) { return !s.processList[0].hasStatus; }},
        {"pio/1", [](auto& s) { return !s.processList[0].hasIo; }},
        {"pstat/1", [](auto& s) { return s.processList.size() == 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        RawSnapshot raw = FixtureSnapshot("quad_nvme_sata");
        // Erase must remove exactly one entry, proving the fixture has the section.
        ASSERT_EQ(raw.sections.erase(c.section), 1u);
        const MachineSnapshot s = Parsed(raw);
        EXPECT_TRUE(c.emptied(s));
        EXPECT_FALSE(c.emptied(full));
        // No case touches stat, so the CPU data must match the full parse.
        EXPECT_EQ(s.cpus.size(), 4u);
        EXPECT_EQ(s.cpuAll.total, full.cpuAll.total);
    }
}

TEST(MachineParser, DamagedNumbersBecomeZero) {
    struct Case {
        const char* section;
        const char* text;
        std::function<bool(const MachineSnapshot&)> check;
    };
    // Overflow while scaling also gives 0: 18014398509481984 kB times 1024 exceeds 64 bits.
    // loadavg's thread count is the number after the slash in the fourth field, so a missing slash
    // or an overflowing number gives 0. pids counts only lines of digits, the last one even
    // without a newline. clk_tck 0 falls back to 100. A short diskstats line or a non-numeric
    // device number drops the line, but one overflowing counter is only zeroed. In stat, the bad
    // cpu1, the repeated cpu1 and cpu01 add no CPU; cpu1 totals 5+0+5+40 = 50.
    const Case cases[] = {
        {"meminfo", "Committed_AS: 18014398509481984 kB\nSwapTotal: 12 kB\n",
         [](auto& s) { return s.committedBytes == 0 && s.swapTotalBytes == 12 * KB; }},
        {"meminfo", "Committed_AS: -4 kB\nSwapFree: 1x kB\n",
         [](auto& s) { return s.committedBytes == 0 && s.swapFreeBytes == 0; }},
        {"vmstat", "pgmajfault 18446744073709551615\npswpout 1\n",
         [](auto& s) { return s.pagesInOut == 0; }},
        {"vmstat", "pgmajfault 7\npswpout\n", [](auto& s) { return s.pagesInOut == 7; }},
        {"loadavg", "0.1 0.2 0.3 1/99999999999999999999 5\n",
         [](auto& s) { return s.threads == 0; }},
        {"loadavg", "0.1 0.2 0.3 1187 5\n", [](auto& s) { return s.threads == 0; }},
        {"pids", "1\n2\nabc\n\n-4\n3", [](auto& s) { return s.processes == 3; }},
        {"clk_tck", "0\n", [](auto& s) { return s.clockTicks == 100; }},
        {"clk_tck", "250\n", [](auto& s) { return s.clockTicks == 250; }},
        {"pagesize", "16384\n", [](auto& s) { return s.pageSize == 16384; }},
        {"diskstats", "8 0 sda 1 2 3\n8 x sdb 1 2 3 4 5 6 7 8 9 10 11\n",
         [](auto& s) { return s.disks.empty(); }},
        {"diskstats", "8 0 sda 1 0 99999999999999999999 4 5 6 7 8 9 10 11\n",
         [](auto& s) {
             return s.disks.size() == 1 && s.disks[0].sectorsRead == 0 && s.disks[0].msReading == 4;
         }},
        {"stat",
         "cpu 10 0 10 80 0 0 0 0 0 0\ncpu0 5 0 5 40\ncpu1 x 0 5 40\ncpu1 5 0 5 40\n"
         "cpu1 5 0 5 40\ncpu01 5 0 5 40\n",
         [](auto& s) {
             return s.cpus.size() == 2 && s.cpus[1].first == "1" && s.cpus[1].second.total == 50;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RawSnapshot raw = FixtureSnapshot("single_noswap");
        // Each case replaces one section of single_noswap, which must still parse.
        raw.sections[c.section] = c.text;
        EXPECT_TRUE(c.check(Parsed(raw)));
    }
}

TEST(SystemInfoParser, FixtureMachines) {
    struct Case {
        const char* machine;
        const char* product;
        const char* release;
        const char* version;
        const char* bios;
        std::optional<int64_t> installed;
    };
    const Case cases[] = {
        {"quad_nvme_sata", "Ubuntu 24.04.1 LTS", "6.8.0-45-generic",
         "#45-Ubuntu SMP PREEMPT_DYNAMIC Fri Aug 30 12:02:04 UTC 2024", "03/14/2023", 1713361245},
        // os-release only under /usr/lib, NAME only; no DMI; no birth time.
        {"single_noswap", "Example \"Edge\" Linux", "6.6.31-0-virt",
         "#1-Example SMP PREEMPT_DYNAMIC 2024-05-21 09:26:15", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        const SystemInfo info = ParseSystemInfo(FixtureSystemInfo(c.machine));
        EXPECT_EQ(info.productName, c.product);
        EXPECT_EQ(info.kernelRelease, c.release);
        EXPECT_EQ(info.kernelVersion, c.version);
        EXPECT_EQ(info.biosDate, c.bios);
        EXPECT_EQ(info.installTime, c.installed);
    }
    // A snapshot with no os-release section gives an empty product name. An os-release with no
    // usable name gives "Linux" instead, as the next test shows.
    EXPECT_EQ(ParseSystemInfo(RawSnapshot{}).productName, "");
}

TEST(SystemInfoParser, OsReleaseValuesAndBirthTimes) {
    // os-release values follow shell quoting. Adjacent single-quoted pieces join. A backslash
    // inside double quotes escapes only backslash, $ and the quote, and otherwise stays. Inside
    // single quotes a backslash is literal, and unquoted it escapes a space. An unquoted value
    // ends at whitespace. An empty PRETTY_NAME falls back to NAME, and the later of repeated keys
    // wins. Commented lines are ignored, and surrounding blanks and CR are trimmed. An
    // unterminated quote runs to the line end.
    const std::pair<const char*, const char*> osReleases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='It''s'\n", "Its"},
        {"PRETTY_NAME=\"a\\\\b\\$c\\\"d\\q\"\n", "a\\b$c\"d\\q"},
        {"PRETTY_NAME='a\\b'\n", "a\\b"},
        {"NAME=Fedora\\ Linux\n", "Fedora Linux"},
        {"NAME=Arch trailing words\n", "Arch"},
        {"PRETTY_NAME=\"\"\nNAME=Arch\n", "Arch"},
        {"NAME=a\nNAME=b\n", "b"},
        {"#PRETTY_NAME=\"no\"\n  NAME=\"yes\"  \r\n", "yes"},
        {"PRETTY NAME=x\nID=x\n", "Linux"},
        {"PRETTY_NAME=\"unterminated\n", "unterminated"},
        {"", "Linux"},
    };
    for (const auto& [text, product] : osReleases) {
        SCOPED_TRACE(text);
        RawSnapshot raw;
        raw.sections[section::kOsRelease] = text;
        EXPECT_EQ(ParseSystemInfo(raw).productName, product);
    }
    // Only a positive number of seconds that fits becomes installTime; zero, "-", empty, text,
    // negative and overflowing values give none.
    const std::pair<const char*, std::optional<int64_t>> births[] = {
        {"1713361245\n", 1713361245},
        {"0\n", std::nullopt},
        {"-\n", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, installed] : births) {
        SCOPED_TRACE(text);
        RawSnapshot raw;
        raw.sections[section::kRootBirth] = text;
        EXPECT_EQ(ParseSystemInfo(raw).installTime, installed);
    }
}

}  // namespace
