/*
 * Builds settings pages that are columns of check boxes, driven by constant tables. Each table
 * entry pairs a control id and a label with a pointer to a flag member of CSettings.
 * BuildCheckBoxes places one box per row, ticks it from the current setting and remembers the box
 * and member pair. StoreCheckBoxes writes 1 or 0 back through those pairs on accept. The General
 * page adds a tooltip delay field below its boxes and turns the update check off when no web
 * server is configured.
 */
#include "ui/settings/CheckBoxPages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "online/WebService.h"
#include "ui/controls/ElidedText.h"

namespace {

constexpr int kMargin = 12;
constexpr int kRowHeight = 26;
// Named because CGeneralPage looks this box up again after building.
constexpr int kCheckUpdatesBox = 1205;

using S = CSettings;

// m_bAssociate and m_bAutostart are computed from the desktop files when the settings are
// read and applied to them when the settings are saved.
constexpr SettingCheckBox kGeneralBoxes[] = {
    {1209, "Associate files of type ORV to application", &S::m_bAssociate},
    {1187, "Launch iconized in system tray when I log in", &S::m_bAutostart},
    {kCheckUpdatesBox, "Automatically check for updates once every week", &S::m_bCheckUpdates},
    {1230, "Display balloon tip in system tray if an error occurs", &S::m_bBalloonTips},
    {1208, "Display gridlines in list controls", &S::m_bGridLines},
    {1203, "Enable window alpha blending effects", &S::m_bWindowAlpha},
    {1206, "Quit application when [X] button is clicked", &S::m_bXbtnQuit},
};

constexpr SettingCheckBox kHostsBoxes[] = {
    {1189, "Automatically connect to hosts when opening file", &S::m_bConnectOpen},
    {1210, "Automatically connect to host when it is added", &S::m_bConnectAdd},
    {1211, "Reconnect to host if connection fails", &S::m_bReconnectFail},
    {1207, "Display IP addresses for hosts in host list", &S::m_bShowIP},
    {1194, "Hide and disable the 'Processes' field", &S::m_bDisableProcesses},
};

constexpr SettingCheckBox kVisualBoxes[] = {
    {1375, "Display balloon tip in system tray", &S::m_bDisplayBalloon},
    {1377, "Flash icon in system tray", &S::m_bFlashTray},
    {1376, "Display dialog box with message", &S::m_bDialogBox},
};

}  // namespace

QCheckBox* CCheckBoxPage::CheckBox(int id) const {
    return qobject_cast<QCheckBox*>(Control(id));
}

// Example: with kMargin 12 and kRowHeight 26, three boxes sit at y 12, 38 and 64, and the method
// returns 90 for the next control. Each box is 4 pixels shorter than its row, leaving a gap.
int CCheckBoxPage::BuildCheckBoxes(std::span<const SettingCheckBox> boxes) {
    int y = kMargin;
    for (const SettingCheckBox& box : boxes) {
        auto* check = Place(new CElidedCheckBox(box.text, this), box.id, kMargin, y,
                            kWidth - 2 * kMargin, kRowHeight - 4);
        // Any nonzero stored value ticks the box.
        check->setChecked((AppSettings().*box.setting).load() != 0);
        m_boxes.emplace_back(check, box.setting);
        y += kRowHeight;
    }
    return y;
}

bool CCheckBoxPage::OnAccept() {
    StoreCheckBoxes();
    return true;
}

// Writes through member pointers, so the order of the pairs in m_boxes does not matter.
void CCheckBoxPage::StoreCheckBoxes() {
    for (const auto& [check, setting] : m_boxes) {
        // A box this build cannot act on shows off and keeps the stored choice.
        if (!check->isEnabled()) continue;
        (AppSettings().*setting) = check->isChecked() ? 1 : 0;
    }
}

CGeneralPage::CGeneralPage(QWidget* parent) : CCheckBoxPage(parent) {
    // The delay row sits 8 pixels below the last box. With the seven general boxes that is 12 + 7
    // × 26 + 8 = 202.
    const int y = BuildCheckBoxes(kGeneralBoxes) + 8;
    Place(new QLabel("Tooltip delay", this), 0, kMargin, y, 90, 24);
    m_pTooltipDelay = DigitsEdit(kTooltipDelayEdit, kMargin + 94, y, 70, 24);
    Place(new QLabel("milliseconds", this), 0, kMargin + 172, y, 120, 24);
    m_pTooltipDelay->setText(QString::number(AppSettings().m_nTooltipDelay.load()));
    InitDialog();
    if (!CurrentWebConfig().HasServer()) {
        // Without a server the weekly check never runs, so it must not look on; the tip
        // (after InitDialog, which sets the usual one) says why.
        QCheckBox* updates = CheckBox(kCheckUpdatesBox);
        updates->setChecked(false);
        updates->setEnabled(false);
        updates->setToolTip(kNoWebServerText);
    }
}

bool CGeneralPage::OnAccept() {
    // The delay is read first, so an invalid value returns false before any box is stored and
    // nothing is half saved.
    const std::optional<int> delay = ReadInteger(m_pTooltipDelay, 0, INT32_MAX);
    if (!delay) return false;
    StoreCheckBoxes();
    AppSettings().m_nTooltipDelay = *delay;
    return true;
}

CHostsPage::CHostsPage(QWidget* parent) : CCheckBoxPage(parent) {
    BuildCheckBoxes(kHostsBoxes);
    InitDialog();
}

CVisualPage::CVisualPage(QWidget* parent) : CCheckBoxPage(parent) {
    BuildCheckBoxes(kVisualBoxes);
    InitDialog();
}
