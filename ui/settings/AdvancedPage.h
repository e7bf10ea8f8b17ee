/*
 * Declares the Advanced settings page: the numbers of its controls, accessors for six of them, and
 * the handlers that load, enable and save them.
 */
#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Advanced: the default log level and thread priority, the query interval, the network scan,
// minor errors and the custom command of the host list's menu.
class CAdvancedPage : public CSettingsPage {
    Q_OBJECT

public:
    // The numbers the constructor hands to Place with each control; captions placed with 0 carry
    // none of these.
    enum DialogControl : int {
        kLevelCombo = 1073,
        kPriorityCombo = 1076,
        kIntervalEdit = 1431,
        kCustomNameEdit = 1432,
        kScanCheck = 1433,
        kMinorErrorsCheck = 1434,
        kCustomCheck = 1435,
        kCustomRunEdit = 1436,
        kCustomNameLabel = 1437,
        kCustomRunLabel = 1438,
    };

    explicit CAdvancedPage(QWidget* parent = nullptr);

    QComboBox* LevelCombo() const { return m_pLevel; }
    QComboBox* PriorityCombo() const { return m_pPriority; }
    QLineEdit* IntervalEdit() const { return m_pInterval; }
    QCheckBox* CustomCheck() const { return m_pCustom; }
    QLineEdit* CustomNameEdit() const { return m_pCustomName; }
    QLineEdit* CustomRunEdit() const { return m_pCustomRun; }

protected:
    // Returns false, writing nothing, when the interval is out of range or the debug level is not
    // confirmed.
    bool OnAccept() override;

private:
    void UpdateEnabled();

    QComboBox* m_pLevel = nullptr;
    QComboBox* m_pPriority = nullptr;
    QLineEdit* m_pInterval = nullptr;
    QCheckBox* m_pScan = nullptr;
    QCheckBox* m_pMinorErrors = nullptr;
    QCheckBox* m_pCustom = nullptr;
    // The two captions are kept so that UpdateEnabled can grey them out with their edits.
    QLabel* m_pCustomNameLabel = nullptr;
    QLineEdit* m_pCustomName = nullptr;
    QLabel* m_pCustomRunLabel = nullptr;
    QLineEdit* m_pCustomRun = nullptr;
};
