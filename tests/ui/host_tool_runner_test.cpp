// The host commands as the main window starts them: a program that fails within its first
// seconds is reported with the command's message and the reason, without blocking the window
// and without taking the focus from typing; a program that is not installed is reported at
// once, naming the setting that chooses another.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/main/HostToolRunner.h"

class HostToolRunnerTest : public QObject {
    Q_OBJECT

    TempDir m_dir;
    std::unique_ptr<ScopedEnv> m_config;

    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = m_dir / name;
        WriteFileText(path, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

private slots:
    void initTestCase() {
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_dir / "config");
    }

    void aProgramThatFailsLaterIsReportedWithoutTakingTheFocus() {
        QWidget editor;
        auto* line = new QLineEdit(&editor);
        editor.show();
        editor.activateWindow();
        line->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&editor));

        CHostToolRunner runner(&editor);
        QSignalSpy failed(&runner, &CHostToolRunner::failed);
        const std::string opener =
            Script("opener",
                   "sleep 0.3; echo \"opener: no method available for opening $1\" >&2; exit 4\n");
        runner.Run(HostCommandKind::ComputerManagement, opener + " https://#HOSTIP#:9090/system",
                   {"web1", "10.0.0.5", ""});
        // The window keeps working while the program is watched.
        QCOMPARE(runner.Watching(), 1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typing"));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(runner.Watching(), 0);
        const QString text = failed[0][0].toString();
        QCOMPARE(text,
                 QString::fromStdString(
                     "Failed to open remote computer management for host '10.0.0.5'.\n'" + opener +
                     "' ended with exit status 4: opener: no method available for opening "
                     "https://10.0.0.5:9090/system"));

        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        }
        QVERIFY(box);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QVERIFY(!box->isModal());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), &editor);
        QCOMPARE(QApplication::focusWidget(), line);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" on"));
        QCOMPARE(line->text(), QStringLiteral("typing on"));
        box->close();

        // A program that ends well, or is still running when the watch ends, says nothing.
        runner.Run(HostCommandKind::Services, Script("fine", "exit 0\n"), {"web1", "10.0.0.5", ""});
        runner.Run(HostCommandKind::Services, Script("slow", "sleep 1; exit 1\n"),
                   {"web1", "10.0.0.5", ""}, std::chrono::milliseconds(200));
        QTRY_COMPARE(runner.Watching(), 0);
        QTest::qWait(1200);
        QCOMPARE(failed.count(), 1);
    }

    void aProgramThatIsNotInstalledIsReportedAtOnce() {
        ScopedEnv path("PATH", m_dir / "empty");
        CHostToolRunner runner(nullptr);
        QSignalSpy failed(&runner, &CHostToolRunner::failed);
        // The box is modal: answer it once it is up.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        runner.Run(HostCommandKind::EventViewer,
                   HostCommandPrograms::DefaultTemplate(HostCommandKind::EventViewer),
                   {"web1", "10.0.0.5", ""});
        QCOMPARE(failed.count(), 1);
        QCOMPARE(runner.Watching(), 0);
        const QString text = failed[0][0].toString();
        QVERIFY2(text.startsWith("Failed to view remote event log for host '10.0.0.5'.\nNo "
                                 "terminal program was found"),
                 qPrintable(text));
        QVERIFY2(text.contains("the \"Event Viewer\" line of Settings"), qPrintable(text));
    }
};

ORVANE_UI_TEST(HostToolRunnerTest);
#include "host_tool_runner_test.moc"
