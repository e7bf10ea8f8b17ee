#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "logging/LogQueries.h"

// One log query at a time on a thread of its own. The thread fetches rowset after rowset and
// hands each rowset to the window with a queued call; it keeps at most a few rowsets in
// flight, so a slow window slows the query down instead of piling rows up in memory.
//
// The receiver gets every call on its own (the user-interface) thread: Started once, then
// Rowset per rowset, then Finished exactly once, unless the query was cancelled first, in
// which case calls still in flight are dropped and Finished still comes, with cancelled set.
// The receiver must own this object: the destructor cancels and joins the thread, so no call
// can reach a destroyed receiver. User-interface thread only.
class CLogQueryThread {
public:
    struct Handlers {
        std::function<void()> started;
        std::function<void(std::vector<OdbcTextRow>&& rows)> rowset;
        std::function<void(const LogStreamResult& result)> finished;
    };

    explicit CLogQueryThread(QObject* receiver) : m_receiver(receiver) {}
    ~CLogQueryThread();
    CLogQueryThread(const CLogQueryThread&) = delete;
    CLogQueryThread& operator=(const CLogQueryThread&) = delete;

    // Starts the query; false while one still runs.
    bool Start(const LogTable& table, const LogFilter& filter, Handlers handlers);
    // The thread stops at its next rowset; rowsets not yet shown are dropped.
    void Cancel();
    // From Start until Finished has been delivered.
    bool IsRunning() const { return m_run != nullptr; }

    // Rowsets the thread may hand over before the window has shown the first of them.
    static constexpr int kRowsetsInFlight = 8;

private:
    // What the thread and the queued calls of one run share.
    struct Run {
        std::mutex mutex;
        std::condition_variable shown;
        int inFlight = 0;
        bool cancelled = false;
    };

    void Join();

    QObject* m_receiver;
    std::shared_ptr<Run> m_run;
    std::thread m_thread;
};
