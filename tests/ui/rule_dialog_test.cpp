// The Add Rule / Edit Rule dialog: the values and units of each kind, whole numbers only, the
// duplicate refusal in base units when adding, and the rule it hands back.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "engine/EngineTypes.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/dialogs/RuleDlg.h"

// Lets CRule travel through QTest data tables: addColumn<CRule> and QFETCH in the duplicate test
// need it registered as a meta-type.
Q_DECLARE_METATYPE(CRule)

namespace {

// Records the messages instead of showing them.
class RecordingRuleDlg : public CRuleDlg {
public:
    using CRuleDlg::CRuleDlg;
    // Texts in the order the dialog produced them; tests compare the whole list, so both the
    // number of messages and their exact wording are checked.
    QStringList messages;

protected:
    // Overriding the dialog's message hook keeps accept() from opening a modal box that would
    // block the test; the icon is dropped because only the text is compared.
    void ShowMessage(const QString& text, QMessageBox::Icon) override { messages << text; }
};

// Looks a control up by the dialog's id and casts it to the expected widget type. A missing id or
// a control of another type stops the whole run with qFatal instead of failing later on a null
// pointer.
template <typename T>
T* Get(const CRuleDlg& dialog, int id) {
    T* control = qobject_cast<T*>(dialog.Control(id));
    if (!control) qFatal("control %d missing", id);
    return control;
}

// Item texts in combo order, so a whole list is compared in one QCOMPARE and a reordering fails
// too.
QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// findText matches the whole text, case included, so "%" cannot pick another unit. setCurrentIndex
// emits the change signals a user's pick would, which is what makes the dialog refill the combos
// that depend on it. An unknown item stops the run, so a misspelled table entry cannot silently
// leave the old choice in place.
void SelectText(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index < 0) qFatal("no item %s", qPrintable(text));
    combo->setCurrentIndex(index);
}

// Fills the dialog as a user would: value, direction, threshold, unit, duration, its unit.
void Enter(CRuleDlg& dialog, const QString& value, const QString& direction,
           const QString& threshold, const QString& unit, const QString& duration,
           const QString& durationUnit) {
    // The value is chosen first because choosing it refills the unit combo; a unit picked before
    // it would be undone by the refill, and the unit's text must exist in the refilled list or
    // SelectText stops the run.
    SelectText(Get<QComboBox>(dialog, CRuleDlg::kValueCombo), value);
    SelectText(Get<QComboBox>(dialog, CRuleDlg::kDirectionCombo), direction);
    Get<QLineEdit>(dialog, CRuleDlg::kThresholdEdit)->setText(threshold);
    SelectText(Get<QComboBox>(dialog, CRuleDlg::kUnitCombo), unit);
    Get<QLineEdit>(dialog, CRuleDlg::kDurationEdit)->setText(duration);
    SelectText(Get<QComboBox>(dialog, CRuleDlg::kDurationUnitCombo), durationUnit);
}

// Builds a rule through CRule::Set in its argument order. From the tables here: direction 0 is
// above and 1 below; duration unit 0, 1, 2 are seconds, minutes, hours; unit codes are the unit
// combo's item data, e.g. 1 for "%", 5 for disk "GB", 10 for "MB/s", 16 for "Mbps".
CRule MakeRule(int kind, int counter, int direction, int value, int unit, int duration,
               int durationUnit) {
    CRule rule;
    rule.Set(kind, counter, direction, value, unit, duration, durationUnit);
    return rule;
}

// Compared word for word in the duplicate test, so any rewording of the dialog's refusal must
// change this text too.
const QString kDuplicate = "This rule has already been defined. It cannot be added twice.";

}  // namespace

// Each slot builds its own dialog; every _data slot feeds its rows one at a time into the slot of
// the same name without the suffix.
class RuleDialogTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after every test function and every data row, so each
    // dialog is made inside its own per-test home.
    void init() { m_home.Begin(); }
    void cleanup() { m_home.End(); }

    // The titles carry seven leading spaces, and QCOMPARE checks them exactly, so that spacing is
    // part of the expected group title.
    void opensWithTheValuesOfItsKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("cpu") << int(RK_CPU) << "       CPU"
                             << QStringList{"load", "processes", "threads"};
        QTest::newRow("disk") << int(RK_DISK) << "       Disk"
                              << QStringList{"read", "write", "free"};
        QTest::newRow("memory") << int(RK_MEMORY) << "       Memory"
                                << QStringList{"used", "pages/s", "pagefile"};
        QTest::newRow("net") << int(RK_NET) << "       Net"
                             << QStringList{"receive", "send", "link"};
    }
    // The kind constructor opens in add mode; everything a user sees before touching anything is
    // checked, down to the first value, "above", "seconds" and "0" in both edits.
    void opensWithTheValuesOfItsKind() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, values);
        // An empty rule list means nothing this dialog builds can count as a duplicate.
        RecordingRuleDlg dialog(kind, {});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Rule"));
        QVERIFY(!dialog.IsEditMode());
        QCOMPARE(Get<QGroupBox>(dialog, CRuleDlg::kKindGroup)->title(), title);
        QVERIFY(!Get<QLabel>(dialog, CRuleDlg::kKindIcon)->pixmap().isNull());
        auto* value = Get<QComboBox>(dialog, CRuleDlg::kValueCombo);
        QCOMPARE(Items(value), values);
        QCOMPARE(value->currentIndex(), 0);
        auto* direction = Get<QComboBox>(dialog, CRuleDlg::kDirectionCombo);
        QCOMPARE(Items(direction), (QStringList{"above", "below"}));
        QCOMPARE(direction->currentIndex(), 0);
        auto* durationUnit = Get<QComboBox>(dialog, CRuleDlg::kDurationUnitCombo);
        QCOMPARE(Items(durationUnit), (QStringList{"seconds", "minutes", "hours"}));
        QCOMPARE(durationUnit->currentIndex(), 0);
        // Only non-empty here, since which units appear depends on the watched value, which the
        // next test covers.
        QVERIFY(Get<QComboBox>(dialog, CRuleDlg::kUnitCombo)->count() > 0);
        QCOMPARE(Get<QLineEdit>(dialog, CRuleDlg::kThresholdEdit)->text(), "0");
        QCOMPARE(Get<QLineEdit>(dialog, CRuleDlg::kDurationEdit)->text(), "0");
    }

    // firstUnitIndex is the item data of the first unit, the code the built rule stores; enabled
    // is false for values measured without a unit, whose combo holds one empty item.
    void unitsFollowTheWatchedValue_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<int>("firstUnitIndex");
        QTest::addColumn<bool>("enabled");
        // Byte rates shared by disk read and net send; "%" heads the list and its code is 1.
        const QStringList rates{"%", "B/s", "kB/s", "MB/s", "GB/s", "TB/s", "PB/s"};
        QTest::newRow("load") << int(RK_CPU) << "load" << QStringList{"%"} << 1 << true;
        QTest::newRow("processes") << int(RK_CPU) << "processes" << QStringList{""} << 0 << false;
        QTest::newRow("threads") << int(RK_CPU) << "threads" << QStringList{""} << 0 << false;
        QTest::newRow("read") << int(RK_DISK) << "read" << rates << 1 << true;
        QTest::newRow("free") << int(RK_DISK) << "free"
                              << QStringList{"%", "B", "kB", "MB", "GB", "TB", "PB"} << 1 << true;
        QTest::newRow("used") << int(RK_MEMORY) << "used"
                              << QStringList{"B", "kB", "MB", "GB", "TB", "PB"} << 2 << true;
        QTest::newRow("pages/s") << int(RK_MEMORY) << "pages/s" << QStringList{""} << 0 << false;
        QTest::newRow("pagefile") << int(RK_MEMORY) << "pagefile" << QStringList{"%"} << 0 << true;
        QTest::newRow("send") << int(RK_NET) << "send" << rates << 1 << true;
        // Link speed is in bits, with codes starting at 14, so "Mbps", the third item, is 16 as
        // the built-rule test expects.
        QTest::newRow("link") << int(RK_NET) << "link"
                              << QStringList{"bps", "kbps", "Mbps", "Gbps", "Tbps", "Pbps"} << 14
                              << true;
    }
    void unitsFollowTheWatchedValue() {
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QStringList, units);
        QFETCH(int, firstUnitIndex);
        QFETCH(bool, enabled);
        RecordingRuleDlg dialog(kind, {});
        auto* unit = Get<QComboBox>(dialog, CRuleDlg::kUnitCombo);
        // Start from another value with another unit chosen, so the refill shows.
        auto* values = Get<QComboBox>(dialog, CRuleDlg::kValueCombo);
        // findText gives the target's position in the value combo; for a target at index 2 (such
        // as "free" or "link") the start is index 0, otherwise index 2, so the start always
        // differs from the target and selecting it really changes the value.
        values->setCurrentIndex(values->findText(value) == 2 ? 0 : 2);
        // The last unit is chosen so that a refill which kept the old index would fail the
        // currentIndex check below; for a one-item list this is index 0.
        unit->setCurrentIndex(unit->count() - 1);
        SelectText(values, value);
        QCOMPARE(Items(unit), units);
        QCOMPARE(unit->currentIndex(), 0);
        // The item data, not the text, is what the rule stores, so it is checked apart from the
        // text list.
        QCOMPARE(unit->currentData().toInt(), firstUnitIndex);
        QCOMPARE(unit->isEnabled(), enabled);
    }

    // Each row spoils one field while the other stays a valid whole number, so the single message
    // must come from the bad field. "4294967296" is 2^32, one more than the largest unsigned
    // 32-bit value.
    void anythingButWholeNumbersIsRefused_data() {
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("duration");
        QTest::newRow("empty threshold") << ""
                                         << "10";
        QTest::newRow("fraction") << "1.5"
                                  << "10";
        QTest::newRow("letters") << "90%"
                                 << "10";
        QTest::newRow("beyond 32 bits") << "4294967296"
                                        << "10";
        QTest::newRow("empty duration") << "90"
                                        << "";
        QTest::newRow("duration with unit") << "90"
                                            << "10s";
    }
    void anythingButWholeNumbersIsRefused() {
        QFETCH(QString, threshold);
        QFETCH(QString, duration);
        RecordingRuleDlg dialog(RK_CPU, {});
        // The id drawn when the dialog opened; a refused accept must neither redraw it nor write
        // the rule's text.
        const std::string idBefore = dialog.GetRule().m_strId;
        Enter(dialog, "load", "above", threshold, "%", duration, "seconds");
        // accept() is the path OK takes; a QDialog that never closed reports 0, which is
        // QDialog::Rejected, so the result check shows accept did not close it.
        dialog.accept();
        QCOMPARE(dialog.messages, QStringList{"Please enter an integer."});
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.GetRule().m_strId, idBefore);
        QCOMPARE(dialog.GetRule().m_strText, std::string());
    }

    // Refusal needs all three of the percent unit, "above" and a threshold over 100: 100% above,
    // 101% below and 150 MB free are all accepted.
    void percentagesAboveAHundredAreRefused_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("refused");
        QTest::newRow("load above 101%") << int(RK_CPU) << "load"
                                         << "above"
                                         << "101"
                                         << "%" << true;
        QTest::newRow("free above 150%") << int(RK_DISK) << "free"
                                         << "above"
                                         << "150"
                                         << "%" << true;
        QTest::newRow("load above 100%") << int(RK_CPU) << "load"
                                         << "above"
                                         << "100"
                                         << "%" << false;
        QTest::newRow("load below 101%") << int(RK_CPU) << "load"
                                         << "below"
                                         << "101"
                                         << "%" << false;
        QTest::newRow("free above 150MB") << int(RK_DISK) << "free"
                                          << "above"
                                          << "150"
                                          << "MB" << false;
    }
    void percentagesAboveAHundredAreRefused() {
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QString, direction);
        QFETCH(QString, threshold);
        QFETCH(QString, unit);
        QFETCH(bool, refused);
        RecordingRuleDlg dialog(kind, {});
        Enter(dialog, value, direction, threshold, unit, "10", "seconds");
        dialog.accept();
        if (refused) {
            QCOMPARE(dialog.messages.size(), 1);
            // Only part of the message is fixed; QVERIFY2 prints the whole text when the check
            // fails.
            QVERIFY2(dialog.messages[0].contains("never fire"), qPrintable(dialog.messages[0]));
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        } else {
            QCOMPARE(dialog.messages, QStringList());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
    }

    // Each existing rule is compared after both sides are brought to base units, so equal amounts
    // written in other units or durations count as twins.
    void duplicatesAreRefusedInBaseUnits_data() {
        QTest::addColumn<CRule>("existing");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("entered");  // value, direction, threshold, unit, ...
        QTest::addColumn<bool>("refused");
        // CPU load above 90 % for 1 minute.
        const CRule loadMinute = MakeRule(RK_CPU, CPULOAD, 0, 90, 1, 1, 1);
        // Net receive above 1 MB/s for 1 hour; 1024 kB/s and 1048576 B/s (1024 × 1024) are the
        // same rate, 1000 kB/s is not.
        const CRule receiveMB = MakeRule(RK_NET, NETRECEIVE, 0, 1, 10, 1, 2);
        // Disk free below 1 GB for 5 minutes; 1024 MB equals it, 1 % does not, though the number
        // matches.
        const CRule freeGB = MakeRule(RK_DISK, DISKFREE, 1, 1, 5, 5, 1);
        QTest::newRow("60 seconds is 1 minute")
            << loadMinute << int(RK_CPU) << QStringList{"load", "above", "90", "%", "60", "seconds"}
            << true;
        QTest::newRow("the same rule")
            << loadMinute << int(RK_CPU) << QStringList{"load", "above", "90", "%", "1", "minutes"}
            << true;
        QTest::newRow("1024 kB/s is 1 MB/s, 3600 seconds 1 hour")
            << receiveMB << int(RK_NET)
            << QStringList{"receive", "above", "1024", "kB/s", "3600", "seconds"} << true;
        QTest::newRow("1048576 B/s, 60 minutes")
            << receiveMB << int(RK_NET)
            << QStringList{"receive", "above", "1048576", "B/s", "60", "minutes"} << true;
        QTest::newRow("1024 MB is 1 GB")
            << freeGB << int(RK_DISK) << QStringList{"free", "below", "1024", "MB", "5", "minutes"}
            << true;
        // One second past the minute: seconds are not rounded to minutes before comparing.
        QTest::newRow("61 seconds")
            << loadMinute << int(RK_CPU) << QStringList{"load", "above", "90", "%", "61", "seconds"}
            << false;
        QTest::newRow("below") << loadMinute << int(RK_CPU)
                               << QStringList{"load", "below", "90", "%", "1", "minutes"} << false;
        QTest::newRow("1000 kB/s")
            << receiveMB << int(RK_NET)
            << QStringList{"receive", "above", "1000", "kB/s", "1", "hours"} << false;
        QTest::newRow("send, not receive")
            << receiveMB << int(RK_NET) << QStringList{"send", "above", "1", "MB/s", "1", "hours"}
            << false;
        QTest::newRow("1 % free, not 1 GB")
            << freeGB << int(RK_DISK) << QStringList{"free", "below", "1", "%", "5", "minutes"}
            << false;
    }
    void duplicatesAreRefusedInBaseUnits() {
        QFETCH(CRule, existing);
        QFETCH(int, kind);
        QFETCH(QStringList, entered);
        QFETCH(bool, refused);
        // A memory rule placed first in the list, so a twin is found only by looking past the
        // first entry, and a rule of another kind never counts.
        const CRule other = MakeRule(RK_MEMORY, MEMUSED, 0, 2, 5, 10, 0);
        RecordingRuleDlg dialog(kind, {other, existing});
        Enter(dialog, entered[0], entered[1], entered[2], entered[3], entered[4], entered[5]);
        dialog.accept();
        if (refused) {
            QCOMPARE(dialog.messages, QStringList{kDuplicate});
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // Refused rows end here; the checks on the built rule apply only when the dialog
            // accepted.
            return;
        }
        QVERIFY(dialog.messages.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const CRule& rule = dialog.GetRule();
        QCOMPARE(rule.m_nResourceKind, kind);
        // An accepted rule gets a 36-character id that differs from both existing rules' ids.
        QCOMPARE(rule.m_strId.size(), std::size_t(36));
        QVERIFY(rule.m_strId != existing.m_strId && rule.m_strId != other.m_strId);
    }

    // Built through the OK button rather than accept(), so the button's wiring is covered as well.
    // Traced: link below 100 Mbps for 30 seconds gives direction 1, unit code 16, duration unit 0
    // and a threshold of 100 × 1000 × 1000 = 100000000 bits per second.
    void aNewRuleIsBuiltFromTheControls() {
        // The existing receive rule differs from the entered link rule, so a non-empty list must
        // not block it.
        RecordingRuleDlg dialog(RK_NET, {MakeRule(RK_NET, NETRECEIVE, 0, 500, 9, 1, 2)});
        // In add mode an id is already present at opening; the accepted rule must carry a new one.
        const std::string drawnAtOpening = dialog.GetRule().m_strId;
        Enter(dialog, "link", "below", "100", "Mbps", "30", "seconds");
        QPushButton* ok = nullptr;
        // Scans every push button for the text "OK"; if several matched, the last one found would
        // be clicked.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == "OK") ok = button;
        }
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(dialog.messages.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const CRule& rule = dialog.GetRule();
        QCOMPARE(rule.m_nResourceKind, int(RK_NET));
        QCOMPARE(rule.m_nCounter, int(NETLINK));
        QCOMPARE(rule.m_nDirection, 1);
        QCOMPARE(rule.m_nValue, 100);
        QCOMPARE(rule.m_nValueType, 16);
        QCOMPARE(rule.m_nDuration, 30);
        QCOMPARE(rule.m_nDurationType, 0);
        // Bit rates scale by 1000, unlike the byte units, which the duplicate rows show scaling by
        // 1024.
        QCOMPARE(rule.m_nThreshold, uint64_t(100000000));
        QCOMPARE(rule.m_nDurationSeconds, 30);
        QCOMPARE(rule.m_strText,
                 std::string("Trigger when 'Link' is below 100Mbps for 30 seconds"));
        QVERIFY(rule.m_strId != drawnAtOpening);
    }

    void editShowsTheRuleKeepsItsIdAndDoesNotRefuseItself() {
        // Disk write below 20 MB/s for 2 minutes; every control checked below must show these.
        const CRule edited = MakeRule(RK_DISK, DISKWRITE, 1, 20, 10, 2, 1);
        // Disk read above 5 % for 10 seconds; the second half of the test turns the edited rule
        // into a copy of this one.
        const CRule same = MakeRule(RK_DISK, DISKREAD, 0, 5, 1, 10, 0);
        // The rule constructor opens in edit mode; the list holds the edited rule itself, which
        // must not be refused as its own twin.
        RecordingRuleDlg dialog(edited, {same, edited});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Rule"));
        QVERIFY(dialog.IsEditMode());
        QCOMPARE(Get<QGroupBox>(dialog, CRuleDlg::kKindGroup)->title(),
                 QStringLiteral("       Disk"));
        QCOMPARE(Get<QComboBox>(dialog, CRuleDlg::kValueCombo)->currentText(), "write");
        QCOMPARE(Get<QComboBox>(dialog, CRuleDlg::kDirectionCombo)->currentText(), "below");
        QCOMPARE(Get<QLineEdit>(dialog, CRuleDlg::kThresholdEdit)->text(), "20");
        QCOMPARE(Get<QComboBox>(dialog, CRuleDlg::kUnitCombo)->currentText(), "MB/s");
        QCOMPARE(Get<QLineEdit>(dialog, CRuleDlg::kDurationEdit)->text(), "2");
        QCOMPARE(Get<QComboBox>(dialog, CRuleDlg::kDurationUnitCombo)->currentText(), "minutes");

        // Unchanged, it is accepted as it stands.
        dialog.accept();
        QVERIFY(dialog.messages.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting without changes hands back a rule equal to the one the dialog opened with.
        QVERIFY(dialog.GetRule() == edited);

        // Changed into a copy of another rule: only adding checks for twins.
        Enter(dialog, "read", "above", "5", "%", "10", "seconds");
        dialog.accept();
        QVERIFY(dialog.messages.isEmpty());
        // The id stays the edited rule's while counter and text follow the controls.
        QCOMPARE(dialog.GetRule().m_strId, edited.m_strId);
        QCOMPARE(dialog.GetRule().m_nCounter, int(DISKREAD));
        QCOMPARE(dialog.GetRule().m_strText,
                 std::string("Trigger when 'Read' is above 5% for 10 seconds"));
    }

    void cancelKeepsTheRule() {
        // Threads has no unit, hence unit code 0; the threshold is changed below but the dialog is
        // rejected.
        const CRule edited = MakeRule(RK_CPU, CPUTHREADS, 0, 900, 0, 1, 0);
        RecordingRuleDlg dialog(edited, {edited});
        QCOMPARE(Get<QComboBox>(dialog, CRuleDlg::kValueCombo)->currentText(), "threads");
        Get<QLineEdit>(dialog, CRuleDlg::kThresholdEdit)->setText("1");
        dialog.reject();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Rejecting leaves GetRule equal to the rule the dialog opened with, its text included.
        QVERIFY(dialog.GetRule() == edited);
        QCOMPARE(dialog.GetRule().m_strText, edited.m_strText);
    }

private:
    // The home each test runs in, begun and ended around every test function.
    PerTestHome m_home;
};

ORVANE_UI_TEST(RuleDialogTest);
#include "rule_dialog_test.moc"
