// The collector thread: connecting, the pass loop, stopping and reconnecting.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "config/Settings.h"
#include "config/ThreadPriority.h"
#include "engine/MachineConnector.h"
#include "engine/PasswordCodec.h"
#include "engine/Pdh.h"
#include "platform/FileLimit.h"
#include "platform/HostName.h"

using namespace std::chrono_literals;

namespace {

// Every collector and connect thread, so that shutdown can wait for them.
// Never destroyed: detached threads may still signal while the process exits.
std::mutex& g_threadsMutex = *new std::mutex;
std::condition_variable& g_threadsDone = *new std::condition_variable;
// Live thread count, read and changed only under g_threadsMutex; reaching zero wakes
// WaitForAllThreads.
int g_threads = 0;

// Counts a thread for its whole lifetime: it is built first in each thread body and destroyed as
// the body returns, so the count drops only after the thread's last step.
struct ThreadCount {
    ThreadCount() {
        std::lock_guard lock(g_threadsMutex);
        ++g_threads;
    }
    ~ThreadCount() {
        std::lock_guard lock(g_threadsMutex);
        if (--g_threads == 0) g_threadsDone.notify_all();
    }
};

// State shared by the polling collector and the detached connect thread. Both hold it through a
// shared_ptr, so it lives until whichever of them finishes last, even when a stop makes the
// collector return first.
struct ConnectAttempt {
    std::shared_ptr<SshCancelToken> cancel = std::make_shared<SshCancelToken>();
    // Set with release after result is written and read with acquire, so a reader that sees true
    // also sees the finished result.
    std::atomic<bool> done{false};
    ConnectResult result;
};

}  // namespace

// Waits until every counted thread has ended or the timeout passes. Returns false on timeout, and
// true at once when no thread is running.
bool CPDH::WaitForAllThreads(std::chrono::milliseconds timeout) {
    std::unique_lock lock(g_threadsMutex);
    return g_threadsDone.wait_for(lock, timeout, [] { return g_threads == 0; });
}

// The published samples start as an empty, non-null set, so GetSamples has something to return
// before the first pass. The averaging start time is taken at construction.
CPDH::CPDH()
    : m_log(this, AppSettings().m_nLoggingLevel), m_published(std::make_shared<CHostSamples>()) {
    m_log.LogDebug("CPDH::CPDH()");
    m_cur.m_timeAverageStart = std::time(nullptr);
}

CPDH::~CPDH() {
    m_log.LogDebug("CPDH::~CPDH()");
    // A collector thread that just ended may still be leaving its last locked step.
    std::lock_guard life(m_lifeMutex);
}

// Only stores connection settings; nothing connects until StartThread. The entered host is kept
// apart from m_strHost because SetupAddress may replace m_strHost with a canonical name, while
// ConnectToHost still uses the text as entered. A scrambled password is decoded with the host and
// user name, so the same pair must be given as when it was encoded.
void CPDH::Setup(const std::string& host, const std::string& userName, const std::string& password,
                 bool login, bool scrambled) {
    m_log.LogDebug("CPDH::Setup(%s, %s, %d, %d)", host.c_str(), userName.c_str(), login ? 1 : 0,
                   scrambled ? 1 : 0);
    std::lock_guard lock(m_textMutex);
    m_strHost = host;
    m_strHostEntered = host;
    m_strUserName = userName;
    m_strPassword = scrambled ? DecodeStoredPassword(password, host, userName) : password;
    m_bLogin = login ? 1 : 0;
}

// Scrambles the password with the current host and user name, the counterpart of the decoding in
// Setup.
std::string CPDH::GetEncodedPassword() const {
    std::lock_guard lock(m_textMutex);
    return EncodeStoredPassword(m_strPassword, m_strHost, m_strUserName);
}

// Copies the settings, not the run: thread state, query handles and the connection stay as they
// are. Both text mutexes are taken together with scoped_lock, which avoids deadlock when two
// objects are assigned to each other on different threads.
CPDH& CPDH::operator=(const CPDH& other) {
    m_log.LogDebug("CPDH::operator=()");
    if (this == &other) return *this;
    {
        std::scoped_lock lock(m_textMutex, other.m_textMutex);
        m_strHost = other.m_strHost;
        m_strHostEntered = other.m_strHostEntered;
        m_strUserName = other.m_strUserName;
        m_strPassword = other.m_strPassword;
    }
    m_bLogin = other.m_bLogin.load();
    m_nInterval = other.m_nInterval.load();
    m_nReconnectDelay = other.m_nReconnectDelay.load();
    m_bProcessList = other.m_bProcessList.load();
    m_nProcessCounter = other.m_nProcessCounter.load();
    // Only the CPU, disk and network name lists come from the other object. They go into a copy of
    // this object's samples that then replaces the published pointer, so anyone still holding the
    // old pointer keeps an unchanged set.
    auto theirs = other.GetSamples();
    auto mine = std::make_shared<CHostSamples>(*GetSamples());
    mine->m_arrCpuNames = theirs->m_arrCpuNames;
    mine->m_arrDiskNames = theirs->m_arrDiskNames;
    mine->m_arrNetNames = theirs->m_arrNetNames;
    std::lock_guard lock(m_publishMutex);
    m_published = std::move(mine);
    return *this;
}

// Equality means the same connection target and credentials; the entered host, the intervals and
// the process-list settings are not compared.
bool CPDH::operator==(const CPDH& other) const {
    m_log.LogDebug("CPDH::operator==()");
    if (this == &other) return true;
    std::scoped_lock lock(m_textMutex, other.m_textMutex);
    return m_strHost == other.m_strHost && m_strUserName == other.m_strUserName &&
           m_strPassword == other.m_strPassword && m_bLogin.load() == other.m_bLogin.load();
}

// Each text getter returns a copy taken under m_textMutex, since the collector thread rewrites
// these strings while other threads read them.
std::string CPDH::GetHost() const {
    std::lock_guard lock(m_textMutex);
    return m_strHost;
}
std::string CPDH::GetAddress() const {
    std::lock_guard lock(m_textMutex);
    return m_strAddress;
}
std::string CPDH::GetUserName() const {
    std::lock_guard lock(m_textMutex);
    return m_strUserName;
}
std::string CPDH::GetPassword() const {
    std::lock_guard lock(m_textMutex);
    return m_strPassword;
}
std::string CPDH::GetConnectError() const {
    std::lock_guard lock(m_textMutex);
    return m_strConnectError;
}
std::string CPDH::GetStatusText() const {
    std::lock_guard lock(m_textMutex);
    return m_strStatus;
}
std::string CPDH::GetWinName() const {
    std::lock_guard lock(m_textMutex);
    return m_strWinName;
}
std::string CPDH::GetWinVersion() const {
    std::lock_guard lock(m_textMutex);
    return m_strWinVersion;
}
std::string CPDH::GetInstallDate() const {
    std::lock_guard lock(m_textMutex);
    return m_strInstallDate;
}
std::string CPDH::GetBiosDate() const {
    std::lock_guard lock(m_textMutex);
    return m_strBiosDate;
}

void CPDH::SetStatusText(const char* text) {
    std::lock_guard lock(m_textMutex);
    m_strStatus = text;
}

// Read from the application settings at each call, so a change applies at the next status check of
// a running collector.
bool CPDH::IgnoreMinorErrors() const {
    return AppSettings().m_bIgnoreMinorErrors != 0;
}

// Sleeps in slices so that a stop is noticed within one slice, and returns true when a stop was
// requested. For 4 slices of 250 ms the check runs five times: before each slice and once after
// the last.
bool CPDH::SleepUnlessStopped(int slices, std::chrono::milliseconds slice) {
    for (int i = 0; i < slices; ++i) {
        if (StopRequested()) return true;
        std::this_thread::sleep_for(slice);
    }
    return StopRequested();
}

// Once a stop has been requested, only the disconnecting, disconnected and failed notices reach
// the sink, so a run that is winding down does not announce progress such as connecting or data
// available.
void CPDH::PostHostStatus(HostStatus code) {
    m_log.LogDebug("CPDH::PostHostStatus(%d)", static_cast<int>(code));
    IHostStatusSink* sink = GetHostStatusSink();
    if (!sink) return;
    if (!StopRequested() || code == HS_DISCONNECTING || code == HS_DISCONNECTED ||
        code == HS_FAILED) {
        sink->PostHostStatus(code, this);
    }
}

// Resets every per-run flag, handle and error before the thread exists, so readers do not see the
// last run's results. m_bRunning is set here rather than in the thread, so a Disconnect right
// after this call finds the run active.
void CPDH::StartThread(int mode) {
    m_log.LogDebug("CPDH::StartThread(%d)", mode);
    m_hQuery = 0;
    m_hQueryProcessList = 0;
    m_bFailed = 0;
    m_nConnectErrorKind = static_cast<int>(SshErrorKind::None);
    m_nConnectOutcome = ConnectResult::Unreachable;
    {
        std::lock_guard lock(m_textMutex);
        m_strConnectError.clear();
    }
    m_pdhStatus = 0;
    m_bDataValid = 0;
    m_bProcessListValid = 0;
    m_bStop = 0;
    m_bResetAverages = 1;
    m_nMode = mode;
    m_bRunning = 1;
    // The thread is detached and reads this object until RunThreadInit returns; ThreadCount lets
    // WaitForAllThreads account for it.
    std::thread([this] {
        ThreadCount counted;
        ApplyThreadPriority(
            [this](const std::string& why) { m_log.LogWarning("%s", why.c_str()); });
        RunThreadInit();
    }).detach();
}

// Wraps one run: RunThread returns 0 or a negative code naming the step that failed, and this
// method does the cleanup, the optional reconnect and the final notice. m_nThreadRuns counts the
// bodies still inside this method; they can overlap when a new StartThread follows a Disconnect
// before the old thread has ended.
int CPDH::RunThreadInit() {
    int runs = ++m_nThreadRuns;
    SetStatusText("Initializing...");
    PostHostStatus(HS_INITIALIZING);
    m_log.LogDebug("CPDH::RunThreadInit(%d)", runs);

    int result = RunThread();
    // A step cut short by a stop (a cancelled fetch) is part of the stop, not a failure.
    if (result != 0 && StopRequested()) result = 0;
    // Codes of -3 and lower come from steps after the connection was made; LogLostConnection
    // reports only those.
    if (result != 0) LogLostConnection(result);
    m_nResult = result;
    bool failed = result != 0;

    if (--m_nThreadRuns != 0) return result;  // a newer body finishes the run
    // Close zeroes each handle before checking its status, so the second call closes what the
    // first left. For example, if releasing m_hQuery failed with -1, the retry finds m_hQuery zero
    // and closes m_hQueryProcessList.
    if (!failed && Close() != 0) failed = true;
    if (failed) Close();  // a failed run's queries are released too
    m_bFailed = failed ? 1 : 0;
    SetStatusText(failed ? "Failed..." : "Disconnected...");
    m_bDataValid = 0;
    m_bProcessListValid = 0;

    // A reconnect follows only a real failure with a nonzero delay. ReconnectDelay returns 0 after
    // starting the next run, which then owns the object, so this thread leaves without touching
    // any more state.
    if (!StopRequested() && failed && m_nReconnectDelay > 0) {
        if (ReconnectDelay() == 0) return result;
        failed = false;  // a cancelled wait ends as a plain disconnection
    }
    // Decided under the lock that Disconnect holds: either it saw this run still going and
    // left the deletion to it, or it sees the run over and leaves it to the owner.
    std::unique_lock life(m_lifeMutex);
    if (m_bDeleteOnExit) {
        life.unlock();
        DeleteThis();
        return result;
    }
    HostStatus code = failed ? HS_FAILED : HS_DISCONNECTED;
    m_log.LogDebug("CPDH::PostHostStatus(%d)", static_cast<int>(code));
    IHostStatusSink* sink = GetHostStatusSink();
    // The last touch of the object: once the run is over its owner may delete it (waiting for
    // this lock), so the notice goes out without reading any member again.
    m_bRunning = 0;
    life.unlock();
    if (sink) sink->PostHostStatus(code, this);
    return result;
}

// The steps run in order, each needing the one before: resolve, connect, check the logon, read
// system facts and resources, open the two queries, add counters, then loop. CM_RESOLVE ends after
// resolving and CM_VERIFY after the resources; a stop found at any check ends the run with 0.
int CPDH::RunThread() {
    m_log.LogDebug("CPDH::RunThread()");
    if (int result = SetupAddress(); result != 0) return result;
    if (m_nMode == CM_RESOLVE) return 0;

    SetStatusText("Connecting...");
    PostHostStatus(HS_CONNECTING);
    // Its return value is not checked. The outcome is left in m_nConnectOutcome, and a logon
    // failure is acted on by SetupThreadImpersonation.
    ConnectToHost();
    if (StopRequested()) return 0;

    if (SetupThreadImpersonation() != 0) return -2;
    if (SetupWindowsVariables() != 0) return -3;
    if (SetupResources() != 0) return -4;
    if (StopRequested() || m_nMode == CM_VERIFY) return 0;

    PDH_STATUS status = m_pdh->OpenQuery(&m_hQuery);
    m_pdhStatus = status;
    if (!PdhSucceeded(status, IgnoreMinorErrors())) {
        LogPdhError("PdhOpenQuery(m_hQuery)", status);
        return -5;
    }
    status = m_pdh->OpenQuery(&m_hQueryProcessList);
    m_pdhStatus = status;
    if (!PdhSucceeded(status, IgnoreMinorErrors())) {
        LogPdhError("PdhOpenQuery(m_hQueryProcessList)", status);
        return -6;
    }
    if (AddCounters() != 0) return -7;
    if (StopRequested()) return 0;

    InitValues();
    m_history.MarkBreak();  // what this run measures is not joined to the last run's line
    SetStatusText("Querying...");
    m_timeQueryStart = std::time(nullptr);
    PostHostStatus(HS_QUERYING);

    for (;;) {
        // Both flags are read once per pass, so a change made mid-pass cannot split a pass between
        // two modes; the change takes effect on the next pass.
        bool processes = m_bProcessList != 0;
        bool reset = m_bResetAverages != 0;
        if (reset) InitAvgValues();
        if (processes && AddProcessList() != 0) return -8;
        // Each pass collects twice, one second apart, and reads values only after the second
        // collection.
        if (Query() != 0) return -9;
        if (processes && QueryProcessList() != 0) return -10;
        if (SleepUnlessStopped(4, 250ms)) return 0;
        if (Query() != 0) return -11;
        if (processes && QueryProcessList() != 0) return -12;
        ++m_cur.m_nSamples;
        // After a reset the count is forced to 1 whatever it had reached. With 7 passes before, it
        // goes to 8 and then back to 1, so the data-available notice below goes out again.
        if (reset) {
            m_cur.m_nSamples = 1;
            m_bResetAverages = 0;
        }
        if (GetCounterValues() != 0) return -13;
        if (processes && GetProcessListValues() != 0) return -14;
        m_cur.m_timeSampled = std::chrono::system_clock::now();
        m_bDataValid = 1;
        Publish();
        m_history.AddPass(m_cur,
                          std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count(),
                          std::time(nullptr));
        if (m_cur.m_nSamples == 1) PostHostStatus(HS_DATA_AVAILABLE);
        if (processes && m_bProcessListValid) PostHostStatus(HS_PROCESSES_AVAILABLE);

        // The interval is re-read each pass. With an interval of 5 the loop runs 41 times, 4.1 s,
        // which with the second between the two collections gives about 5.1 s per pass plus the
        // time the fetches take. An interval of 0 skips the wait.
        m_nInterval = AppSettings().m_nQueryInterval.load();
        for (int i = 0; i < 10 * m_nInterval - 9; ++i) {
            if (StopRequested()) return 0;
            std::this_thread::sleep_for(100ms);
        }
    }
}

void CPDH::LogLostConnection(int result) {
    // Failures up to the connection say why where they happen; a machine that was reached and
    // then stopped answering says it here (the server closed the channel, a time-out, a reset).
    if (result > -3 || m_nConnectOutcome != ConnectResult::Connected || !m_pdh) return;
    // The text is also kept as the connection error, so GetConnectError returns the cause.
    std::string reason = m_pdh->LastError();
    if (reason.empty()) return;
    {
        std::lock_guard lock(m_textMutex);
        m_strConnectError = reason;
    }
    // Failures in the pass loop (-8 and lower) read as a lost connection; those from -3 to -7
    // during setup read as a failed read.
    m_log.LogError(
        result <= -8 ? "Connection to host '%s' lost: %s" : "Reading host '%s' failed: %s",
        GetHost().c_str(), reason.c_str());
}

// Waits m_nReconnectDelay seconds in 100 ms slices, re-reading the delay each slice: a delay of 30
// gives 300 slices. Setting the delay to 0 meanwhile cancels the reconnect, and lowering it below
// the time already waited reconnects at once. Returns 0 after starting a new monitoring run and 1
// when cancelled.
int CPDH::ReconnectDelay() {
    m_log.LogDebug("CPDH::ReconnectDelay(%u)", m_nReconnectDelay.load());
    PostHostStatus(HS_FAILED);
    for (unsigned i = 0;; ++i) {
        if (StopRequested()) break;
        if (i >= 10 * m_nReconnectDelay) {
            if (m_nReconnectDelay == 0) break;
            StartThread(CM_MONITOR);
            return 0;
        }
        std::this_thread::sleep_for(100ms);
    }
    SetStatusText("Disconnected...");
    // A cancelled wait is reported as a plain disconnection, not a failure.
    m_bFailed = 0;
    return 1;
}

// Turns the entered host into the address used for connecting, and may replace m_strHost with a
// canonical name. Returns -1 when the name cannot be resolved and -2 when it cannot be reached for
// lack of descriptors.
int CPDH::SetupAddress() {
    m_log.LogDebug("CPDH::SetupAddress()");
    std::string host = GetHost();
    const HostEntry entry = ParseHostEntry(host);
    // What follows the name ("]:22", ":22") stays when a canonical name replaces the name.
    const std::string suffix = entry.port ? host.substr(host.rfind(':')) : std::string();
    std::string address;
    auto fail = [&](int code, const std::string& reason) {
        {
            std::lock_guard lock(m_textMutex);
            // On failure the address shows the parsed name, or the whole entry when the entry
            // could not be parsed.
            m_strAddress = entry.error.empty() ? entry.name : host;
            m_strConnectError = reason;
        }
        m_log.LogError(code == -1 ? "Cannot resolve host '%s': %s" : "Cannot reach host '%s': %s",
                       host.c_str(), reason.c_str());
        return code;
    };
    if (!entry.error.empty()) return fail(-1, entry.error);

    in_addr dotted{};
    if (IsIpv6Literal(entry.name)) {
        // Taken as entered, as ssh does: a reverse lookup would only ask DNS about it.
        address = entry.name;
    } else if (::inet_pton(AF_INET, entry.name.c_str(), &dotted) == 1) {
        address = entry.name;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr = dotted;
        char found[NI_MAXHOST];
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, found, sizeof found, nullptr,
                          0, NI_NAMEREQD) == 0) {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_flags = AI_CANONNAME;
            addrinfo* result = nullptr;
            if (::getaddrinfo(found, nullptr, &hints, &result) == 0) {
                if (result->ai_canonname) host = std::string(result->ai_canonname) + suffix;
                ::freeaddrinfo(result);
            }
        }
    } else {
        bool proxied = false;
        // The lookup name comes from the SSH configuration when it sets one, so an alias resolves
        // to its real host.
        std::string lookup = HostNameToResolve(host, proxied);
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* result = nullptr;
        errno = 0;
        int error = ::getaddrinfo(lookup.c_str(), nullptr, &hints, &result);
        // errno is saved at once, before logging or other calls can change it; it explains
        // EAI_SYSTEM results.
        const int systemError = errno;
        if ((error != 0 || !result) && (proxied || IsIpv6Literal(lookup))) {
            // Reached through a jump host that resolves the name itself, or an alias whose
            // HostName is an IPv6 address.
            address = lookup;
        } else if (error != 0 || !result) {
            if (result) ::freeaddrinfo(result);
            m_log.LogDebug("gethostbyname(%s), error: 0x%08X", entry.name.c_str(),
                           static_cast<unsigned>(error));
            // Out of descriptors the resolver cannot even read /etc/hosts: the name is not at
            // fault, so this is no resolution failure but one of connecting.
            if (error == EAI_SYSTEM && IsDescriptorShortage(systemError)) {
                return fail(-2, DescriptorShortageText(systemError));
            }
            return fail(-1, lookup + ": " + LookupErrorText(error, systemError));
        } else {
            // Only IPv4 results were asked for, so the first entry is read as a sockaddr_in and
            // written in dotted form.
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text,
                        sizeof text);
            address = text;
        }
        if (result) ::freeaddrinfo(result);
    }
    {
        std::lock_guard lock(m_textMutex);
        m_strHost = host;
        m_strAddress = address;
    }
    PostHostStatus(HS_INITIALIZED);
    return 0;
}

// Publishes a fresh connection under m_publishMutex before connecting, so Disconnect can cancel
// it, then runs the connect on its own thread and polls every 100 ms. On a stop it cancels the
// token and returns without waiting. It returns 0 in every case; the later steps read the outcome,
// error kind, error text and connected source instead.
int CPDH::ConnectToHost() {
    m_log.LogDebug("CPDH::ConnectToHost()");
    ConnectRequest request;
    {
        std::lock_guard lock(m_textMutex);
        request.host = m_strHostEntered;
        request.address = m_strAddress;
        request.userName = m_strUserName;
        request.password = m_strPassword;
    }
    request.login = m_bLogin != 0;
    auto pdh = std::make_shared<CPdhConnection>(request.address);
    {
        std::lock_guard lock(m_publishMutex);
        m_pdh = pdh;
    }

    auto attempt = std::make_shared<ConnectAttempt>();
    MachineConnector connector = GetMachineConnector();
    std::thread([attempt, request = std::move(request), connector] {
        ThreadCount counted;
        ApplyThreadPriority();
        attempt->result = connector(request, attempt->cancel);
        attempt->done.store(true, std::memory_order_release);
    }).detach();

    while (!attempt->done.load(std::memory_order_acquire)) {
        if (StopRequested()) {
            // The connect thread ends by itself when its call returns.
            attempt->cancel->Cancel();
            return 0;
        }
        std::this_thread::sleep_for(100ms);
    }
    m_nConnectOutcome = attempt->result.outcome;
    m_nConnectErrorKind = static_cast<int>(attempt->result.errorKind);
    {
        std::lock_guard lock(m_textMutex);
        m_strConnectError = attempt->result.error;
    }
    // The source reached by the connect thread is handed to the connection that the queries read
    // through.
    if (attempt->result.source) pdh->SetSource(attempt->result.source);
    if (attempt->result.outcome == ConnectResult::Unreachable) {
        m_log.LogError("Cannot reach host '%s': %s", GetHost().c_str(), GetConnectError().c_str());
    }
    return 0;
}

// Only a logon failure ends the run here; an unreachable outcome passes on to the next step.
int CPDH::SetupThreadImpersonation() {
    m_log.LogDebug("CPDH::SetupThreadImpersonation()");
    if (m_nConnectOutcome != ConnectResult::LogonFailed) return 0;
    // Wrong credentials or an unacceptable host key: the logon step fails.
    m_log.LogDebug("LogonUser(%s, %s), error: 0x%08X", GetAddress().c_str(), GetUserName().c_str(),
                   1326u);
    m_log.LogError("Logon to host '%s' failed: %s", GetHost().c_str(), GetConnectError().c_str());
    return -1;
}

// Every status is stored in m_pdhStatus, even a success. Whether minor errors count as success
// follows the application setting.
int CPDH::Query() {
    m_log.LogDebug("CPDH::Query()");
    PDH_STATUS status = m_pdh->CollectQueryData(m_hQuery);
    m_pdhStatus = status;
    if (!PdhSucceeded(status, IgnoreMinorErrors())) {
        LogPdhError("PdhCollectQueryData()", status);
        return -1;
    }
    return 0;
}

int CPDH::QueryProcessList() {
    m_log.LogDebug("CPDH::QueryProcessList()");
    PDH_STATUS status = m_pdh->CollectQueryData(m_hQueryProcessList);
    m_pdhStatus = status;
    if (!PdhSucceeded(status, IgnoreMinorErrors())) {
        LogPdhError("PdhCollectQueryData()", status);
        return -1;
    }
    return 0;
}

// Returns 0 when no connection was ever made. A failed close of the first query returns -1 before
// the second is tried, which is why RunThreadInit calls it again.
int CPDH::Close() {
    m_log.LogDebug("CPDH::Close()");
    if (!m_pdh) return 0;
    if (m_hQuery) {
        PDH_STATUS status = m_pdh->CloseQuery(m_hQuery);
        m_hQuery = 0;
        if (!PdhSucceeded(status, IgnoreMinorErrors())) {
            m_log.LogDebug("PdhCloseQuery(m_hQuery), error: 0x%08X", status);
            return -1;
        }
    }
    if (m_hQueryProcessList) {
        PDH_STATUS status = m_pdh->CloseQuery(m_hQueryProcessList);
        m_hQueryProcessList = 0;
        if (!PdhSucceeded(status, IgnoreMinorErrors())) {
            m_log.LogDebug("PdhCloseQuery(m_hQueryProcessList), error: 0x%08X", status);
            return -2;
        }
    }
    return 0;
}

// Returns false when no run is active, and the caller keeps ownership. On true with deleteOnExit
// set, the run's thread deletes the object as it ends, so the caller must not touch it again.
bool CPDH::Disconnect(bool deleteOnExit) {
    // Held throughout, so the thread cannot end and delete the object meanwhile.
    std::lock_guard life(m_lifeMutex);
    if (!m_bRunning) return false;
    m_bDeleteOnExit = deleteOnExit ? 1 : 0;
    m_bStop = 1;
    m_bDataValid = 0;
    m_bProcessListValid = 0;
    SetStatusText("Disconnecting...");
    std::shared_ptr<CPdhConnection> pdh;
    {
        std::lock_guard lock(m_publishMutex);
        // Copied under m_publishMutex because ConnectToHost may be replacing the pointer on the
        // collector thread.
        pdh = m_pdh;
    }
    if (pdh) pdh->Cancel();  // a fetch blocked on a silent network returns at once
    PostHostStatus(HS_DISCONNECTING);
    return true;
}

// After this returns the object is gone; RunThreadInit returns only its local result afterwards.
void CPDH::DeleteThis() {
    m_log.LogDebug("CPDH::DeleteThis()");
    delete this;
}

// Logs the failing call and its status, then the connection's own error text when it has one.
void CPDH::LogPdhError(const char* what, PDH_STATUS status) {
    m_log.LogDebug("%s, error: 0x%08X", what, status);
    if (m_pdh && !m_pdh->LastError().empty()) {
        m_log.LogDebug("%s", m_pdh->LastError().c_str());
    }
}
