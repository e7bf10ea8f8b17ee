// What a collector pass costs, on this process and on the remote end, next to the usual tools,
// and how many SSH hosts one core carries: by default 500 hosts, each a host entry of its own
// (an alias of the SSH configuration) on the test sshd, all connected and held for 60 s.
// Needs root (it starts a test sshd).
//
//   collector_bench [--passes N] [--scale-hosts N] [--scale-seconds S]
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/Settings.h"
#include "engine/HostValues.h"
#include "engine/MachineConnector.h"
#include "platform/FileLimit.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// User plus system time in milliseconds, e.g. 1 s user and 250000 us system give 1000 + 250 =
// 1250. RUSAGE_CHILDREN counts only children that were waited for, as std::system does.
double CpuMs(int who) {
    rusage ru{};
    ::getrusage(who, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// atol skips the spaces after the colon and stops at " kB"; 0 when no VmRSS line is found.
long RssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// utime + stime + cutime + cstime of a process, in milliseconds.
double ProcessTreeCpuMs(int pid, long ticks) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The command name in parentheses may itself hold spaces or ')', so the fields are read after
    // the last ')'. Past ") " the first field is the state, so f[11] to f[14] are utime, stime,
    // cutime and cstime.
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f(std::istream_iterator<std::string>(fields), {});
    if (f.size() < 15) return 0;
    double t = std::atof(f[11].c_str()) + std::atof(f[12].c_str()) + std::atof(f[13].c_str()) +
               std::atof(f[14].c_str());
    // Ticks to milliseconds, e.g. 250 ticks at 100 per second give 2500 ms.
    return t * 1000.0 / ticks;
}

// Scans every /proc entry, maps each parent to its children, then walks breadth-first from root;
// root itself is included.
std::vector<int> Descendants(int root) {
    std::map<int, std::vector<int>> children;
    DIR* dir = ::opendir("/proc");
    while (dirent* e = ::readdir(dir)) {
        int pid = std::atoi(e->d_name);
        // Non-numeric entries such as "self" read as 0 and are skipped.
        if (pid <= 0) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto close = text.rfind(')');
        // A process that ended during the scan reads as empty text and is skipped.
        if (close == std::string::npos) continue;
        int ppid = 0;
        // %*c skips the one-letter state before the parent pid.
        std::sscanf(text.c_str() + close + 2, "%*c %d", &ppid);
        children[ppid].push_back(pid);
    }
    ::closedir(dir);
    std::vector<int> all{root};
    // all grows while it is walked, so the loop uses an index rather than iterators that push_back
    // would invalidate.
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (int c : children[all[i]]) all.push_back(c);
    }
    return all;
}

// CPU of the sshd and everything it runs.
double ServerCpuMs(int sshdPid) {
    long ticks = ::sysconf(_SC_CLK_TCK);
    double total = 0;
    for (int pid : Descendants(sshdPid)) total += ProcessTreeCpuMs(pid, ticks);
    return total;
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

struct Sshd {
    std::string state = "/tmp/orvane-bench-sshd";
    std::map<std::string, std::string> env;
    int pid = 0;
    int port = 0;

    // The script gets the state directory through the environment and writes KEY=VALUE lines to
    // env and the server's pid to sshd.pid. Start succeeds only when both the pid and the PORT
    // value read as positive.
    bool Start(const std::string& script) {
        if (Shell("ORVANE_TEST_STATE=" + state + " sh " + script + " start >/dev/null") != 0) {
            return false;
        }
        std::ifstream in(state + "/env");
        for (std::string line; std::getline(in, line);) {
            auto eq = line.find('=');
            if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
        }
        std::ifstream pidFile(state + "/sshd.pid");
        pidFile >> pid;
        port = std::atoi(env["PORT"].c_str());
        return pid > 0 && port > 0;
    }
    void Stop(const std::string& script) {
        Shell("ORVANE_TEST_STATE=" + state + " sh " + script + " stop >/dev/null");
    }
};

// Runs one collector until it has made `passes` passes after the first; CPU per pass.
struct PassCost {
    double clientMs = 0, serverMs = 0;
};

// Waits up to 30 s for two samples, so connecting and the first pass stay out of the figure, then
// measures CPU over the next passes samples. When no pass completes, the division is by 1.
PassCost MeasureCollector(const std::string& host, bool processes, int passes, int sshdPid) {
    auto* h = new CHostValues;
    h->Setup(host, "", "", false, false);
    if (processes) {
        h->SetCounterIndex(6);
        h->EnableProcessList(true);
    }
    h->StartThread(CM_MONITOR);
    auto samples = [&] { return h->GetSamples()->m_nSamples; };
    auto deadline = Clock::now() + 30s;
    while (samples() < 2 && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    uint64_t startSamples = samples();
    // Reading the server's figures costs this process too: keep it outside the client window.
    double server0 = sshdPid ? ServerCpuMs(sshdPid) : 0;
    double client0 = CpuMs(RUSAGE_SELF);
    // The measuring window gets another 120 s beyond the startup deadline.
    while (samples() < startSamples + passes && Clock::now() < deadline + 120s) {
        std::this_thread::sleep_for(100ms);
    }
    uint64_t done = samples() - startSamples;
    PassCost cost;
    cost.clientMs = (CpuMs(RUSAGE_SELF) - client0) / double(done ? done : 1);
    cost.serverMs = sshdPid ? (ServerCpuMs(sshdPid) - server0) / double(done ? done : 1) : 0;
    // The host is deleted here only when Disconnect returns false.
    if (!h->Disconnect(true)) delete h;
    // Threads are waited for before returning, so one measurement's collector does not run into
    // the next.
    CPDH::WaitForAllThreads(10s);
    return cost;
}

// The files the ControlMaster comparison reads with a single cat per pass.
const char* kSnapshotFiles =
    "/proc/stat /proc/meminfo /proc/vmstat /proc/uptime /proc/loadavg /proc/diskstats "
    "/proc/self/mountinfo /proc/net/dev";

// Counts the failures that the hosts report, as the main window would see them.
std::atomic<int> g_failures{0};
class FailureCounter : public IHostStatusSink {
public:
    void PostHostStatus(HostStatus code, CPDH*) override {
        // Only HS_FAILED reports are counted; other codes are ignored.
        if (code == HS_FAILED) ++g_failures;
    }
};

int OpenDescriptors() {
    int count = 0;
    // The count includes the descriptor the iterator itself holds open while reading the
    // directory.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does: every SSH host holds a few descriptors.
    const long fileLimit = RaiseOpenFileLimit();
    int passes = 20, scaleHosts = 500, scaleSeconds = 60;
    // Arguments are read as flag and value pairs; unknown flags and a trailing flag without a
    // value are ignored, and a non-numeric value reads as 0.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        int v = std::atoi(argv[i + 1]);
        if (a == "--passes") passes = v;
        if (a == "--scale-hosts") scaleHosts = v;
        if (a == "--scale-seconds") scaleSeconds = v;
    }
    std::string script = std::string(ORVANE_SOURCE_DIR) + "/tests/servers/sshd.sh";
    CSettings& settings = AppSettings();
    settings.m_nQueryInterval = 1;
    settings.m_bIgnoreMinorErrors = 1;
    settings.m_nLoggingLevel = 2;

    int processCount = 0;
    // Counts /proc entries whose name starts with a digit, one per process.
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        processCount += std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0]));
    }
    std::printf("machine: %ld cores, %d processes\n\n", ::sysconf(_SC_NPROCESSORS_ONLN),
                processCount);

    // Local machine.
    PassCost local = MeasureCollector("localhost", false, passes, 0);
    PassCost localProcesses = MeasureCollector("localhost", true, passes, 0);
    double children0 = CpuMs(RUSAGE_CHILDREN);
    // top runs through std::system, so its CPU shows up as waited-for children.
    for (int i = 0; i < passes; ++i) Shell("top -b -n 1 >/dev/null");
    double top = (CpuMs(RUSAGE_CHILDREN) - children0) / passes;
    std::printf("local pass, CPU of this process:\n");
    std::printf("  without process list   %7.2f ms\n", local.clientMs);
    std::printf("  with process list      %7.2f ms\n", localProcesses.clientMs);
    std::printf("  top -b -n 1            %7.2f ms   (goal: with process list <= %.2f ms)\n\n", top,
                top / 2);

    Sshd sshd;
    // Without root or a started sshd, only the local figures are printed.
    if (::geteuid() != 0 || !sshd.Start(script)) {
        std::printf("SSH figures skipped: needs root to start the test sshd\n");
        return 0;
    }
    // A HOME of our own: the server's key in known_hosts, the client key as default key.
    std::string home = sshd.state + "-home";
    std::filesystem::create_directories(home + "/.ssh");
    // ssh refuses a private key readable by others, hence mode 600.
    Shell("cp " + sshd.env["CLIENT_KEY"] + " " + home + "/.ssh/id_ed25519 && chmod 600 " + home +
          "/.ssh/id_ed25519");
    // A non-default port needs the [host]:port form in known_hosts.
    std::ofstream(home + "/.ssh/known_hosts")
        << "[127.0.0.1]:" << sshd.port << " " << sshd.env["HOST_KEY"] << "\n";
    {
        // The scale run's hosts are host entries of their own, as a real session's would be.
        std::ofstream config(home + "/.ssh/config");
        // Every bench-host-* alias resolves to the test sshd; the second block sets the login user
        // for the plain address and for the aliases.
        config << "Host bench-host-*\n  HostName 127.0.0.1\n  Port " << sshd.port << "\n";
        config << "Host 127.0.0.1 bench-host-*\n  User " << sshd.env["USER"] << "\n";
    }
    ::setenv("HOME", home.c_str(), 1);
    std::string target = "127.0.0.1:" + std::to_string(sshd.port);

    PassCost ssh = MeasureCollector(target, false, passes, sshd.pid);
    PassCost sshProcesses = MeasureCollector(target, true, passes, sshd.pid);

    std::string control = home + "/cm.sock";
    std::string sshBase = "ssh -q -o BatchMode=yes -o ControlPath=" + control + " -p " +
                          std::to_string(sshd.port) + " " + sshd.env["USER"] + "@127.0.0.1";
    // Starts a background master connection (-fN) that persists 60 s; sshBase reuses it through
    // ControlPath, so each later command is one exec over an existing connection.
    Shell("ssh -q -o BatchMode=yes -o ControlMaster=yes -o ControlPersist=60 -o ControlPath=" +
          control + " -p " + std::to_string(sshd.port) + " -fN " + sshd.env["USER"] + "@127.0.0.1");
    // One exec before measuring, so the timed loop starts on a warm connection.
    Shell(sshBase + " true");  // warm
    children0 = CpuMs(RUSAGE_CHILDREN);
    double server0 = ServerCpuMs(sshd.pid);
    for (int i = 0; i < passes; ++i) Shell(sshBase + " cat " + kSnapshotFiles + " >/dev/null");
    double cmClient = (CpuMs(RUSAGE_CHILDREN) - children0) / passes;
    double cmServer = (ServerCpuMs(sshd.pid) - server0) / passes;
    // -O exit stops the master connection.
    Shell(sshBase + " -O exit 2>/dev/null");

    std::printf("SSH pass (one host), CPU on each end:      client     server\n");
    std::printf("  without process list                  %7.2f ms %7.2f ms\n", ssh.clientMs,
                ssh.serverMs);
    std::printf("  with process list                     %7.2f ms %7.2f ms\n",
                sshProcesses.clientMs, sshProcesses.serverMs);
    std::printf(
        "  ControlMaster exec of cat             %7.2f ms %7.2f ms   (goal: pass <= half)\n\n",
        cmClient, cmServer);

    // Scale: many hosts at once, each its own connection.
    if (scaleHosts > 0) {
        FailureCounter counter;
        // The sink is reset to null at the end, before counter leaves scope.
        SetHostStatusSink(&counter);
        long rss0 = RssKb();
        int descriptors0 = OpenDescriptors();
        std::vector<CHostValues*> hosts;
        auto rampStart = Clock::now();
        for (int i = 0; i < scaleHosts; ++i) {
            auto* h = new CHostValues;
            h->Setup("bench-host-" + std::to_string(i + 1), "", "", false, false);
            h->m_nReconnectDelay = 1;
            hosts.push_back(h);
            h->StartThread(CM_MONITOR);
            // Each start is spaced 20 ms from the next.
            std::this_thread::sleep_for(20ms);  // a burst would fill sshd's listen queue
        }
        auto deadline = Clock::now() + 180s;
        auto connectedNow = [&] {
            return static_cast<int>(std::count_if(hosts.begin(), hosts.end(), [](CHostValues* h) {
                return h->m_bDataValid.load() != 0;
            }));
        };
        // Waits at most 180 s for every host to have valid data; the ramp time below includes this
        // wait.
        while (connectedNow() < scaleHosts && Clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
        }
        int connected = connectedNow();
        double rampSeconds = std::chrono::duration<double>(Clock::now() - rampStart).count();
        int descriptors = OpenDescriptors();
        // Failures up to here happened while connecting; the rest happen while held.
        const int failuresBeforeHold = g_failures.load();
        int fewestConnected = connected;

        std::vector<uint64_t> lastSamples(hosts.size());
        // Gaps are measured between observed changes, at the resolution of the 50 ms poll.
        std::vector<Clock::time_point> lastChange(hosts.size(), Clock::now());
        std::vector<double> longestGap(hosts.size(), 0);
        uint64_t passesTotal = 0;
        for (std::size_t i = 0; i < hosts.size(); ++i)
            lastSamples[i] = hosts[i]->GetSamples()->m_nSamples;
        double serverStart = ServerCpuMs(sshd.pid);
        double client0 = CpuMs(RUSAGE_SELF);
        auto end = Clock::now() + std::chrono::seconds(scaleSeconds);
        while (Clock::now() < end) {
            std::this_thread::sleep_for(50ms);
            fewestConnected = std::min(fewestConnected, connectedNow());
            auto now = Clock::now();
            for (std::size_t i = 0; i < hosts.size(); ++i) {
                uint64_t n = hosts[i]->GetSamples()->m_nSamples;
                if (n != lastSamples[i]) {
                    // A count that went backwards is counted as one pass.
                    passesTotal += n > lastSamples[i] ? n - lastSamples[i] : 1;
                    double gap = std::chrono::duration<double>(now - lastChange[i]).count();
                    longestGap[i] = std::max(longestGap[i], gap);
                    lastSamples[i] = n;
                    lastChange[i] = now;
                }
            }
        }
        double clientMs = CpuMs(RUSAGE_SELF) - client0;
        double serverMs = ServerCpuMs(sshd.pid) - serverStart;
        // The watch loop above polled every host 20 times a second; that is not collector work,
        // but it is small and stays in the figure.
        long rss = RssKb();
        // hosts is non-empty here, as scaleHosts is above 0.
        double gap = *std::max_element(longestGap.begin(), longestGap.end());
        std::printf("scale: %d SSH hosts (host entries of their own), interval 1 s, held %d s\n",
                    scaleHosts, scaleSeconds);
        std::printf("  connected after start          %d of %d in %.1f s\n", connected, scaleHosts,
                    rampSeconds);
        std::printf("  fewest connected while held    %d\n", fewestConnected);
        std::printf("  failures while connecting      %d\n", failuresBeforeHold);
        std::printf("  failures while held            %d\n",
                    g_failures.load() - failuresBeforeHold);
        std::printf("  open descriptors               %d (%.1f per host; limit %ld)\n", descriptors,
                    double(descriptors - descriptors0) / scaleHosts, fileLimit);
        std::printf("  passes                         %llu\n", (unsigned long long)passesTotal);
        std::printf("  client CPU per host per pass   %7.3f ms\n",
                    clientMs / double(passesTotal ? passesTotal : 1));
        std::printf("  server CPU per host per pass   %7.3f ms\n",
                    serverMs / double(passesTotal ? passesTotal : 1));
        std::printf("  client CPU, all hosts          %7.1f %% of one core\n",
                    clientMs / (scaleSeconds * 10.0));
        std::printf("  memory per host                %7.1f kB\n", double(rss - rss0) / scaleHosts);
        std::printf("  longest gap between passes     %7.2f s\n", gap);
        std::printf("  hosts one core carries         %7.0f\n",
                    clientMs > 0 ? scaleHosts * (scaleSeconds * 1000.0) / clientMs : 0.0);
        for (CHostValues* h : hosts) {
            // The same rule as for a single collector: deleted here only when Disconnect returns
            // false.
            if (!h->Disconnect(true)) delete h;
        }
        CPDH::WaitForAllThreads(30s);
        SetHostStatusSink(nullptr);
    }
    sshd.Stop(script);
    // Removes the key, known_hosts, config and control socket written under the benchmark's HOME.
    std::filesystem::remove_all(home);
    return 0;
}
