#include "ui/main/HostPanels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "engine/ValueFacts.h"
#include "engine/ValueFormat.h"
#include "rules/Host.h"
#include "ui/controls/ElidedText.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/MyDialog.h"
#include "ui/framework/TextConversion.h"
#include "ui/icons/Icons.h"

const QRect CHostPanels::kDesignRect(303, 4, 318, 526);

namespace {

// One value panel: group, icon, and a caption and a value per row. Its captions are the values'
// labels, its title their kind's name; the panels sit two by two, in this order.
struct ValuePanel {
    int group, icon;
    PanelGroup image;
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
     {{IDC_MEMUSED_CAPTION, IDC_MEMUSED, MEMUSED},
      {IDC_MEMPAGES_CAPTION, IDC_MEMPAGES, MEMPAGES},
      {IDC_MEMPAGEFILE_CAPTION, IDC_MEMPAGEFILE, MEMPAGEFILE}}},
    {IDC_CPU_GROUP,
     IDC_CPU_ICON,
     PanelGroup::Cpu,
     {{IDC_CPULOAD_CAPTION, IDC_CPULOAD, CPULOAD},
      {IDC_CPUPROCESSES_CAPTION, IDC_CPUPROCESSES, CPUPROCESSES},
      {IDC_CPUTHREADS_CAPTION, IDC_CPUTHREADS, CPUTHREADS}}},
    {IDC_DISK_GROUP,
     IDC_DISK_ICON,
     PanelGroup::Disk,
     {{IDC_DISKREAD_CAPTION, IDC_DISKREAD, DISKREAD},
      {IDC_DISKWRITE_CAPTION, IDC_DISKWRITE, DISKWRITE},
      {IDC_DISKFREE_CAPTION, IDC_DISKFREE, DISKFREE}}},
    {IDC_NET_GROUP,
     IDC_NET_ICON,
     PanelGroup::Net,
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

// A date as long as any: the longest weekday and month names, a two-digit day.
constexpr time_t kLongestDate = 1'790'777'600;  // Wednesday, September 30, 2026

// A group box with its kind's icon at the right end of its title row.
class IconGroupBox : public QGroupBox {
public:
    IconGroupBox(const QString& title, QLabel* icon, QWidget* parent)
        : QGroupBox(title, parent), m_icon(icon) {
        icon->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QGroupBox::resizeEvent(event);
        m_icon->move(width() - m_icon->width() - 6, 2);
    }

private:
    QLabel* m_icon;
};

// Rows in a group box, with margins and gaps in the font's measure rather than the style's,
// which a higher resolution grows as well: a larger font widens the panels once.
QGridLayout* GroupRows(QGroupBox* box) {
    auto* rows = new QGridLayout(box);
    const int em = box->fontMetrics().averageCharWidth();
    rows->setContentsMargins(em, em / 2, em, em);
    rows->setHorizontalSpacing(em);
    rows->setVerticalSpacing(2);
    return rows;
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
    const QFontMetrics metrics(font());
    // Widths of the longest texts a value shows, so that none is cut in this font.
    const int rateWidth = metrics.horizontalAdvance("999.9 MB/s (100%)");
    const int dateWidth =
        metrics.horizontalAdvance(ToQString(CValueFormat::FormatBootTime(kLongestDate, 0)));
    const int upTimeWidth = metrics.horizontalAdvance(
        ToQString(CValueFormat::FormatUptime(((999 * 24 + 23) * 60 + 59) * 60 + 59)));
    // Names and versions are long by nature: they end in "…", whole in their tool tips.
    const int nameWidth = metrics.horizontalAdvance(QString(16, 'x'));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(4);

    // Instance choice and averages.
    auto* display = new QGroupBox("Display", this);
    CMyDialog::SetControlId(display, IDC_DISPLAY_GROUP);
    auto* choices = GroupRows(display);
    const char* names[] = {"CPU", "Disk", "Net"};
    const int labelIds[] = {IDC_CPU_INSTANCE_LABEL, IDC_DISK_INSTANCE_LABEL,
                            IDC_NET_INSTANCE_LABEL};
    const int comboIds[] = {IDC_CPU_INSTANCE, IDC_DISK_INSTANCE, IDC_NET_INSTANCE};
    for (int i = 0; i < 3; ++i) {
        choices->addWidget(AddCaption(labelIds[i], names[i]), i, 0);
        QComboBox* combo = new QComboBox(display);
        CMyDialog::SetControlId(combo, comboIds[i]);
        // An instance name as long as a rate's text shows whole; longer ones are cut.
        combo->setMinimumContentsLength(12);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_instanceCombos[std::size_t(i)] = combo;
        choices->addWidget(combo, i, 1);
        connect(combo, &QComboBox::activated, this,
                [this, i](int index) { emit instanceChosen(i, index); });
    }
    choices->setColumnStretch(1, 1);
    root->addWidget(display);
    m_pAverage = new CElidedCheckBox("Average values", this);
    CMyDialog::SetControlId(m_pAverage, IDC_AVERAGE);
    m_pAverage->setMinimumWidth(metrics.horizontalAdvance("Average values") + 24);
    m_pAverage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pReset = new QPushButton("Reset...", this);
    CMyDialog::SetControlId(m_pReset, IDC_RESET);
    auto* averages = new QHBoxLayout;
    averages->addWidget(m_pAverage, 1);
    averages->addWidget(m_pReset);
    root->addLayout(averages);
    connect(m_pAverage, &QCheckBox::clicked, this, &CHostPanels::averageClicked);
    connect(m_pReset, &QPushButton::clicked, this, &CHostPanels::resetClicked);

    // The four value panels, two by two, as wide as each other.
    auto* panels = new QGridLayout;
    panels->setSpacing(6);
    std::vector<QWidget*> boxes;
    for (const ValuePanel& p : kValuePanels) {
        auto* icon = new QLabel;
        icon->setPixmap(GroupIcon(p.image).pixmap(16, 16));
        icon->setFixedSize(16, 16);
        CMyDialog::SetControlId(icon, p.icon);
        auto* box = new IconGroupBox(KindName(KindOf(p.rows[0].value)), icon, this);
        CMyDialog::SetControlId(box, p.group);
        auto* rows = GroupRows(box);
        for (int r = 0; r < 3; ++r) {
            const ValuePanel::Row& row = p.rows[r];
            rows->addWidget(AddCaption(row.captionId, FactOf(row.value).label), r, 0);
            CElidedLabel* value =
                AddValue(row.valueId, rateWidth, Qt::AlignRight | Qt::AlignVCenter);
            rows->addWidget(value, r, 1);
            m_valueLabels.push_back({row.value, value});
        }
        rows->setColumnStretch(1, 1);
        panels->addWidget(box, static_cast<int>(boxes.size()) / 2,
                          static_cast<int>(boxes.size()) % 2);
        boxes.push_back(box);
    }
    int widest = 0;
    for (QWidget* box : boxes) widest = std::max(widest, box->minimumSizeHint().width());
    for (QWidget* box : boxes) box->setMinimumWidth(widest);
    panels->setColumnStretch(0, 1);
    panels->setColumnStretch(1, 1);
    root->addLayout(panels);

    // Session and system texts, captions as wide as the longest one.
    auto textBox = [this](int id, const char* title) {
        auto* box = new QGroupBox(title, this);
        CMyDialog::SetControlId(box, id);
        auto* rows = GroupRows(box);
        rows->setColumnStretch(1, 1);
        return std::make_pair(box, rows);
    };
    auto [session, sessionRows] = textBox(IDC_SESSION_GROUP, "Session");
    sessionRows->addWidget(AddCaption(IDC_BOOT_TIME_CAPTION, "Boottime"), 0, 0);
    sessionRows->addWidget(AddValue(IDC_BOOT_TIME, dateWidth), 0, 1);
    sessionRows->addWidget(AddCaption(IDC_UP_TIME_CAPTION, "Uptime"), 1, 0);
    sessionRows->addWidget(AddValue(IDC_UP_TIME, upTimeWidth), 1, 1);
    root->addWidget(session);
    // The machine's own facts: distribution, kernel, installation and firmware dates.
    auto [system, systemRows] = textBox(IDC_SYSTEM_GROUP, "System");
    const char* systemCaptions[] = {"Name", "Version", "Installed", "BIOS"};
    const int systemCaptionIds[] = {IDC_SYSTEM_NAME_CAPTION, IDC_SYSTEM_VERSION_CAPTION,
                                    IDC_INSTALL_DATE_CAPTION, IDC_BIOS_DATE_CAPTION};
    const int systemIds[] = {IDC_SYSTEM_NAME, IDC_SYSTEM_VERSION, IDC_INSTALL_DATE, IDC_BIOS_DATE};
    for (int i = 0; i < 4; ++i) {
        systemRows->addWidget(AddCaption(systemCaptionIds[i], systemCaptions[i]), i, 0);
        CElidedLabel* text = AddValue(systemIds[i], i < 2 ? nameWidth : dateWidth);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        systemRows->addWidget(text, i, 1);
    }
    systemRows->setRowStretch(4, 1);
    // The system texts take the height the window gives beyond the panels' own.
    root->addWidget(system, 1);
}

QLabel* CHostPanels::AddCaption(int id, const QString& text) {
    // Never cut: the layout gives the caption column its widest caption.
    auto* caption = new QLabel(text, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    CMyDialog::SetControlId(caption, id);
    return caption;
}

CElidedLabel* CHostPanels::AddValue(int id, int leastWidth, Qt::Alignment align) {
    // At least as wide as its longest usual text; what is longer still ends in "…" and shows
    // whole in its tool tip. Its width follows the room, not the text it shows.
    auto* label = new CElidedLabel(this);
    label->setAlignment(align);
    label->setMinimumWidth(leastWidth + 4);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    CMyDialog::SetControlId(label, id);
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
    for (QWidget* control : findChildren<QWidget*>()) {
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
