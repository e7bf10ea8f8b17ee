// Saving and opening a large session: 10,000 hosts and 1,000 rules, hosts not connected.
// Goal: each under 200 ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "session/Session.h"

namespace {

// The session sizes named in the goal at the top; with three triggers per host, this gives 30000
// trigger entries.
constexpr int kHosts = 10000;
constexpr int kRules = 1000;

// Answers every session dialog without user input: both paths are the same file, unsaved changes
// are not saved, and errors are dropped.
struct FixedPath : ISessionUi {
    explicit FixedPath(std::string file) : path(std::move(file)) {}
    std::optional<std::string> AskOpenPath() override { return path; }
    std::optional<std::string> AskSavePath() override { return path; }
    Answer AskSaveChanges() override { return Answer::No; }
    void ShowError(const std::string&) override {}
    std::string path;
};

std::string TempPath() {
    // mkdtemp fills in the XXXXXX of this writable array and creates the directory; each benchmark
    // removes it, file included, at the end.
    char dir[] = "/tmp/orvane-session-bench.XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    return std::string(dir) + "/large.orv";
}

void Fill(CSession& session) {
    char id[40];
    for (int r = 0; r < kRules; ++r) {
        // Builds a UUID-shaped id from r, so r = 26 gives 0000001a-0000-4000-8000-00000000001a;
        // the same format at the triggers below makes them refer to these rules.
        std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", r, r);
        CRule rule;
        rule.Set(RK_CPU, CPULOAD, r % 2, 50 + r % 50, 1, 10 + r, 0, id);
        session.AddRule(rule);
    }
    char name[64];
    for (int h = 0; h < kHosts; ++h) {
        std::snprintf(name, sizeof name, "host-%05d.example.org", h);
        session.AddHost(name, "monitor", "secret password", true, false);
        CHost* host = session.GetHost(h);
        host->m_bTriggersActive = 1;
        for (int t = 0; t < 3; ++t) {
            // Host h refers to rules h, h+1 and h+2 modulo 1000, so host 999 uses rules 999, 0 and
            // 1, and every id exists.
            std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", (h + t) % kRules,
                          (h + t) % kRules);
            host->AddTrigger(RK_CPU, t, id);
        }
        host->m_notification.m_bEmail = 1;
        host->m_notification.m_strEmailAddress = "ops@example.org";
    }
}

void BM_SaveLargeSession(benchmark::State& state) {
    FixedPath ui(TempPath());
    CSession snapshot;
    CSession session(&snapshot);
    session.SetUi(&ui);
    Fill(session);
    for (auto _ : state) {
        // Fill runs before the loop, so only Save is timed; each iteration overwrites the same
        // file.
        if (session.Save() != 0) state.SkipWithError("save failed");
    }
    std::filesystem::remove_all(std::filesystem::path(ui.path).parent_path());
}
BENCHMARK(BM_SaveLargeSession)->Unit(benchmark::kMillisecond);

void BM_OpenLargeSession(benchmark::State& state) {
    FixedPath ui(TempPath());
    {
        // This session only writes the file and is destroyed before timing starts.
        CSession session;
        session.SetUi(&ui);
        Fill(session);
        if (session.Save() != 0) state.SkipWithError("save failed");
    }
    CSession snapshot;
    CSession session(&snapshot);
    session.SetUi(&ui);
    for (auto _ : state) {
        // Closing the previous copy is part of opening a file.
        if (session.Load(ui.path.c_str()) != 0) state.SkipWithError("load failed");
    }
    // After the last Load, this is expected to be 10000.
    state.counters["hosts"] = session.GetHostCount();
    std::filesystem::remove_all(std::filesystem::path(ui.path).parent_path());
}
BENCHMARK(BM_OpenLargeSession)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
