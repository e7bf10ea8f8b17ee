/*
 * Runs LocalMachineSource against this host and against fixture trees named by MachineFixtureRoot.
 * Fetch fills a RawSnapshot with named text sections, and ParseMachineSnapshot then turns them
 * into a MachineSnapshot. The live test compares the parsed result with /proc, sysconf and
 * statvfs, leaving slack for processes that start or end meanwhile. Fixture tests check which
 * per-process sections each ProcessFields selection reads and what the generated sections contain.
 * The remaining tests limit descriptors with DescriptorLimit, use a missing root, or call Cancel,
 * and expect Fetch and FetchSystemInfo to fail with a readable error.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/machine/LocalMachineSource.h"
#include "support/DescriptorLimit.h"
#include "support/MachineFixture.h"

namespace {

// Counts /proc entries whose names are all digits, one per live process.
std::size_t CountPidFolders() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        count += std::all_of(name.begin(), name.end(), ::isdigit) ? 1 : 0;
    }
    return count;
}

// rfind(prefix, 0) only looks at position 0, so it is a starts-with test: "pstat/1" matches
// "pstat/" while "pstatus/1" does not, because the sixth characters differ.
std::size_t CountWithPrefix(const RawSnapshot& raw, const std::string& prefix) {
    return std::count_if(raw.sections.begin(), raw.sections.end(),
                         [&](const auto& s) { return s.first.rfind(prefix, 0) == 0; });
}

TEST(LocalMachineSource, ThisMachineLooksSane) {
    LocalMachineSource source;
    RawSnapshot raw;
    MachineSnapshot s;
    std::string error;
    // The process count is taken on both sides of Fetch because processes may start or end
    // meanwhile.
    const std::size_t before = CountPidFolders();
    ASSERT_TRUE(source.Fetch({true, true, true}, raw, error)) << error;
    const std::size_t after = CountPidFolders();
    ASSERT_TRUE(ParseMachineSnapshot(raw, s, error)) << error;

    // The two counts get a slack of 10: with before 300 and after 305, processes must lie between
    // 290 and 315.
    EXPECT_GE(s.processes + 10, std::min(before, after));
    EXPECT_LE(s.processes, std::max(before, after) + 10);
    EXPECT_GE(s.processList.size() + 10, std::min(before, after));
    // /proc/stat has a line per online CPU.
    EXPECT_EQ(s.cpus.size(), static_cast<std::size_t>(::sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_LE(s.cpus.size(), static_cast<std::size_t>(::sysconf(_SC_NPROCESSORS_CONF)));
    EXPECT_GT(s.cpuAll.total, 0u);
    EXPECT_GT(s.uptimeSeconds, 0);
    EXPECT_GT(s.committedBytes, 0u);
    // Every process has at least one thread, so the thread total cannot be below the number of
    // processes sampled.
    EXPECT_GE(s.threads, s.processList.size());
    EXPECT_EQ(s.clockTicks, static_cast<uint64_t>(::sysconf(_SC_CLK_TCK)));
    EXPECT_EQ(s.pageSize, static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)));

    auto self = std::find_if(s.processList.begin(), s.processList.end(),
                             [](const ProcessSample& p) { return p.pid == ::getpid(); });
    ASSERT_NE(self, s.processList.end());
    std::string comm = ReadFileText("/proc/self/comm");
    // The comm file ends in a newline, which the parsed name does not have.
    comm.pop_back();
    EXPECT_EQ(self->name, comm);
    EXPECT_TRUE(self->hasStatus && self->hasIo);
    EXPECT_GT(self->rssPages, 0u);
    // Both sides are compared in bytes, and the current resident size is halved for slack.
    EXPECT_GE(self->peakRssKb * 1024, self->rssPages * s.pageSize / 2);

    ASSERT_FALSE(s.mounts.empty());
    auto root = std::find_if(s.mounts.begin(), s.mounts.end(),
                             [](const MountInfo& m) { return m.mountPoint == "/"; });
    if (root == s.mounts.end()) {
        GTEST_SKIP() << "the root file system is not on a block device";
    }
    struct statvfs st {};
    ASSERT_EQ(::statvfs("/", &st), 0);
    ASSERT_TRUE(root->hasSpace);
    EXPECT_EQ(root->blockSize, st.f_frsize);
    EXPECT_EQ(root->blocks, st.f_blocks);
    // Free space can change between Fetch and this statvfs call, so a drift of 1% of all blocks is
    // allowed.
    EXPECT_NEAR(static_cast<double>(root->availBlocks), static_cast<double>(st.f_bavail),
                st.f_blocks / 100.0);
}

TEST(LocalMachineSource, ReadsOnlyTheProcessFilesAskedFor) {
    // Expected section counts per selection: asking for status or io also reads stat for all four
    // pids, and an empty selection reads no process files.
    struct Case {
        ProcessFields fields;
        std::size_t stat, status, io;
    };
    // The fixture has stat for 1, 2, 612 and 1234, status and io for 1 and 2.
    const Case cases[] = {
        {{false, false, false}, 0, 0, 0}, {{true, false, false}, 4, 0, 0},
        {{false, true, false}, 4, 2, 0},  {{false, false, true}, 4, 0, 2},
        {{true, true, true}, 4, 2, 2},
    };
    const std::set<std::string> always = {
        "clk_tck",  "diskstats", "loadavg", "meminfo", "mountinfo", "netdev", "netspeed",
        "pagesize", "pids",      "stat",    "statvfs", "uptime",    "vmstat"};
    for (const Case& c : cases) {
        RawSnapshot raw;
        std::string error;
        ASSERT_TRUE(
            LocalMachineSource(MachineFixtureRoot("quad_nvme_sata")).Fetch(c.fields, raw, error));
        std::set<std::string> names;
        for (const auto& [name, text] : raw.sections) {
            // Keys with a slash are per-process sections, which are counted by prefix below
            // instead.
            if (name.find('/') == std::string::npos) {
                names.insert(name);
            }
        }
        EXPECT_EQ(names, always);
        EXPECT_EQ(CountWithPrefix(raw, "pstat/"), c.stat);
        EXPECT_EQ(CountWithPrefix(raw, "pstatus/"), c.status);
        EXPECT_EQ(CountWithPrefix(raw, "pio/"), c.io);
    }
}

TEST(LocalMachineSource, GeneratedSectionsOfFixtureTrees) {
    RawSnapshot raw;
    std::string error;
    ASSERT_TRUE(LocalMachineSource(MachineFixtureRoot("quad_nvme_sata")).Fetch({}, raw, error));
    // wlp2s0 and lo have no speed file; pids in any order.
    EXPECT_EQ(raw.sections["netspeed"], "enp3s0 1000\n");
    // pids comes in no set order, so its lines are compared as a multiset; a final line without a
    // newline would be dropped by this loop.
    std::multiset<std::string> pids;
    std::size_t pos = 0;
    std::string_view text = raw.sections["pids"];
    for (std::size_t end; (end = text.find('\n', pos)) != std::string_view::npos; pos = end + 1) {
        pids.emplace(text.substr(pos, end - pos));
    }
    EXPECT_EQ(pids, (std::multiset<std::string>{"1", "2", "612", "1234", "4321"}));

    // The tree has "/" but not /data: statvfs of /data fails and leaves its line out.
    ASSERT_TRUE(LocalMachineSource(MachineFixtureRoot("statvfs_failed")).Fetch({}, raw, error));
    const std::string statvfs = raw.sections["statvfs"];
    EXPECT_EQ(statvfs.rfind("/ ", 0), 0u) << statvfs;
    EXPECT_EQ(std::count(statvfs.begin(), statvfs.end(), '\n'), 1);
}

TEST(LocalMachineSource, ManySourcesShareAFewDescriptors) {
    // Twenty hosts of this machine with some sixty descriptors to spare: none may go short.
    DescriptorLimit limit(60, false);
    std::vector<std::unique_ptr<LocalMachineSource>> sources;
    // Sources stay alive in the vector, so whatever each one holds is still held while later ones
    // fetch.
    for (int i = 0; i < 20; ++i) {
        sources.push_back(std::make_unique<LocalMachineSource>());
        for (int pass = 0; pass < 2; ++pass) {
            RawSnapshot raw;
            std::string error;
            ASSERT_TRUE(sources.back()->Fetch({}, raw, error)) << "source " << i << ": " << error;
            for (const char* name : {section::kStat, section::kMeminfo, section::kNetDev}) {
                EXPECT_EQ(raw.sections.count(name), 1u) << "source " << i << " lacks " << name;
            }
        }
    }
}

TEST(LocalMachineSource, OutOfDescriptorsFailsAndSaysSo) {
    LocalMachineSource source;
    RawSnapshot raw;
    std::string error;
    // The error must quote the limit exactly as limit.Limit() reports it.
    DescriptorLimit limit(8, true);
    EXPECT_FALSE(source.Fetch({}, raw, error));
    EXPECT_NE(error.find("too many open files (this process may open " +
                         std::to_string(limit.Limit()) + ")"),
              std::string::npos)
        << error;
    EXPECT_FALSE(source.FetchSystemInfo(raw, error));
    EXPECT_NE(error.find("too many open files"), std::string::npos) << error;
}

TEST(LocalMachineSource, FailsWithoutProcAndAfterCancel) {
    RawSnapshot raw;
    std::string error;
    EXPECT_FALSE(LocalMachineSource("/nonexistent-root").Fetch({}, raw, error));
    EXPECT_NE(error.find("/nonexistent-root/proc"), std::string::npos) << error;

    LocalMachineSource source(MachineFixtureRoot("quad_nvme_sata"));
    ASSERT_TRUE(source.Fetch({}, raw, error));
    // After Cancel, Fetch must fail and leave raw.sections empty, even though raw still held the
    // sections of the earlier successful Fetch.
    source.Cancel();
    // Cleared so that the non-empty check below proves the cancelled call set it.
    error.clear();
    EXPECT_FALSE(source.Fetch({true, true, true}, raw, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(raw.sections.empty());
    EXPECT_FALSE(source.FetchSystemInfo(raw, error));
}

}  // namespace
