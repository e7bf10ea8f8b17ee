#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "logging/AppLogQueue.h"
#include "logging/LogLevel.h"
#include "logging/LogOwner.h"

struct LogEntry {
    std::string strText;
    uint32_t nThreadId = 0;  // kernel thread id of the writer
    uint32_t nTick = 0;      // CActivityLog::CurrentTick() when written
    int nLevel = LOG_INFO;
};

// A host's in-memory log of its most recent events. Writers and readers may run on any thread;
// the lock is held only to append or copy entries.
class CActivityLog {
public:
    static constexpr size_t CAPACITY = 1000;
    static constexpr size_t TEXT_BUFFER_SIZE = 1024;  // texts keep at most 1023 bytes

    // The owner gives host name and address for the application log; both pointers, when set,
    // must outlive the log.
    explicit CActivityLog(const ILogOwner* pOwner = nullptr, int nLevel = LOG_INFO,
                          IAppLogQueue* pQueue = GetAppLogQueue());
    CActivityLog(const CActivityLog&) = delete;
    CActivityLog& operator=(const CActivityLog&) = delete;

    // Debug and info entries are kept only when their level is at most this; errors always.
    void SetLevel(int nLevel) { m_nLevel.store(nLevel, std::memory_order_relaxed); }
    int GetLevel() const { return m_nLevel.load(std::memory_order_relaxed); }

    void LogDebug(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void LogInfo(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void LogWarning(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void LogError(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // An error kept in this log only, not handed to the application log: for what the
    // application log itself could not take.
    void LogErrorHere(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

    // Oldest first.
    std::vector<LogEntry> CopyEntries() const;
    uint32_t GetCreationTick() const { return m_nCreationTick; }

    // Milliseconds of a steady clock, wrapping at 2^32 like a tick counter.
    static uint32_t CurrentTick();
    static uint32_t CurrentThreadId();

private:
    void Write(int nLevel, const char* pszFormat, va_list args, bool bQueue = true);

    const ILogOwner* const m_pOwner;
    IAppLogQueue* const m_pQueue;
    std::atomic<int> m_nLevel;
    const uint32_t m_nCreationTick;

    mutable std::mutex m_mutex;
    std::deque<LogEntry> m_entries;  // guarded by m_mutex
};

// Entry time as seconds since the log's creation with three decimals: "12.345".
std::string FormatEntryTime(uint32_t nTick, uint32_t nCreationTick);

// The user-interface thread, so its entries can be marked; 0 until set.
void SetUiThreadId(uint32_t nThreadId);
uint32_t GetUiThreadId();

// Writer thread as "%d", or "%d [M]" for the user-interface thread.
std::string FormatEntryThread(uint32_t nThreadId, uint32_t nUiThreadId = GetUiThreadId());
