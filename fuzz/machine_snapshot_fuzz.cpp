// Feeds arbitrary bytes to the machine snapshot parsers and to the remote answer reader.
//
// First byte: bit 0 clear = parser input: the rest is split at each 0x1E byte into sections,
// whose first byte picks the section name from a table and whose other bytes are the text.
// Bit 0 set = reader input: the rest is fed to a ResponseReader in chunks of pseudo-random
// sizes (seeded by the first byte) and must give what one reader fed all at once gives; the
// answers it completes go to the parsers too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/MachineSnapshot.h"
#include "platform/machine/RemoteProtocol.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const char* const SECTION_NAMES[] = {
    "stat",       "meminfo",   "vmstat",    "uptime",     "loadavg",    "diskstats",
    "mountinfo",  "netdev",    "statvfs",   "netspeed",   "pids",       "pstat/1",
    "pstat/2",    "pstat/10",  "pstatus/1", "pstatus/2",  "pio/1",      "pio/10",
    "os-release", "osrelease", "kversion",  "bios_date",  "root_birth", "clk_tck",
    "pagesize",   "pstat/0",   "pstat/01",  "pstatus/10", "pio/2",      "pstat/2147483647",
};

void ParseAndCheck(const RawSnapshot& raw) {
    MachineSnapshot snapshot;
    std::string error;
    const bool ok = ParseMachineSnapshot(raw, snapshot, error);
    Check(ok || !error.empty());
    if (ok) {
        Check(snapshot.cpuAll.busy <= snapshot.cpuAll.total);
        for (const auto& [name, times] : snapshot.cpus) {
            Check(times.busy <= times.total);
        }
        for (std::size_t i = 0; i < snapshot.processList.size(); ++i) {
            const ProcessSample& p = snapshot.processList[i];
            Check(p.hasStat && p.pid > 0);
            Check(i == 0 || snapshot.processList[i - 1].pid < p.pid);
        }
        for (std::size_t i = 0; i < snapshot.mounts.size(); ++i) {
            const MountInfo& m = snapshot.mounts[i];
            uint64_t bytes = 0;
            Check(!m.hasSpace ||
                  (m.blockSize > 0 && m.freeBlocks <= m.blocks && m.availBlocks <= m.blocks &&
                   !__builtin_mul_overflow(m.blocks, m.blockSize, &bytes)));
            for (std::size_t j = 0; j < i; ++j) {
                Check(snapshot.mounts[j].mountPoint != m.mountPoint);
            }
        }
        for (const NetCounters& n : snapshot.nets) {
            Check(n.name != "lo" && n.speedMbps >= -1);
        }
        Check(snapshot.clockTicks > 0 && snapshot.pageSize > 0);
        // A second parse into the used snapshot gives the same.
        MachineSnapshot again = snapshot;
        Check(ParseMachineSnapshot(raw, again, error));
        Check(again.processList.size() == snapshot.processList.size() &&
              again.mounts.size() == snapshot.mounts.size() &&
              again.disks.size() == snapshot.disks.size());
    }
    const SystemInfo info = ParseSystemInfo(raw);
    Check(!info.installTime || *info.installTime > 0);
    Check(info.clockTicks > 0 && info.pageSize > 0);
}

std::vector<RawSnapshot> ReadAnswers(std::string_view input, uint32_t seed, bool& malformed) {
    ResponseReader reader;
    std::vector<RawSnapshot> answers;
    std::size_t pos = 0;
    while (pos < input.size()) {
        std::size_t chunk = input.size() - pos;
        if (seed) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            chunk = std::min<std::size_t>(chunk, 1 + seed % 64);
        }
        reader.Feed(input.data() + pos, chunk);
        pos += chunk;
        while (reader.GetState() == ResponseReader::State::Complete) {
            answers.push_back(reader.Take());
        }
    }
    malformed = reader.GetState() == ResponseReader::State::Malformed;
    Check(!malformed || !reader.Error().empty());
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    if ((mode & 1) == 0) {
        RawSnapshot raw;
        std::size_t pos = 0;
        while (pos < input.size()) {
            std::size_t end = input.find('\x1e', pos);
            if (end == std::string_view::npos) {
                end = input.size();
            }
            std::string_view part = input.substr(pos, end - pos);
            pos = end + 1;
            if (part.empty()) {
                continue;
            }
            const char* name =
                SECTION_NAMES[static_cast<uint8_t>(part[0]) % std::size(SECTION_NAMES)];
            raw.sections[name] = std::string(part.substr(1));
        }
        ParseAndCheck(raw);
        return 0;
    }

    bool malformedInChunks = false, malformedAtOnce = false;
    const std::vector<RawSnapshot> inChunks = ReadAnswers(input, mode | 1u, malformedInChunks);
    const std::vector<RawSnapshot> atOnce = ReadAnswers(input, 0, malformedAtOnce);
    Check(malformedInChunks == malformedAtOnce);
    Check(inChunks.size() == atOnce.size());
    for (std::size_t i = 0; i < inChunks.size(); ++i) {
        Check(inChunks[i].sections == atOnce[i].sections);
        ParseAndCheck(inChunks[i]);
    }
    return 0;
}
