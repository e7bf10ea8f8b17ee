/*
 * Runs the program without a display. It parses the options, checks the machine, asks for a
 * password on the terminal when a user is given, installs terminal sinks for host status,
 * notifications and errors, builds the session from a file and/or command-line hosts, and connects
 * every host. A loop wakes every 50 ms: it drains failure events posted by collector threads,
 * publishes metrics every 250 ms, and prints a table once a second, or once only with --once when
 * every host has settled. On SIGINT or SIGTERM, or after that single pass, it prints the optional
 * history summary and shuts the runtime down.
 */
#include "app/Headless.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "app/AppRuntime.h"
#include "app/HeadlessOptions.h"
#include "app/HistorySeries.h"
#include "app/MetricsEndpoint.h"
#include "app/ReportStep.h"
#include "config/CommandLineMistake.h"
#include "engine/HostStatusTexts.h"
#include "engine/HostValues.h"
#include "engine/MachineConnector.h"
#include "engine/ProcessColumns.h"
#include "engine/ValueFacts.h"
#include "platform/TerminalText.h"
#include "rules/Host.h"
#include "rules/Notification.h"
#include "session/Session.h"

using namespace std::chrono_literals;

namespace {

// Written by the signal handler and read by the main loop; an atomic so the store made in the
// handler is seen by the loop.
std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) {
    g_interrupted = true;
}

// Status notices from the collectors, handled on the main thread.
class HeadlessSink : public IHostStatusSink {
public:
    // Called on collector threads; the event is queued under the lock for the main loop's next
    // Take.
    void PostHostStatus(HostStatus code, CPDH* host) override {
        std::lock_guard lock(m_mutex);
        m_events.emplace_back(code, host);
    }
    // Swaps the queue for an empty one, so the main thread handles the events without holding the
    // lock while collectors keep posting.
    std::deque<std::pair<HostStatus, CPDH*>> Take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_events, {});
    }

private:
    std::mutex m_mutex;
    std::deque<std::pair<HostStatus, CPDH*>> m_events;
};

// Visual notifications as lines on the terminal: the balloon's text, and failures.
class HeadlessNotifications : public INotificationSink {
public:
    // Newlines become spaces so each balloon is one terminal line; the lock keeps lines from
    // several notification threads from interleaving.
    void ShowBalloon(const std::string& title, const std::string& text) override {
        std::string flat = text;
        for (char& c : flat) {
            if (c == '\n') c = ' ';
        }
        std::lock_guard lock(m_mutex);
        std::fprintf(stdout, "** %s: %s\n", TerminalText(title).c_str(),
                     TerminalText(flat).c_str());
        std::fflush(stdout);
    }
    // There is no tray or dialog without a display, so both are ignored.
    void FlashTray(int) override {}
    void ShowTriggeredDialog(const NotificationEvent&) override {}
    void ShowError(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        std::fprintf(stderr, "orvane: %s\n", TerminalText(text).c_str());
    }

private:
    std::mutex m_mutex;
};

// The writers' give-up warning: there is nobody to close a box, so it is printed.
class HeadlessErrors : public IShowErrorSink {
public:
    void ShowError(const std::string& text) override {
        std::fprintf(stderr, "orvane: %s\n", TerminalText(text).c_str());
    }
};

// Reads a password from the terminal without echo; never from the command line.
bool ReadPassword(const std::string& prompt, std::string& password) {
    // Opens the controlling terminal itself, so the prompt works when standard input or output is
    // redirected; with no terminal the caller fails with status 2.
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return false;
    std::fputs(prompt.c_str(), tty);
    std::fflush(tty);
    termios old{};
    // Echo is switched off only when the terminal's settings could be read, and restored only in
    // that case.
    bool restore = ::tcgetattr(fileno(tty), &old) == 0;
    if (restore) {
        termios silent = old;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fileno(tty), TCSAFLUSH, &silent);
    }
    char buffer[1024];
    bool ok = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    if (restore) ::tcsetattr(fileno(tty), TCSAFLUSH, &old);
    // The typed newline was not echoed, so one is written to move past the prompt.
    std::fputs("\n", tty);
    std::fclose(tty);
    if (!ok) return false;
    password = buffer;
    // Strips the line ending, e.g. "pw\r\n" becomes "pw".
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
        password.pop_back();
    }
    // Clears the stack copy once the password is in the string.
    std::memset(buffer, 0, sizeof buffer);
    return true;
}

// Pads label and value to 28 columns so the values line up; longer text is left as is.
// Pair("Read", "2.0 kB/s") is 13 characters followed by 15 spaces.
std::string Pair(const char* label, const std::string& value) {
    std::string text = std::string(label) + " " + value;
    if (text.size() < 28) text.resize(28, ' ');
    return text;
}

// The values of a kind, in the table's order; with instances, only those kept per instance.
std::vector<ResourceValue> ValuesOf(ResourceKind kind, bool perInstance) {
    std::vector<ResourceValue> values;
    for (const ValueFact& fact : ValueFacts()) {
        if (KindOf(fact.value) != kind) continue;
        // With perInstance, values that have no per-instance form are left out.
        if (perInstance && fact.instances == ValueInstances::None) continue;
        values.push_back(fact.value);
    }
    return values;
}

// "Read 2.0 kB/s (1%)          Write 0 B/s (0%)            Free 12.3 GB (40%)": the kind's
// values of the host (instance 0) or of one instance, the last one unpadded.
template <typename Text>
std::string ValuesLine(ResourceKind kind, int instance, const Text& text) {
    // Instance 0 is the host as a whole, so any other instance asks only for per-instance values.
    const std::vector<ResourceValue> values = ValuesOf(kind, instance != 0);
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const char* label = FactOf(values[i]).label;
        const std::string value = text(values[i], instance);
        // Every value but the last is padded to its column; the last ends the line without
        // trailing spaces.
        line += i + 1 < values.size() ? Pair(label, value) : std::string(label) + " " + value;
    }
    return line;
}

// The host's line and values from samples, its published ones of this pass.
void PrintHost(CHostValues& host, const CHostSamples& s, const HeadlessOptions& options,
               std::string& out) {
    std::string address = host.GetAddress();
    out += TerminalText(host.GetHost());
    // The address is added in parentheses only when it is set and differs from the name.
    if (!address.empty() && address != host.GetHost()) out += " (" + TerminalText(address) + ")";
    out += "  " + TerminalText(host.GetStatusText());
    // Without valid data a host gets only its status line, with no uptime and no values.
    if (!host.m_bDataValid) {
        out += "\n";
        return;
    }
    out += "  up " + host.GetUptimeText() + "\n";
    // Picks averages or current values once, for every line printed below.
    auto text = [&](ResourceValue v, int i) {
        return options.average ? CHostValues::AverageText(s, v, i)
                               : CHostValues::CurrentText(s, v, i);
    };
    // One line per kind from RK_CPU to RK_NET; resize pads or cuts the kind's name to exactly 8
    // columns.
    for (int k = RK_CPU; k <= RK_NET; ++k) {
        std::string kind = KindName(static_cast<ResourceKind>(k));
        kind.resize(8, ' ');
        out += "  " + kind + ValuesLine(static_cast<ResourceKind>(k), 0, text) + "\n";
    }
    if (!options.instances) return;
    // The instances' names as the window's combos show them; memory has no instances.
    using DisplayNames = void (CPDH::*)(std::vector<std::string>&) const;
    // Indexed by the kind's value, so the entries follow the ResourceKind order; the null entry is
    // skipped.
    constexpr DisplayNames kDisplayNames[] = {&CPDH::GetCpuDisplayNames, &CPDH::GetDiskDisplayNames,
                                              nullptr, &CPDH::GetNetDisplayNames};
    std::vector<std::string> names;
    for (int k = RK_CPU; k <= RK_NET; ++k) {
        if (!kDisplayNames[k]) continue;
        const auto kind = static_cast<ResourceKind>(k);
        (host.*kDisplayNames[k])(names);
        // A kind with one value per instance (the processors) keeps it on the name's line.
        const bool oneValue = ValuesOf(kind, true).size() == 1;
        // Starts at 1, passing over entry 0 of the names; each later name's position is its
        // instance number.
        for (std::size_t i = 1; i < names.size(); ++i) {
            const std::string name = TerminalText(names[i]);
            // With a single value, the name is padded and the value shares its line; otherwise the
            // values go on an indented line under the name.
            out += "    " + (oneValue ? Pair(name.c_str(), "") : name + "\n      ") +
                   ValuesLine(kind, static_cast<int>(i), text) + "\n";
        }
    }
}

void PrintProcesses(CHostValues& host, const HeadlessOptions& options, std::string& out) {
    // Takes the host's samples once, so names and values below come from the same set.
    auto samples = host.GetSamples();
    const CHostSamples& s = *samples;
    out += "  Processes by " + std::string(kProcessColumns[std::size_t(options.column)].name);
    if (!host.m_bProcessListValid) {
        out += ": retrieving information...\n";
        return;
    }
    out += "\n";
    // Sorts indices rather than the samples, highest value first; stable_sort keeps ties in their
    // listed order.
    std::vector<std::size_t> order(s.m_arrProcessNames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return s.m_arrProcessValues[a] > s.m_arrProcessValues[b];
    });
    // Keeps at most options.processes entries, e.g. the first 10 of 250.
    order.resize(std::min<std::size_t>(order.size(), std::size_t(options.processes)));
    for (std::size_t i : order) {
        std::string name = TerminalText(s.m_arrProcessNames[i]);
        // Names are padded to 24 columns so the values line up; longer names push their value
        // right.
        if (name.size() < 24) name.resize(24, ' ');
        out += "    " + name + " " + CHostValues::ProcessValueText(s, int(i)) + "\n";
    }
}

// Lowest, mean and highest of every value of instance 0 the run printed over the last seconds,
// or over the whole run when it was shorter.
void PrintHistory(CHostValues& host, const PrintedValues& printed, int seconds, std::string& out) {
    // With a span of 30 and seconds of 60 the header reads "last 30 s (the whole run)"; with a
    // span of 90 it reads "last 60 s".
    const int span = printed.SpanSeconds();
    out += TerminalText(host.GetHost()) + "  last " + std::to_string(std::min(span, seconds)) +
           " s" + (span < seconds ? " (the whole run)" : "") + "\n";
    for (int v = 0; v < RESOURCE_VALUE_COUNT; ++v) {
        const auto value = static_cast<ResourceValue>(v);
        out += "  " + HistorySummaryLine(value, printed.Summary(value)) + "\n";
    }
}

// Local wall-clock time for the table header and failure lines; localtime_r fills a local struct
// instead of shared static storage.
std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace

int RunHeadless(const std::vector<std::string>& args) {
    std::string error;
    const std::optional<HeadlessOptions> parsed = ParseHeadlessOptions(args, error);
    // The result of CommandLineMistake becomes the exit status.
    if (!parsed) return CommandLineMistake(error);
    const HeadlessOptions& options = *parsed;
    // Checked before any sink, runtime or connection is made; this machine problem ends the run
    // with status 1.
    if (auto problem = AppRuntime::MachineProblem()) {
        std::fprintf(stderr, "orvane: the local performance data cannot be read (%s)\n",
                     problem->c_str());
        return 1;
    }
    // Set before any host connects, so every SSH connection of this run sees the chosen policy.
    SetUnknownHostKeyPolicy(options.acceptNewHostKeys ? UnknownHostKeyPolicy::AcceptAndRemember
                                                      : UnknownHostKeyPolicy::Refuse);
    std::string password;
    // Asked once and given to every command-line host; with --user and no terminal the run ends
    // with status 2.
    if (!options.userName.empty() &&
        !ReadPassword("Password for " + options.userName + ": ", password)) {
        std::fprintf(stderr, "orvane: --user needs a terminal to ask for the password\n");
        return 2;
    }

    // SIGINT and SIGTERM only set the flag; the loop sees it within about 50 ms and ends through
    // the normal shutdown.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    // The sinks outlive every collector and notification thread.
    static HeadlessSink sink;
    SetHostStatusSink(&sink);
    static HeadlessNotifications notifications;
    SetNotificationSink(&notifications);
    static HeadlessErrors errors;
    SetShowErrorSink(&errors);
    // Made after the sinks, so as statics it is destroyed before them.
    static AppRuntime runtime;
    CSession& session = runtime.Session();
    if (!options.sessionFile.empty()) {
        // "/i" in any letter case opens the last session instead of a file.
        bool last = strcasecmp(options.sessionFile.c_str(), "/i") == 0;
        int result = last ? session.OpenLastSession() : session.Load(options.sessionFile.c_str());
        if (result != 0) {
            // -1 means a file from a newer version; any other non-zero result reports the
            // session's load error.
            std::string why = result == -1
                                  ? "the session file was made by a newer version"
                                  : "Failed to open file. (" + session.GetLoadError() + ")";
            std::fprintf(stderr, "orvane: %s\n", TerminalText(why).c_str());
            return 1;
        }
    }
    // Hosts at this index and beyond come from the command line; earlier ones come from the
    // session file.
    std::size_t fromFile = static_cast<std::size_t>(session.GetHostCount());
    for (const std::string& name : options.hosts) {
        session.AddHost(name, options.userName, password, !options.userName.empty(), false);
    }
    // Overwrites the password's characters once the hosts have been added.
    password.assign(password.size(), '\0');
    // The rules go into the session; each host gets its triggers in the connect loop below.
    for (const auto& [rule, instance] : options.rules) session.AddRule(rule);
    std::vector<CHost*> hosts;
    for (int i = 0; i < session.GetHostCount(); ++i) hosts.push_back(session.GetHost(i));
    if (hosts.empty()) {
        std::fprintf(stderr, "orvane: the session has no hosts\n");
        return 1;
    }
    for (CHost* host : hosts) {
        if (options.once) host->m_nReconnectDelay = 0;
    }
    if (options.processes > 0) {
        // Only the first host collects a process list, ordered by the counter of the chosen
        // column.
        hosts.front()->SetCounterIndex(kProcessColumns[std::size_t(options.column)].counterIndex);
        hosts.front()->EnableProcessList(true);
    }
    std::unique_ptr<MetricsEndpoint> metrics;
    if (options.metricsAddress) {
        std::string why;
        // Started before any host connects; if it cannot start, the run ends with status 1 and
        // nothing connects.
        metrics = MetricsEndpoint::Start(*options.metricsAddress, why);
        if (!metrics) {
            std::fprintf(stderr, "orvane: --metrics-listen: %s\n", TerminalText(why).c_str());
            return 1;
        }
        std::fprintf(stderr, "orvane: metrics at %s\n", metrics->Url().c_str());
    }
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        CHost* host = hosts[i];
        // Hosts of the command line watch its rules and notify as it says; a session's hosts
        // keep what the session holds, with its rules added.
        bool ownHost = i >= fromFile;
        if (ownHost) {
            // A command-line host watches triggers only when rules were given; a session's host
            // keeps its own setting unless rules are added.
            host->m_bTriggersActive = options.rules.empty() ? 0 : 1;
        } else if (!options.rules.empty()) {
            host->m_bTriggersActive = 1;
        }
        for (const auto& [rule, instance] : options.rules) {
            host->AddTrigger(rule.m_nResourceKind, instance, rule.m_strId);
        }
        if (ownHost) {
            // Visual notices are always on, printed by HeadlessNotifications; audio and e-mail
            // only as the options ask.
            host->m_notification.m_bVisual = 1;
            host->m_notification.m_bAudio = options.audio ? 1 : 0;
            host->m_notification.m_bEmail = options.email.empty() ? 0 : 1;
            host->m_notification.m_strEmailAddress = options.email;
        }
        host->ConnectHost();
    }

    int status = 0;
    // The first table is due one second after start; metrics are due at once.
    auto nextPrint = std::chrono::steady_clock::now() + 1s;
    auto nextMetrics = std::chrono::steady_clock::now();
    std::vector<bool> failed(hosts.size(), false);
    // One history per host, each holding up to historySeconds of printed values.
    std::vector<PrintedValues> printed(hosts.size(), PrintedValues(options.historySeconds));
    while (!g_interrupted) {
        for (auto& [code, pdh] : sink.Take()) {
            // Events for hosts outside this list, and every status other than HS_FAILED, are
            // dropped.
            auto it = std::find(hosts.begin(), hosts.end(), pdh);
            if (it == hosts.end() || code != HS_FAILED) continue;
            CHost* host = *it;
            // Remembered so that --once can count the host as settled once it has stopped running.
            failed[std::size_t(it - hosts.begin())] = true;
            std::string text = HostFailureReason(*host);
            host->m_log.LogError("%s", text.c_str());
            // Adds a hint naming the option when an unknown host key caused the failure.
            if (host->GetConnectErrorKind() == SshErrorKind::HostKeyUnknown) {
                text += " (--accept-new-host-keys accepts it)";
            }
            std::fprintf(stderr, "%s %s\n", Now().c_str(), TerminalText(text).c_str());
        }

        // Metrics are published at most every 250 ms, independent of the print rate.
        if (metrics && std::chrono::steady_clock::now() >= nextMetrics) {
            metrics->Publish(TakeHostMetrics(hosts, session));
            nextMetrics = std::chrono::steady_clock::now() + 250ms;
        }

        bool allSettled = true;
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            // A host is ready when its data is valid; when processes are shown, the first host
            // also needs its process list.
            bool ready = hosts[i]->m_bDataValid &&
                         (i != 0 || options.processes == 0 || hosts[i]->m_bProcessListValid);
            // A failed host counts as done only after it has stopped running, so a host still
            // trying holds --once back.
            bool done = ready || (failed[i] && !hosts[i]->m_bRunning);
            allSettled = allSettled && done;
        }
        // --once prints as soon as every host has settled; otherwise at each one-second mark.
        bool printNow = options.once ? allSettled : std::chrono::steady_clock::now() >= nextPrint;
        if (printNow) {
            // The report step runs on every print pass, over all hosts.
            RunReportStep(runtime.Logs().m_reportLog,
                          std::vector<CPDH*>(hosts.begin(), hosts.end()));
            // A single pass prints no time header.
            std::string out = options.once ? std::string() : "-- " + Now() + "\n";
            // Monotonic milliseconds, so the history's spans do not jump when the wall clock is
            // changed.
            const auto printedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            for (std::size_t i = 0; i < hosts.size(); ++i) {
                // The summary at the end reads the very samples printed now.
                const auto samples = hosts[i]->GetSamples();
                PrintHost(*hosts[i], *samples, options, out);
                // Only hosts with valid data add to their history; average decides which numbers
                // are recorded.
                if (options.historySeconds > 0 && hosts[i]->m_bDataValid) {
                    printed[i].Add(*samples, printedAt.count(), options.average);
                }
                if (i == 0 && options.processes > 0 && hosts[i]->m_bDataValid) {
                    PrintProcesses(*hosts[i], options, out);
                }
            }
            if (!options.quiet) {
                std::fputs(out.c_str(), stdout);
                std::fflush(stdout);
            }
            // Advances the planned time rather than restarting from now, keeping a steady
            // one-second rhythm; after a stall, the missed prints follow 50 ms apart until it
            // catches up.
            nextPrint += 1s;
            if (options.once) {
                // Exit status 1 when any host failed during the pass, 0 otherwise.
                status = std::count(failed.begin(), failed.end(), true) ? 1 : 0;
                break;
            }
        }
        // The 50 ms sleep bounds how late events, interrupts and prints are handled.
        std::this_thread::sleep_for(50ms);
    }

    // Printed even with --quiet, and also after an interrupt.
    if (options.historySeconds > 0) {
        std::string out = "-- history\n";
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            PrintHistory(*hosts[i], printed[i], options.historySeconds, out);
        }
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
    }
    // A pass that ends on its own leaves its events and reports written.
    for (const std::string& late : runtime.Shutdown(options.once)) {
        std::fprintf(stderr, "orvane: %s\n", late.c_str());
    }
    // Status and error sinks are cleared after the waits; the sink objects are statics and stay
    // valid either way.
    SetShowErrorSink(nullptr);
    SetHostStatusSink(nullptr);
    return status;
}
