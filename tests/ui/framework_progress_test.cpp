// The progress dialog: it ends when the caller's busy flags clear, with 2 when Cancel was
// pressed by then, and stays open while cancelled work goes on unless the caller's cancel step
// leaves the work to end in the background.
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <thread>

#include "support/UiTest.h"
#include "ui/framework/ProgressDlg.h"

// Drives CProgressDlg with caller-owned atomic flags set from worker threads, started from a
// zero-delay timer so that exec() is already running.
class ProgressTest : public QObject {
    Q_OBJECT

private slots:
    // A cancel flag that is already 1 before exec makes the result 2 even though the work finishes
    // normally.
    void endsWhenBothFlagsClear_data() {
        QTest::addColumn<int>("cancel");
        QTest::addColumn<int>("result");
        QTest::newRow("work done") << 0 << 1;
        QTest::newRow("cancel requested elsewhere") << 1 << 2;
    }
    void endsWhenBothFlagsClear() {
        QFETCH(int, cancel);
        QFETCH(int, result);
        // These are atomic because a worker thread writes them while the dialog's event loop reads
        // them.
        std::atomic<int> busy1{1}, busy2{1}, cancelFlag{cancel};
        std::thread worker;
        CProgressDlg dialog;
        // The dialog keeps raw pointers to these locals, so they must outlive exec() and the
        // worker, which is joined afterwards.
        dialog.m_pBusy1 = &busy1;
        dialog.m_pBusy2 = &busy2;
        dialog.m_pCancel = &cancelFlag;
        dialog.m_strMessage = QStringLiteral("Connecting to host...");
        // The work ends on another thread once the dialog runs; the first flag clears first.
        QTimer::singleShot(0, &dialog, [&] {
            QCOMPARE(dialog.MessageLabel()->text(), QStringLiteral("Connecting to host..."));
            // Only the prefix is compared: the title carries the elapsed time, still under ten
            // seconds this early.
            QVERIFY(dialog.windowTitle().startsWith("Progress [00:00:0"));
            worker = std::thread([&] {
                // busy1 clears before busy2, so the dialog must wait for the second flag as well,
                // not end on the first.
                busy1 = 0;
                std::this_thread::yield();
                busy2 = 0;
            });
        });
        QCOMPARE(dialog.exec(), result);
        // The worker captures locals by reference and may still be running when exec returns, so
        // it is joined before they go out of scope.
        worker.join();
    }

    void cancelWaitsForTheWorkToStop() {
        std::atomic<int> busy{1}, idle{0}, cancel{0};
        std::thread worker;
        CProgressDlg dialog;
        dialog.m_pBusy1 = &busy;
        dialog.m_pBusy2 = &idle;
        dialog.m_pCancel = &cancel;
        bool stayedOpen = false;
        QString status;
        QTimer::singleShot(0, &dialog, [&] {
            // Button, Escape and close all ask to cancel; cancel ends up exactly 1, so the
            // repeated requests do not add up.
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
            // Read right after the requests, while busy is still 1, to see the dialog mid-cancel
            // rather than after it ends.
            status = dialog.MessageLabel()->text();
            stayedOpen = dialog.isVisible();
            // The work notices the request and stops.
            worker = std::thread([&] {
                while (cancel.load() == 0) std::this_thread::yield();
                // busy clears only after the worker has seen cancel set, so exec cannot return
                // before the request has reached the work.
                busy = 0;
            });
        });
        QCOMPARE(dialog.exec(), 2);
        worker.join();
        QVERIFY(stayedOpen);
        QCOMPARE(status, QStringLiteral("Cancelling action..."));
        QCOMPARE(cancel.load(), 1);
    }

    void cancelBreaksOffTheWorkOnce_data() {
        QTest::addColumn<bool>("leaveWork");
        // When m_cancelWork returns true, the dialog closes at once and leaves the work running;
        // when it returns false, the dialog waits for the busy flag as before.
        QTest::newRow("work left to end in the background") << true;
        QTest::newRow("work broken off, then waited for") << false;
    }
    void cancelBreaksOffTheWorkOnce() {
        QFETCH(bool, leaveWork);
        std::atomic<int> busy{1}, idle{0}, cancel{0};
        int calls = 0;
        CProgressDlg dialog;
        dialog.m_pBusy1 = &busy;
        dialog.m_pBusy2 = &idle;
        dialog.m_pCancel = &cancel;
        dialog.m_cancelWork = [&] {
            ++calls;
            // In the broken-off case, the callback itself stops the work by clearing busy, which
            // lets the waiting dialog end.
            if (!leaveWork) busy = 0;
            return leaveWork;
        };
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            // A second request by Escape checks that the callback is called once per dialog (calls
            // == 1).
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog.exec(), 2);
        QCOMPARE(calls, 1);
        QCOMPARE(cancel.load(), 1);
        // Left to end on its own, the work is still busy when the window has closed.
        QCOMPARE(busy.load(), leaveWork ? 1 : 0);
    }

    void withoutCallerFlagsItEndsCancelled() {
        CProgressDlg dialog;
        QCOMPARE(dialog.m_strMessage, QStringLiteral("No Message..."));
        // Without caller flags set, exec still returns, with the cancelled result 2.
        QCOMPARE(dialog.exec(), 2);
    }

    void captionShowsTheElapsedTime_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("caption");
        QTest::newRow("start") << qint64(0) << "Progress [00:00:00]";
        // 3725 s = 1 h (3600) + 2 min (120) + 5 s, giving 01:02:05.
        QTest::newRow("minutes") << qint64(3725) << "Progress [01:02:05]";
        // 86399 = 23 x 3600 + 59 x 60 + 59, the largest count that still fits in HH:MM:SS below
        // one day.
        QTest::newRow("last second of a day") << qint64(86399) << "Progress [23:59:59]";
    }
    void captionShowsTheElapsedTime() {
        QFETCH(qint64, seconds);
        QFETCH(QString, caption);
        // Caption is static, so the format is checked without a running dialog or a timer.
        QCOMPARE(CProgressDlg::Caption(seconds), caption);
    }
};

ORVANE_UI_TEST(ProgressTest);
#include "framework_progress_test.moc"
