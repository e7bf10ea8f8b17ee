// The tray without a tray host (the offscreen platform has none): every call fails quietly and
// the program keeps its menu and its window handling.
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtTest>

#include "desktop/TrayMenuCheck.h"
#include "support/UiTest.h"
#include "ui/icons/Icons.h"
#include "ui/tray/SystemTray.h"

class TrayOffscreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // These checks only make sense where no tray host exists.
        if (QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("this platform has a tray host");
    }

    void everyCallFailsAndChangesNothing() {
        CSystemTray tray;
        QSignalSpy commands(&tray, &CSystemTray::commandTriggered);
        QSignalSpy frames(&tray, &CSystemTray::frameShown);

        // A second Create after a failed one must fail the same way.
        QVERIFY(!tray.Create(QStringLiteral("Orvane"), TrayIcon()));
        QVERIFY(!tray.Create(QStringLiteral("Orvane"), TrayIcon()));
        QVERIFY(!tray.IsAvailable());
        QVERIFY(!tray.SetTooltipText(QStringLiteral("Monitoring 1 of 2 hosts")));
        QVERIFY(!tray.ShowBalloon(QStringLiteral("text"), QStringLiteral("title"), 2, 10));
        QVERIFY(!tray.SetIcon(ProgramIcon()));
        QVERIFY(tray.GetIcon().isNull());
        QVERIFY(!tray.SetIconList(FlashFrames()));
        QVERIFY(!tray.Animate(100, 30));
        QVERIFY(!tray.IsAnimating());
        // Stopping an animation that never started must do nothing.
        tray.StopAnimation();
        QVERIFY(!tray.SetMenuDefaultItem(ID_MINIMIZE));
        // Zero means no default item was set.
        QCOMPARE(tray.MenuDefaultItem(), 0);
        // The refused default item is not shown in bold either.
        QVERIFY(!tray.Action(ID_MINIMIZE)->font().bold());
        tray.RemoveIcon();
        QVERIFY(!tray.AddIcon());

        // Any stray timer would emit frameShown or commandTriggered, which the spies then count.
        QTest::qWait(50);  // lets any stray timer fire
        QCOMPARE(frames.count(), 0);
        QCOMPARE(commands.count(), 0);
        // No tray icon object is left behind by the failed calls.
        QVERIFY(tray.findChild<QSystemTrayIcon*>() == nullptr);
        QVERIFY(tray.GetIcon().isNull());
    }

    void menuItemsReportTheirCommands() {
        CSystemTray tray;
        CheckTrayMenu(tray.Menu());
        QVERIFY(tray.Action(12345) == nullptr);
        // A separator has no command id, so looking up 0 finds nothing.
        QVERIFY(tray.Action(0) == nullptr);  // separators are not commands

        QSignalSpy commands(&tray, &CSystemTray::commandTriggered);
        // Each action carries its id as data and reports it through commandTriggered in trigger
        // order.
        for (int id : {ID_SETTINGS, ID_APP_EXIT, ID_MAXIMIZE}) {
            QAction* action = tray.Action(id);
            QVERIFY(action != nullptr);
            QCOMPARE(action->data().toInt(), id);
            action->trigger();
        }
        QCOMPARE(commands.count(), 3);
        QCOMPARE(commands[0][0].toInt(), int(ID_SETTINGS));
        QCOMPARE(commands[1][0].toInt(), int(ID_APP_EXIT));
        QCOMPARE(commands[2][0].toInt(), int(ID_MAXIMIZE));
    }

    void windowGoesToTheTrayAndComesBack() {
        QWidget window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        CSystemTray::MinimiseToTray(&window);
        QVERIFY(window.isHidden());
        CSystemTray::RestoreFromTray(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());

        // A minimised window comes back un-minimised.
        window.showMinimized();
        CSystemTray::MinimiseToTray(&window);
        QVERIFY(window.isHidden());
        CSystemTray::RestoreFromTray(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));

        // Null windows are accepted and ignored.
        CSystemTray::MinimiseToTray(nullptr);
        CSystemTray::RestoreFromTray(nullptr);
    }
};

ORVANE_UI_TEST(TrayOffscreenTest);
#include "tray_offscreen_test.moc"
