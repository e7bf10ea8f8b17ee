/*
 * Runs StreamLog on a std::thread and carries each rowset, then the final result, to the receiver
 * as queued calls. A shared Run holds the mutex, the condition variable, the count of rowsets
 * queued but not yet taken, and the cancel flag. The thread waits on Run before each handoff, and
 * every queued call checks it, so a cancelled run delivers no further started or rowset calls.
 * m_run stays set from Start until the finished call, which is what IsRunning and a second Start
 * go by.
 */
#include "ui/logview/LogQueryThread.h"

#include <QMetaObject>

#include "config/ThreadPriority.h"

CLogQueryThread::~CLogQueryThread() {
    // Cancel must come before Join. A thread waiting for room to hand over a rowset would
    // otherwise wait forever, since no queued call can run while this destructor holds the
    // receiver's thread.
    Cancel();
    Join();
}

void CLogQueryThread::Join() {
    if (m_thread.joinable()) m_thread.join();
}

void CLogQueryThread::Cancel() {
    if (!m_run) return;
    {
        std::lock_guard lock(m_run->mutex);
        m_run->cancelled = true;
    }
    // Waking the thread lets its wait predicate see cancelled.
    m_run->shown.notify_all();
}

bool CLogQueryThread::Start(const LogTable& table, const LogFilter& filter, Handlers handlers) {
    // Only the finished call clears m_run, so a run whose finished call is still queued still
    // counts as running.
    if (m_run) return false;
    // The previous thread has handed over its last call and is ending, if not gone already.
    Join();
    auto run = std::make_shared<Run>();
    m_run = run;
    QObject* receiver = m_receiver;
    auto shared = std::make_shared<Handlers>(std::move(handlers));

    QMetaObject::invokeMethod(
        receiver,
        [run, shared] {
            if (!run->cancelled) shared->started();
        },
        Qt::QueuedConnection);

    // table is captured by reference, so it must outlive the thread. this is touched only in the
    // finished call, which runs on the receiver's thread.
    m_thread = std::thread([this, &table, filter, run, shared, receiver] {
        ApplyThreadPriority();
        auto sink = [&](std::vector<OdbcTextRow>&& rows) {
            {
                std::unique_lock lock(run->mutex);
                // Back-pressure: with kRowsetsInFlight at 8, the ninth rowset waits until the
                // window has taken one. A cancel also ends the wait.
                run->shown.wait(lock,
                                [&] { return run->cancelled || run->inFlight < kRowsetsInFlight; });
                // The sink answers false once cancelled and true after each handoff.
                if (run->cancelled) return false;
                ++run->inFlight;
            }
            QMetaObject::invokeMethod(
                receiver,
                [run, shared, rows = std::move(rows)]() mutable {
                    {
                        std::lock_guard lock(run->mutex);
                        // The count drops even when the rows are then dropped, so a waiting thread
                        // is always freed.
                        --run->inFlight;
                    }
                    run->shown.notify_all();
                    if (!run->cancelled) shared->rowset(std::move(rows));
                },
                Qt::QueuedConnection);
            return true;
        };
        LogStreamResult result = StreamLog(table, filter, sink);
        {
            std::lock_guard lock(run->mutex);
            // A query that completed while or after Cancel was called is reported as cancelled; a
            // failure keeps its error and is not marked.
            if (run->cancelled && result.ok) result.cancelled = true;
        }
        // Queued behind the last rowset, so the window sees the whole query before the end.
        QMetaObject::invokeMethod(
            receiver,
            [this, run, shared, result] {
                // m_run is reset before finished runs, so the handler may start a new query at
                // once.
                if (m_run == run) m_run.reset();
                shared->finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}
