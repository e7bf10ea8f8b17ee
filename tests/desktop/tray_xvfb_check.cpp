// The tray icon against a real tray host (trayer on Xvfb, started by xvfb.sh): docking, tip,
// menu, double click, balloon, flash, removal and the tray host's restart.
#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>
#include <memory>

#include "desktop/TrayMenuCheck.h"
#include "ui/icons/Icons.h"
#include "ui/tray/SystemTray.h"

namespace {

// Upper bound in milliseconds for the polling waits below on the X server and the tray host.
constexpr int kWaitMs = 10000;

// Qt's window for the icon, the one the tray host embeds.
QWidget* IconWindow() {
    QWidget* found = nullptr;
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Matched by class name because these window classes are Qt's private ones; inherits
        // checks the meta-object's class name.
        if (w->inherits("QSystemTrayIconSys") && w->isVisible()) {
            found = w;
            ++count;
        }
    }
    // Null unless exactly one visible icon window exists, so an extra window left over after
    // re-adding fails the lookups instead of picking one.
    return count == 1 ? found : nullptr;
}

// Docked: the icon's X window has been reparented from the root into the tray host.
bool Docked() {
    QWidget* window = IconWindow();
    if (!window) return false;
    // xwininfo -tree prints the root and parent window ids; equal ids mean the window still sits
    // directly under the root.
    QProcess info;
    info.start(QStringLiteral("xwininfo"),
               {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(window->winId())});
    // A hung or missing xwininfo counts as not docked; callers poll this in a QTRY loop and try
    // again.
    if (!info.waitForFinished(5000)) return false;
    const QString out = QString::fromLocal8Bit(info.readAllStandardOutput());
    const auto root =
        QRegularExpression(QStringLiteral("Root window id: (0x[0-9a-f]+)")).match(out);
    const auto parent =
        QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)")).match(out);
    return root.hasMatch() && parent.hasMatch() && root.captured(1) != parent.captured(1);
}

// The balloon Qt shows for the icon, when one is up.
QWidget* Balloon() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QBalloonTip") && w->isVisible()) return w;
    return nullptr;
}

bool HasLabel(QWidget* w, const QString& text) {
    // Exact comparison, so the test passes only when some label holds precisely the expected,
    // already shortened text.
    for (QLabel* label : w->findChildren<QLabel*>())
        if (label->text() == text) return true;
    return false;
}

}  // namespace

class TrayXvfbCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The tray host may still be starting when the test begins, so availability is polled
        // instead of checked once.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kWaitMs);
        if (!QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("no tray host on this display");
        // One tray object serves every test function, which run in declaration order, so later
        // ones see the tooltip, icon, default item and removal left by earlier ones.
        m_tray = std::make_unique<CSystemTray>();
        // Kept to compare cache keys: copies of a QIcon share its data and so its key, which
        // proves the same icon is shown.
        m_normal = TrayIcon();
        QVERIFY(m_tray->Create(QStringLiteral("Orvane"), m_normal));
        QVERIFY(m_tray->IsAvailable());
    }

    // A failed check may leave a flash running; the next one starts from the normal icon.
    void cleanup() {
        if (m_tray) m_tray->StopAnimation();
    }

    void iconIsDockedWithItsTip() {
        QTRY_VERIFY_WITH_TIMEOUT(Docked(), kWaitMs);
        QCOMPARE(IconWindow()->toolTip(), QStringLiteral("Orvane"));
        QCOMPARE(m_tray->GetIcon().cacheKey(), m_normal.cacheKey());

        // The icon is drawn where the tray host placed it: its navy frame shows on screen.
        QSystemTrayIcon* icon = m_tray->findChild<QSystemTrayIcon*>();
        QImage shot;
        // Grabs the whole screen again on each try, since the host may paint the icon after
        // docking it; the icon's geometry is in screen coordinates.
        auto navyPixels = [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return CountNear(shot, icon->geometry(), QColor(0x1f, 0x4e, 0x79));
        };
        // At least 20 pixels close to the frame colour inside the icon's area; a few stray pixels
        // would not pass.
        QTRY_VERIFY_WITH_TIMEOUT(navyPixels() >= 20, kWaitMs);
        const QString picture = qEnvironmentVariable("ORVANE_TRAY_SCREENSHOT");
        // The last grab is saved only when the variable names a file.
        if (!picture.isEmpty()) shot.save(picture);

        const QString longTip(300, QLatin1Char('x'));
        QVERIFY(m_tray->SetTooltipText(longTip));
        // The tooltip is expected to be cut to its first 127 characters.
        QCOMPARE(IconWindow()->toolTip(), longTip.left(127));
        QVERIFY(m_tray->SetTooltipText(QStringLiteral("Monitoring 2 of 3 hosts")));
        QCOMPARE(IconWindow()->toolTip(), QStringLiteral("Monitoring 2 of 3 hosts"));
    }

    void menuAndDoubleClick() {
        QSystemTrayIcon* icon = m_tray->findChild<QSystemTrayIcon*>();
        QVERIFY(icon);
        // The menu Qt shows must be the tray's own object, not another menu.
        QCOMPARE(icon->contextMenu(), m_tray->Menu());
        CheckTrayMenu(icon->contextMenu());

        QSignalSpy commands(m_tray.get(), &CSystemTray::commandTriggered);
        // Setting a default item bolds its action and makes it the menu's default, the command a
        // double click runs.
        QVERIFY(m_tray->SetMenuDefaultItem(ID_MINIMIZE));
        QVERIFY(m_tray->Action(ID_MINIMIZE)->font().bold());
        QCOMPARE(icon->contextMenu()->defaultAction(), m_tray->Action(ID_MINIMIZE));
        // Emitting activated directly drives the tray's handler without any X input.
        emit icon->activated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(commands.count(), 1);
        // The signal's first argument is the command number.
        QCOMPARE(commands[0][0].toInt(), int(ID_MINIMIZE));

        // The other command takes over; a single click runs nothing.
        QVERIFY(m_tray->SetMenuDefaultItem(ID_MAXIMIZE));
        QVERIFY(!m_tray->Action(ID_MINIMIZE)->font().bold());
        QVERIFY(m_tray->Action(ID_MAXIMIZE)->font().bold());
        // Trigger is a single click, so the count stays at one.
        emit icon->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(commands.count(), 1);
        // A double click on the icon's own window.
        QTest::mouseDClick(IconWindow(), Qt::LeftButton);
        QTRY_COMPARE(commands.count(), 2);
        QCOMPARE(commands[1][0].toInt(), int(ID_MAXIMIZE));

        // An unknown command number is refused and the previous default stays.
        QVERIFY(!m_tray->SetMenuDefaultItem(12345));
        QCOMPARE(m_tray->MenuDefaultItem(), int(ID_MAXIMIZE));
    }

    void balloonShows() {
        // 300 extra characters push the text past the 255 the balloon is expected to keep; the
        // 80-character title is expected to be cut to 63.
        const QString text = QStringLiteral("Host: server1 (192.168.1.20).\n") + QString(300, 'y');
        QVERIFY(m_tray->ShowBalloon(text, QString(80, 't'), 2, 10));
        QTRY_VERIFY_WITH_TIMEOUT(Balloon() != nullptr, kWaitMs);
        QVERIFY(HasLabel(Balloon(), text.left(255)));
        QVERIFY(HasLabel(Balloon(), QString(63, 't')));
    }

    void flashCyclesTheFramesAndPutsTheIconBack() {
        const std::vector<QIcon> frames = FlashFrames();
        QVERIFY(m_tray->SetIconList(frames));
        QList<int> shown;
        QList<qint64> keys;
        // Each frame records its index together with the icon the tray shows at that moment, so
        // both can be checked against each other.
        auto record = connect(m_tray.get(), &CSystemTray::frameShown, this, [&](int index) {
            shown << index;
            keys << m_tray->GetIcon().cacheKey();
        });
        // A failed check returns early; the recorder must not outlive the lists it fills.
        const auto disconnectRecorder = qScopeGuard([&] { disconnect(record); });

        QVERIFY(m_tray->Animate(20, 0));
        QVERIFY(m_tray->IsAnimating());
        // Twelve frames cover one full cycle of ten and two more, checking the wrap: the eleventh
        // shows index 0, the twelfth index 1.
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 12, kWaitMs);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(shown[i], i % 10);
            QCOMPARE(keys[i], frames[i % 10].cacheKey());
        }

        // A second firing starts the flash again from its first frame.
        shown.clear();
        keys.clear();
        // Firing again while the flash runs restarts it at frame 0.
        QVERIFY(m_tray->Animate(20, 0));
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 3, kWaitMs);
        QCOMPARE(shown.mid(0, 3), (QList<int>{0, 1, 2}));

        m_tray->StopAnimation();
        QVERIFY(!m_tray->IsAnimating());
        // After stopping, the normal icon is back and no further frames arrive during the next 100
        // ms.
        QCOMPARE(m_tray->GetIcon().cacheKey(), m_normal.cacheKey());
        const qsizetype after = shown.size();
        QTest::qWait(100);
        QCOMPARE(shown.size(), after);
    }

    void flashEndsByItselfWithTheIconSetMeanwhile() {
        const QIcon meanwhile = ProgramIcon();
        // With a second argument of 1 the flash ends without StopAnimation, and an icon set during
        // it is the one left afterwards, not m_normal.
        QVERIFY(m_tray->Animate(50, 1));
        QVERIFY(m_tray->SetIcon(meanwhile));
        QTRY_VERIFY_WITH_TIMEOUT(!m_tray->IsAnimating(), kWaitMs);
        QCOMPARE(m_tray->GetIcon().cacheKey(), meanwhile.cacheKey());
        // Puts the normal icon back for the functions that follow.
        QVERIFY(m_tray->SetIcon(m_normal));
        QCOMPARE(m_tray->GetIcon().cacheKey(), m_normal.cacheKey());
    }

    void removeAndAddAgain() {
        // Set before removal to check that adding the icon again keeps the tooltip.
        QVERIFY(m_tray->SetTooltipText(QStringLiteral("Monitoring 2 of 3 hosts")));
        m_tray->RemoveIcon();
        QTRY_VERIFY_WITH_TIMEOUT(IconWindow() == nullptr, kWaitMs);
        // A balloon is refused while the icon is removed.
        QVERIFY(!m_tray->ShowBalloon(QStringLiteral("text"), QStringLiteral("title"), 1, 5));
        QVERIFY(m_tray->AddIcon());
        QTRY_VERIFY_WITH_TIMEOUT(Docked(), kWaitMs);
        QCOMPARE(IconWindow()->toolTip(), QStringLiteral("Monitoring 2 of 3 hosts"));
    }

    // Last: it replaces the tray host that xvfb.sh started with one of its own.
    void comesBackWhenTheTrayHostRestarts() {
        // Both values come from the environment set by xvfb.sh; without them the host cannot be
        // restarted here.
        const int pid = qEnvironmentVariableIntValue("ORVANE_TRAY_HOST_PID");
        QStringList command = QProcess::splitCommand(qEnvironmentVariable("ORVANE_TRAY_HOST"));
        if (pid <= 0 || command.isEmpty()) QSKIP("the tray host was not started by xvfb.sh");

        // Stops the host the script started; the tray must then report that no host is available.
        QVERIFY(::kill(pid, SIGTERM) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!QSystemTrayIcon::isSystemTrayAvailable(), kWaitMs);
        QVERIFY(!m_tray->IsAvailable());
        // A tooltip changed while no host runs must show once the icon docks again.
        QVERIFY(m_tray->SetTooltipText(QStringLiteral("Monitoring 1 of 3 hosts")));

        // Kept as a member so cleanupTestCase can stop this host.
        m_host = std::make_unique<QProcess>();
        m_host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // takeFirst leaves only the arguments in command.
        m_host->start(command.takeFirst(), command);
        QVERIFY(m_host->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(Docked(), kWaitMs);
        QVERIFY(m_tray->IsAvailable());
        QCOMPARE(IconWindow()->toolTip(), QStringLiteral("Monitoring 1 of 3 hosts"));

        // A removed icon stays away when the tray host restarts.
        m_tray->RemoveIcon();
        QTRY_VERIFY_WITH_TIMEOUT(IconWindow() == nullptr, kWaitMs);
        m_host->terminate();
        QVERIFY(m_host->waitForFinished(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!QSystemTrayIcon::isSystemTrayAvailable(), kWaitMs);
        // Same program and arguments as the first start.
        m_host->start(m_host->program(), m_host->arguments());
        QVERIFY(m_host->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kWaitMs);
        QTest::qWait(2500);  // longer than the tray's look-out for its host
        QVERIFY(IconWindow() == nullptr);
    }

    void cleanupTestCase() {
        // The tray is destroyed before the host is stopped.
        m_tray.reset();
        if (m_host) {
            m_host->terminate();
            m_host->waitForFinished(5000);
        }
    }

private:
    static int CountNear(const QImage& image, const QRect& area, const QColor& colour) {
        int count = 0;
        // Clipped to the image so pixelColor is never asked for a point outside it, as with an
        // icon partly off screen.
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts when its channel differences add up to under 40, e.g.
                // 0x20,0x50,0x7a differs by 1+2+1 = 4; the bool adds 0 or 1.
                count += qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                             qAbs(c.blue() - colour.blue()) <
                         40;
            }
        }
        return count;
    }

    std::unique_ptr<CSystemTray> m_tray;
    QIcon m_normal;
    // Null until the restart test starts a host of its own.
    std::unique_ptr<QProcess> m_host;
};

QTEST_MAIN(TrayXvfbCheck)
#include "tray_xvfb_check.moc"
