/*
 * Checks the PDH counter catalogue in four areas: how counter path strings split into object,
 * counter and instance, how counter values come from one or two machine snapshots, which statuses
 * count as success, and how process priorities map onto the base priority scale. The value tests
 * build two snapshots one second apart with TwoCpuMachine. Each counter is read from the later
 * snapshot against the earlier one, so a rate is a difference divided by that one second.
 */
#include <gtest/gtest.h>

#include "platform/pdh/PdhCatalogue.h"

namespace {

// Instances may hold parentheses, spaces, slashes and backslashes. The x) (y#0 case shows that the
// instance runs from the first opening parenthesis to the last closing one before the counter. The
// failing cases show that a path needs a known object and counter, a double leading backslash and
// a closed parenthesis.
TEST(PdhCounterPath, ParsesInstancesWithAnyCharacters) {
    struct {
        const char* path;
        bool ok;
        uint32_t object, counter;
        const char* instance;
    } cases[] = {
        {"\\\\10.0.0.1\\Processor(0)\\% Processor Time", true, 238, 6, "0"},
        {"\\\\10.0.0.1\\System\\System Up Time", true, 2, 674, ""},
        {"\\\\h\\LogicalDisk(/mnt/my disk (old))\\Free Megabytes", true, 236, 410,
         "/mnt/my disk (old)"},
        {"\\\\h\\Process(x) (y#0)\\ID Process", true, 230, 784, "x) (y#0"},
        {"\\\\h\\Process(back\\slash#1)\\Working Set", true, 230, 180, "back\\slash#1"},
        {"\\\\h\\Nonsense\\System Up Time", false, 0, 0, ""},
        {"\\\\h\\System\\Nonsense", false, 0, 0, ""},
        {"\\h\\System\\System Up Time", false, 0, 0, ""},
        {"\\\\h\\Processor(0\\% Processor Time", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        auto parsed = ParsePdhCounterPath(c.path);
        // ASSERT stops at the first wrong outcome, so the field checks below never read an empty
        // optional.
        ASSERT_EQ(parsed.has_value(), c.ok) << c.path;
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed->object, c.object) << c.path;
        EXPECT_EQ(parsed->counter, c.counter) << c.path;
        EXPECT_EQ(parsed->instance, c.instance) << c.path;
    }
}

// Builds a snapshot whose counters grow with uptime, so two calls one second apart give known
// rates. Processor 1 runs at half the busy count of processor 0, only the partition sda1 has
// reads, and the two processes share one name.
MachineSnapshot TwoCpuMachine(double uptime, uint64_t busy0, uint64_t total0) {
    MachineSnapshot s;
    s.uptimeSeconds = uptime;
    s.cpus = {{"0", {busy0, total0}}, {"1", {busy0 / 2, total0}}};
    s.cpuAll = {busy0 + busy0 / 2, 2 * total0};
    s.processes = 120;
    s.threads = 400;
    s.committedBytes = 3u << 30;
    s.swapTotalBytes = 1000;
    s.swapFreeBytes = 250;
    s.pagesInOut = static_cast<uint64_t>(uptime * 10);
    // Only sda1 gets read counts below, which is why PhysicalDisk(sda) reads zero while
    // LogicalDisk(/) on sda1 does not.
    s.disks = {{8, 0, "sda", true, 0, 0, 0, 0}, {8, 1, "sda1", false, 0, 0, 0, 0}};
    s.disks[1].sectorsRead = static_cast<uint64_t>(uptime * 2048);  // 1 MiB/s
    s.disks[1].msReading = static_cast<uint64_t>(uptime * 250);     // 25 % of the time
    MountInfo root;
    root.mountPoint = "/";
    root.device = "/dev/sda1";
    root.major = 8;
    root.minor = 1;
    root.hasSpace = true;
    root.blockSize = 4096;
    root.blocks = 1000000;
    root.availBlocks = 250000;
    // The copy differs only in its mount point and in having no space figures, so % Free Space for
    // /srv gives PDH_NO_DATA.
    MountInfo noSpace = root;
    noSpace.mountPoint = "/srv";
    noSpace.hasSpace = false;
    s.mounts = {root, noSpace};
    // eth0 receives 1000 bytes per second of uptime; its last field, 1000, is reported by Current
    // Bandwidth as 1000000000.
    s.nets = {{"eth0", static_cast<uint64_t>(uptime * 1000), 5, 1000}};
    ProcessSample a;
    a.pid = 10;
    a.name = "worker";
    a.cpuTicks = static_cast<uint64_t>(uptime * 50);  // half a processor
    a.hasStat = true;
    // Same name as a, so the two become worker#0 and worker#1; pid 7 comes out as #0 even though
    // it is listed second.
    ProcessSample b = a;
    b.pid = 7;
    b.cpuTicks = 0;
    s.processList = {a, b};
    return s;
}

// Worked values for before = (100, 1000, 10000) and after = (101, 1080, 10100): processor 0 is 80
// busy of 100 total, so 80 %; processor 1 is 540 - 500 = 40 of 100, so 40 %; Pages/sec is 1010 -
// 1000 = 10; swap use is (1000 - 250) / 1000 = 75 %; Free Megabytes is 250000 * 4096 / 1048576 =
// 976.56, truncated to 976.
TEST(PdhValues, ComputedFromOneOrTwoSnapshots) {
    MachineSnapshot before = TwoCpuMachine(100, 1000, 10000);
    MachineSnapshot after = TwoCpuMachine(101, 1080, 10100);
    struct {
        const char* path;
        PDH_STATUS status;
        uint64_t value;
    } cases[] = {
        {"\\\\m\\System\\System Up Time", PDH_CSTATUS_VALID_DATA, 101},
        {"\\\\m\\System\\Processes", PDH_CSTATUS_VALID_DATA, 120},
        {"\\\\m\\Processor(0)\\% Processor Time", PDH_CSTATUS_VALID_DATA, 80},
        {"\\\\m\\Processor(1)\\% Processor Time", PDH_CSTATUS_VALID_DATA, 40},
        // An instance that went away is a minor error, not a lost connection.
        {"\\\\m\\Processor(7)\\% Processor Time", PDH_NO_DATA, 0},
        {"\\\\m\\Network Interface(veth9)\\Bytes Sent/sec", PDH_NO_DATA, 0},
        {"\\\\m\\Memory\\Pages/sec", PDH_CSTATUS_VALID_DATA, 10},
        {"\\\\m\\Paging File(_Total)\\% Usage", PDH_CSTATUS_VALID_DATA, 75},
        {"\\\\m\\LogicalDisk(/)\\Free Megabytes", PDH_CSTATUS_VALID_DATA, 976},
        {"\\\\m\\LogicalDisk(/)\\% Free Space", PDH_CSTATUS_VALID_DATA, 25},
        {"\\\\m\\LogicalDisk(/srv)\\% Free Space", PDH_NO_DATA, 0},
        {"\\\\m\\LogicalDisk(/)\\Disk Read Bytes/sec", PDH_CSTATUS_VALID_DATA, 1048576},
        {"\\\\m\\LogicalDisk(/)\\% Disk Read Time", PDH_CSTATUS_VALID_DATA, 25},
        {"\\\\m\\PhysicalDisk(sda)\\Disk Read Bytes/sec", PDH_CSTATUS_VALID_DATA, 0},
        {"\\\\m\\Network Interface(eth0)\\Bytes Received/sec", PDH_CSTATUS_VALID_DATA, 1000},
        {"\\\\m\\Network Interface(eth0)\\Current Bandwidth", PDH_CSTATUS_VALID_DATA, 1000000000},
        {"\\\\m\\Process(worker#0)\\ID Process", PDH_CSTATUS_VALID_DATA, 7},
        {"\\\\m\\Process(worker#1)\\% Processor Time", PDH_CSTATUS_VALID_DATA, 50},
        {"\\\\m\\Process(worker#2)\\ID Process", PDH_INVALID_DATA, 0},
        {"\\\\m\\Process(worker#1)\\Working Set Peak", PDH_INVALID_DATA, 0},  // no status file
    };
    for (const auto& c : cases) {
        auto path = ParsePdhCounterPath(c.path);
        ASSERT_TRUE(path) << c.path;
        // Starting at 99 shows that every failing call also writes the value, here zero.
        uint64_t value = 99;
        EXPECT_EQ(ComputePdhValue(*path, after, &before, value), c.status) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
    }
    // Rates need two snapshots, and a counter that went backwards counts as no movement.
    auto rate = ParsePdhCounterPath("\\\\m\\Network Interface(eth0)\\Bytes Received/sec");
    uint64_t value = 0;
    // Without a previous snapshot no rate can be formed; with the snapshots swapped the time base
    // runs backwards, which has its own status.
    EXPECT_EQ(ComputePdhValue(*rate, after, nullptr, value), PDH_INVALID_DATA);
    EXPECT_EQ(ComputePdhValue(*rate, before, &after, value), PDH_CALC_NEGATIVE_TIMEBASE);
    // TwoCpuMachine(102) would give rxBytes 102000; setting it to 10 makes the counter drop from
    // 101000, and the call reports that as valid with a rate of zero.
    MachineSnapshot reset = TwoCpuMachine(102, 0, 10200);
    reset.nets[0].rxBytes = 10;
    EXPECT_EQ(ComputePdhValue(*rate, reset, &after, value), PDH_CSTATUS_VALID_DATA);
    EXPECT_EQ(value, 0u);
}

TEST(PdhValues, MinorErrorsAreTheWarningRange) {
    // The second argument decides whether minor statuses such as PDH_NO_DATA and PDH_MORE_DATA
    // count as success. Zero succeeds without it, and the machine, instance and invalid-data
    // statuses fail even with it.
    EXPECT_TRUE(PdhSucceeded(0, false));
    EXPECT_TRUE(PdhSucceeded(PDH_NO_DATA, true));
    EXPECT_FALSE(PdhSucceeded(PDH_NO_DATA, false));
    EXPECT_TRUE(PdhSucceeded(PDH_MORE_DATA, true));
    EXPECT_TRUE(PdhSucceeded(PDH_CANNOT_SET_DEFAULT_REALTIME_DATASOURCE, true));
    EXPECT_FALSE(PdhSucceeded(PDH_CSTATUS_NO_MACHINE, true));
    EXPECT_FALSE(PdhSucceeded(PDH_CSTATUS_NO_INSTANCE, true));
    EXPECT_FALSE(PdhSucceeded(PDH_INVALID_DATA, true));
}

TEST(PdhValues, BasePriorityOnTheWindowsScale) {
    // Nice 0 maps to 8, and the extremes 19 and -20 map to 4 and 13. The second argument is the
    // scheduling policy: FIFO lifts the result to 24 and idle drops it to 4.
    EXPECT_EQ(BasePriorityOf(0, 0), 8u);
    EXPECT_EQ(BasePriorityOf(19, 0), 4u);
    EXPECT_EQ(BasePriorityOf(5, 0), 6u);
    EXPECT_EQ(BasePriorityOf(-5, 0), 10u);
    EXPECT_EQ(BasePriorityOf(-20, 0), 13u);
    EXPECT_EQ(BasePriorityOf(0, 1), 24u);  // FIFO
    EXPECT_EQ(BasePriorityOf(0, 5), 4u);   // idle
}

}  // namespace
