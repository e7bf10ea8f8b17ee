/*
 * Builds the Advanced settings page at fixed positions, fills it from AppSettings and writes it
 * back in OnAccept. The constructor lays the controls out, loads each value, then calls InitDialog
 * and ties the custom-command check box to UpdateEnabled. OnAccept checks the interval and asks
 * about the debug level before it writes any setting, so a refusal leaves every setting as it was.
 */
#include "ui/settings/AdvancedPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "config/Settings.h"
#include "logging/LogLevel.h"
#include "ui/controls/ElidedText.h"

namespace {

constexpr int kLabelWidth = 150;
// 12 + 150 + 6 = 168: the fields start 6 pixels right of labels that begin at 12 and are 150 wide.
constexpr int kFieldX = 12 + kLabelWidth + 6;

}  // namespace

CAdvancedPage::CAdvancedPage(QWidget* parent) : CSettingsPage(parent) {
    const CSettings& s = AppSettings();
    Place(new QLabel("Default logging level", this), 0, 12, 12, kLabelWidth, 24);
    m_pLevel = Place(new QComboBox(this), kLevelCombo, kFieldX, 12, 120, 24);
    for (int level = LOG_ERROR; level <= LOG_DEBUG; ++level) {
        m_pLevel->addItem(LogLevelShortName(level));
    }
    Place(new QLabel("Default thread priority", this), 0, 12, 42, kLabelWidth, 24);
    m_pPriority = Place(new QComboBox(this), kPriorityCombo, kFieldX, 42, 120, 24);
    m_pPriority->addItems({"Low", "Normal", "High"});
    Place(new QLabel("Query hosts every", this), 0, 12, 72, kLabelWidth, 24);
    m_pInterval = DigitsEdit(kIntervalEdit, kFieldX, 72, 60, 24);
    // At 168 + 66 = 234, 6 pixels beyond the 60-wide interval edit.
    Place(new QLabel("seconds", this), 0, kFieldX + 66, 72, 80, 24);

    m_pScan = Place(
        new CElidedCheckBox("Continuously scan network in the background for new hosts", this),
        kScanCheck, 12, 108, kWidth - 24, 24);
    m_pMinorErrors = Place(
        new CElidedCheckBox("Ignore minor errors that may occur when a host is connected", this),
        kMinorErrorsCheck, 12, 134, kWidth - 24, 24);
    m_pCustom = Place(new CElidedCheckBox("Add custom command to context menu in host list", this),
                      kCustomCheck, 12, 160, kWidth - 24, 24);
    m_pCustomNameLabel = Place(new QLabel("Display", this), kCustomNameLabel, 32, 190, 70, 24);
    // At 106 = 32 + 70 + 4 and kWidth - 118 wide, the edits end at kWidth - 12, the same right
    // edge as the check boxes (12 + kWidth - 24).
    m_pCustomName = Place(new QLineEdit(this), kCustomNameEdit, 106, 190, kWidth - 118, 24);
    m_pCustomRunLabel = Place(new QLabel("Command", this), kCustomRunLabel, 32, 220, 70, 24);
    m_pCustomRun = Place(new QLineEdit(this), kCustomRunEdit, 106, 220, kWidth - 118, 24);

    const int level = s.m_nLoggingLevel.load();
    // The combo's index is used as the level itself, as OnAccept reads it back; a level outside
    // LOG_ERROR..LOG_DEBUG leaves the combo empty.
    m_pLevel->setCurrentIndex(level >= LOG_ERROR && level <= LOG_DEBUG ? level : -1);
    const int priority = s.m_nThreadPriority.load();
    // Stored priorities -1, 0 and 1 become indexes 0, 1 and 2 (Low, Normal, High); OnAccept
    // subtracts the 1 again.
    m_pPriority->setCurrentIndex(priority >= -1 && priority <= 1 ? priority + 1 : -1);
    m_pInterval->setText(QString::number(s.m_nQueryInterval.load()));
    m_pScan->setChecked(s.m_bScanNetworkHosts != 0);
    m_pMinorErrors->setChecked(s.m_bIgnoreMinorErrors != 0);
    m_pCustom->setChecked(s.m_bCustomHostCmd != 0);
    m_pCustomName->setText(QString::fromStdString(s.GetCustomHostCmdName()));
    m_pCustomRun->setText(QString::fromStdString(s.GetCustomHostCmdRun()));

    InitDialog();
    connect(m_pCustom, &QCheckBox::toggled, this, &CAdvancedPage::UpdateEnabled);
    // Called once here because toggled fires only on a change, so the edits start greyed out when
    // the stored box is off.
    UpdateEnabled();
}

void CAdvancedPage::UpdateEnabled() {
    // Only enabling changes; OnAccept saves the name and command text whether the box is checked
    // or not.
    const bool on = m_pCustom->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(m_pCustomNameLabel), static_cast<QWidget*>(m_pCustomName),
          static_cast<QWidget*>(m_pCustomRunLabel), static_cast<QWidget*>(m_pCustomRun)}) {
        w->setEnabled(on);
    }
}

bool CAdvancedPage::OnAccept() {
    // Only 1 to 3600 seconds pass; an empty result makes OnAccept fail before anything is written.
    const std::optional<int> interval = ReadInteger(m_pInterval, 1, 3600);
    if (!interval) return false;
    if (m_pLevel->currentIndex() == LOG_DEBUG &&
        Message("You have chosen debug level as your default logging level.\nThis means that a "
                "lot of data will be written to your application log.\nThis level should only "
                "be used when trying to solve a specific problem.\n\nAre you sure you want to "
                "continue?",
                QMessageBox::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        // A No puts the focus back on the level so another can be picked.
        m_pLevel->setFocus();
        return false;
    }
    CSettings& s = AppSettings();
    // An unknown stored value leaves its combo empty and is kept.
    if (m_pPriority->currentIndex() >= 0) s.m_nThreadPriority = m_pPriority->currentIndex() - 1;
    if (m_pLevel->currentIndex() >= 0) s.m_nLoggingLevel = m_pLevel->currentIndex();
    s.m_nQueryInterval = *interval;
    s.m_bScanNetworkHosts = m_pScan->isChecked() ? 1 : 0;
    s.m_bIgnoreMinorErrors = m_pMinorErrors->isChecked() ? 1 : 0;
    s.m_bCustomHostCmd = m_pCustom->isChecked() ? 1 : 0;
    s.SetCustomHostCmdName(m_pCustomName->text().toStdString());
    s.SetCustomHostCmdRun(m_pCustomRun->text().toStdString());
    return true;
}
