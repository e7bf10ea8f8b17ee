/*
 * Fills notification text from an event's fields, keeps the process-wide visual sink, and lets
 * threads that may outlive a host write to its log. The sink pointer is atomic, so setting it and
 * reading it on notification threads do not race; it is not owned here.
 */
#include "rules/NotificationEvent.h"

#include <atomic>

#include "rules/Host.h"

namespace {

std::atomic<INotificationSink*> g_notificationSink{nullptr};

void ReplaceAll(std::string& text, const std::string& tag, const std::string& value) {
    // The search resumes after the inserted value, so a value that itself contains the tag is not
    // expanded again and the loop always ends.
    for (std::size_t pos = text.find(tag); pos != std::string::npos;
         pos = text.find(tag, pos + value.size())) {
        text.replace(pos, tag.size(), value);
    }
}

}  // namespace

void SetNotificationSink(INotificationSink* sink) {
    g_notificationSink = sink;
}
INotificationSink* GetNotificationSink() {
    return g_notificationSink;
}

// Tags are replaced one kind after another, so a later tag found inside an earlier substituted
// value, such as "#RULE#" in a host name, is replaced too.
void ExpandTags(std::string& text, const NotificationEvent& e) {
    ReplaceAll(text, "#HOSTNAME#", e.hostName);
    ReplaceAll(text, "#HOSTIP#", e.hostAddress);
    ReplaceAll(text, "#CONNECTDATE#", e.connectDate);
    ReplaceAll(text, "#CONNECTTIME#", e.connectTime);
    ReplaceAll(text, "#TRIGGERDATE#", e.triggerDate);
    ReplaceAll(text, "#TRIGGERTIME#", e.triggerTime);
    ReplaceAll(text, "#RESOURCENAME#", e.resourceName);
    ReplaceAll(text, "#RESOURCETYPE#", e.resourceType);
    ReplaceAll(text, "#CURRENTVALUE#", e.currentValue);
    ReplaceAll(text, "#AVERAGEVALUE#", e.averageValue);
    ReplaceAll(text, "#RULE#", e.ruleText);
    ReplaceAll(text, "#RESOURCEINDEX#", std::to_string(e.resourceIndex));
}

void HostLogHandle::Write(int level, const std::string& text) {
    // The lock is held through the log call, so Detach waits for a write in progress; any level
    // other than error, warning and info goes to the debug log.
    std::lock_guard lock(m_mutex);
    if (!m_host) return;
    if (level == LOG_ERROR) {
        m_host->m_log.LogError("%s", text.c_str());
    } else if (level == LOG_WARNING) {
        m_host->m_log.LogWarning("%s", text.c_str());
    } else if (level == LOG_INFO) {
        m_host->m_log.LogInfo("%s", text.c_str());
    } else {
        m_host->m_log.LogDebug("%s", text.c_str());
    }
}

void HostLogHandle::Detach() {
    std::lock_guard lock(m_mutex);
    m_host = nullptr;
}
