#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

// Notification: the limit of notifications per triggered rule and the quiet hours.
class CNotificationPage : public CSettingsPage {
    Q_OBJECT

public:
    enum DialogControl : int {
        kStopCheck = 1039,
        kQuietCheck = 1074,
        kLimitEdit = 1104,
        kFromEdit = 1393,
        kToEdit = 1395,
        kTimesLabel = 1439,
        kAndLabel = 1440,
    };

    explicit CNotificationPage(QWidget* parent = nullptr);

    QCheckBox* StopCheck() const { return m_pStop; }
    QLineEdit* LimitEdit() const { return m_pLimit; }
    QCheckBox* QuietCheck() const { return m_pQuiet; }
    QDateTimeEdit* FromEdit() const { return m_pFrom; }
    QDateTimeEdit* ToEdit() const { return m_pTo; }

    // "hh:mm AP" where the locale's times carry an AM/PM marker, "HH:mm" otherwise.
    static QString TimeFormat();

protected:
    bool OnAccept() override;

private:
    void UpdateEnabled();

    QCheckBox* m_pStop = nullptr;
    QLineEdit* m_pLimit = nullptr;
    QLabel* m_pTimes = nullptr;
    QCheckBox* m_pQuiet = nullptr;
    QDateTimeEdit* m_pFrom = nullptr;
    QLabel* m_pAnd = nullptr;
    QDateTimeEdit* m_pTo = nullptr;
};
