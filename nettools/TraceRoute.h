#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One router (or the target) on the way, as the trace measured it.
struct TraceHop {
    std::string strName = "Resolving...";  // "N/A" when it has no name or did not answer
    std::string strAddress;                // "*" when no reply arrived
    unsigned nTTL = 0;                     // 1-based hop number
    long dwError = 0;                      // the first failed request's code (nettools/Ping.h)
    std::string strError;                  // and its text
    uint32_t nMin = 4294967295u;           // milliseconds; all three 0 when the hop failed
    uint32_t nAvg = 0;
    uint32_t nMax = 0;
    uint32_t nLast = 0;
    bool bResolving = false;  // its name lookup runs
};

// What the trace reports to its window.
enum TraceEvent : int {
    TRACE_HOP_ADDED = 0,          // ttl: the hop's
    TRACE_HOP_NAMED = 1,          // ttl: the hop's
    TRACE_TARGET_UNRESOLVED = 2,  // the trace has ended
    TRACE_ENDED = 3,              // the trace thread has ended (its name lookups may still run)
};

// Called on the trace's worker threads, one call at a time, never after Dispose() returned.
// It must not wait for the thread that calls Dispose() (a window queues the event instead).
using TraceNotify = std::function<void(TraceEvent event, unsigned ttl)>;

// A route trace: a worker thread sends ICMP echo requests to the target with a growing
// time-to-live, three per hop, and a reverse lookup thread per answering hop names it. The
// state lives in a block shared with those threads, so Dispose() only asks them to end and
// returns at once; the last of them frees the state. Start, Dispose and the readers are called
// from one thread (the window's); readers take the trace lock and return copies.
class CTraceRoute {
public:
    CTraceRoute();
    ~CTraceRoute();  // Dispose()
    CTraceRoute(const CTraceRoute&) = delete;
    CTraceRoute& operator=(const CTraceRoute&) = delete;

    // Nothing when a trace already runs; otherwise starts one.
    void Start(const std::string& target, TraceNotify notify, uint8_t maxHops = 30,
               uint32_t timeoutMs = 1000, unsigned pings = 3);
    // Asks the trace and its lookups to end in the background and silences `notify`.
    void Dispose();

    std::vector<TraceHop> Hops() const;
    // The target as started, replaced by its address once resolved.
    std::string Target() const;
    // Why every request failed when the cause lies with this machine (ICMP not permitted);
    // empty otherwise. The caller shows it once, not per hop.
    std::string Problem() const;
    bool IsRunning() const;
    // Waits until the trace thread and every name lookup of it have ended.
    bool WaitUntilDone(std::chrono::milliseconds timeout) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Threads of all traces still running, disposed or not (for tests and leak checks).
int TraceThreadsRunning();
