#include "ui/main/HostPanels.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "engine/ValueFacts.h"
#include "rules/Host.h"
#include "ui/controls/ElidedText.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/MyDialog.h"
#include "ui/framework/TextConversion.h"
#include "ui/icons/Icons.h"

const QRect CHostPanels::kDesignRect(303, 4, 318, 526);

namespace {

// One value panel: group, icon, and a caption and a value per row. Its captions are the values'
// labels, its title their kind's name. Panels of the right column move by half the panels'
// growth; both columns grow by the other half.
struct ValuePanel {
    int group, icon;
    PanelGroup image;
    int x, y;
    bool rightColumn;
    struct Row {
        int captionId;
        int valueId;
        ResourceValue value;
    } rows[3];
};

const ValuePanel kValuePanels[] = {
    {IDC_MEMORY_GROUP,
     IDC_MEMORY_ICON,
     PanelGroup::Memory,
     303,
     150,
     false,
     {{IDC_MEMUSED_CAPTION, IDC_MEMUSED, MEMUSED},
      {IDC_MEMPAGES_CAPTION, IDC_MEMPAGES, MEMPAGES},
      {IDC_MEMPAGEFILE_CAPTION, IDC_MEMPAGEFILE, MEMPAGEFILE}}},
    {IDC_CPU_GROUP,
     IDC_CPU_ICON,
     PanelGroup::Cpu,
     465,
     150,
     true,
     {{IDC_CPULOAD_CAPTION, IDC_CPULOAD, CPULOAD},
      {IDC_CPUPROCESSES_CAPTION, IDC_CPUPROCESSES, CPUPROCESSES},
      {IDC_CPUTHREADS_CAPTION, IDC_CPUTHREADS, CPUTHREADS}}},
    {IDC_DISK_GROUP,
     IDC_DISK_ICON,
     PanelGroup::Disk,
     303,
     256,
     false,
     {{IDC_DISKREAD_CAPTION, IDC_DISKREAD, DISKREAD},
      {IDC_DISKWRITE_CAPTION, IDC_DISKWRITE, DISKWRITE},
      {IDC_DISKFREE_CAPTION, IDC_DISKFREE, DISKFREE}}},
    {IDC_NET_GROUP,
     IDC_NET_ICON,
     PanelGroup::Net,
     465,
     256,
     true,
     {{IDC_NETRECEIVE_CAPTION, IDC_NETRECEIVE, NETRECEIVE},
      {IDC_NETSEND_CAPTION, IDC_NETSEND, NETSEND},
      {IDC_NETLINK_CAPTION, IDC_NETLINK, NETLINK}}},
};

// The texts that change only with the selection: boot time and the machine's own facts.
constexpr int kSystemTextIds[] = {IDC_BOOT_TIME, IDC_SYSTEM_NAME, IDC_SYSTEM_VERSION,
                                  IDC_INSTALL_DATE, IDC_BIOS_DATE};

// Replaces a combo's entries only when they differ, so that a refresh neither closes its open
// list nor moves its choice.
void SetComboItems(QComboBox* combo, const std::vector<std::string>& names, int selected) {
    bool same = combo->count() == static_cast<int>(names.size());
    for (int i = 0; same && i < combo->count(); ++i) {
        same = combo->itemText(i) == ToQString(names[std::size_t(i)]);
    }
    if (!same) {
        combo->clear();
        for (const std::string& name : names) combo->addItem(ToQString(name));
    }
    const int index = std::clamp(selected, 0, std::max(0, combo->count() - 1));
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
    combo->setEnabled(combo->count() >= 2);
}

// The host's choice for each instance list, in ValueInstances order.
constexpr int32_t CHost::*kChosenInstance[] = {nullptr, &CHost::m_nSelComboCpu,
                                               &CHost::m_nSelComboDisk, &CHost::m_nSelComboNet};

}  // namespace

int ChosenInstance(const CHost& host, ValueInstances instances) {
    const auto choice = kChosenInstance[static_cast<std::size_t>(instances)];
    return choice ? host.*choice : 0;
}

CHostPanels::CHostPanels(QWidget* parent) : QWidget(parent) {
    setGeometry(kDesignRect);
    m_layout.Attach(this, true, 100);
    auto group = [this](int id, const QString& title, int x, int y, int w, int h) {
        return Place(new QGroupBox(title, this), id, x, y, w, h);
    };
    // Controls that take the panels' whole growth in width.
    std::vector<QWidget*> wide;

    // Instance choice and averages.
    wide.push_back(group(IDC_DISPLAY_GROUP, "Display", 303, 4, 318, 112));
    const char* names[] = {"CPU", "Disk", "Net"};
    const int labelIds[] = {IDC_CPU_INSTANCE_LABEL, IDC_DISK_INSTANCE_LABEL,
                            IDC_NET_INSTANCE_LABEL};
    const int comboIds[] = {IDC_CPU_INSTANCE, IDC_DISK_INSTANCE, IDC_NET_INSTANCE};
    for (int i = 0; i < 3; ++i) {
        AddLabel(labelIds[i], names[i], 313, 26 + 30 * i, 40);
        QComboBox* combo = new QComboBox(this);
        m_instanceCombos[std::size_t(i)] = combo;
        wide.push_back(Place(combo, comboIds[i], 356, 24 + 30 * i, 257, 26));
        connect(combo, &QComboBox::activated, this,
                [this, i](int index) { emit instanceChosen(i, index); });
    }
    m_pAverage = new CElidedCheckBox("Average values", this);
    Place(m_pAverage, IDC_AVERAGE, 305, 120, 240, 24);
    m_pReset = new QPushButton("Reset...", this);
    Place(m_pReset, IDC_RESET, 549, 119, 72, 26);
    m_layout.AddControl(m_pReset, 100, 0, 0, 0);
    connect(m_pAverage, &QCheckBox::clicked, this, &CHostPanels::averageClicked);
    connect(m_pReset, &QPushButton::clicked, this, &CHostPanels::resetClicked);

    // The four value panels.
    for (const ValuePanel& p : kValuePanels) {
        const int left = p.rightColumn ? 50 : 0;
        QWidget* box = group(p.group, KindName(KindOf(p.rows[0].value)), p.x, p.y, 156, 100);
        m_layout.AddControl(box, left, 0, 50, 0);
        auto* icon = new QLabel(this);
        icon->setPixmap(GroupIcon(p.image).pixmap(16, 16));
        m_layout.AddControl(Place(icon, p.icon, p.x + 134, p.y + 2, 16, 16), left, 0, 0, 0);
        for (int r = 0; r < 3; ++r) {
            const ValuePanel::Row& row = p.rows[r];
            QWidget* caption =
                AddLabel(row.captionId, FactOf(row.value).label, p.x + 8, p.y + 22 + 24 * r, 62);
            m_layout.AddControl(caption, left, 0, 0, 0);
            CElidedLabel* value = AddLabel(row.valueId, "", p.x + 48, p.y + 22 + 24 * r, 102,
                                           Qt::AlignRight | Qt::AlignVCenter);
            m_layout.AddControl(value, left, 0, 50, 0);
            m_valueLabels.push_back({row.value, value});
        }
    }

    // Session and system texts.
    wide.push_back(group(IDC_SESSION_GROUP, "Session", 303, 360, 318, 62));
    // Captions as narrow as the longest one, so the dates and the kernel version fit whole.
    AddLabel(IDC_BOOT_TIME_CAPTION, "Boottime", 311, 378, 60);
    wide.push_back(AddLabel(IDC_BOOT_TIME, "", 373, 378, 245));
    AddLabel(IDC_UP_TIME_CAPTION, "Uptime", 311, 398, 60);
    wide.push_back(AddLabel(IDC_UP_TIME, "", 373, 398, 245));
    // The machine's own facts: distribution, kernel, installation and firmware dates.
    wide.push_back(group(IDC_SYSTEM_GROUP, "System", 303, 426, 318, 104));
    const char* systemCaptions[] = {"Name", "Version", "Installed", "BIOS"};
    const int systemCaptionIds[] = {IDC_SYSTEM_NAME_CAPTION, IDC_SYSTEM_VERSION_CAPTION,
                                    IDC_INSTALL_DATE_CAPTION, IDC_BIOS_DATE_CAPTION};
    const int systemIds[] = {IDC_SYSTEM_NAME, IDC_SYSTEM_VERSION, IDC_INSTALL_DATE, IDC_BIOS_DATE};
    for (int i = 0; i < 4; ++i) {
        AddLabel(systemCaptionIds[i], systemCaptions[i], 311, 444 + 20 * i, 60);
        CElidedLabel* text = AddLabel(systemIds[i], "", 373, 444 + 20 * i, 245);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        wide.push_back(text);
    }
    for (QWidget* widget : wide) m_layout.AddControl(widget, 0, 0, 100, 0);

    // Group boxes stay behind the controls placed on them.
    for (QGroupBox* box : findChildren<QGroupBox*>()) box->lower();
}

QWidget* CHostPanels::Place(QWidget* widget, int id, int x, int y, int width, int height) {
    // Designed in the window's client; placed in the panels.
    widget->setGeometry(x - kDesignRect.x(), y - kDesignRect.y(), width, height);
    CMyDialog::SetControlId(widget, id);
    return widget;
}

CElidedLabel* CHostPanels::AddLabel(int id, const QString& text, int x, int y, int width,
                                    Qt::Alignment align) {
    // Values that do not fit end in "…" and show whole in their tool tip.
    auto* label = new CElidedLabel(this);
    label->SetText(text);
    label->setAlignment(align);
    Place(label, id, x, y, width, 20);
    m_texts[id] = label;
    return label;
}

void CHostPanels::ShowHost(const CHost& host) {
    std::vector<std::string> names[3];
    host.GetCpuDisplayNames(names[0]);
    host.GetDiskDisplayNames(names[1]);
    host.GetNetDisplayNames(names[2]);
    const int selected[] = {host.m_nSelComboCpu, host.m_nSelComboDisk, host.m_nSelComboNet};
    for (int i = 0; i < 3; ++i) {
        SetComboItems(m_instanceCombos[std::size_t(i)], names[i], selected[i]);
    }
    m_pAverage->setChecked(host.m_bCheckAverage != 0);
    SetLabelText(IDC_BOOT_TIME, ToQString(host.GetBootTimeText()));
    SetLabelText(IDC_SYSTEM_NAME, ToQString(host.GetWinName()));
    SetLabelText(IDC_SYSTEM_VERSION, ToQString(host.GetWinVersion()));
    SetLabelText(IDC_INSTALL_DATE, ToQString(host.GetInstallDate()));
    SetLabelText(IDC_BIOS_DATE, ToQString(host.GetBiosDate()));
}

void CHostPanels::RefreshValues(const CHost& host) {
    SetLabelText(IDC_UP_TIME, ToQString(host.GetUptimeText()));
    const bool average = host.m_bCheckAverage != 0;
    for (const ValueLabel& v : m_valueLabels) {
        const ValueFact& fact = FactOf(v.value);
        const int instance = ChosenInstance(host, fact.instances);
        // A value without an average (the link speed) shows its current one.
        const bool useAverage = average && !fact.sum.Empty();
        const std::string text = useAverage ? host.GetAverageText(v.value, instance)
                                            : host.GetCurrentText(v.value, instance);
        v.label->SetText(ToQString(text));
    }
}

void CHostPanels::RefreshAverageLabel(const CHost& host) {
    m_pAverage->SetText(ToQString(host.GetAverageLabel()));
}

void CHostPanels::Clear() {
    for (const ValueLabel& v : m_valueLabels) v.label->SetText(QString());
    SetLabelText(IDC_UP_TIME, QString());
    for (int id : kSystemTextIds) SetLabelText(id, QString());
    for (QComboBox* combo : m_instanceCombos) combo->clear();
    m_pAverage->setChecked(false);
    m_pAverage->SetText("Average values");
}

void CHostPanels::EnableControls(bool on) {
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->setEnabled(on);
    }
}

QString CHostPanels::ControlText(int controlId) const {
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (CMyDialog::ControlId(control) != controlId) continue;
        if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    }
    return {};
}

void CHostPanels::SetLabelText(int controlId, const QString& text) {
    const auto label = m_texts.find(controlId);
    if (label != m_texts.end()) label->second->SetText(text);
}
