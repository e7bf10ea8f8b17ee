/*
 * Carries worker-thread notices to the user-interface thread as signals. For the error box and the
 * triggered dialog, the sending thread blocks until that box's done callback runs. Each blocking
 * call registers a PendingBox in the shared Waiters set, and ReleaseWaiters empties that set so
 * senders are not left stuck at exit. The constructor installs the sink in the three process-wide
 * hooks, and the destructor removes them before releasing the waiters.
 */
#include "ui/main/MainWindowSink.h"

#include <QThread>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// done turns true once, either from the done callback or from ReleaseWaiters. The waiter's
// predicate checks it, so a close that happens before the wait begins is not lost.
struct PendingBox {
    std::mutex mutex;
    std::condition_variable closed;
    bool done = false;

    void Close() {
        std::lock_guard lock(mutex);
        done = true;
        closed.notify_all();
    }
};

}  // namespace

struct MainWindowSink::Waiters {
    std::mutex mutex;
    std::set<std::shared_ptr<PendingBox>> open;
    bool releasing = false;
};

MainWindowSink::MainWindowSink() : m_waiters(std::make_shared<Waiters>()) {
    // Registered so these types can travel as queued signal arguments.
    qRegisterMetaType<CPDH*>("CPDH*");
    qRegisterMetaType<NotificationEvent>("NotificationEvent");
    qRegisterMetaType<std::function<void()>>("std::function<void()>");
    SetHostStatusSink(this);
    SetShowErrorSink(this);
    SetNotificationSink(this);
}

MainWindowSink::~MainWindowSink() {
    SetNotificationSink(nullptr);
    SetShowErrorSink(nullptr);
    SetHostStatusSink(nullptr);
    ReleaseWaiters();
}

void MainWindowSink::PostHostStatus(HostStatus code, CPDH* host) {
    emit hostStatus(static_cast<int>(code), host);
}

void MainWindowSink::ShowError(const std::string& text) {
    QString message = QString::fromStdString(text);
    WaitUntilClosed([this, message](std::function<void()> done) { emit errorBox(message, done); });
}

void MainWindowSink::ShowBalloon(const std::string& title, const std::string& text) {
    emit balloon(QString::fromStdString(title), QString::fromStdString(text));
}

void MainWindowSink::FlashTray(int seconds) {
    emit flash(seconds);
}

void MainWindowSink::ShowTriggeredDialog(const NotificationEvent& event) {
    WaitUntilClosed(
        [this, event](std::function<void()> done) { emit triggeredDialog(event, done); });
}

void MainWindowSink::WaitUntilClosed(const std::function<void(std::function<void()>)>& show) {
    auto box = std::make_shared<PendingBox>();
    {
        std::lock_guard lock(m_waiters->mutex);
        // Once releasing has started, nothing more is shown or waited on, and the call returns at
        // once.
        if (m_waiters->releasing) return;
        m_waiters->open.insert(box);
    }
    // The weak pointer lets done run even after the sink is gone: it still closes the box but
    // skips erasing it from the set.
    std::weak_ptr<Waiters> waiters = m_waiters;
    auto done = [box, waiters] {
        box->Close();
        if (auto w = waiters.lock()) {
            std::lock_guard lock(w->mutex);
            w->open.erase(box);
        }
    };
    show(done);
    // The user-interface thread cannot wait for a box it has yet to show.
    if (QThread::currentThread() == thread()) return;
    std::unique_lock lock(box->mutex);
    box->closed.wait(lock, [&] { return box->done; });
}

void MainWindowSink::ReleaseWaiters() {
    std::set<std::shared_ptr<PendingBox>> open;
    {
        std::lock_guard lock(m_waiters->mutex);
        m_waiters->releasing = true;
        open.swap(m_waiters->open);
    }
    // Boxes are closed outside the lock, and each sender still waiting then wakes and returns.
    for (const auto& box : open) box->Close();
}
