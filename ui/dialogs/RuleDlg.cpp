/*
 * Builds the rule editor for one resource kind: the value combo lists that kind's values, and the
 * unit combo is refilled for whichever value is current. The edit constructor selects the rule's
 * stored choices after the controls exist. accept() parses both numbers and builds a CRule. It
 * keeps the rule for GetRule() only if the rule can fire and, when adding, does not repeat a
 * session rule.
 */
#include "ui/dialogs/RuleDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>
#include <vector>

#include "config/ProductInfo.h"
#include "engine/ValueFacts.h"
#include "ui/icons/Icons.h"

namespace {

// Maps a resource kind to its icon group; any kind other than disk, memory or network, including
// an out-of-range one, gets the CPU icon.
PanelGroup IconOf(int kind) {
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

// The values of a kind as the value combo offers them: "load", "pages/s", ...
std::vector<std::pair<QString, int>> ValuesOf(int kind) {
    std::vector<std::pair<QString, int>> values;
    for (const ValueFact& fact : ValueFacts()) {
        if (KindOf(fact.value) != kind) continue;
        values.emplace_back(QString(fact.label).toLower(), fact.value);
    }
    return values;
}

// Leaves the current choice unchanged when no item carries the data, so a stored value the combo
// does not offer falls back to whatever is already selected.
void SelectData(QComboBox* combo, int data) {
    const int index = combo->findData(data);
    if (index >= 0) combo->setCurrentIndex(index);
}

}  // namespace

CRuleDlg::CRuleDlg(int kind, const std::vector<CRule>& sessionRules, QWidget* parent)
    : CMyDialog(parent), m_nKind(kind), m_sessionRules(sessionRules) {
    BuildControls();
}

// The members are initialised before the body runs, so BuildControls() already writes the rule's
// threshold and duration into the edits.
CRuleDlg::CRuleDlg(const CRule& rule, const std::vector<CRule>& sessionRules, QWidget* parent)
    : CMyDialog(parent),
      m_nKind(rule.m_nResourceKind),
      m_bEdit(true),
      m_rule(rule),
      m_nDuration(rule.m_nDuration),
      m_nValue(rule.m_nValue),
      m_sessionRules(sessionRules) {
    BuildControls();
    LoadRule();
}

void CRuleDlg::BuildControls() {
    setWindowTitle(m_bEdit ? "Edit Rule" : "Add Rule");
    resize(kDesignWidth, kDesignHeight);
    auto place = [this](auto* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        if (id > 0) SetControlId(widget, id);
        return widget;
    };
    const int kind = m_nKind >= RK_CPU && m_nKind <= RK_NET ? m_nKind : RK_CPU;
    // Leading spaces leave room for the icon over the group's frame.
    const QString title = QString("       ") + KindName(static_cast<ResourceKind>(kind));
    m_pGroup = place(new QGroupBox(title, this), kKindGroup, 8, 6, 354, 124);
    m_pIcon = place(new QLabel(this), kKindIcon, 16, 5, 16, 16);
    m_pIcon->setPixmap(GroupIcon(IconOf(kind)).pixmap(16, 16));

    place(new QLabel("Trigger when", this), 0, 20, 32, 80, 24);
    m_pValue = place(new QComboBox(this), kValueCombo, 100, 32, 124, 24);
    place(new QLabel("is", this), 0, 20, 64, 80, 24);
    m_pDirection = place(new QComboBox(this), kDirectionCombo, 100, 64, 80, 24);
    m_pThreshold = place(new QLineEdit(this), kThresholdEdit, 186, 64, 70, 24);
    m_pUnit = place(new QComboBox(this), kUnitCombo, 262, 64, 88, 24);
    place(new QLabel("for", this), 0, 20, 96, 80, 24);
    m_pDuration = place(new QLineEdit(this), kDurationEdit, 186, 96, 70, 24);
    m_pDurationUnit = place(new QComboBox(this), kDurationUnitCombo, 262, 96, 88, 24);
    auto* ok = place(new QPushButton("OK", this), 0, 180, 140, 86, 27);
    auto* cancel = place(new QPushButton("Cancel", this), 0, 276, 140, 86, 27);
    ok->setDefault(true);
    // Puts the group box beneath every sibling so its frame does not cover the controls and the
    // icon placed over it.
    m_pGroup->lower();

    m_pDirection->addItem("above", 0);
    m_pDirection->addItem("below", 1);
    m_pDurationUnit->addItem("seconds", 0);
    m_pDurationUnit->addItem("minutes", 1);
    m_pDurationUnit->addItem("hours", 2);
    for (const auto& [text, value] : ValuesOf(kind)) m_pValue->addItem(text, value);
    m_pValue->setCurrentIndex(0);
    // Called by hand because the index-change connection is only made at the end of this method.
    FillUnits();
    m_pThreshold->setText(QString::number(m_nValue));
    m_pDuration->setText(QString::number(m_nDuration));

    InitDialog();
    // Connected after the initial fill so that fill does not refill the units a second time.
    connect(m_pValue, &QComboBox::currentIndexChanged, this, &CRuleDlg::FillUnits);
    connect(ok, &QPushButton::clicked, this, &CRuleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CRuleDlg::reject);
}

void CRuleDlg::FillUnits() {
    const int value = m_pValue->currentData().toInt();
    m_pUnit->clear();
    for (int32_t unit : UnitsForValue(value)) m_pUnit->addItem(RuleUnitText(value, unit), unit);
    m_pUnit->setCurrentIndex(0);
    // A value whose single unit has empty text has no unit to choose, so the combo is greyed out.
    m_pUnit->setEnabled(!(m_pUnit->count() == 1 && m_pUnit->itemText(0).isEmpty()));
}

void CRuleDlg::LoadRule() {
    // Order matters: selecting the value refills the unit combo through FillUnits(), so the unit
    // can only be selected after it.
    SelectData(m_pValue, m_rule.m_nCounter);
    SelectData(m_pDirection, m_rule.m_nDirection);
    SelectData(m_pUnit, m_rule.m_nValueType);
    SelectData(m_pDurationUnit, m_rule.m_nDurationType);
}

bool CRuleDlg::ReadNumber(QLineEdit* edit, int32_t& number) {
    bool ok = false;
    // Surrounding spaces are ignored, so " 42 " gives 42; empty text, other characters or a number
    // beyond int range fail, and number keeps its old value.
    const int parsed = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMessage("Please enter an integer.", QMessageBox::Warning);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    number = parsed;
    return true;
}

bool CRuleDlg::IsDuplicate(const CRule& rule) const {
    // Compared in base units, so 60 seconds is 1 minute and 1 MB/s is 1024 kB/s.
    for (const CRule& other : m_sessionRules) {
        if (other.m_nResourceKind == rule.m_nResourceKind && other.m_nCounter == rule.m_nCounter &&
            other.m_nDirection == rule.m_nDirection && other.m_nThreshold == rule.m_nThreshold &&
            other.m_nDurationSeconds == rule.m_nDurationSeconds) {
            return true;
        }
    }
    return false;
}

void CRuleDlg::accept() {
    // The threshold is read first; if it fails, the duration is not read and the dialog stays open
    // with the threshold selected.
    if (!ReadNumber(m_pThreshold, m_nValue) || !ReadNumber(m_pDuration, m_nDuration)) return;
    CRule rule = m_rule;
    rule.Set(m_nKind, m_pValue->currentData().toInt(), m_pDirection->currentData().toInt(),
             m_nValue, m_pUnit->currentData().toInt(), m_nDuration,
             m_pDurationUnit->currentData().toInt(), m_bEdit ? m_rule.m_strId : std::string());
    // A non-empty reason means the rule could never trigger; it is shown and the threshold is
    // selected for correction.
    if (std::string never = RuleNeverFiresReason(rule); !never.empty()) {
        ShowMessage(QString::fromStdString(never), QMessageBox::Warning);
        m_pThreshold->setFocus();
        m_pThreshold->selectAll();
        return;
    }
    // Only when adding: an edited rule is still in the copied session list and would match itself.
    if (!m_bEdit && IsDuplicate(rule)) {
        ShowMessage("This rule has already been defined. It cannot be added twice.",
                    QMessageBox::NoIcon);
        return;
    }
    // m_rule changes only here, so after Cancel GetRule() returns the rule the dialog opened with,
    // or the default one when adding.
    m_rule = rule;
    CMyDialog::accept();
}

void CRuleDlg::ShowMessage(const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, kProductName, text, QMessageBox::Ok, this);
    box.exec();
}
