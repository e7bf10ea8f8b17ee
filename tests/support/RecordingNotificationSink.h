#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "rules/NotificationEvent.h"

// Visual notifications as balloons only (no tray flashing, no dialog), at most `limit` per
// connection (0: no limit), and no quiet hours.
inline void NotifyWithBalloonsOnly(int limit) {
    CSettings& s = AppSettings();
    s.m_bDisplayBalloon = 1;
    s.m_bFlashTray = 0;
    s.m_bDialogBox = 0;
    s.m_bStopNotifications = limit > 0 ? 1 : 0;
    s.m_nStopNotificationsValue = limit;
    s.m_bDisableNotifications = 0;
}

// Keeps what the visual notifications would have shown. Installs itself for its lifetime.
class RecordingNotificationSink : public INotificationSink {
public:
    RecordingNotificationSink() { SetNotificationSink(this); }
    ~RecordingNotificationSink() override { SetNotificationSink(nullptr); }

    void ShowBalloon(const std::string& title, const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_balloons.push_back(title + "\n" + text);
    }
    void FlashTray(int) override {}
    void ShowTriggeredDialog(const NotificationEvent&) override {}
    void ShowError(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_errors.push_back(text);
    }
    std::vector<std::string> Balloons() {
        std::lock_guard lock(m_mutex);
        return m_balloons;
    }
    std::vector<std::string> Errors() {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_balloons, m_errors;
};
