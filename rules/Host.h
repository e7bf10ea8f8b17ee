#pragma once

#include <string>
#include <vector>

#include "engine/HostValues.h"
#include "rules/Notification.h"
#include "rules/Trigger.h"

// A monitored computer: its collector, its display choices in the main window, its rule
// assignments and its notification settings. The session owns every host of the host list;
// dialogs work on copies. Settings change on the user-interface thread only.
class CHost : public CHostValues {
public:
    CHost();
    ~CHost() override;
    CHost(const CHost&) = delete;
    // Copies the collector's record, the display choices, whether triggers are active, the
    // assignments (not their threads) and the notification settings.
    CHost& operator=(const CHost& other);
    // Equal records: the session tells unsaved changes by it. Trigger order matters.
    bool operator==(const CHost& other) const;

    void SetSelComboProcesses(int selection);
    int AddTrigger(int kind, int index, const std::string& ruleId);
    int RemoveTrigger(int kind, int index, const std::string& ruleId);
    int RemoveTrigger(int position);
    int GetNumberOfTriggers() const;
    // Position of the first matching trigger, or -1.
    int TriggerExists(int kind, int index, const std::string& ruleId) const;
    // Whether other names another connection: another host (by name and by address), login,
    // user or password.
    bool ConnectionChanged(const CHost& other) const;

    int32_t m_bCheckAverage = 0;
    int32_t m_nSelComboCpu = 0;
    int32_t m_nSelComboDisk = 0;
    int32_t m_nSelComboNet = 0;
    int32_t m_nSelComboProcesses = 0;
    int32_t m_bTriggersActive = 0;
    std::vector<CTrigger> m_arrTriggers;
    CNotification m_notification;
};
