// The Triggers dialog: the resource tree from the host's display names, rule checks as
// triggers of the host, rules added, edited and removed in the session at once, the question
// naming other hosts, the notification checks of OK, and a host that names only existing rules
// after Cancel.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

#include "engine/EngineTypes.h"
#include "session/Session.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/MyComboBox.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/RuleDlg.h"
#include "ui/dialogs/TriggersDlg.h"

namespace {

using Names = CTriggersDlg::ResourceNames;

// Answers every message, question and rule dialog without showing a window.
class ScriptedTriggersDlg : public CTriggersDlg {
public:
    using CTriggersDlg::CTriggersDlg;

    // Each text given to ShowMessage, in order, so tests compare the exact warnings raised by OK.
    QStringList messages;
    QStringList questions;
    // The reply returned by every AskQuestion; tests set No to check that a refusal leaves
    // everything in place.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // When empty, the rule dialog is accepted with the values it opened with.
    std::function<void(CRuleDlg&)> fillRule;  // then OK is pressed

protected:
    void ShowMessage(const QString& text) override { messages << text; }
    QMessageBox::StandardButton AskQuestion(const QString& text) override {
        questions << text;
        return answer;
    }
    // Fills the rule dialog and accepts it, so it returns true whenever accept() leaves the result
    // Accepted.
    bool RunRuleDialog(CRuleDlg& dialog) override {
        if (fillRule) fillRule(dialog);
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }
};

// Looks a control up by its dialog id and stops the whole run with qFatal if it is missing or of
// another type, since every later step would dereference it.
template <typename T>
T* Get(const CTriggersDlg& dialog, int id) {
    T* control = qobject_cast<T*>(dialog.Control(id));
    if (!control) qFatal("control %d missing", id);
    return control;
}

// The rule gets the kind, counter, threshold and duration as given, plus the first unit that
// UnitsForValue lists for the counter.
CRule MakeRule(int kind, int counter, int value, int duration) {
    CRule rule;
    rule.Set(kind, counter, 0, value, UnitsForValue(counter).front(), duration, 0);
    return rule;
}

// Display names for CPU, disk and network in that order; the disk list has only its aggregate
// entry, so the tree leaves that kind out.
const Names kNames{
    {"All CPUs", "CPU #1", "CPU #2"}, {"All Disk Drives"}, {"All Network Adapters", "eth0"}};

// "text(child, child)" for each top item.
QStringList TreeOutline(QTreeWidget* tree) {
    // A top item "All CPUs" with children "CPU #1" and "CPU #2" gives "All CPUs(CPU #1, CPU #2)";
    // a childless item gives "Memory()".
    QStringList outline;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        QStringList children;
        for (int c = 0; c < top->childCount(); ++c) children << top->child(c)->text(0);
        outline << top->text(0) + "(" + children.join(", ") + ")";
    }
    return outline;
}

// Each row becomes "[x] text" or "[ ] text", so one comparison covers order, texts and check
// states.
QStringList ShownRules(const CTriggersDlg& dialog) {
    auto* list = Get<CMyListCtrl>(dialog, CTriggersDlg::kRulesList);
    QStringList rows;
    for (int row = 0; row < list->RowCount(); ++row) {
        const bool on = list->IsItemChecked(row);
        rows << (on ? "[x] " : "[ ] ") + list->ItemText(row, 0);
    }
    return rows;
}

// The dialog reacts to this model change, which is how the checks below see the host's triggers
// change at once.
void SetChecked(const CTriggersDlg& dialog, int row, bool on) {
    auto* list = Get<CMyListCtrl>(dialog, CTriggersDlg::kRulesList);
    // As a click on the box does it.
    list->model()->setData(list->model()->index(row, 0), on ? Qt::Checked : Qt::Unchecked,
                           Qt::CheckStateRole);
}

void SelectRow(const CTriggersDlg& dialog, int row) {
    Get<CMyListCtrl>(dialog, CTriggersDlg::kRulesList)->SelectRow(row);
}

// Every trigger of the host names a rule of the session.
bool NamesOnlyExistingRules(const CHost& host, const CSession& session) {
    // Returns false at the first trigger whose rule id FindRule cannot find, shown by a negative
    // index.
    for (const CTrigger& trigger : host.m_arrTriggers) {
        if (session.FindRule(trigger.m_strRuleId) < 0) return false;
    }
    return true;
}

// The plain question; when other hosts use the rule it also ends the longer text built in
// removeAsksNamingTheOtherHosts_data.
const QString kAskDelete = "Are you sure you want to delete the selected rule?";
const QString kNoNotification =
    "You must activate at least one notification for your active triggers.";
const QString kNoRecipient = "You must enter a valid email address for email notification to work.";

}  // namespace

class TriggersDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function: a new temporary directory is set as the XDG home, and a new
    // session gets three rules and three hosts.
    void init() {
        m_dir = std::make_unique<TempDir>();
        m_home = std::make_unique<ScopedXdgHome>(*m_dir);
        m_session = std::make_unique<CSession>();
        m_load = MakeRule(RK_CPU, CPULOAD, 90, 60);
        m_threads = MakeRule(RK_CPU, CPUTHREADS, 500, 10);
        m_receive = MakeRule(RK_NET, NETRECEIVE, 500, 30);
        // Rules are added as load, receive, threads, so the CPU kind lists load before threads and
        // the network kind lists receive only.
        for (const CRule* rule : {&m_load, &m_receive, &m_threads}) m_session->AddRule(*rule);
        m_session->AddHost("alpha", "", "", false, false);
        m_session->AddHost("beta", "", "", false, false);
        m_session->AddHost("gamma", "", "", false, false);
        // m_host is a copy of session host 0 ("alpha"): triggers added to m_host are not in the
        // session's host, yet the removal question treats session host 0 as the dialog's own host.
        m_host = std::make_unique<CHost>();
        *m_host = *m_session->GetHost(0);
    }
    // Frees in reverse order of init, so host and session go before the home and directory.
    void cleanup() {
        m_host.reset();
        m_session.reset();
        m_home.reset();
        m_dir.reset();
    }

    // Each row gives the display names of the three kinds and the outline expected; every row ends
    // with a childless Memory item.
    void treeFollowsTheDisplayNames_data() {
        QTest::addColumn<QStringList>("cpu");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QStringList>("net");
        QTest::addColumn<QStringList>("outline");
        QTest::newRow("instances of every kind")
            << QStringList{"All CPUs", "CPU #1", "CPU #2"}
            << QStringList{"All Disk Drives", "Drive /", "Drive /home"}
            << QStringList{"All Network Adapters", "eth0"}
            << QStringList{"All CPUs(CPU #1, CPU #2)", "All Disk Drives(Drive /, Drive /home)",
                           "All Network Adapters(eth0)", "Memory()"};
        // A CPU list with only its aggregate and an empty network list both drop those kinds from
        // the tree.
        QTest::newRow("kinds with the aggregate only left out")
            << QStringList{"All CPUs"} << QStringList{"All Disk Drives", "Drive /"} << QStringList{}
            << QStringList{"All Disk Drives(Drive /)", "Memory()"};
        QTest::newRow("nothing published")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{"Memory()"};
    }
    void treeFollowsTheDisplayNames() {
        QFETCH(QStringList, cpu);
        QFETCH(QStringList, disk);
        QFETCH(QStringList, net);
        QFETCH(QStringList, outline);
        // Converts each QStringList into the std::string vector that ResourceNames is built from.
        auto list = [](const QStringList& texts) {
            std::vector<std::string> names;
            for (const QString& text : texts) names.push_back(text.toStdString());
            return names;
        };
        ScriptedTriggersDlg dialog(*m_host, *m_session, Names{list(cpu), list(disk), list(net)});
        auto* tree = Get<QTreeWidget>(dialog, CTriggersDlg::kTree);
        QCOMPARE(TreeOutline(tree), outline);
        // The first item is selected and its kind's rules are listed.
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        // The label shows the first item's text: section('(', 0, 0) cuts "All CPUs(CPU #1, CPU
        // #2)" to "All CPUs".
        QCOMPARE(Get<QLabel>(dialog, CTriggersDlg::kResourceLabel)->text(),
                 outline.front().section('(', 0, 0));
        QCOMPARE(dialog.CurrentIndex(), 0);
        // Every listed rule must be of the selected kind; with only CPU and network rules in the
        // session, the Memory-only row lists none and the loop checks nothing.
        for (const std::string& id : dialog.ShownRuleIds()) {
            QCOMPARE(m_session->GetRule(m_session->FindRule(id)).m_nResourceKind,
                     dialog.CurrentKind());
        }
    }

    void hostWithoutDataShowsMemoryOnly() {
        // Built without display names, the dialog offers only Memory and selects it.
        ScriptedTriggersDlg dialog(*m_host, *m_session);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Triggers"));
        QCOMPARE(TreeOutline(Get<QTreeWidget>(dialog, CTriggersDlg::kTree)),
                 QStringList{"Memory()"});
        QCOMPARE(dialog.CurrentKind(), int(RK_MEMORY));
    }

    void checkingARuleAssignsItToTheInstance() {
        // The host starts with one trigger, threads on CPU instance 2.
        m_host->AddTrigger(RK_CPU, 2, m_threads.m_strId);
        ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
        // SelectResource returns true when the tree holds the instance; CPU index 2 shows as "CPU
        // #2".
        QVERIFY(dialog.SelectResource(RK_CPU, 2));
        QCOMPARE(Get<QLabel>(dialog, CTriggersDlg::kResourceLabel)->text(), "CPU #2");
        const QString load = QString::fromStdString(m_load.m_strText);
        const QString threads = QString::fromStdString(m_threads.m_strText);
        // Session order, the host's trigger checked.
        QCOMPARE(ShownRules(dialog), (QStringList{"[ ] " + load, "[x] " + threads}));

        // Checking a row adds a trigger at once, for the selected instance only, not for instance
        // 1.
        SetChecked(dialog, 0, true);
        QVERIFY(m_host->TriggerExists(RK_CPU, 2, m_load.m_strId) >= 0);
        QCOMPARE(m_host->TriggerExists(RK_CPU, 1, m_load.m_strId), -1);
        // Unchecking removes that trigger, leaving only the load trigger just added.
        SetChecked(dialog, 1, false);
        QCOMPARE(m_host->TriggerExists(RK_CPU, 2, m_threads.m_strId), -1);
        QCOMPARE(m_host->GetNumberOfTriggers(), 1);

        // Another instance of the same kind starts unchecked; the net kind lists its rule.
        QVERIFY(dialog.SelectResource(RK_CPU, 1));
        QCOMPARE(ShownRules(dialog), (QStringList{"[ ] " + load, "[ ] " + threads}));
        // The network kind lists only receive, the session's one network rule.
        QVERIFY(dialog.SelectResource(RK_NET, 1));
        QCOMPARE(ShownRules(dialog),
                 QStringList{"[ ] " + QString::fromStdString(m_receive.m_strText)});
    }

    // Edit and Remove are enabled only with exactly one row selected; none or two disable both.
    void editAndRemoveNeedExactlyOneRule() {
        ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
        auto* edit = Get<QPushButton>(dialog, CTriggersDlg::kEditButton);
        auto* remove = Get<QPushButton>(dialog, CTriggersDlg::kRemoveButton);
        auto* list = Get<CMyListCtrl>(dialog, CTriggersDlg::kRulesList);
        QVERIFY(!edit->isEnabled() && !remove->isEnabled());
        list->SelectRow(0);
        QVERIFY(edit->isEnabled() && remove->isEnabled());
        // Row 1 joins the selection, leaving two rows selected, so both buttons turn off again.
        list->SelectRow(1, false);
        QVERIFY(!edit->isEnabled() && !remove->isEnabled());
    }

    void addAppendsAndEditReplacesInTheSession() {
        ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
        // The rule dialog gets threshold 75 and duration 5 before OK.
        dialog.fillRule = [](CRuleDlg& rule) {
            qobject_cast<QLineEdit*>(rule.Control(CRuleDlg::kThresholdEdit))->setText("75");
            qobject_cast<QLineEdit*>(rule.Control(CRuleDlg::kDurationEdit))->setText("5");
        };
        // OnAdd appends a rule of the selected CPU kind at index 3 of the session and shows it
        // unchecked as the last row.
        dialog.OnAdd();
        QCOMPARE(m_session->GetRuleCount(), 4);
        const CRule added = m_session->GetRule(3);
        QCOMPARE(added.m_nResourceKind, int(RK_CPU));
        QCOMPARE(added.m_nValue, 75);
        // Three rows: load, threads and the new rule; receive is a network rule and stays out.
        QCOMPARE(ShownRules(dialog).size(), 3);
        QVERIFY(ShownRules(dialog).last().startsWith("[ ] "));

        SelectRow(dialog, 0);
        // OnEdit replaces the selected rule in place: same id at index 0, new threshold and
        // duration, and the row shows the new rule text.
        dialog.OnEdit();
        QCOMPARE(m_session->GetRuleCount(), 4);
        const CRule& edited = m_session->GetRule(0);
        QCOMPARE(edited.m_strId, m_load.m_strId);
        QCOMPARE(edited.m_nValue, 75);
        QCOMPARE(edited.m_nDuration, 5);
        QCOMPARE(ShownRules(dialog).first(), "[ ] " + QString::fromStdString(edited.m_strText));
    }

    void removingARuleRemovesEveryTriggerNamingIt() {
        // Three triggers on the dialog's host and one on session host 1 name load or threads.
        m_host->AddTrigger(RK_CPU, 1, m_load.m_strId);
        m_host->AddTrigger(RK_CPU, 2, m_load.m_strId);
        m_host->AddTrigger(RK_CPU, 1, m_threads.m_strId);
        m_session->GetHost(1)->AddTrigger(RK_CPU, 0, m_load.m_strId);
        ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
        SelectRow(dialog, 0);
        // With the default Yes answer, one question is asked and the removal goes ahead.
        dialog.OnRemove();
        QCOMPARE(dialog.questions.size(), 1);
        QCOMPARE(m_session->FindRule(m_load.m_strId), -1);
        QCOMPARE(m_session->GetRuleCount(), 2);
        // Both load triggers on the host go and the threads one stays; session host 1 loses its
        // load trigger as well.
        QCOMPARE(m_host->GetNumberOfTriggers(), 1);
        QCOMPARE(m_host->m_arrTriggers[0].m_strRuleId, m_threads.m_strId);
        QCOMPARE(m_session->GetHost(1)->GetNumberOfTriggers(), 0);
        QCOMPARE(ShownRules(dialog),
                 QStringList{"[ ] " + QString::fromStdString(m_threads.m_strText)});
    }

    void removeAsksNamingTheOtherHosts_data() {
        QTest::addColumn<QList<int>>("usedBy");  // session hosts with a trigger of the rule
        QTest::addColumn<QString>("question");
        // The question is this intro, one other host name per line, a blank line, then the plain
        // question: hosts 1 and 2 give "beta\ngamma".
        const QString intro = "This rule is also being used by the following hosts:\n\n";
        QTest::newRow("unused") << QList<int>{} << kAskDelete;
        // Session host 0 is alpha, the dialog's own host, so it is not named and only the plain
        // question is asked.
        QTest::newRow("own host only") << QList<int>{0} << kAskDelete;
        QTest::newRow("one other") << QList<int>{0, 2} << intro + "gamma\n\n" + kAskDelete;
        QTest::newRow("two others") << QList<int>{1, 2} << intro + "beta\ngamma\n\n" + kAskDelete;
    }
    void removeAsksNamingTheOtherHosts() {
        QFETCH(QList<int>, usedBy);
        QFETCH(QString, question);
        // Each listed session host, and the dialog's copy of alpha, gets a trigger of load on CPU
        // instance 1.
        for (int host : usedBy) m_session->GetHost(host)->AddTrigger(RK_CPU, 1, m_load.m_strId);
        m_host->AddTrigger(RK_CPU, 1, m_load.m_strId);
        ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
        // Answering No must leave the rule and every trigger in place.
        dialog.answer = QMessageBox::No;
        SelectRow(dialog, 0);
        dialog.OnRemove();
        QCOMPARE(dialog.questions, QStringList{question});
        // No keeps the rule and every trigger.
        QCOMPARE(m_session->GetRuleCount(), 3);
        QCOMPARE(m_host->GetNumberOfTriggers(), 1);
        for (int host : usedBy) QCOMPARE(m_session->GetHost(host)->GetNumberOfTriggers(), 1);
    }

    void okChecksTheNotifications_data() {
        QTest::addColumn<bool>("trigger");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("visual");
        QTest::addColumn<bool>("email");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("message");  // empty: accepted
        // A row with an empty message expects OK to accept; any other row expects OK to show that
        // message and stay rejected.
        QTest::newRow("no trigger, nothing ticked") << false << false << false << false << ""
                                                    << "";
        QTest::newRow("trigger, nothing ticked")
            << true << false << false << false << "" << kNoNotification;
        QTest::newRow("trigger, audio") << true << true << false << false << ""
                                        << "";
        QTest::newRow("trigger, visual") << true << false << true << false << ""
                                         << "";
        // A recipient of only spaces counts as missing.
        QTest::newRow("email without recipient")
            << true << false << false << true << "   " << kNoRecipient;
        // The recipient check applies with no active trigger, unlike the check for a ticked
        // notification.
        QTest::newRow("email without recipient, no trigger")
            << false << false << false << true << "" << kNoRecipient;
        QTest::newRow("email with recipient") << true << false << false << true << "ops@example.org"
                                              << "";
    }
    void okChecksTheNotifications() {
        QFETCH(bool, trigger);
        QFETCH(bool, audio);
        QFETCH(bool, visual);
        QFETCH(bool, email);
        QFETCH(QString, recipient);
        QFETCH(QString, message);
        if (trigger) m_host->AddTrigger(RK_CPU, 1, m_load.m_strId);
        ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
        Get<QCheckBox>(dialog, CTriggersDlg::kAudioCheck)->setChecked(audio);
        Get<QCheckBox>(dialog, CTriggersDlg::kVisualCheck)->setChecked(visual);
        Get<QCheckBox>(dialog, CTriggersDlg::kEmailCheck)->setChecked(email);
        auto* combo = Get<CMyComboBox>(dialog, CTriggersDlg::kEmailCombo);
        // The recipient combo is enabled only while the email box is ticked.
        QCOMPARE(combo->isEnabled(), email);
        combo->setCurrentText(recipient);
        const CNotification before = m_host->m_notification;
        dialog.accept();
        // A refused OK shows exactly one message, leaves the result Rejected and keeps the host's
        // notification unchanged.
        if (!message.isEmpty()) {
            QCOMPARE(dialog.messages, QStringList{message});
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(m_host->m_notification == before);
            return;
        }
        QVERIFY(dialog.messages.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // An accepted OK copies the three boxes into the host's notification and stores the
        // recipient trimmed of spaces.
        QCOMPARE(m_host->m_notification.m_bAudio != 0, audio);
        QCOMPARE(m_host->m_notification.m_bVisual != 0, visual);
        QCOMPARE(m_host->m_notification.m_bEmail != 0, email);
        QCOMPARE(QString::fromStdString(m_host->m_notification.m_strEmailAddress),
                 recipient.trimmed());
    }

    void recipientHistoryIsKept() {
        // Email on, so the combo is enabled and the typed recipient is stored on OK.
        m_host->m_notification.m_bEmail = 1;
        {
            ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
            Get<CMyComboBox>(dialog, CTriggersDlg::kEmailCombo)->setCurrentText("a@example.org");
            dialog.accept();
        }
        ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
        auto* combo = Get<CMyComboBox>(dialog, CTriggersDlg::kEmailCombo);
        // The stored address is the first entry of the new dialog's combo.
        QCOMPARE(combo->findText("a@example.org"), 0);
    }

    void cancelLeavesTheHostNamingOnlyExistingRules() {
        // Load on CPU instance 1 and threads on CPU instance 2.
        m_host->AddTrigger(RK_CPU, 1, m_load.m_strId);
        m_host->AddTrigger(RK_CPU, 2, m_threads.m_strId);
        const CNotification before = m_host->m_notification;
        ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
        // A new rule checked, an existing one edited, another removed, a notification changed.
        dialog.fillRule = [](CRuleDlg& rule) {
            qobject_cast<QLineEdit*>(rule.Control(CRuleDlg::kThresholdEdit))->setText("42");
        };
        // The new rule, threshold 42, is the third CPU row; it is then checked on CPU #2, threads
        // (row 1) is edited with the same 42, and load (row 0) is removed.
        dialog.OnAdd();
        QVERIFY(dialog.SelectResource(RK_CPU, 2));
        SetChecked(dialog, 2, true);
        SelectRow(dialog, 1);
        dialog.OnEdit();
        SelectRow(dialog, 0);
        dialog.OnRemove();
        Get<QCheckBox>(dialog, CTriggersDlg::kAudioCheck)->setChecked(true);
        // Cancel with every change above already made.
        dialog.reject();

        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The session keeps every completed change.
        QCOMPARE(m_session->FindRule(m_load.m_strId), -1);
        // Three rules remain: receive, threads with its new 42, and the rule added.
        QCOMPARE(m_session->GetRuleCount(), 3);
        QCOMPARE(m_session->GetRule(m_session->FindRule(m_threads.m_strId)).m_nValue, 42);
        // The host is back at its opening state less the removed rule.
        QCOMPARE(m_host->GetNumberOfTriggers(), 1);
        QVERIFY(m_host->TriggerExists(RK_CPU, 2, m_threads.m_strId) >= 0);
        QVERIFY(NamesOnlyExistingRules(*m_host, *m_session));
        QVERIFY(m_host->m_notification == before);
    }

    // The Delete key removes the selected rule through the same question as OnRemove; no other
    // host uses threads, so the plain question is asked.
    void deleteKeyRemovesTheSelectedRule() {
        ScriptedTriggersDlg dialog(*m_host, *m_session, kNames);
        auto* list = Get<CMyListCtrl>(dialog, CTriggersDlg::kRulesList);
        list->SelectRow(1);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(dialog.questions, QStringList{kAskDelete});
        QCOMPARE(m_session->FindRule(m_threads.m_strId), -1);
    }

private:
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ScopedXdgHome> m_home;
    std::unique_ptr<CSession> m_session;
    std::unique_ptr<CHost> m_host;
    // The three rules added to the session in init, kept for their ids and texts.
    CRule m_load, m_threads, m_receive;
};

ORVANE_UI_TEST(TriggersDialogTest);
#include "triggers_dialog_test.moc"
