/*
 * Edits the triggers and notification settings of one host. The tree lists resource kinds and
 * their instances. Choosing one fills the list with every session rule of that kind, checked where
 * the host already has a trigger for that kind, instance and rule. m_shownRuleIds keeps each row's
 * rule identifier in row order. Checking a row and the Add, Edit and Remove buttons change the
 * host or the session at once. OK validates and writes the notification choices, while Cancel
 * restores the host's opening triggers and notification.
 */
#include "ui/dialogs/TriggersDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "engine/EngineTypes.h"
#include "session/Session.h"
#include "ui/controls/MyComboBox.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/RuleDlg.h"
#include "ui/icons/Icons.h"

namespace {

// Tree item roles: the instance index, 0 for a kind's top-level item, and the resource kind.
constexpr int kIndexRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
// History key prefix under which the recipient combo loads and saves earlier addresses.
constexpr const char* kHistoryPrefix = "Email";

// Same mapping as the rule dialog's: disk, memory and network get their own icon, every other kind
// the CPU one.
PanelGroup KindIcon(int kind) {
    switch (kind) {
        case RK_DISK:
            return PanelGroup::Disk;
        case RK_MEMORY:
            return PanelGroup::Memory;
        case RK_NET:
            return PanelGroup::Net;
        default:
            return PanelGroup::Cpu;
    }
}

const QString kAskDelete = "Are you sure you want to delete the selected rule?";

}  // namespace

// Entry 0 of each list becomes the top-level tree item of its kind, the rest its children; memory
// takes no names.
CTriggersDlg::ResourceNames CTriggersDlg::HostNames(const CHost& host) {
    ResourceNames names;
    host.GetCpuDisplayNames(names.cpu);
    host.GetDiskDisplayNames(names.disk);
    host.GetNetDisplayNames(names.net);
    return names;
}

CTriggersDlg::CTriggersDlg(CHost& host, CSession& session, QWidget* parent)
    : CTriggersDlg(host, session, HostNames(host), parent) {}

// The host's triggers and notification are copied first, so reject() can restore them after this
// dialog changed the host directly.
CTriggersDlg::CTriggersDlg(CHost& host, CSession& session, const ResourceNames& names,
                           QWidget* parent)
    : CMyDialog(parent),
      m_host(host),
      m_session(session),
      m_savedTriggers(host.m_arrTriggers),
      m_savedNotification(host.m_notification) {
    BuildControls();
    FillTree(names);
    // Connected after FillTree() so its initial selection does not fire; the explicit call below
    // fills the rules for that selection.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CTriggersDlg::OnTreeSelection);
    OnTreeSelection();
}

void CTriggersDlg::BuildControls() {
    setWindowTitle("Triggers");
    resize(kDesignWidth, kDesignHeight);
    auto place = [this](auto* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        if (id > 0) SetControlId(widget, id);
        return widget;
    };
    m_pTree = place(new QTreeWidget(this), kTree, 8, 8, 240, 335);
    m_pKindIcon = place(new QLabel(this), kKindIcon, 260, 10, 16, 16);
    m_pResource = place(new QLabel(this), kResourceLabel, 282, 8, 405, 20);
    m_pRules = place(new CMyListCtrl(this), kRulesList, 260, 32, 427, 276);
    auto* add = place(new QPushButton("Add...", this), kAddButton, 260, 316, 90, 27);
    m_pEdit = place(new QPushButton("Edit...", this), kEditButton, 356, 316, 90, 27);
    m_pRemove = place(new QPushButton("Remove...", this), kRemoveButton, 452, 316, 90, 27);
    auto* group = place(new QGroupBox("Notification", this), 0, 8, 350, 679, 50);
    m_pAudio = place(new QCheckBox("Audio notification", this), kAudioCheck, 20, 370, 140, 22);
    m_pVisual = place(new QCheckBox("Visual notification", this), kVisualCheck, 164, 370, 140, 22);
    m_pEmail = place(new QCheckBox("Email notification to", this), kEmailCheck, 308, 370, 160, 22);
    m_pRecipient = place(new CMyComboBox(this), kEmailCombo, 470, 369, 205, 24);
    auto* ok = place(new QPushButton("OK", this), 0, 501, 406, 90, 27);
    auto* cancel = place(new QPushButton("Cancel", this), 0, 597, 406, 90, 27);
    group->lower();
    // Enter in the tree or the list must not close the dialog behind the user's back.
    for (QPushButton* button : {add, m_pEdit, m_pRemove, cancel}) button->setAutoDefault(false);
    ok->setDefault(true);
    // Editable so a new address can be typed besides those from the history.
    m_pRecipient->setEditable(true);

    InitDialog();
    SetDesignSize(kDesignWidth, kDesignHeight);
    // The tree and the rules list may be shorter.
    SetMinimumDesignSize(kDesignWidth, kDesignHeight - 276 + 120);
    Resize().AddControl(m_pTree, 0, 0, 35, 100);
    Resize().AddControl(m_pKindIcon, 35, 0, 0, 0);
    Resize().AddControl(m_pResource, 35, 0, 65, 0);
    Resize().AddControl(m_pRules, 35, 0, 65, 100);
    for (QPushButton* button : {add, m_pEdit, m_pRemove})
        Resize().AddControl(button, 35, 100, 0, 0);
    Resize().AddControl(group, 0, 100, 100, 0);
    for (QCheckBox* check : {m_pAudio, m_pVisual, m_pEmail})
        Resize().AddControl(check, 0, 100, 0, 0);
    Resize().AddControl(m_pRecipient, 0, 100, 100, 0);
    Resize().AddControl(ok, 100, 100, 0, 0);
    Resize().AddControl(cancel, 100, 100, 0, 0);
    Resize().Enable(true);

    // Several rows can be selected, but Edit and Remove act only when exactly one is.
    m_pRules->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pRules->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pRules->header()->setSectionsMovable(true);
    m_pRules->SetGridLines(AppSettings().m_bGridLines != 0);
    m_pRules->SetCheckBoxes(true);
    m_pRules->InsertColumn(0, "Rules", int(400 * ScaleX()));
    m_pRules->SetColumnGrowth(0, 100);
    // Lets eventFilter() turn the Delete key on the list into Remove.
    m_pRules->installEventFilter(this);
    RestorePlacement(true, true, kSettingsKey);

    m_pAudio->setChecked(m_host.m_notification.m_bAudio != 0);
    m_pVisual->setChecked(m_host.m_notification.m_bVisual != 0);
    m_pEmail->setChecked(m_host.m_notification.m_bEmail != 0);
    m_pRecipient->LoadHistory(kHistoryPrefix, kSettingsKey);
    m_pRecipient->setCurrentText(QString::fromStdString(m_host.m_notification.m_strEmailAddress));
    // Sets the recipient's enabled state for the loaded checkbox, since the toggled connection is
    // made below.
    UpdateEmail();

    connect(m_pRules, &CMyListCtrl::rowCheckChanged, this, &CTriggersDlg::OnRuleChanged);
    connect(m_pRules, &CMyListCtrl::rowsSelectionChanged, this, &CTriggersDlg::UpdateButtons);
    connect(m_pRules, &CMyListCtrl::rowDoubleClicked, this, &CTriggersDlg::OnEdit);
    connect(m_pEmail, &QCheckBox::toggled, this, &CTriggersDlg::UpdateEmail);
    connect(add, &QPushButton::clicked, this, &CTriggersDlg::OnAdd);
    connect(m_pEdit, &QPushButton::clicked, this, &CTriggersDlg::OnEdit);
    connect(m_pRemove, &QPushButton::clicked, this, &CTriggersDlg::OnRemove);
    connect(ok, &QPushButton::clicked, this, &CTriggersDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTriggersDlg::reject);
}

void CTriggersDlg::FillTree(const ResourceNames& all) {
    m_pTree->setHeaderHidden(true);
    m_pTree->setIconSize(QSize(16, 16));
    // Kinds appear in this order; for example disk names {"Total", "A"} give a top item "Total"
    // with index 0 and a child "A" with index 1.
    for (int kind : {RK_CPU, RK_DISK, RK_NET, RK_MEMORY}) {
        // Memory has no name list, so it gets an empty one and no children.
        static const std::vector<std::string> kNone;
        const std::vector<std::string>& names = kind == RK_CPU    ? all.cpu
                                                : kind == RK_DISK ? all.disk
                                                : kind == RK_NET  ? all.net
                                                                  : kNone;
        // Memory has no instances; the others without any beside the aggregate are left out.
        if (kind != RK_MEMORY && names.size() < 2) continue;
        auto* top = new QTreeWidgetItem(m_pTree);
        top->setText(0, kind == RK_MEMORY ? "Memory" : QString::fromStdString(names[0]));
        top->setIcon(0, GroupIcon(KindIcon(kind)));
        top->setData(0, kIndexRole, 0);
        top->setData(0, kKindRole, kind);
        for (std::size_t i = 1; i < names.size(); ++i) {
            auto* child = new QTreeWidgetItem(top);
            child->setText(0, QString::fromStdString(names[i]));
            child->setData(0, kIndexRole, static_cast<int>(i));
            child->setData(0, kKindRole, kind);
        }
    }
    m_pTree->expandAll();
    // Selects the first kind; when the tree is empty nothing is current and OnTreeSelection()
    // returns without filling the list.
    if (m_pTree->topLevelItemCount() > 0) m_pTree->setCurrentItem(m_pTree->topLevelItem(0));
}

bool CTriggersDlg::SelectResource(int kind, int index) {
    // Walks every item, top-level and child, and selects the first with both kind and index; false
    // when none matches, for example a kind left out for having no instances.
    for (QTreeWidgetItemIterator it(m_pTree); *it; ++it) {
        if ((*it)->data(0, kKindRole).toInt() == kind &&
            (*it)->data(0, kIndexRole).toInt() == index) {
            m_pTree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void CTriggersDlg::OnTreeSelection() {
    const QTreeWidgetItem* item = m_pTree->currentItem();
    if (!item) return;
    m_nKind = item->data(0, kKindRole).toInt();
    m_nIndex = item->data(0, kIndexRole).toInt();
    m_pKindIcon->setPixmap(GroupIcon(KindIcon(m_nKind)).pixmap(16, 16));
    m_pResource->setText(item->text(0));
    FillRules();
}

void CTriggersDlg::FillRules() {
    // m_bFilling is set while rows are added so SetItemChecked() does not reach OnRuleChanged() as
    // a user change.
    m_bFilling = true;
    m_pRules->DeleteAllRows();
    m_shownRuleIds.clear();
    for (int i = 0; i < m_session.GetRuleCount(); ++i) {
        const CRule& rule = m_session.GetRule(i);
        if (rule.m_nResourceKind != m_nKind) continue;
        const int row = m_pRules->AppendRow(QString::fromStdString(rule.m_strText));
        // TriggerExists() gives a non-negative index when the host has this trigger.
        m_pRules->SetItemChecked(row, m_host.TriggerExists(m_nKind, m_nIndex, rule.m_strId) >= 0);
        m_shownRuleIds.push_back(rule.m_strId);
    }
    m_bFilling = false;
    UpdateButtons();
}

void CTriggersDlg::OnRuleChanged(int row, bool checked) {
    if (m_bFilling) return;
    // A row outside the shown identifiers is ignored.
    if (row < 0 || row >= static_cast<int>(m_shownRuleIds.size())) return;
    const std::string& id = m_shownRuleIds[static_cast<std::size_t>(row)];
    if (checked) {
        // Changes the host at once; only Cancel undoes it, through the copy saved at construction.
        m_host.AddTrigger(m_nKind, m_nIndex, id);
    } else {
        m_host.RemoveTrigger(m_nKind, m_nIndex, id);
    }
}

int CTriggersDlg::SelectedRule() const {
    const std::vector<int> rows = m_pRules->SelectedRows();
    // -1 unless exactly one row is selected; the row's identifier is then looked up again in the
    // session, so the index is current even if the session's order changed.
    if (rows.size() != 1 || rows[0] >= static_cast<int>(m_shownRuleIds.size())) return -1;
    return m_session.FindRule(m_shownRuleIds[static_cast<std::size_t>(rows[0])]);
}

void CTriggersDlg::UpdateButtons() {
    const bool one = m_pRules->SelectedRows().size() == 1;
    m_pEdit->setEnabled(one);
    m_pRemove->setEnabled(one);
}

void CTriggersDlg::UpdateEmail() {
    m_pRecipient->setEnabled(m_pEmail->isChecked());
}

std::vector<CRule> CTriggersDlg::SessionRules() const {
    std::vector<CRule> rules;
    // Copies the session's rules for the rule dialog's duplicate check.
    for (int i = 0; i < m_session.GetRuleCount(); ++i) rules.push_back(m_session.GetRule(i));
    return rules;
}

void CTriggersDlg::OnAdd() {
    // A new rule is for the kind currently chosen in the tree.
    CRuleDlg dialog(m_nKind, SessionRules(), this);
    if (!RunRuleDialog(dialog)) return;
    m_session.AddRule(dialog.GetRule());
    FillRules();
}

void CTriggersDlg::OnEdit() {
    const int index = SelectedRule();
    if (index < 0) return;
    CRuleDlg dialog(m_session.GetRule(index), SessionRules(), this);
    if (!RunRuleDialog(dialog)) return;
    // Replaced at the same index; the dialog kept the rule's identifier, so the host's triggers
    // for it stay attached.
    m_session.SetRule(index, dialog.GetRule());
    FillRules();
}

void CTriggersDlg::OnRemove() {
    const int index = SelectedRule();
    if (index < 0) return;
    const std::string id = m_session.GetRule(index).m_strId;
    // Collects the other hosts with a trigger on this rule, compared by host name, so the question
    // can warn that they lose it too.
    QStringList users;
    for (int i = 0; i < m_session.GetHostCount(); ++i) {
        const CHost* other = m_session.GetHost(i);
        if (!other || other->GetHost() == m_host.GetHost()) continue;
        const bool uses = std::any_of(other->m_arrTriggers.begin(), other->m_arrTriggers.end(),
                                      [&](const CTrigger& t) { return t.m_strRuleId == id; });
        if (uses) users << QString::fromStdString(other->GetHost());
    }
    const QString question = users.isEmpty()
                                 ? kAskDelete
                                 : "This rule is also being used by the following hosts:\n\n" +
                                       users.join('\n') + "\n\n" + kAskDelete;
    // No is the default answer, so only Yes deletes.
    if (AskQuestion(question) != QMessageBox::Yes) return;
    RemoveRuleEverywhere(id);
    FillRules();
}

void CTriggersDlg::RemoveRuleEverywhere(const std::string& id) {
    auto strip = [&id](CHost& host) {
        // Runs backwards so removing one trigger does not shift an unvisited one into the current
        // slot.
        for (int i = host.GetNumberOfTriggers() - 1; i >= 0; --i) {
            if (host.m_arrTriggers[static_cast<std::size_t>(i)].m_strRuleId == id) {
                host.RemoveTrigger(i);
            }
        }
    };
    for (int i = 0; i < m_session.GetHostCount(); ++i) {
        if (CHost* host = m_session.GetHost(i)) strip(*host);
    }
    // m_host is stripped as well, whether or not the session lists it; a second pass over it finds
    // nothing left.
    strip(m_host);
    // Removed from the session at once; Cancel cannot bring the rule back.
    m_session.RemoveRule(m_session.FindRule(id));
}

bool CTriggersDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pRules && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnRemove();
        // Consumed so the list does not handle Delete itself.
        return true;
    }
    return CMyDialog::eventFilter(watched, event);
}

void CTriggersDlg::accept() {
    // The recipient history is saved before validation, so a refused OK still stores it.
    m_pRecipient->SaveHistory(kHistoryPrefix, kSettingsKey);
    const bool audio = m_pAudio->isChecked();
    const bool visual = m_pVisual->isChecked();
    const bool email = m_pEmail->isChecked();
    const QString recipient = m_pRecipient->currentText().trimmed();
    // Active triggers need at least one notification; with no triggers all three may be off.
    if (m_host.GetNumberOfTriggers() > 0 && !audio && !visual && !email) {
        ShowMessage("You must activate at least one notification for your active triggers.");
        return;
    }
    // A recipient of only spaces counts as empty because the text was trimmed.
    if (email && recipient.isEmpty()) {
        ShowMessage("You must enter a valid email address for email notification to work.");
        return;
    }
    // Written only once both checks pass; the triggers are already on the host.
    m_host.m_notification.m_bAudio = audio;
    m_host.m_notification.m_bVisual = visual;
    m_host.m_notification.m_bEmail = email;
    m_host.m_notification.m_strEmailAddress = recipient.toStdString();
    CMyDialog::accept();
}

void CTriggersDlg::reject() {
    // Rules changed in the session at once, so the host goes back to its opening state without
    // the triggers whose rule has gone meanwhile.
    std::vector<CTrigger> kept;
    for (const CTrigger& trigger : m_savedTriggers) {
        if (m_session.FindRule(trigger.m_strRuleId) >= 0) kept.push_back(trigger);
    }
    // Whatever was checked or unchecked in the list is replaced by the kept opening triggers.
    m_host.m_arrTriggers = kept;
    m_host.m_notification = m_savedNotification;
    CMyDialog::reject();
}

void CTriggersDlg::done(int result) {
    // OK, Cancel and closing the window all end here, so the placement is saved on every close.
    SavePlacement(true, true, kSettingsKey);
    CMyDialog::done(result);
}

void CTriggersDlg::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kProductName, text, QMessageBox::Ok, this);
    box.exec();
}

QMessageBox::StandardButton CTriggersDlg::AskQuestion(const QString& text) {
    return QMessageBox::question(this, kProductName, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No);
}

bool CTriggersDlg::RunRuleDialog(CRuleDlg& dialog) {
    // True only when the rule dialog was closed with OK.
    return dialog.exec() == QDialog::Accepted;
}
