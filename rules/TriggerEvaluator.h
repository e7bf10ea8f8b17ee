#pragma once

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHost;

// The evaluation state of one trigger while its host's rules are evaluated. The trigger record
// in the host's list only holds a reference: removing or moving the record never leaves the
// evaluation working on memory that moved.
struct TriggerRun {
    TriggerRun(int kind, int index, std::string ruleId)
        : kind(kind), index(index), ruleId(std::move(ruleId)) {}
    const int kind, index;
    const std::string ruleId;
    std::atomic<bool> quit{false};     // set to end this trigger's evaluation
    std::atomic<bool> running{false};  // evaluation in progress
    std::atomic<int> result{0};        // why it ended: -3 rule deleted, 0 otherwise
    time_t conditionStart = 0;         // evaluation thread only
    bool missingWarned = false;        // evaluation thread only
};

// Evaluates every trigger of one host about once a second on one thread: each trigger keeps
// its own condition start, duration and firing, as if it had a thread of its own, at the cost
// of one wake-up per host instead of one per trigger.
//
// Start and Stop are called on the user-interface thread; the evaluation ends by itself when
// the host stops running, and carries on over a reconnect of the collector.
class TriggerEvaluator {
public:
    static std::shared_ptr<TriggerEvaluator> Start(CHost* host,
                                                   std::vector<std::shared_ptr<TriggerRun>> runs);
    // Ends the evaluation; with wait, returns when its thread no longer touches the host.
    void Stop(bool wait);
    bool Finished() const;

private:
    void Run(CHost* host);
    bool WaitOrStop(std::chrono::milliseconds timeout);
    void Evaluate(CHost& host, TriggerRun& run, time_t now);
    static void WarnOfMissingInstance(CHost& host, TriggerRun& run);

    std::vector<std::shared_ptr<TriggerRun>> m_runs;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;
    bool m_bFinished = false;
};
