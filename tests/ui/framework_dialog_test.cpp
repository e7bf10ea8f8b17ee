// The dialog base: tool tips from the string table and their delay, remembered placement,
// the design scale, the resize engine after initialisation, pages forwarding Enter and
// Escape, and the see-through fade.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>
#include <memory>

#include "config/Registry.h"
#include "config/Settings.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/framework/MyDialog.h"
#include "ui/framework/SeeThrough.h"
#include "ui/framework/StringTable.h"

namespace {

// The store key the placement tests write and read under HKEY_CURRENT_USER.
const std::string kKey = "Software\\Quenbury\\Orvane\\Settings\\Trace Route";

// Returns 0xDEADBEEF when the key cannot be opened or the value is absent, so a test can tell "not
// written" apart from a written 0.
uint32_t StoredDword(const char* name) {
    CRegistry reg;
    uint32_t value = 0xDEADBEEF;
    if (reg.Open(HKEY_CURRENT_USER, "%s", kKey.c_str()) != ERROR_SUCCESS) return value;
    reg.ReadDword(name, value, 0xDEADBEEF);
    return value;
}

}  // namespace

// Every slot gets a fresh home through init and cleanup, so the stored placement starts empty each
// time.
class DialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_home.Begin(); }
    void cleanup() { m_home.End(); }

    void stringTableHoldsTheNumberedTexts() {
        QCOMPARE(StringTableText(1005), QStringLiteral("Add a new host to the host list."));
        // Ids 1427 and 1430 share one text. The ids in the loop below have no text and yield an
        // empty string.
        QCOMPARE(StringTableText(1427), StringTableText(1430));
        QVERIFY(StringTableText(1100).startsWith("Set the delay in ms before tooltips"));
        QCOMPARE(StringTableText(57345), QStringLiteral("Connecting to host..."));
        QCOMPARE(StringTableText(57394), QStringLiteral("Monitoring %d of %d hosts"));
        for (int id : {0, 1, 1001, 1395, 1472, 99999}) QVERIFY(StringTableText(id).isEmpty());
    }

    void controlsWithIdsGetTheirToolTips() {
        CMyDialog dialog;
        dialog.resize(300, 200);
        auto* add = new QPushButton("Add...", &dialog);
        CMyDialog::SetControlId(add, 1005);
        auto* group = new QGroupBox("Display", &dialog);
        auto* sources = new QComboBox(group);  // nested below a group
        CMyDialog::SetControlId(sources, 1427);
        auto* unknown = new QCheckBox(&dialog);
        CMyDialog::SetControlId(unknown, 1395);
        auto* plain = new QPushButton(&dialog);
        // InitDialog gives a tip to each child whose id has text, including one nested in a group
        // box. Id 1395 has no text and no tip, and a control without an id reports -1.
        dialog.InitDialog();

        QCOMPARE(add->toolTip(), StringTableText(1005));
        QCOMPARE(sources->toolTip(), StringTableText(1427));
        QVERIFY(unknown->toolTip().isEmpty());
        QVERIFY(plain->toolTip().isEmpty());
        QCOMPARE(CMyDialog::ControlId(sources), 1427);
        QCOMPARE(CMyDialog::ControlId(plain), -1);
        QCOMPARE(dialog.Control(1427), sources);
        QCOMPARE(dialog.Control(4242), nullptr);

        // A control created after initialisation gets its tip on the next registration.
        auto* late = new QPushButton(&dialog);
        CMyDialog::SetControlId(late, 1018);
        // Registration can be repeated, reaching controls added after initialisation.
        dialog.RegisterToolTips();
        QCOMPARE(late->toolTip(), StringTableText(1018));
    }

    void toolTipDelayIsReadEachTime() {
        const int saved = AppSettings().m_nTooltipDelay.load();
        CMyDialog dialog;
        dialog.InitDialog();
        QStyle* style = QApplication::style();
        AppSettings().m_nTooltipDelay = 1234;
        // The delay is read from the settings at each style query rather than copied at
        // initialisation. From 0x10000 + 250 only 250 is used.
        QCOMPARE(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1234);
        AppSettings().m_nTooltipDelay = 0x10000 + 250;  // only the low 16 bits count
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 250);
        // A second dialog does not stack another delay style.
        CMyDialog other;
        other.InitDialog();
        // The second InitDialog leaves the application style in place, with no second wrapper.
        QCOMPARE(QApplication::style(), style);
        AppSettings().m_nTooltipDelay = saved;
    }

    void placementIsSavedAndRestored_data() {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<QPoint>("restored");
        QTest::newRow("on screen") << QPoint(120, 80) << QPoint(120, 80);
        // Restored, then moved fully onto the screen (framework_placement_test has the cases).
        QTest::newRow("left of the first screen") << QPoint(-300, 40) << QPoint(0, 40);
        // A stored coordinate of 0 is not applied: the dialog keeps the 33,44 it had before the
        // restore.
        QTest::newRow("left edge at 0") << QPoint(0, 80) << QPoint(33, 44);
        QTest::newRow("top edge at 0") << QPoint(120, 0) << QPoint(33, 44);
    }
    void placementIsSavedAndRestored() {
        QFETCH(QPoint, saved);
        QFETCH(QPoint, restored);
        {
            CMyDialog dialog;
            dialog.resize(400, 300);
            dialog.InitDialog();
            dialog.Resize().Enable(true);
            dialog.move(saved);
            dialog.resize(520, 410);
            // Saved with the resize engine on. The dialog is destroyed at the end of the scope, so
            // the values are then read from the store alone.
            dialog.SavePlacement(true, true, kKey);
        }
        // Positions can be negative, so the stored word is read back as signed.
        QCOMPARE(static_cast<int32_t>(StoredDword("HorizPos")), saved.x());
        QCOMPARE(static_cast<int32_t>(StoredDword("VertPos")), saved.y());
        QCOMPARE(StoredDword("HorizSize"), 520u);
        QCOMPARE(StoredDword("VertSize"), 410u);

        // Starts at 33,44 and 400 x 300, so any change can come only from RestorePlacement.
        CMyDialog dialog;
        dialog.resize(400, 300);
        dialog.move(33, 44);
        dialog.InitDialog();
        dialog.Resize().Enable(true);
        dialog.RestorePlacement(true, true, kKey);
        QCOMPARE(dialog.pos(), restored);
        QCOMPARE(dialog.size(), QSize(520, 410));
    }

    void placementPartsAreIndependent() {
        CMyDialog first;
        first.resize(400, 300);
        first.move(70, 90);
        // Saves the position only, so the size keys keep the missing-value sentinel.
        first.SavePlacement(true, false, kKey);
        QCOMPARE(StoredDword("HorizSize"), 0xDEADBEEFu);  // not written

        // Nothing stored for the size: the size stays; a dialog whose engine is off takes a
        // stored size all the same.
        CMyDialog second;
        second.resize(200, 100);
        second.InitDialog();
        second.RestorePlacement(true, true, kKey);
        QCOMPARE(second.pos(), QPoint(70, 90));
        QCOMPARE(second.size(), QSize(200, 100));
        // Once a size is stored, a size-only restore applies it, giving 400 x 300, even though
        // second's engine was never enabled.
        first.SavePlacement(false, true, kKey);
        second.RestorePlacement(false, true, kKey);
        QCOMPARE(second.size(), QSize(400, 300));
    }

    void initialisationLeavesAFixedSizeAndAMinimum() {
        CMyDialog dialog;
        dialog.resize(869 * 2, 620);
        // The actual 1738 x 620 over the design size 869 x 620 gives scales of 2 and 1.
        dialog.SetDesignSize(869, 620);
        QCOMPARE(dialog.ScaleX(), 2.0f);
        QCOMPARE(dialog.ScaleY(), 1.0f);
        dialog.InitDialog();
        // After initialisation the engine is off and the size is fixed (minimum equals maximum).
        // Enabling it makes the current size the minimum, lifts the maximum and shows the gripper.
        QVERIFY(!dialog.Resize().IsEnabled());
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.Resize().Enable(true));
        QCOMPARE(dialog.minimumSize(), QSize(869 * 2, 620));
        QVERIFY(dialog.maximumSize().width() > 5000);
        QVERIFY(dialog.Resize().Gripper() && dialog.Resize().Gripper()->isVisibleTo(&dialog));
    }

    void pageForwardsEnterAndEscapeToItsDialog() {
        QDialog outer;
        auto* ok = new QPushButton("OK", &outer);
        ok->setDefault(true);
        QSignalSpy clicked(ok, &QPushButton::clicked);
        QSignalSpy rejected(&outer, &QDialog::rejected);
        auto* page = new CMyDialog(&outer);
        page->setWindowFlags(Qt::Widget);
        page->SetChildPage(true);
        page->InitDialog();
        outer.show();
        page->show();

        // Keys sent to the page reach the outer dialog: Return clicks its default button, Escape
        // rejects it, and the page itself stays shown.
        QTest::keyClick(page, Qt::Key_Return);
        QTRY_COMPARE(clicked.count(), 1);
        QVERIFY(page->isVisible());
        QTest::keyClick(page, Qt::Key_Escape);
        QTRY_COMPARE(rejected.count(), 1);
        QVERIFY(page->isVisibleTo(&outer));

        // Not a page: Escape closes the dialog itself.
        CMyDialog alone;
        QSignalSpy closed(&alone, &QDialog::rejected);
        alone.show();
        QTest::keyClick(&alone, Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
    }

    void fadeStepsBetweenTheLevels() {
        int level = 255;
        int steps = 0;
        // Going from 255 down to 128 spans 127 levels. Ten steps of at most 13 each cover it (10 x
        // 13 = 130 ≥ 127), and the rise back takes ten steps too.
        while (level > 128) {
            const int next = FadeStep(level, true, 128, 255);
            QVERIFY(next < level && next >= 128);
            QVERIFY(level - next <= 13);
            level = next;
            ++steps;
        }
        QCOMPARE(steps, 10);
        steps = 0;
        while (level < 255) {
            level = FadeStep(level, false, 128, 255);
            ++steps;
        }
        QCOMPARE(steps, 10);
        QCOMPARE(FadeStep(130, true, 128, 255), 128);  // never past the end
    }

    void seeThroughWhileDragged() {
        const int saved = AppSettings().m_bWindowAlpha.load();
        // With window alpha off, InitDialog attaches no see-through effect.
        AppSettings().m_bWindowAlpha = 0;
        CMyDialog plain;
        plain.InitDialog();
        QVERIFY(!CSeeThrough::Of(&plain));

        AppSettings().m_bWindowAlpha = 1;
        CMyDialog dialog;
        dialog.InitDialog();
        CSeeThrough* effect = CSeeThrough::Of(&dialog);
        QVERIFY(effect);
        QCOMPARE(effect->Level(), 255);
        // A drag start fades the dialog down to 128, taking ten steps. The opacity becomes
        // 128/255, and it returns to 1.0 after DragEnded.
        effect->DragMoved();
        int steps = 0;
        while (effect->IsFading()) steps += effect->Step() ? 1 : 0;
        QCOMPARE(effect->Level(), 128);
        QCOMPARE(dialog.windowOpacity(), 128 / 255.0);
        QCOMPARE(steps, 10);
        effect->DragMoved();  // the drag goes on: no new fade
        QVERIFY(!effect->IsFading());
        effect->DragEnded();
        while (effect->IsFading()) effect->Step();
        QCOMPARE(effect->Level(), 255);
        QCOMPARE(dialog.windowOpacity(), 1.0);

        // AlphaOff removes the effect and AlphaOn attaches it again; the setting is put back
        // afterwards.
        CSeeThrough::AlphaOff(&dialog);
        QVERIFY(!CSeeThrough::Of(&dialog));
        CSeeThrough::AlphaOn(&dialog);
        QVERIFY(CSeeThrough::Of(&dialog));
        AppSettings().m_bWindowAlpha = saved;
    }

private:
    // Started in init and ended in cleanup for each slot.
    PerTestHome m_home;
};

ORVANE_UI_TEST(DialogTest);
#include "framework_dialog_test.moc"
