/*
 * Evaluates a host's trigger assignments on a detached thread started per Start call, firing
 * notifications once a rule's condition has held longer than its duration. The thread holds a
 * shared pointer, so the evaluator lives until it ends. Stop and WaitOrStop share one mutex and
 * condition variable. Run marks every run stopped and sets the finished flag last, which is what
 * Stop(true) waits for.
 */
#include "rules/TriggerEvaluator.h"

#include <thread>

#include "config/ThreadPriority.h"
#include "engine/EngineTypes.h"
#include "rules/Host.h"
#include "rules/RuleList.h"
#include "rules/TriggerValue.h"

using namespace std::chrono_literals;

std::shared_ptr<TriggerEvaluator> TriggerEvaluator::Start(
    CHost* host, std::vector<std::shared_ptr<TriggerRun>> runs) {
    auto evaluator = std::make_shared<TriggerEvaluator>();
    evaluator->m_runs = std::move(runs);
    // Marked running before the thread starts, so IsThreadRunning is already true when Start
    // returns.
    for (auto& run : evaluator->m_runs) run->running = true;
    std::thread([evaluator, host] { evaluator->Run(host); }).detach();
    return evaluator;
}

void TriggerEvaluator::Stop(bool wait) {
    std::unique_lock lock(m_mutex);
    m_bStop = true;
    m_wake.notify_all();
    // With wait this blocks until Run has ended; without it the thread may still be evaluating
    // when Stop returns.
    if (wait) m_wake.wait(lock, [&] { return m_bFinished; });
}

bool TriggerEvaluator::Finished() const {
    std::lock_guard lock(m_mutex);
    return m_bFinished;
}

bool TriggerEvaluator::WaitOrStop(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, timeout, [&] { return m_bStop; });
}

void TriggerEvaluator::Run(CHost* host) {
    ApplyThreadPriority(
        [host](const std::string& why) { host->m_log.LogWarning("%s", why.c_str()); });
    for (;;) {
        // Wait for data of the running collector (a connect, or a reconnect after a failure).
        bool stopped = false;
        // Polls every 100 ms, and leaves when data arrives, the host stops running, or Stop is
        // called.
        while (!host->m_bDataValid && host->m_bRunning) {
            if ((stopped = WaitOrStop(100ms))) break;
        }
        if (stopped || !host->m_bDataValid) break;
        host->NoteCollectorRun();
        time_t start = std::time(nullptr);
        for (auto& run : m_runs) {
            run->conditionStart = start;
            WarnOfMissingInstance(*host, *run);
        }

        // Runs once a second, and ends when data is no longer valid, when every run has quit or
        // stopped, or when Stop wakes the wait.
        bool anyLeft = true;
        while (host->m_bDataValid && anyLeft) {
            anyLeft = false;
            time_t now = std::time(nullptr);
            for (auto& run : m_runs) {
                if (run->quit || !run->running) continue;
                Evaluate(*host, *run, now);
                anyLeft = anyLeft || run->running;
            }
            if (WaitOrStop(1000ms)) {
                anyLeft = false;
                stopped = true;
            }
        }
        // If data stopped but the host still runs, the outer loop waits for new data and then
        // restarts every duration clock.
        if (stopped || !anyLeft) break;
        // The data stopped: the collector reconnects (it stays running) or it was stopped.
    }
    for (auto& run : m_runs) run->running = false;
    std::lock_guard lock(m_mutex);
    m_bFinished = true;
    m_wake.notify_all();
}

void TriggerEvaluator::WarnOfMissingInstance(CHost& host, TriggerRun& run) {
    if (run.missingWarned || run.index <= 0) return;
    std::vector<std::string> names;  // "All" first, then one per instance
    if (run.kind == RK_CPU) host.GetCpuDisplayNames(names);
    if (run.kind == RK_DISK) host.GetDiskDisplayNames(names);
    if (run.kind == RK_NET) host.GetNetDisplayNames(names);
    // The list holds "All" first, so instance n exists when n is below its size; for example, two
    // drives give three names, and index 3 warns "it has 2". For kinds with no list here, any
    // positive index warns.
    if (static_cast<std::size_t>(run.index) < names.size()) return;
    run.missingWarned = true;
    IRuleLookup* lookup = GetRuleLookup();
    std::optional<CRule> rule = lookup ? lookup->LookupRule(run.ruleId) : std::nullopt;
    static constexpr const char* kKinds[] = {"processor", "drive", "memory", "network adapter"};
    const char* kind = run.kind >= 0 && run.kind <= 3 ? kKinds[run.kind] : "instance";
    host.m_log.LogWarning(
        "Host '%s' has no %s %d (it has %zu); the rule '%s' assigned to it can never fire.",
        host.GetHost().c_str(), kind, run.index, names.empty() ? 0 : names.size() - 1,
        rule ? rule->m_strText.c_str() : run.ruleId.c_str());
}

void TriggerEvaluator::Evaluate(CHost& host, TriggerRun& run, time_t now) {
    IRuleLookup* lookup = GetRuleLookup();
    std::optional<CRule> rule = lookup ? lookup->LookupRule(run.ruleId) : std::nullopt;
    if (!rule) {
        // The rule was deleted: this trigger has nothing to evaluate any more.
        run.result = -3;
        run.running = false;
        return;
    }
    if (!TriggerConditionHolds(*host.GetSamples(), *rule, run.index)) {
        run.conditionStart = now;
        return;
    }
    // The condition must hold strictly longer than the duration: with 10 seconds and a start at
    // 100, the rule fires at 111. Resetting the start afterwards means it fires again only after
    // another full period.
    if (now - run.conditionStart <= rule->m_nDurationSeconds) return;
    auto counter = static_cast<ResourceValue>(rule->m_nCounter);
    std::string current = host.GetCurrentText(counter, run.index);
    std::string average = host.GetAverageText(counter, run.index);  // a link's is its current
    NotificationEvent event =
        host.m_notification.RecordEvent(host, *rule, run.index, current, average);
    host.m_notification.StartNotifications(event, host.LogHandle());
    run.conditionStart = now;
}
