#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QWidget;

// A request to stop one piece of background work: the user-interface thread sets it, the work
// reads it between its steps and gives up early. Safe from any thread.
class CancelToken {
public:
    bool IsCancelled() const { return m_cancelled.load(); }
    void Cancel() { m_cancelled = true; }

private:
    std::atomic<bool> m_cancelled{false};
};

// The one way a window runs work off the user-interface thread. The work is a function run on a
// thread of its own with a CancelToken; what it returns reaches the window on the
// user-interface thread, or is dropped once the task was cancelled. Start, RunWithProgress,
// Cancel and the destructor belong to the user-interface thread.
// Nothing ever waits for the thread: it deletes itself when the work returns, so Cancel and a
// closing window return at once even while the work is stuck in a call that cannot be broken
// off (an ODBC login). The work therefore owns or shares everything it touches, never the
// window. Destroying the task cancels it.
class CBackgroundTask {
public:
    CBackgroundTask() = default;
    ~CBackgroundTask() { Cancel(); }
    CBackgroundTask(const CBackgroundTask&) = delete;
    CBackgroundTask& operator=(const CBackgroundTask&) = delete;

    // Starts work, cancelling a run still going. done gets the result on receiver's thread
    // unless the task was cancelled or receiver destroyed by then.
    template <class Result>
    void Start(QObject* receiver, std::function<Result(const CancelToken&)> work,
               std::function<void(Result)> done);

    // Runs work while the window waits for it, turning its event loop: a wait cursor first,
    // and when the work takes longer than kQuietMs a progress window with message and Cancel.
    // The result, or nothing once the user cancelled: Cancel closes the window at once and
    // leaves the work to end in the background.
    template <class Result>
    std::optional<Result> RunWithProgress(QWidget* parent, const QString& message,
                                          std::function<Result(const CancelToken&)> work);

    void Cancel();
    bool IsRunning() const { return m_state && m_state->running.load() != 0; }

    // Most work answers within this; only slower work shows a progress window.
    static constexpr std::chrono::milliseconds kQuietMs{300};

private:
    // What the task and its thread share; the thread's copy keeps it alive after the task.
    struct State {
        CancelToken token;
        std::atomic<int> running{1};
        std::mutex mutex;
        std::condition_variable ended;

        virtual ~State() = default;
        void Finish();
        // True when the work ended within timeout.
        bool WaitFinished(std::chrono::milliseconds timeout);
    };
    template <class Result>
    struct Run : State {
        std::optional<Result> result;
    };

    // Runs body on a thread that deletes itself; finished then runs on receiver's thread
    // unless the task was cancelled (no receiver: nothing runs).
    void Launch(std::shared_ptr<State> state, std::function<void()> body, QObject* receiver,
                std::function<void()> finished);
    // The wait of RunWithProgress; true when the work ended and was not cancelled.
    bool WaitWithProgress(State& state, QWidget* parent, const QString& message);

    std::shared_ptr<State> m_state;
};

template <class Result>
void CBackgroundTask::Start(QObject* receiver, std::function<Result(const CancelToken&)> work,
                            std::function<void(Result)> done) {
    auto run = std::make_shared<Run<Result>>();
    Launch(
        run, [run, work = std::move(work)] { run->result = work(run->token); }, receiver,
        [run, done = std::move(done)] { done(std::move(*run->result)); });
}

template <class Result>
std::optional<Result> CBackgroundTask::RunWithProgress(
    QWidget* parent, const QString& message, std::function<Result(const CancelToken&)> work) {
    auto run = std::make_shared<Run<Result>>();
    Launch(run, [run, work = std::move(work)] { run->result = work(run->token); }, nullptr, {});
    if (!WaitWithProgress(*run, parent, message)) return std::nullopt;
    return std::move(run->result);
}
