/*
 * Tests that the thread priority setting reaches the threads a watched host starts for rule
 * evaluation and notifications. The rule list and the balloon sink are wrapped to record the nice
 * value of each thread that calls them. The fixture hooks the rule list in, limits notifications
 * to balloons, and stores one rule that each watched host triggers on. Teardown resets the hosts
 * first, then waits for notification threads, and only then unhooks the rule lookup and resets the
 * global setting, so no worker thread uses them afterwards.
 */
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "rules/Host.h"
#include "rules/Notification.h"
#include "rules/RuleList.h"
#include "support/HostsUnderTest.h"
#include "support/RecordingNotificationSink.h"
#include "support/StatusRecorder.h"

using namespace std::chrono_literals;

namespace {

// getpriority can legitimately return -1, so errno is cleared first; passing the thread id reads
// this thread's nice value rather than the process's.
int CurrentThreadNice() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// The rule list, noting the priority of every other thread that looks a rule up: the
// evaluators (starting a host looks its rules up on the caller's thread too).
class NotingRules : public CRuleList {
public:
    std::optional<CRule> LookupRule(const std::string& id) const override {
        // Lookups on the thread that built the list are skipped, so only worker threads'
        // priorities are noted.
        if (::gettid() != m_owner) {
            std::lock_guard lock(m_noteMutex);
            m_nices.insert(CurrentThreadNice());
        }
        return CRuleList::LookupRule(id);
    }
    std::set<int> Nices() const {
        std::lock_guard lock(m_noteMutex);
        return m_nices;
    }

private:
    // Set while the fixture is constructed, so this is the test's own thread.
    const pid_t m_owner = ::gettid();
    mutable std::mutex m_noteMutex;
    mutable std::set<int> m_nices;
};

// Balloons, noting the priority of the notification threads that show them.
class NotingSink : public RecordingNotificationSink {
public:
    void ShowBalloon(const std::string& title, const std::string& text) override {
        nice = CurrentThreadNice();
        RecordingNotificationSink::ShowBalloon(title, text);
    }
    // Atomic because a notification thread writes it while the test thread reads it.
    std::atomic<int> nice{0};
};

// Takes CAP_SYS_NICE out of this thread's effective set, as for an ordinary user; threads it
// starts meanwhile inherit that. Restored at the end.
class WithoutNiceCapability {
public:
    WithoutNiceCapability() {
        // The header's pid of 0 selects the calling thread, and version 3 uses two data words,
        // both saved for restoring.
        m_ok = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // CAP_SYS_NICE is below 32, so it sits in the first word; only the effective set is
        // cleared.
        reduced[0].effective &= ~(1u << CAP_SYS_NICE);
        m_ok = m_ok && ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    // Puts the saved capability sets back on the calling thread.
    ~WithoutNiceCapability() { ::syscall(SYS_capset, &m_header, m_saved); }
    bool Ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

class ThreadPriority : public ::testing::Test {
protected:
    ThreadPriority() {
        // Hooked in before any host exists, so evaluator threads look rules up through the noting
        // list.
        SetRuleLookup(&m_rules);
        NotifyWithBalloonsOnly(1);
        m_always.Set(RK_CPU, CPUPROCESSES, 0, 1, 0, 0, 0);
        m_rules.Put(m_always);
    }
    ~ThreadPriority() override {
        m_hosts.reset();
        EXPECT_TRUE(WaitForNotificationThreads(10s));
        SetRuleLookup(nullptr);
        // The setting is global, so it is reset for the tests that follow.
        AppSettings().m_nThreadPriority = 0;
    }
    CHost* Watch() {
        CHost* host = m_hosts->New<CHost>("localhost");
        host->m_bTriggersActive = 1;
        host->AddTrigger(RK_CPU, 0, m_always.m_strId);
        host->ConnectHost();
        return host;
    }
    // Counts only warning-level entries with the refused-raise text, so other log lines do not
    // affect the total.
    static int Warnings(CHost& host) {
        int count = 0;
        for (const LogEntry& e : host.m_log.CopyEntries()) {
            count += e.nLevel == LOG_WARNING &&
                     e.strText.find("thread priority 'High' could not be set") != std::string::npos;
        }
        return count;
    }

    CRule m_always;
    NotingRules m_rules;
    NotingSink m_sink;
    StatusRecorder m_status;
    std::optional<HostsUnderTest> m_hosts{std::in_place};
};

TEST_F(ThreadPriority, RuleAndNotificationThreadsTakeTheSetting) {
    int base = CurrentThreadNice();
    // With -1 the worker threads are expected at nice 5, as checked below.
    AppSettings().m_nThreadPriority = -1;  // lower: allowed for anybody
    CHost* host = Watch();
    ASSERT_TRUE(Eventually([&] { return !m_sink.Balloons().empty(); }, 20s)) << LogTail(*host);
    EXPECT_EQ(m_rules.Nices(), std::set<int>{5});
    EXPECT_EQ(m_sink.nice.load(), 5);
    // Only the started threads change, not the thread that started the host.
    EXPECT_EQ(CurrentThreadNice(), base);  // the caller's own thread is left alone
}

TEST_F(ThreadPriority, ARefusedRaiseIsLoggedOnceAtWarningLevel) {
    std::optional<WithoutNiceCapability> ordinaryUser;
    // As root, CAP_SYS_NICE would allow the raise, so it is dropped to act as an ordinary user;
    // other users are refused already.
    if (::geteuid() == 0) {
        ordinaryUser.emplace();
        if (!ordinaryUser->Ok()) GTEST_SKIP() << "cannot drop CAP_SYS_NICE here";
    }
    int base = CurrentThreadNice();
    // 1 asks for a raise, which is refused here.
    AppSettings().m_nThreadPriority = 1;
    CHost* first = Watch();
    CHost* second = Watch();
    ASSERT_TRUE(Eventually([&] { return m_sink.Balloons().size() >= 2; }, 20s))
        << LogTail(*first);
    // Two hosts start worker threads, but the refusal must be logged only once in total.
    EXPECT_EQ(Warnings(*first) + Warnings(*second), 1) << LogTail(*first) << LogTail(*second);
    EXPECT_EQ(m_rules.Nices(), std::set<int>{base});  // refused: unchanged, and still working
}

}  // namespace
