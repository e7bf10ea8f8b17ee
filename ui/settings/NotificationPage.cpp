/*
 * Shows and stores two notification limits from AppSettings: a count after which notifications
 * stop, and a daily quiet interval set with two time pickers. Each check box enables its own
 * controls. OnAccept checks the count and the interval before writing any setting, so a refusal
 * changes nothing.
 */
#include "ui/settings/NotificationPage.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "config/Settings.h"

namespace {

// The settings keep these times as seconds since the epoch; the picker shows only the time of day,
// in the format TimeFormat chooses.
QDateTime FromSetting(const SettingNumber& value) {
    return QDateTime::fromSecsSinceEpoch(static_cast<uint32_t>(value.load()));
}

}  // namespace

CNotificationPage::CNotificationPage(QWidget* parent) : CSettingsPage(parent) {
    const CSettings& s = AppSettings();
    m_pStop =
        Place(new QCheckBox("Stop notifications when sent", this), kStopCheck, 12, 12, 200, 24);
    m_pLimit = DigitsEdit(kLimitEdit, 216, 12, 50, 24);
    m_pTimes = Place(new QLabel("times", this), kTimesLabel, 272, 12, 80, 24);
    m_pQuiet =
        Place(new QCheckBox("Disable notifications between", this), kQuietCheck, 12, 46, 204, 24);
    m_pFrom = Place(new QDateTimeEdit(this), kFromEdit, 216, 46, 90, 24);
    m_pAnd = Place(new QLabel("and", this), kAndLabel, 312, 46, 30, 24);
    m_pTo = Place(new QDateTimeEdit(this), kToEdit, 346, 46, 90, 24);
    for (QDateTimeEdit* edit : {m_pFrom, m_pTo}) edit->setDisplayFormat(TimeFormat());

    m_pStop->setChecked(s.m_bStopNotifications != 0);
    m_pLimit->setText(QString::number(s.m_nStopNotificationsValue.load()));
    m_pQuiet->setChecked(s.m_bDisableNotifications != 0);
    m_pFrom->setDateTime(FromSetting(s.m_timeDisableNotificationsFrom));
    m_pTo->setDateTime(FromSetting(s.m_timeDisableNotificationsTo));

    // The signals are connected after the stored states are set, so UpdateEnabled is called once
    // by hand to match the controls to them.
    InitDialog();
    connect(m_pStop, &QCheckBox::toggled, this, &CNotificationPage::UpdateEnabled);
    connect(m_pQuiet, &QCheckBox::toggled, this, &CNotificationPage::UpdateEnabled);
    UpdateEnabled();
}

QString CNotificationPage::TimeFormat() {
    // Formats 01:01:01 in the locale's short form and looks for its AM or PM text in the result;
    // for example "1:01 AM" contains "AM", which gives the 12-hour format.
    const QString probe = QLocale().toString(QTime(1, 1, 1), QLocale::ShortFormat);
    const bool marker = probe.contains(QLocale().amText(), Qt::CaseInsensitive) ||
                        probe.contains(QLocale().pmText(), Qt::CaseInsensitive);
    return marker ? "hh:mm AP" : "HH:mm";
}

void CNotificationPage::UpdateEnabled() {
    const bool stop = m_pStop->isChecked();
    m_pLimit->setEnabled(stop);
    m_pTimes->setEnabled(stop);
    const bool quiet = m_pQuiet->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_pFrom), static_cast<QWidget*>(m_pAnd),
                       static_cast<QWidget*>(m_pTo)}) {
        w->setEnabled(quiet);
    }
}

bool CNotificationPage::OnAccept() {
    // A limit that is not a number, or outside 1 to 999, refuses the accept.
    const std::optional<int> limit = ReadInteger(m_pLimit, 1, 999);
    if (!limit) return false;
    // The quiet hours are compared by the minute of the day, whatever the pickers' dates.
    const QTime from = m_pFrom->time(), to = m_pTo->time();
    // Equal times are refused only while quiet hours are on; 22:00 to 22:00 is refused, and
    // seconds are ignored.
    if (m_pQuiet->isChecked() && from.hour() == to.hour() && from.minute() == to.minute()) {
        Message(
            "The interval time for disabling notifications is invalid. The from and to times "
            "cannot be equal.");
        m_pFrom->setFocus();
        return false;
    }
    CSettings& s = AppSettings();
    s.m_bStopNotifications = m_pStop->isChecked() ? 1 : 0;
    s.m_nStopNotificationsValue = *limit;
    s.m_bDisableNotifications = m_pQuiet->isChecked() ? 1 : 0;
    // The whole date and time is stored, though the check above compares only the minute of the
    // day.
    s.m_timeDisableNotificationsFrom = static_cast<int32_t>(m_pFrom->dateTime().toSecsSinceEpoch());
    s.m_timeDisableNotificationsTo = static_cast<int32_t>(m_pTo->dateTime().toSecsSinceEpoch());
    return true;
}
