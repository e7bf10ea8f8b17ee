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

    // Evaluates the triggers while the collector delivers data, when m_bTriggersActive is set;
    // triggers whose rule the session no longer has are removed first. Resets the count of
    // notified firings.
    void StartTriggerThreads();
    // Ends the evaluation; with wait, returns when it no longer touches this host.
    void KillTriggerThreads(int wait);
    // Starts the collector and the trigger evaluation when the collector is not running.
    void ConnectHost();
    void DisconnectHost();

    // Called by the evaluation when the collector's data arrive: a run other than the one last
    // counted (a reconnect by itself) starts the count of notified firings again.
    void NoteCollectorRun();
    // The host's log for threads that may outlive the host.
    std::shared_ptr<HostLogHandle> LogHandle() const { return m_logHandle; }

    int32_t m_bCheckAverage = 0;
    int32_t m_nSelComboCpu = 0;
    int32_t m_nSelComboDisk = 0;
    int32_t m_nSelComboNet = 0;
    int32_t m_nSelComboProcesses = 0;
    int32_t m_bTriggersActive = 0;
    std::vector<CTrigger> m_arrTriggers;
    CNotification m_notification;

private:
    std::shared_ptr<TriggerEvaluator> m_evaluator;
    std::shared_ptr<HostLogHandle> m_logHandle = std::make_shared<HostLogHandle>(this);
    std::atomic<time_t> m_timeCountedRun{0};
};
