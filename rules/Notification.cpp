/*
 * Records trigger firings and starts notifications. RecordEvent builds a NotificationEvent from
 * the host and the rule; under m_eventMutex it stores the event as the last one, counts firings
 * per rule id and keeps a ring of recent firings. StartNotifications applies the stop-after-count
 * and quiet-hours settings, then starts one detached thread for each enabled channel. A global
 * count of running threads lets WaitForNotificationThreads block, up to a time limit, until they
 * have ended.
 */
#include "rules/Notification.h"

#include <condition_variable>
#include <ctime>
#include <thread>

#include "config/Settings.h"
#include "config/ThreadPriority.h"
#include "engine/ValueFormat.h"
#include "rules/Host.h"
#include "rules/RuleText.h"

namespace {

// Never destroyed: detached threads may still signal while the process exits.
std::mutex& g_threadsMutex = *new std::mutex;
std::condition_variable& g_threadsDone = *new std::condition_variable;
int g_threads = 0;

void StartNotificationThread(void (*run)(const NotificationEvent&, HostLogHandle&),
                             const NotificationEvent& event, std::shared_ptr<HostLogHandle> log) {
    {
        std::lock_guard lock(g_threadsMutex);
        // Counted before the thread starts, so a waiter cannot see zero while a thread is about to
        // run.
        ++g_threads;
    }
    // The lambda holds its own copy of the event and a share of the log, so the thread needs
    // nothing from the caller once started.
    std::thread([run, event, log = std::move(log)] {
        ApplyThreadPriority([&log](const std::string& why) { log->Write(LOG_WARNING, why); });
        run(event, *log);
        std::lock_guard lock(g_threadsMutex);
        if (--g_threads == 0) g_threadsDone.notify_all();
    }).detach();
}

int MinuteOfDay(time_t when) {
    std::tm tm{};
    ::localtime_r(&when, &tm);
    // Local time as a minute of the day, 0 to 1439: 13:45 gives 825.
    return tm.tm_hour * 60 + tm.tm_min;
}

const char* ResourceTypeName(int kind) {
    static constexpr const char* kNames[] = {"CPU", "Disk Drive", "Memory", "Network Interface"};
    // Kinds outside 0 to 3 give an empty name.
    return kind >= 0 && kind <= 3 ? kNames[kind] : "";
}

}  // namespace

// True when every thread ended within the timeout.
bool WaitForNotificationThreads(std::chrono::milliseconds timeout) {
    std::unique_lock lock(g_threadsMutex);
    return g_threadsDone.wait_for(lock, timeout, [] { return g_threads == 0; });
}

CNotification& CNotification::operator=(const CNotification& other) {
    // Only the four settings are copied; m_nCount, the last event, the firing counts and the ring
    // stay with the target.
    m_bAudio = other.m_bAudio;
    m_bVisual = other.m_bVisual;
    m_bEmail = other.m_bEmail;
    m_strEmailAddress = other.m_strEmailAddress;
    return *this;
}

bool CNotification::operator==(const CNotification& other) const {
    return m_bAudio == other.m_bAudio && m_bVisual == other.m_bVisual &&
           m_bEmail == other.m_bEmail && m_strEmailAddress == other.m_strEmailAddress;
}

bool IsQuietMinute(int now, int from, int to) {
    // Both ends are excluded. From 1320 to 360 wraps midnight: 1380 and 100 are quiet, 600 and
    // exactly 1320 are not. When from equals to, no minute is ever quiet.
    if (from <= to) return from < now && now < to;
    return now > from || now < to;
}

NotificationEvent CNotification::RecordEvent(CHost& host, const CRule& rule, int index,
                                             const std::string& currentValue,
                                             const std::string& averageValue) {
    NotificationEvent e;
    e.hostName = host.GetHost();
    e.hostAddress = host.GetAddress();
    e.resourceIndex = index;
    e.currentValue = currentValue;
    e.averageValue = averageValue;
    e.ruleText = rule.m_strText;
    e.emailAddress = m_strEmailAddress;
    std::vector<std::string> names;
    // Memory (kind 2) has no list of names, and unknown kinds leave the list empty, which leads to
    // "Resource-Out-Of-Bound".
    switch (rule.m_nResourceKind) {
        case 0:
            host.GetCpuDisplayNames(names);
            break;
        case 1:
            host.GetDiskDisplayNames(names);
            break;
        case 3:
            host.GetNetDisplayNames(names);
            break;
        default:
            break;
    }
    if (rule.m_nResourceKind == 2) {
        e.resourceName = "Memory";
    } else if (index >= 0 && static_cast<std::size_t>(index) < names.size()) {
        e.resourceName = names[static_cast<std::size_t>(index)];
    } else {
        e.resourceName = "Resource-Out-Of-Bound";
    }
    e.resourceType = ResourceTypeName(rule.m_nResourceKind);
    time_t now = std::time(nullptr), connected = host.GetQueryStart();
    e.triggerDate = CValueFormat::FormatLongDate(now);
    e.triggerTime = CValueFormat::FormatTime24(now);
    e.connectDate = CValueFormat::FormatLongDate(connected);
    e.connectTime = CValueFormat::FormatTime24(connected);
    {
        std::lock_guard lock(m_eventMutex);
        m_lastEvent = e;
        // One counter per distinct rule id, created on that rule's first firing.
        ++m_firingCounts[rule.m_strId];
        const Firing firing{now, rule.m_nCounter, index};
        // Appends until kKeptFirings are held, then overwrites the oldest slot; m_nextFiring stays
        // 0 until the ring is full.
        if (m_firings.size() < kKeptFirings) {
            m_firings.push_back(firing);
        } else {
            m_firings[m_nextFiring] = firing;
            m_nextFiring = (m_nextFiring + 1) % kKeptFirings;
        }
    }
    host.m_log.LogInfo("Resource '%s' (index %d) triggered on host '%s' (rule: %s)",
                       e.resourceName.c_str(), index, e.hostName.c_str(), e.ruleText.c_str());
    return e;
}

std::vector<CNotification::Firing> CNotification::RecentFirings() const {
    std::lock_guard lock(m_eventMutex);
    // Rotates the ring at m_nextFiring, from oldest to newest: with 3 slots after four firings the
    // slots hold [f4, f2, f3] with next 1, which gives [f2, f3, f4].
    std::vector<Firing> firings(m_firings.begin() + static_cast<long>(m_nextFiring),
                                m_firings.end());
    firings.insert(firings.end(), m_firings.begin(),
                   m_firings.begin() + static_cast<long>(m_nextFiring));
    return firings;
}

NotificationEvent SampleNotificationEvent(time_t now) {
    NotificationEvent e;
    e.hostName = "localhost";
    e.hostAddress = "127.0.0.1";
    e.resourceName = "All CPUs";
    e.resourceType = ResourceTypeName(0);
    e.currentValue = CValueFormat::FormatPercent(95);
    e.averageValue = CValueFormat::FormatPercent(87);
    e.resourceIndex = 0;
    int instance = 0;
    std::string error;
    // If parsing fails, the sample's rule text stays empty.
    if (auto rule = ParseRuleText("CPULOAD above 90% for 10 seconds", instance, error)) {
        e.ruleText = rule->m_strText;
    }
    // The sample pretends the host connected ten minutes before now.
    const time_t connected = now - 10 * 60;
    e.triggerDate = CValueFormat::FormatLongDate(now);
    e.triggerTime = CValueFormat::FormatTime24(now);
    e.connectDate = CValueFormat::FormatLongDate(connected);
    e.connectTime = CValueFormat::FormatTime24(connected);
    return e;
}

NotificationEvent CNotification::LastEvent() const {
    std::lock_guard lock(m_eventMutex);
    return m_lastEvent;
}

uint64_t CNotification::FiringCount(const std::string& ruleId) const {
    std::lock_guard lock(m_eventMutex);
    auto it = m_firingCounts.find(ruleId);
    return it == m_firingCounts.end() ? 0 : it->second;
}

bool CNotification::StartNotifications(const NotificationEvent& event,
                                       std::shared_ptr<HostLogHandle> log) {
    const CSettings& s = AppSettings();
    // With a limit of 5, once five notifications have started, further ones are refused until
    // m_nCount is reset by StartTriggerThreads or NoteCollectorRun.
    if (s.m_bStopNotifications &&
        m_nCount.load() >= static_cast<uint32_t>(s.m_nStopNotificationsValue.load())) {
        return false;
    }
    if (s.m_bDisableNotifications &&
        IsQuietMinute(MinuteOfDay(std::time(nullptr)),
                      MinuteOfDay(static_cast<time_t>(s.m_timeDisableNotificationsFrom.load())),
                      MinuteOfDay(static_cast<time_t>(s.m_timeDisableNotificationsTo.load())))) {
        return false;
    }
    // Counted and reported true whenever nothing suppressed it, even if no channel is enabled.
    ++m_nCount;
    if (m_bAudio) StartNotificationThread(RunAudioNotification, event, log);
    if (m_bVisual) StartNotificationThread(RunVisualNotification, event, log);
    if (m_bEmail) StartNotificationThread(RunEmailNotification, event, log);
    return true;
}
