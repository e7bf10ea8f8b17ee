#include <sys/stat.h>

#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <optional>
#include <thread>

#include "support/UiTest.h"
#include "ui/app/InstanceChecker.h"

// Two starts of the program, played by two checkers on a private folder: the later one
// waits for the first to publish itself and hands its argument over.
class InstanceCheckerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString Folder() {
        ::chmod(m_dir.path().toLocal8Bit().constData(), 0700);
        return m_dir.path();
    }

    // Runs a later start on another thread; returns what the first instance received.
    std::optional<std::optional<QString>> HandOver(CInstanceChecker& first,
                                                   std::optional<QString> argument, bool* found) {
        std::optional<std::optional<QString>> received;
        std::atomic<bool> done{false};
        std::thread later([&] {
            CInstanceChecker second(Folder());
            second.LockStartup();
            *found = second.FindRunningInstance();
            if (*found) second.HandOverToRunningInstance(argument);
            done = true;
        });
        if (!first.PublishWindow([&](std::optional<QString> arg) { received = arg; })) {
            later.join();
            return {};
        }
        // The hand-over is answered by this thread's event loop.
        for (int i = 0; i < 1000 && !done; ++i) QTest::qWait(10);
        later.join();
        return received;
    }

private slots:
    void laterStartWaitsForThePublishedWindowAndHandsItsArgumentOver() {
        CInstanceChecker first(Folder());
        first.LockStartup();
        QVERIFY(!first.FindRunningInstance());
        bool found = false;
        auto received = HandOver(first, QString("/home/u/servers.orv"), &found);
        QVERIFY(found);
        QVERIFY(received.has_value());
        QCOMPARE(received->value_or("none"), QString("/home/u/servers.orv"));
    }

    void aStartWithoutArgumentOnlyWakesTheFirst() {
        CInstanceChecker first(Folder());
        first.LockStartup();
        bool found = false;
        auto received = HandOver(first, std::nullopt, &found);
        QVERIFY(found);
        QVERIFY(received.has_value());
        QVERIFY(!received->has_value());
    }

    void aFolderOthersCanEnterIsNotUsed() {
        QTemporaryDir open;
        ::chmod(open.path().toLocal8Bit().constData(), 0777);
        CInstanceChecker first(open.path());
        first.LockStartup();
        QVERIFY(!first.PublishWindow([](std::optional<QString>) {}));
        first.ReleaseStartup();
    }
};

ORVANE_UI_TEST(InstanceCheckerTest);
#include "instance_checker_test.moc"
