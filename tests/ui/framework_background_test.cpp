// The background task every window runs its slow work with: the result reaches the
// user-interface thread unless the task was cancelled or its window went away, the work sees a
// cancel, and waiting with progress shows a window only for slow work, whose Cancel returns at
// once while the work is still stuck.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "support/UiTest.h"
#include "ui/framework/BackgroundTask.h"
#include "ui/framework/ProgressDlg.h"

namespace {

// Work that runs until it is cancelled or released, and says which of the two ended it.
struct Gate {
    std::atomic<bool> released{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> ended{false};

    int Wait(const CancelToken& token) {
        while (!released && !token.IsCancelled()) std::this_thread::yield();
        sawCancel = token.IsCancelled();
        ended = true;
        return 7;
    }
};

}  // namespace

class BackgroundTaskTest : public QObject {
    Q_OBJECT

private slots:
    void theResultReachesTheUserInterfaceThread() {
        CBackgroundTask task;
        QObject receiver;
        QThread* workThread = nullptr;
        QThread* doneThread = nullptr;
        int result = 0;
        task.Start<int>(
            &receiver,
            [&workThread](const CancelToken&) {
                workThread = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                doneThread = QThread::currentThread();
                result = value;
            });
        QTRY_COMPARE(result, 42);
        QVERIFY(workThread && workThread != qApp->thread());
        QCOMPARE(doneThread, qApp->thread());
        QVERIFY(!task.IsRunning());
    }

    void aCancelReachesTheWorkAndDropsTheResult_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("the task destroyed") << 1;
        QTest::newRow("the receiver destroyed, then the work released") << 2;
    }
    void aCancelReachesTheWorkAndDropsTheResult() {
        QFETCH(int, how);
        auto gate = std::make_shared<Gate>();
        auto task = std::make_unique<CBackgroundTask>();
        auto receiver = std::make_unique<QObject>();
        bool delivered = false;
        task->Start<int>(
            receiver.get(), [gate](const CancelToken& token) { return gate->Wait(token); },
            [&delivered](int) { delivered = true; });
        QVERIFY(task->IsRunning());
        if (how == 0) task->Cancel();
        if (how == 1) task.reset();
        if (how == 2) {
            receiver.reset();
            gate->released = true;
        }
        QTRY_VERIFY(gate->ended);
        QCOMPARE(gate->sawCancel.load(), how != 2);
        // The finished thread's notice has had its turn of the event loop.
        QTest::qWait(50);
        QVERIFY(!delivered);
    }

    void startingAgainCancelsTheRunStillGoing() {
        auto first = std::make_shared<Gate>();
        CBackgroundTask task;
        QObject receiver;
        QList<int> delivered;
        task.Start<int>(
            &receiver, [first](const CancelToken& token) { return first->Wait(token); },
            [&delivered](int value) { delivered << value; });
        task.Start<int>(
            &receiver, [](const CancelToken&) { return 8; },
            [&delivered](int value) { delivered << value; });
        QTRY_VERIFY(first->ended);
        QVERIFY(first->sawCancel);
        QTRY_COMPARE(delivered, QList<int>{8});
        QTest::qWait(50);
        QCOMPARE(delivered, QList<int>{8});
    }

    void quickWorkShowsNoProgressWindow() {
        QWidget window;
        bool progressShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (qobject_cast<CProgressDlg*>(QApplication::activeModalWidget())) {
                progressShown = true;
            }
        });
        watch.start(5);
        CBackgroundTask task;
        const std::optional<int> result =
            task.RunWithProgress<int>(&window, "Working...", [](const CancelToken&) { return 5; });
        QCOMPARE(result, std::optional<int>(5));
        QVERIFY(!progressShown);
        QVERIFY(!QApplication::overrideCursor());
    }

    void slowWorkShowsProgressAndFinishes() {
        auto gate = std::make_shared<Gate>();
        QString message;
        QTimer::singleShot(CBackgroundTask::kQuietMs.count() + 100, [&] {
            if (auto* progress = qobject_cast<CProgressDlg*>(QApplication::activeModalWidget())) {
                message = progress->MessageLabel()->text();
            }
            gate->released = true;
        });
        CBackgroundTask task;
        const std::optional<int> result = task.RunWithProgress<int>(
            nullptr, "Working...", [gate](const CancelToken& token) { return gate->Wait(token); });
        QCOMPARE(result, std::optional<int>(7));
        QCOMPARE(message, QString("Working..."));
        QVERIFY(!gate->sawCancel);
    }

    void cancelReturnsAtOnceWhileTheWorkIsStuck() {
        // Work that does not look at its token, as a blocked call cannot.
        auto stuck = std::make_shared<std::atomic<bool>>(true);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        bool cancelled = false;
        QTimer::singleShot(CBackgroundTask::kQuietMs.count() + 100, [&] {
            auto* progress = qobject_cast<CProgressDlg*>(QApplication::activeModalWidget());
            QVERIFY(progress);
            cancelled = true;
            QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
        });
        CBackgroundTask task;
        const std::optional<int> result =
            task.RunWithProgress<int>(nullptr, "Working...", [stuck, ended](const CancelToken&) {
                while (*stuck) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                *ended = true;
                return 1;
            });
        QVERIFY(cancelled);
        // Back while the work is still stuck: nothing waited for it.
        QVERIFY(!result);
        QVERIFY(!*ended);
        QVERIFY(!task.IsRunning());
        // The abandoned work ends on its own later.
        *stuck = false;
        QTRY_VERIFY(*ended);
    }
};

ORVANE_UI_TEST(BackgroundTaskTest);
#include "framework_background_test.moc"
