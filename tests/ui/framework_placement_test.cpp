// Where a window goes when it opens: fully on a connected screen's available area, maximised
// when larger than the screen, whatever placement was stored before.
#include <QScreen>
#include <QtTest>

#include "config/Registry.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/framework/MyDialog.h"
#include "ui/framework/ScreenFit.h"

namespace {

// Registry key the stored placement is written under; each restore row passes the same key to
// RestorePlacement, so the two must stay in step.
const std::string kKey = "Software\\Quenbury\\Orvane\\Settings\\Placement Test";

// Stores a placement as four DWORD values; a negative coordinate such as -11 goes in as its 32-bit
// two's-complement pattern through the uint32_t cast.
void StorePlacement(QPoint pos, QSize size) {
    CRegistry reg;
    // QVERIFY in this void helper returns from the helper only: on failure the values are not
    // written, and the calling test function goes on.
    QVERIFY(reg.Create(HKEY_CURRENT_USER, "%s", kKey.c_str()) == ERROR_SUCCESS);
    reg.WriteDword("HorizPos", static_cast<uint32_t>(pos.x()));
    reg.WriteDword("VertPos", static_cast<uint32_t>(pos.y()));
    reg.WriteDword("HorizSize", static_cast<uint32_t>(size.width()));
    reg.WriteDword("VertSize", static_cast<uint32_t>(size.height()));
}

}  // namespace

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around every test function and around every data row, so
    // whatever m_home holds is begun and ended once per row.
    void init() { m_home.Begin(); }
    void cleanup() { m_home.End(); }

    void frameGoesOntoAScreen_data() {
        // Order matters: the first area is the primary, which a frame off every listed screen is
        // moved onto.
        QTest::addColumn<QList<QRect>>("screens");  // available areas, the primary first
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<bool>("maximise");
        // The available areas already leave out the panels, so fitting works only against these
        // rectangles.
        const QRect laptop(0, 0, 1366, 728);             // a panel of 40 below
        const QRect topPanel(0, 32, 1920, 1048);         // a panel of 32 above
        const QRect right(1366, 0, 2560, 1400);          // a second screen to the right
        const QList<QRect> both{laptop, right};
        QTest::newRow("inside: unchanged")
            << both << QRect(100, 100, 600, 400) << QRect(100, 100, 600, 400) << false;
        QTest::newRow("title bar above the top (y = -11)")
            << both << QRect(40, -11, 600, 400) << QRect(40, 0, 600, 400) << false;
        QTest::newRow("left of the first screen")
            << both << QRect(-300, 40, 600, 400) << QRect(0, 40, 600, 400) << false;
        QTest::newRow("below a top panel")
            << QList<QRect>{topPanel} << QRect(200, 5, 600, 400) << QRect(200, 32, 600, 400)
            << false;
        // Worked example: the right edge 1000 + 600 = 1600 passes 1366, so x = 1366 - 600 = 766;
        // the bottom 600 + 400 = 1000 passes 728, so y = 728 - 400 = 328.
        QTest::newRow("past the bottom right")
            << QList<QRect>{laptop} << QRect(1000, 600, 600, 400) << QRect(766, 328, 600, 400) << false;
        QTest::newRow("on the second screen: stays there")
            << both << QRect(2000, 300, 600, 400) << QRect(2000, 300, 600, 400) << false;
        // The frame overlaps only the second screen (x 1366..1800, y 1200..1400), so it is fitted
        // there: x moves up to 1366, and the bottom 1600 passes 1400, giving y = 1400 - 400 =
        // 1000.
        QTest::newRow("mostly on the second screen: fitted to it")
            << both << QRect(1200, 1200, 600, 400) << QRect(1366, 1000, 600, 400) << false;
        // With only the laptop left, x = 1366 - 600 = 766, and y = 300 already fits.
        QTest::newRow("second screen removed since: onto the primary")
            << QList<QRect>{laptop} << QRect(2000, 300, 600, 400) << QRect(766, 300, 600, 400)
            << false;
        QTest::newRow("far off every screen: onto the primary")
            << both << QRect(-5000, -5000, 600, 400) << QRect(0, 0, 600, 400) << false;
        // Equal to the area is not larger than it: the frame is moved to (0, 0), not maximised.
        QTest::newRow("exactly the screen's size")
            << QList<QRect>{laptop} << QRect(10, 10, 1366, 728) << QRect(0, 0, 1366, 728)
            << false;
        // Height 800 exceeds the laptop's 728, so the result is the whole available area of that
        // screen plus the maximise flag.
        QTest::newRow("higher than the screen: maximised")
            << both << QRect(50, 50, 900, 800) << laptop << true;
        // Width 2700 exceeds the second screen's 2560, so it is maximised on the screen it lies
        // on, not on the primary.
        QTest::newRow("wider than the second screen: maximised on it")
            << both << QRect(1400, 10, 2700, 600) << right << true;
        // With no screens at all, the frame is returned as given, even though it is partly
        // negative.
        QTest::newRow("no screen: unchanged")
            << QList<QRect>{} << QRect(-40, -11, 600, 400) << QRect(-40, -11, 600, 400) << false;
    }
    void frameGoesOntoAScreen() {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, frame);
        QFETCH(QRect, placed);
        QFETCH(bool, maximise);
        // FitOntoScreen is given the screens as a list, so these cases run without any real
        // monitors.
        const ScreenFit fit = FitOntoScreen(frame, screens);
        QCOMPARE(fit.frame, placed);
        QCOMPARE(fit.maximise, maximise);
    }

    // The stored placement goes through the same fitting (the offscreen screen is 800 x 800).
    void restoredPlacementIsFittedOntoTheScreen_data() {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QSize>("storedSize");
        QTest::addColumn<QPoint>("restored");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("on screen") << QPoint(120, 80) << QSize(520, 410) << QPoint(120, 80)
                                   << false;
        QTest::newRow("y = -11") << QPoint(60, -11) << QSize(520, 410) << QPoint(60, 0) << false;
        // Fitted onto the only screen: x = 800 - 520 - 8 = 272, which leaves 8 pixels to the right
        // edge, and y = 90 already fits.
        QTest::newRow("on a screen gone") << QPoint(2400, 90) << QSize(520, 410)
                                          << QPoint(800 - 520 - 8, 90) << false;
        // 1200 x 900 exceeds 800 x 800 in both directions, so the window is maximised and placed
        // at the origin.
        QTest::newRow("larger than the screen")
            << QPoint(30, 30) << QSize(1200, 900) << QPoint(0, 0) << true;
    }
    void restoredPlacementIsFittedOntoTheScreen() {
        QFETCH(QPoint, stored);
        QFETCH(QSize, storedSize);
        QFETCH(QPoint, restored);
        QFETCH(bool, maximised);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Every expected position in the data rows assumes this 800 x 800 available area.
        QCOMPARE(screen, QRect(0, 0, 800, 800));
        StorePlacement(stored, storedSize);

        CMyDialog dialog;
        dialog.resize(400, 300);
        // The dialog is initialised and its resizing turned on before the placement is restored,
        // the same order used for the font-scale checks.
        dialog.InitDialog();
        dialog.Resize().Enable(true);
        dialog.RestorePlacement(true, true, kKey);
        QCOMPARE(dialog.pos(), restored);
        QCOMPARE(dialog.windowState().testFlag(Qt::WindowMaximized), maximised);
        // Whole, title bar included, even when it is restored from maximised.
        QVERIFY(screen.contains(QRect(dialog.pos(), dialog.size())));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(screen.contains(dialog.frameGeometry()));
    }

private:
    PerTestHome m_home;
};

ORVANE_UI_TEST(PlacementTest);
#include "framework_placement_test.moc"
