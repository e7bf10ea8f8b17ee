#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rules/NotificationEvent.h"
#include "rules/Rule.h"

class CHost;
struct SmtpRequest;

// A host's notification settings (stored with the session) and the record of its last
// triggered event. Copying and comparing concern the four settings only.
class CNotification {
public:
    // One recorded firing, for the history charts' marks.
    struct Firing {
        time_t time = 0;
        int counter = 0;  // ResourceValue
        int index = 0;    // instance
    };
    static constexpr std::size_t kKeptFirings = 256;

    CNotification() = default;
    virtual ~CNotification() = default;
    CNotification(const CNotification& other) { *this = other; }
    CNotification& operator=(const CNotification& other);
    bool operator==(const CNotification& other) const;

    // Records a firing: fills and keeps the event, logs it in the host's log, and returns the
    // copy the notifications work on.
    NotificationEvent RecordEvent(CHost& host, const CRule& rule, int resourceIndex,
                                  const std::string& currentValue, const std::string& averageValue);
    // Applies the throttle (count limit, quiet hours) and starts one thread per enabled kind,
    // each with its own copy of the event. True when notifications were started.
    bool StartNotifications(const NotificationEvent& event, std::shared_ptr<HostLogHandle> log);
    NotificationEvent LastEvent() const;
    // Firings of a rule recorded on this host since it was created, throttled ones included.
    uint64_t FiringCount(const std::string& ruleId) const;
    // The firings recorded since the host was made, oldest first; at most kKeptFirings.
    std::vector<Firing> RecentFirings() const;

    int32_t m_bAudio = 0;
    int32_t m_bVisual = 1;
    int32_t m_bEmail = 0;
    std::string m_strEmailAddress;  // recipient list
    // Firings that passed the throttle since the trigger threads were last started.
    std::atomic<uint32_t> m_nCount{0};

private:
    mutable std::mutex m_eventMutex;
    NotificationEvent m_lastEvent;
    std::map<std::string, uint64_t> m_firingCounts;  // by rule identifier
    std::vector<Firing> m_firings;  // a ring once full; m_nextFiring is its oldest then
    std::size_t m_nextFiring = 0;
};

// Quiet hours as minutes of the day: from == to or the boundary minutes themselves are not
// quiet; a window whose start is after its end runs across midnight.
bool IsQuietMinute(int now, int from, int to);

// An event as a rule on this machine might report it ("localhost", a CPU load rule, the
// trigger time now), so a user can try the spoken text and the mail before saving them.
NotificationEvent SampleNotificationEvent(time_t now);

// The mail of an event to the event's recipients: subject and body with their tags filled,
// sent through server:port from the program's no-reply sender.
SmtpRequest NotificationMail(const NotificationEvent& event, const std::string& server, int port,
                             std::string subject, std::string body);

// The three kinds, each on a notification thread of its own.
void RunAudioNotification(const NotificationEvent& event, HostLogHandle& log);
void RunVisualNotification(const NotificationEvent& event, HostLogHandle& log);
void RunEmailNotification(const NotificationEvent& event, HostLogHandle& log);

// Waits until every notification thread of the process has ended (shutdown, tests).
bool WaitForNotificationThreads(std::chrono::milliseconds timeout);
