// How fast a rule's condition turns into an accepted e-mail, and what evaluating many triggers
// costs. Needs the test SMTP server script (python3-aiosmtpd).
//
//   rules_bench [--triggers N] [--seconds S]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "config/Settings.h"
#include "rules/Host.h"
#include "rules/RuleList.h"
#include "support/ServerState.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Sums user and system CPU time of the whole process, all threads included, in milliseconds.
// Seconds and microseconds are added separately, so 1 s plus 250000 µs becomes 1000 + 250 = 1250.
double CpuMs() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

int CountMessages(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable directory from throwing; the count is
    // then 0.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        n += e.path().extension() == ".eml";
    }
    return n;
}

// A switch the rule watches: "processes above N" holds once N is lowered below the count.
double MailLatency(CRuleList& rules, const std::string& mailDir, int durationSeconds) {
    CRule rule;
    // Starts with a limit of 1000000 processes, far above any real count, so the trigger is armed
    // while the condition does not hold.
    rule.Set(RK_CPU, CPUPROCESSES, 0, 1000000, 0, durationSeconds, 0);
    rules.Put(rule);
    auto* host = new CHost;
    host->Setup("localhost", "", "", false, false);
    host->m_notification.m_bVisual = 0;
    host->m_notification.m_bEmail = 1;
    host->m_notification.m_strEmailAddress = "bench@example.org";
    host->m_bTriggersActive = 1;
    host->AddTrigger(RK_CPU, 0, rule.m_strId);
    host->ConnectHost();
    while (!host->m_bDataValid) std::this_thread::sleep_for(10ms);
    // Waits past at least one query interval (main sets it to 1 s), so the trigger has evaluated
    // the unreachable limit before the switch.
    std::this_thread::sleep_for(1500ms);
    // Counted now rather than assumed to be zero: the mail directory is shared by both calls, so
    // the second call starts with the first call's message already in it.
    int before = CountMessages(mailDir);
    // Uses the same id as before, so Put replaces the stored rule instead of adding a second one;
    // the limit of 1 is below any process count.
    rule.Set(RK_CPU, CPUPROCESSES, 0, 1, 0, durationSeconds, 0, rule.m_strId);
    auto holds = Clock::now();
    rules.Put(rule);  // the condition holds from now on
    // Polls every 5 ms for a new message. After 60 s it gives up, so a lost mail shows as a
    // latency of about 60 s rather than a hang.
    while (CountMessages(mailDir) == before && Clock::now() - holds < 60s) {
        std::this_thread::sleep_for(5ms);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - holds).count();
    host->KillTriggerThreads(0);
    if (!host->Disconnect(true)) delete host;
    CPDH::WaitForAllThreads(10s);
    WaitForNotificationThreads(60s);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int triggers = 1000, seconds = 30;
    // Options come in pairs; a last option without a value is ignored, and atoi turns a non-number
    // into 0.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--triggers") triggers = std::atoi(argv[i + 1]);
        if (a == "--seconds") seconds = std::atoi(argv[i + 1]);
    }
    CSettings& s = AppSettings();
    s.m_nQueryInterval = 1;
    s.m_bIgnoreMinorErrors = 1;
    s.m_nLoggingLevel = 2;
    s.m_bStopNotifications = 0;
    s.m_bDisableNotifications = 0;
    CRuleList rules;
    SetRuleLookup(&rules);

    std::string script = std::string(ORVANE_SOURCE_DIR) + "/tests/servers/smtp.sh";
    std::string state = "/tmp/orvane-bench-smtpd";
    if (std::system(
            ("ORVANE_TEST_STATE=" + state + " sh " + script + " start >/dev/null").c_str()) == 0) {
        auto env = ReadServerState(state + "/env");
        s.m_strSMTPServer = "127.0.0.1";
        s.m_nSMTPPort = std::atoi(env["PORT"].c_str());
        s.m_strEmailSubject = "#RULE#";
        s.m_strEmailBody = "#CURRENTVALUE#";
        std::printf("from the condition holding to the message accepted by the SMTP server:\n");
        for (int duration : {0, 10}) {
            double latency = MailLatency(rules, env["MAIL_DIR"], duration);
            // Prints the goal as the duration plus one and a half seconds: 0 gives 1.5, and 10
            // gives 11.5.
            std::printf("  duration %2d s   %6.2f s   (goal: at most %d.5 s)\n", duration, latency,
                        duration + 1);
        }
        std::system(("ORVANE_TEST_STATE=" + state + " sh " + script + " stop >/dev/null").c_str());
    } else {
        std::printf("mail latency skipped: the test SMTP server did not start\n");
    }

    // Many triggers on one host: rules that never hold, so only evaluation is measured.
    auto* host = new CHost;
    host->Setup("localhost", "", "", false, false);
    host->m_bTriggersActive = 1;
    for (int i = 0; i < triggers; ++i) {
        CRule rule;
        rule.Set(RK_CPU, CPUPROCESSES, 1, 0, 0, 10, 0);
        rules.Put(rule);
        host->AddTrigger(RK_CPU, 0, rule.m_strId);
    }
    // Only the collector runs here; the trigger threads start later, which is what makes the first
    // CPU reading the baseline.
    host->StartThread(CM_MONITOR);
    while (!host->m_bDataValid) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(2s);
    // The collector alone, then with the triggers evaluated.
    double c0 = CpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double collectorOnly = CpuMs() - c0;
    host->StartTriggerThreads();
    std::this_thread::sleep_for(2s);
    c0 = CpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double withTriggers = CpuMs() - c0;
    // Extra CPU milliseconds over wall milliseconds, as a percent: with seconds = 30, an extra 150
    // ms gives 150 / 300 = 0.5 %.
    double share = (withTriggers - collectorOnly) / (seconds * 10.0);
    std::printf(
        "%d triggers on one host, evaluated once a second: %.2f %% of one core "
        "(goal: under 2 %%)\n",
        triggers, share);
    host->KillTriggerThreads(1);
    if (!host->Disconnect(true)) delete host;
    CPDH::WaitForAllThreads(10s);
    SetRuleLookup(nullptr);
    return 0;
}
