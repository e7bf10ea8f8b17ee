#include "logging/ActivityLog.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>

namespace {

std::atomic<uint32_t> g_nUiThreadId{0};

// Length of the longest prefix of a cut text that does not end inside a UTF-8 character,
// so a cut never leaves half a character behind.
size_t CompleteUtf8Prefix(const char* pszText, size_t nLength) {
    size_t nStart = nLength;
    // Walk back over at most three continuation bytes to the lead byte of the last character.
    while (nStart > 0 && nLength - nStart < 4) {
        unsigned char c = static_cast<unsigned char>(pszText[nStart - 1]);
        if ((c & 0xC0) != 0x80) {
            size_t nNeeded = (c & 0x80) == 0      ? 1
                             : (c & 0xE0) == 0xC0 ? 2
                             : (c & 0xF0) == 0xE0 ? 3
                             : (c & 0xF8) == 0xF0 ? 4
                                                  : 1;
            size_t nHave = nLength - (nStart - 1);
            return nHave < nNeeded ? nStart - 1 : nLength;
        }
        --nStart;
    }
    return nLength;
}

}  // namespace

CActivityLog::CActivityLog(const ILogOwner* pOwner, int nLevel, IAppLogQueue* pQueue)
    : m_pOwner(pOwner), m_pQueue(pQueue), m_nLevel(nLevel), m_nCreationTick(CurrentTick()) {}

void CActivityLog::LogDebug(const char* pszFormat, ...) {
    if (LOG_DEBUG > GetLevel()) return;
    va_list args;
    va_start(args, pszFormat);
    Write(LOG_DEBUG, pszFormat, args);
    va_end(args);
}

void CActivityLog::LogInfo(const char* pszFormat, ...) {
    if (LOG_INFO > GetLevel()) return;
    va_list args;
    va_start(args, pszFormat);
    Write(LOG_INFO, pszFormat, args);
    va_end(args);
}

void CActivityLog::LogWarning(const char* pszFormat, ...) {
    if (LOG_WARNING > GetLevel()) return;
    va_list args;
    va_start(args, pszFormat);
    Write(LOG_WARNING, pszFormat, args);
    va_end(args);
}

void CActivityLog::LogError(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    Write(LOG_ERROR, pszFormat, args);
    va_end(args);
}

void CActivityLog::LogErrorHere(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    Write(LOG_ERROR, pszFormat, args, false);
    va_end(args);
}

void CActivityLog::Write(int nLevel, const char* pszFormat, va_list args, bool bQueue) {
    char szText[TEXT_BUFFER_SIZE];
    int nWritten = std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    size_t nLength = 0;
    if (nWritten > 0) {
        nLength = static_cast<size_t>(nWritten);
        if (nLength >= sizeof(szText)) nLength = CompleteUtf8Prefix(szText, sizeof(szText) - 1);
    }
    std::string strText(szText, nLength);

    // Before our lock: the queue has its own lock and the two are never held together.
    if (bQueue && m_pQueue != nullptr) {
        std::string strHost = m_pOwner != nullptr ? m_pOwner->LogHostName() : std::string();
        std::string strAddress = m_pOwner != nullptr ? m_pOwner->LogHostAddress() : std::string();
        m_pQueue->Enqueue(strHost, strAddress, nLevel, strText);
    }

    uint32_t nThreadId = CurrentThreadId();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tick taken under the lock so entries stay in tick order.
    m_entries.push_back(LogEntry{std::move(strText), nThreadId, CurrentTick(), nLevel});
    if (m_entries.size() > CAPACITY) m_entries.pop_front();
}

std::vector<LogEntry> CActivityLog::CopyEntries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<LogEntry>(m_entries.begin(), m_entries.end());
}

uint32_t CActivityLog::CurrentTick() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

uint32_t CActivityLog::CurrentThreadId() {
    return static_cast<uint32_t>(gettid());
}

std::string FormatEntryTime(uint32_t nTick, uint32_t nCreationTick) {
    // Unsigned difference stays right across the tick counter's wrap.
    uint32_t nElapsed = nTick - nCreationTick;
    // to_chars rather than "%.3f": the desktop program's locale may use a decimal comma.
    char szBuf[32];
    auto result =
        std::to_chars(szBuf, szBuf + sizeof(szBuf), nElapsed / 1000.0, std::chars_format::fixed, 3);
    return std::string(szBuf, result.ptr);
}

void SetUiThreadId(uint32_t nThreadId) {
    g_nUiThreadId.store(nThreadId);
}

uint32_t GetUiThreadId() {
    return g_nUiThreadId.load();
}

std::string FormatEntryThread(uint32_t nThreadId, uint32_t nUiThreadId) {
    std::string strText = std::to_string(static_cast<int>(nThreadId));
    if (nUiThreadId != 0 && nThreadId == nUiThreadId) strText += " [M]";
    return strText;
}
