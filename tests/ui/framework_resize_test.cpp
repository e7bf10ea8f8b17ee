// The resize engine: share arithmetic with carried remainders, clamping, and the engine on a
// real window (following resizes, fixed size while off, tracking sizes, gripper).
#include <QPushButton>
#include <QSizeGrip>
#include <QtTest>

#include "support/UiTest.h"
#include "ui/framework/ResizeCtrl.h"

// Tests ApplyShare's arithmetic directly, then CResizeCtrl attached to plain QWidgets.
class ResizeTest : public QObject {
    Q_OBJECT

private slots:
    // Rows cover both signs, shares that divide 100 evenly and shares that do not, and the ends 0
    // and 100.
    void sharesOfOnePixelStepsAddUpExactly_data() {
        QTest::addColumn<int>("share");
        QTest::addColumn<int>("step");
        QTest::newRow("half, growing") << 50 << 1;
        QTest::newRow("half, shrinking") << 50 << -1;
        QTest::newRow("a third, growing") << 33 << 1;
        QTest::newRow("one part, growing") << 1 << 1;
        QTest::newRow("all, shrinking") << 100 << -1;
        QTest::newRow("none") << 0 << 1;
    }
    void sharesOfOnePixelStepsAddUpExactly() {
        QFETCH(int, share);
        QFETCH(int, step);
        int value = 1000;
        int remainder = 0;
        int total = 0;
        for (int i = 0; i < 997; ++i) {
            // remainder is carried between calls by reference; with share 33 and step 1, three
            // steps total 99 hundredths and leave the value at 1000, and the fourth reaches 132
            // and moves it to 1001.
            value = ApplyShare(value, step, share, 100, false, remainder);
            total += step;
            // Truncated toward zero, as one step of the whole change would give.
            QCOMPARE(value, 1000 + total * share / 100);
        }
        // Going back one pixel at a time ends exactly where it started.
        for (int i = 0; i < 997; ++i)
            value = ApplyShare(value, -step, share, 100, false, remainder);
        // Retracing the 997 steps must return both the value and the carried remainder to their
        // start, so rounding does not drift over many small resizes.
        QCOMPARE(value, 1000);
        QCOMPARE(remainder, 0);
    }

    void extentsClampAtZeroAndComeBack_data() {
        QTest::addColumn<int>("stepSize");
        QTest::newRow("one step") << 30;
        QTest::newRow("one-pixel steps") << 1;
        QTest::newRow("seven-pixel steps") << 7;
    }
    // Worked example: width 10 shrinking 70 at share 100 would reach -60 but stops at 0, and
    // growing 70 gives 10 again, so the 60 below zero must be remembered through remainder.
    void extentsClampAtZeroAndComeBack() {
        QFETCH(int, stepSize);
        // At share 50 the 70 pixels become 35: 10 - 35 would be -25 and clamps to 0, then 35 back
        // gives 10.
        for (int share : {100, 50}) {
            int width = 10;
            int remainder = 0;
            int shrunk = 0;
            while (shrunk < 70) {
                // The last step is cut so the total is exactly 70 for any step size, for example
                // 30, 30, 10.
                const int step = std::min(stepSize, 70 - shrunk);
                // The true argument asks for clamping, as for a width or height.
                width = ApplyShare(width, -step, share, 100, true, remainder);
                shrunk += step;
                QVERIFY2(width >= 0, "an extent went below 0");
            }
            QCOMPARE(width, 0);
            int grown = 0;
            while (grown < 70) {
                const int step = std::min(stepSize, 70 - grown);
                width = ApplyShare(width, step, share, 100, true, remainder);
                grown += step;
            }
            QCOMPARE(width, 10);
        }
        // Positions are not clamped.
        int remainder = 0;
        // With clamping off, as for a position, 5 - 30 gives -25.
        QCOMPARE(ApplyShare(5, -30, 100, 100, false, remainder), -25);
    }

    // Shares are given as left, top, width and height out of 100 parts; left plus width and top
    // plus height may each be at most 100.
    void addControlRejectsBadShares_data() {
        QTest::addColumn<QList<int>>("shares");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("stretch") << QList<int>{0, 0, 100, 100} << true;
        QTest::newRow("corner") << QList<int>{100, 100, 0, 0} << true;
        // 50 + 50 and 40 + 60 are exactly 100, the largest accepted sums.
        QTest::newRow("halves") << QList<int>{50, 40, 50, 60} << true;
        QTest::newRow("negative") << QList<int>{-1, 0, 0, 0} << false;
        QTest::newRow("above parts") << QList<int>{0, 101, 0, 0} << false;
        QTest::newRow("left and width above parts") << QList<int>{60, 0, 41, 0} << false;
        QTest::newRow("top and height above parts") << QList<int>{0, 50, 0, 51} << false;
    }
    void addControlRejectsBadShares() {
        QFETCH(QList<int>, shares);
        QFETCH(bool, accepted);
        QWidget window;
        window.resize(200, 100);
        QWidget child(&window);
        CResizeCtrl resize;
        // Attach comes before AddControl here, as in every test in this file.
        QVERIFY(resize.Attach(&window, true));
        QCOMPARE(resize.AddControl(&child, shares[0], shares[1], shares[2], shares[3]), accepted);
        // A null control is refused whatever the shares.
        QVERIFY(!resize.AddControl(nullptr, 0, 0, 0, 0));
    }

    void controlsFollowTheWindowInManySmallSteps() {
        QWidget window;
        window.resize(400, 300);
        auto* list = new QWidget(&window);
        list->setGeometry(10, 10, 300, 200);
        auto* close = new QPushButton(&window);
        close->setGeometry(320, 260, 70, 30);
        auto* half = new QWidget(&window);
        half->setGeometry(20, 220, 100, 20);
        auto* removed = new QWidget(&window);
        removed->setGeometry(5, 5, 5, 5);

        CResizeCtrl resize;
        QVERIFY(resize.Attach(&window, true));
        // A second Attach to the same window fails.
        QVERIFY(!resize.Attach(&window, true));
        QVERIFY(resize.AddControl(list, 0, 0, 100, 100));
        QVERIFY(resize.AddControl(close, 100, 100, 0, 0));
        QVERIFY(resize.AddControl(half, 50, 0, 50, 0));
        QVERIFY(resize.AddControl(removed, 100, 100, 0, 0));
        QVERIFY(resize.RemoveControl(removed));
        // Removing an already removed control returns false; the removed widget then stays where
        // it was (checked below).
        QVERIFY(!resize.RemoveControl(removed));
        window.show();

        for (int k = 1; k <= 201; ++k) {
            window.resize(400 + k, 300 + k);
            resize.Relayout();
            // half takes half of each one-pixel step for both left and width, so with k = 3 it is
            // at x 21 with width 101, truncated as k / 2.
            QCOMPARE(half->geometry(), QRect(20 + k / 2, 220, 100 + k / 2, 20));
        }
        // After 201 pixels, list grows by all of them (300 + 201, 200 + 201) and close moves by
        // all of them (320 + 201, 260 + 201).
        QCOMPARE(list->geometry(), QRect(10, 10, 501, 401));
        QCOMPARE(close->geometry(), QRect(521, 461, 70, 30));
        QCOMPARE(removed->geometry(), QRect(5, 5, 5, 5));

        // Far below the controls' sizes: extents stop at 0, and come back exactly.
        window.setMinimumSize(1, 1);
        // A shrink of 350 x 260 would make list 300 - 350 wide and 200 - 260 high; both stop at 0.
        window.resize(50, 40);
        resize.Relayout();
        QCOMPARE(list->width(), 0);
        QCOMPARE(list->height(), 0);
        window.resize(400, 300);
        resize.Relayout();
        // Back at the first size every control is exactly where it started, so the clamped-off
        // amounts were carried, not lost.
        QCOMPARE(list->geometry(), QRect(10, 10, 300, 200));
        QCOMPARE(half->geometry(), QRect(20, 220, 100, 20));
        QCOMPARE(close->geometry(), QRect(320, 260, 70, 30));
    }

    void followsResizeEventsWhileOn() {
        QWidget window;
        window.resize(300, 200);
        auto* corner = new QWidget(&window);
        corner->setGeometry(250, 150, 40, 40);
        CResizeCtrl resize;
        QVERIFY(resize.Attach(&window, true));
        QVERIFY(resize.AddControl(corner, 100, 100, 0, 0));
        window.show();
        // Without Relayout here, the control follows the window's own resize event, which may come
        // later; hence QTRY_COMPARE.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(340, 230);
        // 340 - 300 = 40 and 230 - 200 = 30 move the corner from (250, 150) to (290, 180).
        QTRY_COMPARE(corner->pos(), QPoint(290, 180));

        // Off: the window keeps its size and the controls stay.
        QVERIFY(resize.Enable(false));
        // Enable returns true only when the state changes; turning off twice gives false.
        QVERIFY(!resize.Enable(false));
        // Turned off, the window's minimum and maximum are pinned to its size at that moment.
        QCOMPARE(window.minimumSize(), QSize(340, 230));
        QCOMPARE(window.maximumSize(), QSize(340, 230));
        window.setFixedSize(400, 260);
        QCoreApplication::processEvents();
        // Resized while off, the control is not moved.
        QCOMPARE(corner->pos(), QPoint(290, 180));

        // On again: the layout starts from the size at that moment.
        QVERIFY(resize.Enable(true));
        window.setMinimumSize(0, 0);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window.resize(410, 270);
        resize.Relayout();
        // The layout restarts from 400 x 260: 10 more pixels each way gives (300, 190), not (360,
        // 220) as counting from 340 x 230 would.
        QCOMPARE(corner->pos(), QPoint(300, 190));
    }

    void trackingSizesAndGripper() {
        QWidget window;
        window.resize(300, 200);
        CResizeCtrl resize;
        // Attached turned off, so the maximum is pinned to the current size at once.
        QVERIFY(resize.Attach(&window, false));
        QCOMPARE(window.maximumSize(), QSize(300, 200));  // fixed while off
        resize.SetMinTrackSize(0, 0);
        resize.ShowGripper(true);
        // Asked for while off, the gripper either does not exist yet or is hidden.
        QVERIFY(!resize.Gripper() || !resize.Gripper()->isVisibleTo(&window));

        QVERIFY(resize.Enable(true));
        // Despite SetMinTrackSize(0, 0) above, turning on leaves the minimum at the current 300 x
        // 200.
        QCOMPARE(window.minimumSize(), QSize(300, 200));
        QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        resize.SetMaxTrackSize(500, 400);
        // A maximum tracking size set while on is applied to the window straight away.
        QCOMPARE(window.maximumSize(), QSize(500, 400));
        QVERIFY(resize.Gripper());
        QVERIFY(resize.Gripper()->isVisibleTo(&window));
        window.show();
        window.resize(450, 350);
        resize.Relayout();
        const QRect grip = resize.Gripper()->geometry();
        // (449, 349) is the last pixel of a 450 x 350 window, so the gripper sits flush in the
        // bottom-right corner.
        QCOMPARE(grip.bottomRight(), QPoint(449, 349));
        QVERIFY(grip.width() > 0 && grip.width() == grip.height());

        resize.ShowGripper(false);
        QVERIFY(!resize.Gripper()->isVisibleTo(&window));
    }
};

ORVANE_UI_TEST(ResizeTest);
#include "framework_resize_test.moc"
