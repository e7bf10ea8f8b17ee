#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "logging/LogLevel.h"

class CHost;

// What one firing reports. Every notification thread works on its own copy, so two firings in
// quick succession never mix in one message.
struct NotificationEvent {
    std::string hostName, hostAddress;
    std::string triggerDate, triggerTime, connectDate, connectTime;
    std::string resourceName, resourceType;
    std::string currentValue, averageValue;
    int resourceIndex = 0;
    std::string ruleText;
    std::string emailAddress;  // the host's recipient list
};

// Replaces the tags (#HOSTNAME#, #HOSTIP#, ...) in text, every occurrence, case-sensitive.
void ExpandTags(std::string& text, const NotificationEvent& event);

// The host's activity log for threads that may outlive the host (a notification waiting on a
// mail server): writes go to the host while it exists and are dropped after.
class HostLogHandle {
public:
    explicit HostLogHandle(CHost* host) : m_host(host) {}
    void Write(int level, const std::string& text);
    void Detach();

private:
    std::mutex m_mutex;
    CHost* m_host;
};

// Shows the visual notifications; the desktop program implements it with its tray icon and
// dialogs, the headless mode prints. Called on notification threads; must be thread-safe.
class INotificationSink {
public:
    virtual ~INotificationSink() = default;
    virtual void ShowBalloon(const std::string& title, const std::string& text) = 0;
    virtual void FlashTray(int seconds) = 0;
    // Returns when the user closed it.
    virtual void ShowTriggeredDialog(const NotificationEvent& event) = 0;
    // A failure the user must see (the mail server could not be reached, ...).
    virtual void ShowError(const std::string& text) = 0;
};
void SetNotificationSink(INotificationSink* sink);
INotificationSink* GetNotificationSink();
