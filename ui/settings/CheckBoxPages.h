#pragma once

#include <span>
#include <vector>

#include "config/Settings.h"
#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QLineEdit;

// A flag setting shown as a check box of a page (ticked = 1).
struct SettingCheckBox {
    int id;
    const char* text;
    SettingNumber CSettings::*setting;
};

// A page that is mostly a column of check boxes bound to flag settings.
class CCheckBoxPage : public CSettingsPage {
    Q_OBJECT

public:
    QCheckBox* CheckBox(int id) const;

protected:
    // Stores the boxes; a page with other fields checks them first.
    bool OnAccept() override;
    // Builds the check boxes from the top of the page; returns the y below the last one.
    int BuildCheckBoxes(std::span<const SettingCheckBox> boxes);
    // Copies the boxes' states into their settings.
    void StoreCheckBoxes();

    using CSettingsPage::CSettingsPage;

private:
    std::vector<std::pair<QCheckBox*, SettingNumber CSettings::*>> m_boxes;
};

// General: file association, log-in start, updates, tips, grid lines, window effects, the
// close box and the tool tip delay.
class CGeneralPage : public CCheckBoxPage {
    Q_OBJECT

public:
    enum DialogControl : int { kTooltipDelayEdit = 1100 };

    explicit CGeneralPage(QWidget* parent = nullptr);
    QLineEdit* TooltipDelayEdit() const { return m_pTooltipDelay; }

protected:
    bool OnAccept() override;

private:
    QLineEdit* m_pTooltipDelay = nullptr;
};

// Hosts: connecting, reconnecting and how the host list shows hosts.
class CHostsPage : public CCheckBoxPage {
    Q_OBJECT

public:
    explicit CHostsPage(QWidget* parent = nullptr);
};

// Visual: the balloon tip, the tray animation and the notice window of a triggered rule.
class CVisualPage : public CCheckBoxPage {
    Q_OBJECT

public:
    explicit CVisualPage(QWidget* parent = nullptr);
};
