#include "app/Headless.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "app/DatabaseLogs.h"
#include "app/HistorySeries.h"
#include "app/MetricsEndpoint.h"
#include "app/ReportStep.h"
#include "config/Settings.h"
#include "engine/HostStatusTexts.h"
#include "engine/HostValues.h"
#include "engine/MachineConnector.h"
#include "engine/ProcessColumns.h"
#include "platform/TerminalText.h"
#include "platform/odbc/OdbcDataSourceConfig.h"
#include "platform/secrets/SecretStore.h"
#include "rules/Host.h"
#include "rules/RuleList.h"
#include "rules/RuleText.h"
#include "session/Session.h"

using namespace std::chrono_literals;

namespace {

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) {
    g_interrupted = true;
}

struct Options {
    std::vector<std::string> hosts;
    std::string sessionFile;  // a session to open; "/i" for the last one
    bool once = false;
    bool quiet = false;  // no table of values; notices and failures only
    bool average = false;
    bool instances = false;
    int processes = 0;
    int column = 1;  // CPU
    std::string userName;
    bool acceptNewHostKeys = false;
    std::vector<std::pair<CRule, int>> rules;  // with the instance each watches
    bool audio = false;
    std::string email;       // recipient list; empty: no e-mail
    int historySeconds = 0;  // 0: no summary at the end
    // Where to serve /metrics; empty: not served.
    std::string metricsListen;
    bool metricsAllowRemote = false;
    std::optional<ListenAddress> metricsAddress;
};

// Status notices from the collectors, handled on the main thread.
class HeadlessSink : public IHostStatusSink {
public:
    void PostHostStatus(HostStatus code, CPDH* host) override {
        std::lock_guard lock(m_mutex);
        m_events.emplace_back(code, host);
    }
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

bool ParseColumn(const std::string& text, int& column) {
    for (std::size_t i = 0; i < kProcessColumns.size(); ++i) {
        if (strcasecmp(text.c_str(), kProcessColumns[i].name) == 0) {
            column = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (arg == "--headless") {
            continue;
        } else if (arg == "--once") {
            options.once = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--average") {
            options.average = true;
        } else if (arg == "--instances") {
            options.instances = true;
        } else if (arg == "--rule") {
            const std::string* v = value("--rule");
            if (!v) return false;
            int instance = 0;
            std::string why;
            auto rule = ParseRuleText(*v, instance, why);
            if (!rule) {
                error = "--rule '" + *v + "': " + why;
                return false;
            }
            options.rules.emplace_back(*rule, instance);
        } else if (arg == "--audio") {
            options.audio = true;
        } else if (arg == "--email") {
            const std::string* v = value("--email");
            if (!v) return false;
            options.email = *v;
        } else if (arg == "--metrics-listen") {
            const std::string* v = value("--metrics-listen");
            if (!v) return false;
            options.metricsListen = *v;
        } else if (arg == "--metrics-allow-remote") {
            options.metricsAllowRemote = true;
        } else if (arg == "--accept-new-host-keys") {
            options.acceptNewHostKeys = true;
        } else if (arg == "--processes") {
            const std::string* v = value("--processes");
            if (!v) return false;
            char* end = nullptr;
            long n = std::strtol(v->c_str(), &end, 10);
            if (v->empty() || *end || n < 1 || n > 100000) {
                error = "--processes takes a count from 1 to 100000, not '" + *v + "'";
                return false;
            }
            options.processes = static_cast<int>(n);
        } else if (arg == "--history") {
            const std::string* v = value("--history");
            if (!v) return false;
            char* end = nullptr;
            errno = 0;
            long n = std::strtol(v->c_str(), &end, 10);
            if (v->empty() || *end || errno || n < 1 || n > 86400) {
                error = "--history takes seconds from 1 to 86400, not '" + *v + "'";
                return false;
            }
            options.historySeconds = static_cast<int>(n);
        } else if (arg == "--column") {
            const std::string* v = value("--column");
            if (!v) return false;
            if (!ParseColumn(*v, options.column)) {
                error = "unknown process column '" + *v + "'";
                return false;
            }
        } else if (arg == "--user") {
            const std::string* v = value("--user");
            if (!v) return false;
            options.userName = *v;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return false;
        } else {
            options.hosts.push_back(arg);
        }
    }
    if (!options.metricsListen.empty()) {
        std::string why;
        options.metricsAddress =
            MetricsListenAddress(options.metricsListen, options.metricsAllowRemote, why);
        if (!options.metricsAddress) {
            error = "--metrics-listen " + why;
            return false;
        }
    } else if (options.metricsAllowRemote) {
        error = "--metrics-allow-remote goes with --metrics-listen";
        return false;
    }
    for (auto it = options.hosts.begin(); it != options.hosts.end();) {
        // A host name never holds a '/', so such an argument is a file whatever its name.
        bool isSession = strcasecmp(it->c_str(), "/i") == 0 || it->find('/') != std::string::npos ||
                         (it->size() > 4 && strcasecmp(it->c_str() + it->size() - 4, ".orv") == 0);
        if (!isSession) {
            ++it;
            continue;
        }
        if (!options.sessionFile.empty()) {
            error = "one session at a time";
            return false;
        }
        options.sessionFile = *it;
        it = options.hosts.erase(it);
    }
    if (options.hosts.empty() && options.sessionFile.empty()) options.hosts.push_back("localhost");
    return true;
}

// Reads a password from the terminal without echo; never from the command line.
bool ReadPassword(const std::string& prompt, std::string& password) {
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return false;
    std::fputs(prompt.c_str(), tty);
    std::fflush(tty);
    termios old{};
    bool restore = ::tcgetattr(fileno(tty), &old) == 0;
    if (restore) {
        termios silent = old;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fileno(tty), TCSAFLUSH, &silent);
    }
    char buffer[1024];
    bool ok = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    if (restore) ::tcsetattr(fileno(tty), TCSAFLUSH, &old);
    std::fputs("\n", tty);
    std::fclose(tty);
    if (!ok) return false;
    password = buffer;
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
        password.pop_back();
    }
    std::memset(buffer, 0, sizeof buffer);
    return true;
}

std::string Pair(const char* label, const std::string& value) {
    std::string text = std::string(label) + " " + value;
    if (text.size() < 28) text.resize(28, ' ');
    return text;
}

void PrintHost(CHostValues& host, const Options& options, std::string& out) {
    auto samples = host.GetSamples();
    const CHostSamples& s = *samples;
    std::string address = host.GetAddress();
    out += TerminalText(host.GetHost());
    if (!address.empty() && address != host.GetHost()) out += " (" + TerminalText(address) + ")";
    out += "  " + TerminalText(host.GetStatusText());
    if (!host.m_bDataValid) {
        out += "\n";
        return;
    }
    out += "  up " + host.GetUptimeText() + "\n";
    auto text = [&](ResourceValue v, int i) {
        return options.average ? CHostValues::AverageText(s, v, i)
                               : CHostValues::CurrentText(s, v, i);
    };
    out += "  CPU     " + Pair("Load", text(CPULOAD, 0)) +
           Pair("Processes", text(CPUPROCESSES, 0)) + "Threads " + text(CPUTHREADS, 0) + "\n";
    out += "  Disk    " + Pair("Read", text(DISKREAD, 0)) + Pair("Write", text(DISKWRITE, 0)) +
           "Free " + text(DISKFREE, 0) + "\n";
    out += "  Memory  " + Pair("Used", text(MEMUSED, 0)) + Pair("Pages/s", text(MEMPAGES, 0)) +
           "Pagefile " + text(MEMPAGEFILE, 0) + "\n";
    out += "  Net     " + Pair("Receive", text(NETRECEIVE, 0)) + Pair("Send", text(NETSEND, 0)) +
           "Link " + text(NETLINK, 0) + "\n";
    if (options.instances) {
        std::vector<std::string> names;
        host.GetCpuDisplayNames(names);
        for (std::size_t i = 1; i < names.size(); ++i) {
            out += "    " + Pair(TerminalText(names[i]).c_str(), "") + "Load " +
                   text(CPULOAD, int(i)) + "\n";
        }
        host.GetDiskDisplayNames(names);
        for (std::size_t i = 1; i < names.size(); ++i) {
            int n = static_cast<int>(i);
            out += "    " + TerminalText(names[i]) + "\n      " + Pair("Read", text(DISKREAD, n)) +
                   Pair("Write", text(DISKWRITE, n)) + "Free " + text(DISKFREE, n) + "\n";
        }
        host.GetNetDisplayNames(names);
        for (std::size_t i = 1; i < names.size(); ++i) {
            int n = static_cast<int>(i);
            out += "    " + TerminalText(names[i]) + "\n      " +
                   Pair("Receive", text(NETRECEIVE, n)) + Pair("Send", text(NETSEND, n)) + "Link " +
                   text(NETLINK, n) + "\n";
        }
    }
}

void PrintProcesses(CHostValues& host, const Options& options, std::string& out) {
    auto samples = host.GetSamples();
    const CHostSamples& s = *samples;
    out += "  Processes by " + std::string(kProcessColumns[std::size_t(options.column)].name);
    if (!host.m_bProcessListValid) {
        out += ": retrieving information...\n";
        return;
    }
    out += "\n";
    std::vector<std::size_t> order(s.m_arrProcessNames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return s.m_arrProcessValues[a] > s.m_arrProcessValues[b];
    });
    order.resize(std::min<std::size_t>(order.size(), std::size_t(options.processes)));
    for (std::size_t i : order) {
        std::string name = TerminalText(s.m_arrProcessNames[i]);
        if (name.size() < 24) name.resize(24, ' ');
        out += "    " + name + " " + CHostValues::ProcessValueText(s, int(i)) + "\n";
    }
}

// Lowest, mean and highest of every value of instance 0 over the last seconds.
void PrintHistory(CHostValues& host, int seconds, std::string& out) {
    out += TerminalText(host.GetHost()) + "  last " + std::to_string(seconds) + " s\n";
    for (int v = 0; v < RESOURCE_VALUE_COUNT; ++v) {
        out += "  " + HistorySummaryLine(host.History(), static_cast<ResourceValue>(v), seconds) +
               "\n";
    }
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace

const char* HeadlessUsage() {
    return "usage: orvane --headless [options] [HOST...]\n"
           "       orvane --headless [options] FILE.orv|/i [HOST...]\n"
           "Watches the given hosts (the local machine when none is given), or the hosts and\n"
           "rules of a session file (/i: the last session), and prints their\n"
           "values once a second. A host is a name or address, optionally with :port, or an\n"
           "alias of ~/.ssh/config; hosts other than the local machine are reached over SSH.\n"
           "  --once                 print one pass and exit (non-zero when a host fails)\n"
           "  --quiet                print no values, only rule notices and host failures\n"
           "  --average              show averages instead of current values\n"
           "  --instances            add a line per processor, drive and network adapter\n"
           "  --processes N          show the top N processes of the first host\n"
           "  --column NAME          process column: CPU, Memory, \"IO Total\", ... (default CPU)\n"
           "  --history SECONDS      at the end, print the lowest, mean and highest of each\n"
           "                         value over the last SECONDS (1 to 86400)\n"
           "  --user NAME            log on with this user; the password is asked for\n"
           "  --accept-new-host-keys accept and remember hosts whose SSH key is not known yet\n"
           "  --rule TEXT            watch a rule on every host, e.g. \"CPULOAD above 90% for 10\n"
           "                         seconds\" or \"NETRECEIVE above 500kB/s for 1 hour on 1\"\n"
           "                         (the instance after 'on'; 0, the default, is all of them);\n"
           "                         a firing prints a notice, and sounds and mails as asked:\n"
           "  --audio                play the audio notification of the settings\n"
           "  --email LIST           mail the firing to LIST (\"a@x; Name <b@y>\") through the\n"
           "                         SMTP server of the settings\n"
           "  --metrics-listen ADDRESS:PORT\n"
           "                         serve the values for Prometheus at /metrics (PORT alone:\n"
           "                         127.0.0.1; [::1]:PORT for IPv6)\n"
           "  --metrics-allow-remote allow a --metrics-listen address other than loopback\n";
}

int RunHeadless(const std::vector<std::string>& args) {
    Options options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
        std::fprintf(stderr, "orvane: %s\n%s", TerminalText(error).c_str(), HeadlessUsage());
        return 2;
    }
    CSettings& settings = AppSettings();
    settings.Load();
    if (!settings.m_env.m_bPdh) {
        std::fprintf(stderr, "orvane: the local performance data cannot be read (%s)\n",
                     settings.m_env.m_strPdhProblem.c_str());
        return 1;
    }
    SetUnknownHostKeyPolicy(options.acceptNewHostKeys ? UnknownHostKeyPolicy::AcceptAndRemember
                                                      : UnknownHostKeyPolicy::Refuse);
    std::string password;
    if (!options.userName.empty() &&
        !ReadPassword("Password for " + options.userName + ": ", password)) {
        std::fprintf(stderr, "orvane: --user needs a terminal to ask for the password\n");
        return 2;
    }

    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    static HeadlessSink sink;  // outlives every collector thread
    SetHostStatusSink(&sink);

    static HeadlessNotifications notifications;
    SetNotificationSink(&notifications);
    // The session owns the hosts and the rules; the evaluation threads read its rules until
    // they end, so it lives as long as the process.
    static CSession snapshot;
    static CSession session(&snapshot);
    SetRuleLookup(&session);
    // Before any host exists: every host's log hands its events to the application log.
    static HeadlessErrors errors;
    SetShowErrorSink(&errors);
    // Data source passwords for the log connections, on a service connection of their own.
    SetDataSourcePasswordStore(OpenSecretService());
    static DatabaseLogs logs;
    logs.Start(session);
    static std::unique_ptr<ISecretStore> secrets = OpenSecretService();
    session.SetSecretStore(secrets.get());
    if (!options.sessionFile.empty()) {
        bool last = strcasecmp(options.sessionFile.c_str(), "/i") == 0;
        int result = last ? session.OpenLastSession() : session.Load(options.sessionFile.c_str());
        if (result != 0) {
            std::string why = result == -1
                                  ? "the session file was made by a newer version"
                                  : "Failed to open file. (" + session.GetLoadError() + ")";
            std::fprintf(stderr, "orvane: %s\n", TerminalText(why).c_str());
            return 1;
        }
    }
    std::size_t fromFile = static_cast<std::size_t>(session.GetHostCount());
    for (const std::string& name : options.hosts) {
        session.AddHost(name, options.userName, password, !options.userName.empty(), false);
    }
    password.assign(password.size(), '\0');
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
        hosts.front()->SetCounterIndex(kProcessColumns[std::size_t(options.column)].counterIndex);
        hosts.front()->EnableProcessList(true);
    }
    std::unique_ptr<MetricsEndpoint> metrics;
    if (options.metricsAddress) {
        std::string why;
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
            host->m_bTriggersActive = options.rules.empty() ? 0 : 1;
        } else if (!options.rules.empty()) {
            host->m_bTriggersActive = 1;
        }
        for (const auto& [rule, instance] : options.rules) {
            host->AddTrigger(rule.m_nResourceKind, instance, rule.m_strId);
        }
        if (ownHost) {
            host->m_notification.m_bVisual = 1;
            host->m_notification.m_bAudio = options.audio ? 1 : 0;
            host->m_notification.m_bEmail = options.email.empty() ? 0 : 1;
            host->m_notification.m_strEmailAddress = options.email;
        }
        host->ConnectHost();
    }

    int status = 0;
    auto nextPrint = std::chrono::steady_clock::now() + 1s;
    auto nextMetrics = std::chrono::steady_clock::now();
    std::vector<bool> failed(hosts.size(), false);
    while (!g_interrupted) {
        for (auto& [code, pdh] : sink.Take()) {
            auto it = std::find(hosts.begin(), hosts.end(), pdh);
            if (it == hosts.end() || code != HS_FAILED) continue;
            CHost* host = *it;
            failed[std::size_t(it - hosts.begin())] = true;
            std::string text =
                HostFailureText(host->m_nResult, host->GetHost(), host->m_nReconnectDelay);
            host->m_log.LogError("%s", text.c_str());
            // The entry before it says why.
            auto entries = host->m_log.CopyEntries();
            std::string reason;
            for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
                if (e->nLevel == LOG_ERROR && e->strText != text) {
                    reason = e->strText;
                    break;
                }
            }
            if (reason.find("is not known") != std::string::npos) {
                reason += " (--accept-new-host-keys accepts it)";
            }
            std::fprintf(stderr, "%s %s%s%s\n", Now().c_str(), TerminalText(text).c_str(),
                         reason.empty() ? "" : " ", TerminalText(reason).c_str());
        }

        if (metrics && std::chrono::steady_clock::now() >= nextMetrics) {
            metrics->Publish(TakeHostMetrics(hosts, session));
            nextMetrics = std::chrono::steady_clock::now() + 250ms;
        }

        bool allSettled = true;
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            bool ready = hosts[i]->m_bDataValid &&
                         (i != 0 || options.processes == 0 || hosts[i]->m_bProcessListValid);
            bool done = ready || (failed[i] && !hosts[i]->m_bRunning);
            allSettled = allSettled && done;
        }
        bool printNow = options.once ? allSettled : std::chrono::steady_clock::now() >= nextPrint;
        if (printNow) {
            RunReportStep(logs.m_reportLog, std::vector<CPDH*>(hosts.begin(), hosts.end()));
            std::string out = options.once ? std::string() : "-- " + Now() + "\n";
            for (std::size_t i = 0; i < hosts.size(); ++i) {
                PrintHost(*hosts[i], options, out);
                if (i == 0 && options.processes > 0 && hosts[i]->m_bDataValid) {
                    PrintProcesses(*hosts[i], options, out);
                }
            }
            if (!options.quiet) {
                std::fputs(out.c_str(), stdout);
                std::fflush(stdout);
            }
            nextPrint += 1s;
            if (options.once) {
                status = std::count(failed.begin(), failed.end(), true) ? 1 : 0;
                break;
            }
        }
        std::this_thread::sleep_for(50ms);
    }

    if (options.historySeconds > 0) {
        std::string out = "-- history\n";
        for (CHost* host : hosts) PrintHistory(*host, options.historySeconds, out);
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
    }
    // Stops running hosts (their collectors delete them) and deletes the others.
    session.Close();
    if (!CPDH::WaitForAllThreads(5s)) {
        std::fprintf(stderr, "orvane: some hosts did not disconnect in time\n");
    }
    if (!WaitForNotificationThreads(10s)) {
        std::fprintf(stderr, "orvane: a notification was still being sent\n");
    }
    // A pass that ends on its own leaves its events and reports written.
    if (options.once && !logs.WaitUntilWritten(5s)) {
        std::fprintf(stderr, "orvane: some log entries could not be written to the database\n");
    }
    logs.Stop();
    SetShowErrorSink(nullptr);
    SetHostStatusSink(nullptr);
    return status;
}
