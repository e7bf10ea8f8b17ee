// The value histories of 500 hosts: one pass of every host added to its history (what the
// collectors do each second between them), and the memory a host's history holds.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/ValueHistory.h"

namespace {

constexpr int kHosts = 500;
constexpr time_t kWall = 1'800'000'000;

// A machine of eight processors, three drives and two adapters.
CHostSamples Machine(uint64_t seed) {
    CHostSamples s;
    s.m_arrCpuNames = {"_Total", "0", "1", "2", "3", "4", "5", "6", "7"};
    s.m_arrDiskNames = {"_Total", "/", "/home", "/var"};
    s.m_arrNetNames = {"_Total", "eth0", "eth1"};
    for (std::size_t i = 0; i < s.m_arrCpuNames.size(); ++i) s.m_arrCpuLoad.push_back(seed % 101);
    for (auto* a : {&s.m_arrDiskRead, &s.m_arrDiskReadTime, &s.m_arrDiskWrite,
                    &s.m_arrDiskWriteTime, &s.m_arrDiskFreeMB, &s.m_arrDiskFreePercent}) {
        a->assign(s.m_arrDiskNames.size(), seed * 4099);
    }
    for (auto* a : {&s.m_arrNetReceive, &s.m_arrNetSend, &s.m_arrNetLink}) {
        a->assign(s.m_arrNetNames.size(), seed * 131071);
    }
    s.m_nProcesses = 300 + seed % 50;
    s.m_nThreads = 1500 + seed % 500;
    s.m_nMemUsed = (8ull << 30) + seed * 4096;
    s.m_nMemPages = seed % 1000;
    s.m_nMemPagefile = seed % 100;
    return s;
}

struct Hosts {
    std::vector<std::unique_ptr<ValueHistory>> histories;
    std::vector<CHostSamples> samples;
    int64_t second = 0;

    Hosts() {
        for (int h = 0; h < kHosts; ++h) {
            histories.push_back(std::make_unique<ValueHistory>());
            samples.push_back(Machine(static_cast<uint64_t>(h)));
        }
        // Warm: every slot of both rings has been written once.
        for (; second < 24 * 3600 + 120; second += 30) Pass();
    }
    void Pass() {
        for (int h = 0; h < kHosts; ++h) {
            histories[std::size_t(h)]->AddPass(samples[std::size_t(h)], second, kWall + second);
        }
    }
};

void BM_OnePassOf500Hosts(benchmark::State& state) {
    static Hosts hosts;
    for (auto _ : state) {
        ++hosts.second;
        hosts.Pass();
    }
    state.counters["bytes_per_host"] = static_cast<double>(hosts.histories.front()->MemoryBytes());
}
BENCHMARK(BM_OnePassOf500Hosts)->Unit(benchmark::kMicrosecond);

void BM_ReadADayOfOneValue(benchmark::State& state) {
    static Hosts hosts;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hosts.histories.front()->Points(CPULOAD, 0, HistorySpan::Day));
    }
}
BENCHMARK(BM_ReadADayOfOneValue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
