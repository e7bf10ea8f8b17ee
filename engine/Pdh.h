#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/HostSamples.h"
#include "engine/ValueHistory.h"
#include "logging/ActivityLog.h"
#include "platform/pdh/PdhConnection.h"
#include "platform/ssh/SshConnection.h"

// A host's collector: one worker thread per run resolves the host, reaches its machine (the
// local one directly, others over SSH), reads the system information and the instance lists,
// then samples every counter once per query interval until stopped, optionally reconnecting
// after a failure. It never touches a window: status changes go to the host status sink.
//
// Threads: the user-interface thread configures, starts and stops a collector and reads its
// published samples; the collector thread is the only writer of the samples. Flags between
// the two are atomics. A running collector is deleted by its own thread when stopped with
// delete-on-exit; otherwise by its owner once m_bRunning is clear.
class CPDH : public ILogOwner {
public:
    CPDH();
    ~CPDH() override;
    CPDH(const CPDH&) = delete;
    // Copies host, user name, password, login flag, the instance name lists, interval,
    // reconnect delay, the process-list switch and the selected process counter.
    CPDH& operator=(const CPDH& other);
    // Host, user name and password byte-equal and the same login flag.
    bool operator==(const CPDH& other) const;

    void Setup(const std::string& host, const std::string& userName, const std::string& password,
               bool login, bool scrambled);
    void StartThread(int mode);
    // Stops a running collector; with deleteOnExit its thread deletes the object when it ends.
    // False when no run was going (the caller still owns the object).
    bool Disconnect(bool deleteOnExit);
    virtual void DeleteThis();
    std::string GetEncodedPassword() const;
    void PostHostStatus(HostStatus code);

    // User-interface side of the process list and the averages; take effect at the next pass.
    void SetCounterIndex(int counterIndex);
    void EnableProcessList(bool on);
    void RequestResetAverages() { m_bResetAverages = 1; }

    // Instance names for combos, rules and notifications: "All CPUs", "CPU #1", ...
    void GetCpuDisplayNames(std::vector<std::string>& names) const;
    void GetDiskDisplayNames(std::vector<std::string>& names) const;
    void GetNetDisplayNames(std::vector<std::string>& names) const;

    // The last published samples; never null.
    std::shared_ptr<const CHostSamples> GetSamples() const;
    // The values of the recent passes; it lives as long as the host, across reconnections.
    const ValueHistory& History() const { return m_history; }
    // Also keep the history of a processor, drive or adapter someone looks at.
    void WatchHistory(ResourceValue value, int instance) { m_history.Watch(value, instance); }

    std::string GetHost() const;
    std::string GetAddress() const;
    std::string GetUserName() const;
    std::string GetPassword() const;
    bool GetLogin() const { return m_bLogin != 0; }
    std::string GetStatusText() const;
    // Why the last run failed: its host could not be resolved, reached or logged on to, or the
    // connection was lost (empty when it did not fail). Each is also in the host's log.
    std::string GetConnectError() const;
    // What the last SSH connection attempt ran into.
    SshErrorKind GetConnectErrorKind() const {
        return static_cast<SshErrorKind>(m_nConnectErrorKind.load());
    }
    bool HostKeyChanged() const { return GetConnectErrorKind() == SshErrorKind::HostKeyChanged; }
    // The remote system texts of the last connection.
    std::string GetWinName() const;
    std::string GetWinVersion() const;
    std::string GetInstallDate() const;
    std::string GetBiosDate() const;
    time_t GetQueryStart() const { return m_timeQueryStart.load(); }
    int GetProcessCounter() const { return m_nProcessCounter.load(); }
    bool IsProcessListEnabled() const { return m_bProcessList.load() != 0; }

    // ILogOwner
    std::string LogHostName() const override { return GetHost(); }
    std::string LogHostAddress() const override { return GetAddress(); }

    // Waits until every collector and connect thread of the process has ended.
    static bool WaitForAllThreads(std::chrono::milliseconds timeout);

    std::atomic<int> m_nInterval{1};
    std::atomic<unsigned> m_nReconnectDelay{0};
    std::atomic<int> m_bRunning{0};
    std::atomic<int> m_bFailed{0};
    std::atomic<int> m_bDataValid{0};
    std::atomic<int> m_bProcessListValid{0};
    std::atomic<int> m_bStop{0};
    std::atomic<int> m_bDeleteOnExit{0};
    std::atomic<int> m_nMode{CM_MONITOR};
    std::atomic<int> m_nThreadRuns{0};
    std::atomic<int> m_nResult{0};
    std::atomic<PDH_STATUS> m_pdhStatus{0};

    // Written from const members too (the comparison traces itself).
    mutable CActivityLog m_log;

protected:
    // Thread-side steps; each returns 0 or the negative code of the failing step.
    int RunThreadInit();
    int RunThread();
    int ReconnectDelay();
    int SetupAddress();
    int ConnectToHost();
    int SetupThreadImpersonation();
    int SetupWindowsVariables();
    int Query();
    int QueryProcessList();
    int Close();

    int SetupResources();
    int EnumerateInstances(uint32_t objectIndex, std::vector<std::string>& names, bool refresh);
    int GetLocalizedPdhName(uint32_t index, std::string& name);
    int AddCounters();
    int AddCounter(PDH_HCOUNTER* counter, uint32_t objectIndex, uint32_t counterIndex,
                   const std::string* instance, PDH_HQUERY query = 0);
    void InitValues();
    void InitAvgValues();
    int GetCounterValues();
    int GetCounterValue(PDH_HCOUNTER counter, uint64_t& value);
    int AddProcessList();
    int GetProcessListValues();

private:
    void SetStatusText(const char* text);
    void LogLostConnection(int result);
    bool StopRequested() const { return m_bStop.load() != 0; }
    // Sleeps in slices, returning true as soon as a stop is requested.
    bool SleepUnlessStopped(int slices, std::chrono::milliseconds slice);
    void Publish();
    bool IgnoreMinorErrors() const;
    void LogPdhError(const char* what, PDH_STATUS status);
    void LogPdhErrorWithName(const char* format, const std::string& name, PDH_STATUS status);

    mutable std::mutex m_textMutex;  // guards the texts below
    std::string m_strHost, m_strAddress, m_strUserName, m_strPassword;
    // The host as the user entered it: SSH looks up its configuration and known host keys
    // under this name, even after resolution replaced m_strHost by the canonical name.
    std::string m_strHostEntered;
    std::string m_strStatus = "Disconnected...";
    std::string m_strWinName, m_strWinVersion, m_strInstallDate, m_strBiosDate;
    std::atomic<int> m_bLogin{0};
    std::atomic<time_t> m_timeQueryStart{0};

    std::atomic<int> m_bProcessList{0};
    std::atomic<int> m_nProcessCounter{682};
    std::atomic<int> m_bResetAverages{0};

    mutable std::mutex m_publishMutex;
    // Orders the end of a run against Disconnect and the destructor.
    std::mutex m_lifeMutex;
    std::shared_ptr<const CHostSamples> m_published;
    ValueHistory m_history;  // written by the collector thread after each pass

    // Collector-thread state.
    CHostSamples m_cur;
    int m_nWinMajor = 0, m_nWinMinor = 0;
    uint32_t m_nDiskObject = 236;
    std::shared_ptr<CPdhConnection> m_pdh;
    PDH_HQUERY m_hQuery = 0, m_hQueryProcessList = 0;
    PDH_HCOUNTER m_hUptime = 0, m_hProcesses = 0, m_hThreads = 0, m_hMemUsed = 0, m_hMemPages = 0,
                 m_hMemPagefile = 0;
    std::vector<PDH_HCOUNTER> m_arrCpuCounters, m_arrDiskFreeMBCounters,
        m_arrDiskFreePercentCounters, m_arrDiskReadCounters, m_arrDiskWriteCounters,
        m_arrDiskReadTimeCounters, m_arrDiskWriteTimeCounters, m_arrNetLinkCounters,
        m_arrNetReceiveCounters, m_arrNetSendCounters, m_arrProcessCounters;
    std::string m_strConnectError;  // guarded by m_textMutex
    int m_nConnectOutcome = 0;
    std::atomic<int> m_nConnectErrorKind{0};  // an SshErrorKind
};
