/*
 * Runs each task's work on a thread that deletes itself and shares a State with it; the
 * user-interface thread either waits on that State (WaitWithProgress) or is called back when the
 * thread finishes, unless the token was cancelled.
 */
#include "ui/framework/BackgroundTask.h"

#include <QApplication>
#include <QThread>

#include "ui/framework/ProgressDlg.h"

void CBackgroundTask::State::Finish() {
    std::lock_guard lock(mutex);
    // Set under the mutex so that a waiter between its predicate check and its sleep cannot miss
    // the notification.
    running = 0;
    ended.notify_all();
}

bool CBackgroundTask::State::WaitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return ended.wait_for(lock, timeout, [this] { return running.load() == 0; });
}

void CBackgroundTask::Cancel() {
    // Dropping the state only forgets it; the thread's own copy keeps it alive until the work
    // returns.
    if (m_state) m_state->token.Cancel();
    m_state.reset();
}

void CBackgroundTask::Launch(std::shared_ptr<State> state, std::function<void()> body,
                             QObject* receiver, std::function<void()> finished) {
    Cancel();
    m_state = state;
    QThread* thread = QThread::create([state, body = std::move(body)] {
        body();
        state->Finish();
    });
    if (receiver) {
        QObject::connect(thread, &QThread::finished, receiver,
                         [state, finished = std::move(finished)] {
                             // Checked on the receiver's thread, so a Cancel made before the
                             // queued call arrives still drops the result.
                             if (!state->token.IsCancelled()) finished();
                         });
    }
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

bool CBackgroundTask::WaitWithProgress(State& state, QWidget* parent, const QString& message) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool quick = state.WaitFinished(kQuietMs);
    QApplication::restoreOverrideCursor();
    if (!quick) {
        std::atomic<int> cancelled{0};
        CProgressDlg progress(parent);
        progress.m_pBusy1 = &state.running;
        progress.m_pCancel = &cancelled;
        progress.m_strMessage = message;
        progress.m_cancelWork = [this] {
            Cancel();
            return true;
        };
        // Any close other than 1, such as the 2 that Cancel gives, means no result.
        if (progress.exec() != 1) return false;
    }
    return !state.token.IsCancelled();
}
