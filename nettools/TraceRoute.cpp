/*
 * Runs a route trace on detached worker threads that share one reference-counted State with the
 * CTraceRoute that started them. Start fills the State and launches RunTrace. RunTrace resolves
 * the target, probes each time-to-live from 1 with Probe, appends each hop under the trace lock,
 * reports it, and launches a LookUpName thread for each hop that answered. Every thread holds its
 * own shared_ptr to the State, so Dispose drops only the owner's pointer and returns. The stop
 * flag ends the threads early, while the running flag and the lookups count tell WaitUntilDone
 * when all work is over.
 */
#include "nettools/TraceRoute.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "config/ThreadPriority.h"
#include "nettools/Ping.h"

namespace {

// Counts the worker threads of every trace, including disposed ones; it is raised before a thread
// exists and lowered as that thread's last step.
std::atomic<int> g_threads{0};

}  // namespace

int TraceThreadsRunning() {
    return g_threads.load();
}

// Shared by the CTraceRoute and its threads; freed by whichever lets go last.
struct CTraceRoute::State {
    mutable std::mutex lock;  // the trace lock: hops, target, problem, counts
    std::condition_variable done;
    std::vector<std::shared_ptr<TraceHop>> hops;
    std::string target;
    std::string problem;
    uint8_t maxHops = 30;
    uint32_t timeoutMs = 1000;
    unsigned pings = 3;
    std::atomic<bool> stop{false};
    bool running = false;
    int lookups = 0;

    // Held while notifying, so that Dispose() returns only when no call is under way.
    std::mutex notifyLock;
    TraceNotify notify;

    // notifyLock makes Dispose's clearing of notify wait for any call already under way. The stop
    // check skips calls that start after Dispose set stop, even before notify is cleared.
    void Notify(TraceEvent event, unsigned ttl) {
        std::lock_guard<std::mutex> guard(notifyLock);
        if (notify && !stop) notify(event, ttl);
    }
};

namespace {

using State = CTraceRoute::State;

// Starts a detached worker that keeps the state alive until it ends.
void Launch(std::shared_ptr<State> state,
            void (*work)(const std::shared_ptr<State>&, std::shared_ptr<TraceHop>),
            std::shared_ptr<TraceHop> hop) {
    // The count is raised before the thread is created so TraceThreadsRunning never misses a
    // starting thread. If std::thread throws, the count is undone and the error goes on to the
    // caller.
    ++g_threads;
    try {
        std::thread([state = std::move(state), work, hop = std::move(hop)]() mutable {
            ApplyThreadPriority();
            work(state, std::move(hop));
            // The State is released before the count drops, so a count of zero means no thread
            // still holds a State; this thread may be the last owner and free it here.
            state.reset();
            --g_threads;
        }).detach();
    } catch (const std::system_error&) {
        --g_threads;
        throw;
    }
}

// Copies the address under the lock and runs the slow reverse lookup without it, so readers and
// the trace thread are not held up. bResolving is cleared only after the name is stored and
// reported, and lookups is lowered last, so WaitUntilDone returns only once this thread's notify
// call has ended.
void LookUpName(const std::shared_ptr<State>& self, std::shared_ptr<TraceHop> hop) {
    State& state = *self;
    std::string address;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        address = hop->strAddress;
    }
    std::string name = ReverseLookup(address);
    {
        std::lock_guard<std::mutex> guard(state.lock);
        hop->strName = name.empty() ? "N/A" : name;
    }
    state.Notify(TRACE_HOP_NAMED, hop->nTTL);
    std::lock_guard<std::mutex> guard(state.lock);
    hop->bResolving = false;
    --state.lookups;
    state.done.notify_all();
}

// Up to `pings` requests with this hop's time-to-live, stopping at the first failure.
void Probe(State& state, const std::string& target, TraceHop& hop) {
    // nMin starts at the largest uint32_t, so the first reply lowers it. With 3 pings of 10, 12
    // and 14 ms, nMin is 10, nMax 14, sum 36 and nAvg 12.
    uint64_t sum = 0;
    for (unsigned i = 0; i < state.pings && !state.stop; ++i) {
        PingResult result;
        PingError error;
        if (!Ping(target, result, error, static_cast<int>(hop.nTTL), state.timeoutMs, 32, 0,
                  false)) {
            hop.dwError = error.code;
            hop.strError = error.text;
            // An address from an earlier reply of this hop is kept; otherwise the refusing
            // router's address is used, else "*".
            if (hop.strAddress.empty())
                hop.strAddress = error.address.empty() ? "*" : error.address;
            hop.strName = "N/A";
            // Only this code is stored as the trace's problem, so the caller can show it once
            // rather than per hop.
            if (error.code == PING_ERROR_NOT_PERMITTED) {
                std::lock_guard<std::mutex> guard(state.lock);
                state.problem = error.text;
            }
            break;
        }
        hop.strAddress = result.address;
        hop.nLast = result.roundTrip;
        if (result.roundTrip < hop.nMin) hop.nMin = result.roundTrip;
        if (result.roundTrip > hop.nMax) hop.nMax = result.roundTrip;
        sum += result.roundTrip;
    }
    // Any failure zeroes the three times, even when earlier pings of the hop answered.
    if (hop.dwError != 0) {
        hop.nMin = hop.nAvg = hop.nMax = 0;
    } else {
        // The divisor falls back to 1 when pings is 0.
        hop.nAvg = static_cast<uint32_t>(sum / (state.pings ? state.pings : 1));
    }
}

// Replaces the target with its resolved address, so Target() and the end check at the bottom
// compare like with like. If the target does not resolve, no hop is probed and only the unresolved
// and ended events are sent.
void RunTrace(const std::shared_ptr<State>& self, std::shared_ptr<TraceHop>) {
    State& state = *self;
    std::string target;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        target = state.target;
    }
    std::string lookupError;
    std::string address = ResolveHostAddress(target, lookupError);
    if (address.empty()) {
        state.Notify(TRACE_TARGET_UNRESOLVED, 0);
    } else {
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.target = address;
        }
        for (unsigned ttl = 1; ttl <= state.maxHops; ++ttl) {
            auto hop = std::make_shared<TraceHop>();
            hop->nTTL = ttl;
            Probe(state, address, *hop);
            // A hop probed while stopping is dropped rather than reported.
            if (state.stop) break;
            bool lookUp = hop->dwError == 0;
            hop->bResolving = lookUp;
            {
                std::lock_guard<std::mutex> guard(state.lock);
                state.hops.push_back(hop);
                // lookups is raised under the same lock as the push, so a waiter never sees the
                // hop without its pending lookup.
                if (lookUp) ++state.lookups;
            }
            state.Notify(TRACE_HOP_ADDED, ttl);
            if (lookUp) {
                try {
                    // If the lookup thread cannot start, the hop is marked named and the count is
                    // undone, so printing and WaitUntilDone do not wait for it forever.
                    Launch(self, LookUpName, hop);
                } catch (const std::system_error&) {
                    std::lock_guard<std::mutex> guard(state.lock);
                    hop->strName = "N/A";
                    hop->bResolving = false;
                    --state.lookups;
                }
            }
            // Ends once the target itself answered, or once a failure came back from the target's
            // own address.
            if (hop->strAddress == address) break;
        }
    }
    // TRACE_ENDED is sent before running is cleared, so WaitUntilDone cannot return while this
    // call is still under way.
    state.Notify(TRACE_ENDED, 0);
    std::lock_guard<std::mutex> guard(state.lock);
    state.running = false;
    state.done.notify_all();
}

}  // namespace

CTraceRoute::CTraceRoute() = default;

CTraceRoute::~CTraceRoute() {
    Dispose();
}

// State is complete, with running already set, before the thread starts, so IsRunning is true at
// once. A previous finished trace's State is simply replaced; its threads free it. If no thread
// can be created, the reason goes into problem and running is cleared.
void CTraceRoute::Start(const std::string& target, TraceNotify notify, uint8_t maxHops,
                        uint32_t timeoutMs, unsigned pings) {
    if (IsRunning()) return;
    auto state = std::make_shared<State>();
    state->target = target;
    state->maxHops = maxHops;
    state->timeoutMs = timeoutMs;
    state->pings = pings;
    state->notify = std::move(notify);
    state->running = true;
    m_state = state;
    try {
        Launch(state, RunTrace, nullptr);
    } catch (const std::system_error& e) {
        std::lock_guard<std::mutex> guard(state->lock);
        state->problem = std::string("Cannot start the trace: ") + e.what();
        state->running = false;
    }
}

// Returns without joining: the notify lock wait only covers a call in progress, and the threads
// keep the State alive until they end.
void CTraceRoute::Dispose() {
    if (!m_state) return;
    m_state->stop = true;
    {
        std::lock_guard<std::mutex> guard(m_state->notifyLock);
        m_state->notify = nullptr;
    }
    m_state.reset();
}

// Copies each hop under the trace lock because lookup threads write hop names while it is held.
std::vector<TraceHop> CTraceRoute::Hops() const {
    std::vector<TraceHop> copy;
    if (!m_state) return copy;
    std::lock_guard<std::mutex> guard(m_state->lock);
    copy.reserve(m_state->hops.size());
    for (const auto& hop : m_state->hops) copy.push_back(*hop);
    return copy;
}

std::string CTraceRoute::Target() const {
    if (!m_state) return {};
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->target;
}

std::string CTraceRoute::Problem() const {
    if (!m_state) return {};
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->problem;
}

bool CTraceRoute::IsRunning() const {
    if (!m_state) return false;
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->running;
}

// True when the trace thread and all lookups have ended, or when no trace was started; false on
// timeout.
bool CTraceRoute::WaitUntilDone(std::chrono::milliseconds timeout) const {
    if (!m_state) return true;
    std::unique_lock<std::mutex> guard(m_state->lock);
    return m_state->done.wait_for(guard, timeout,
                                  [&] { return !m_state->running && m_state->lookups == 0; });
}
