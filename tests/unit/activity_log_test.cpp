/*
 * Unit tests for CActivityLog. Each test builds a log with an optional owner that supplies the
 * host name and address, and an optional queue. It writes entries through the printf-style level
 * calls, then compares what CopyEntries returns with what the queue's Enqueue received.
 * RecordingQueue implements IAppLogQueue by storing every forwarded entry under its own mutex, and
 * it can run a hook before storing, which lets a test look at the log from inside Enqueue. The
 * cases cover the level threshold, entry fields, trimming at capacity, byte-limited truncation
 * that respects UTF-8, the process-wide default queue, concurrent writers against a reader, and
 * the formatting helpers.
 */
#include "logging/ActivityLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The arguments of one Enqueue call, kept so tests can compare host, address, level and text
// exactly as the log passed them.
struct QueuedEntry {
    std::string strHost;
    std::string strAddress;
    int nLevel;
    std::string strText;
};

class RecordingQueue : public IAppLogQueue {
public:
    void Enqueue(const std::string& strHost, const std::string& strAddress, int nLevel,
                 const std::string& strText) override {
        // The hook runs before this queue's mutex is taken, so the hook may call Entries without
        // deadlocking on it.
        if (m_fnOnEnqueue)
            m_fnOnEnqueue();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({strHost, strAddress, nLevel, strText});
    }
    // Returns a copy taken under the lock, so callers can iterate while other threads keep
    // enqueueing.
    std::vector<QueuedEntry> Entries() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // Public and unguarded: assign it only before any thread starts logging.
    std::function<void()> m_fnOnEnqueue;

private:
    // Mutable so the const Entries can still lock it.
    mutable std::mutex m_mutex;
    std::vector<QueuedEntry> m_entries;
};

class FixedOwner : public ILogOwner {
public:
    std::string LogHostName() const override { return "alpha"; }
    std::string LogHostAddress() const override { return "10.0.0.7"; }
};

// Keeps only the texts, in stored order, so a whole list can be checked with one EXPECT_EQ.
std::vector<std::string> Texts(const std::vector<LogEntry>& entries) {
    std::vector<std::string> texts;
    for (const LogEntry& entry : entries) texts.push_back(entry.strText);
    return texts;
}

// The case table implies the ordering Error < Warning < Info < Debug, and an entry passes when its
// level is at or below the threshold. For example, threshold Info keeps "info" and "error" but
// drops "debug". The Warning case expects only "error" because no warning is written.
TEST(ActivityLog, ThresholdFiltersLogAndQueueAlike) {
    const struct {
        int nThreshold;
        std::vector<std::string> expected;
    } cases[] = {
        {LOG_ERROR, {"error"}},
        {LOG_WARNING, {"error"}},
        {LOG_INFO, {"info", "error"}},
        {LOG_DEBUG, {"debug", "info", "error"}},
    };
    for (const auto& c : cases) {
        // Labels any failure in this iteration with the threshold's name.
        SCOPED_TRACE(LogLevelName(c.nThreshold));
        RecordingQueue queue;
        // Start at the most detailed level so SetLevel is what filters.
        CActivityLog log(nullptr, LOG_DEBUG, &queue);
        log.SetLevel(c.nThreshold);
        EXPECT_EQ(log.GetLevel(), c.nThreshold);
        log.LogDebug("%s", "debug");
        log.LogInfo("%s", "info");
        log.LogError("%s", "error");

        // The same filter must apply to both destinations: the stored list and the forwarded
        // queue.
        std::vector<LogEntry> entries = log.CopyEntries();
        EXPECT_EQ(Texts(entries), c.expected);
        std::vector<std::string> queued;
        for (const QueuedEntry& entry : queue.Entries()) queued.push_back(entry.strText);
        EXPECT_EQ(queued, c.expected);
    }
}

// No queue is given here, so the test checks only stored entries.
TEST(ActivityLog, EntryRecordsLevelThreadAndTick) {
    CActivityLog log(nullptr, LOG_DEBUG, nullptr);
    uint32_t nBefore = CActivityLog::CurrentTick();
    log.LogDebug("step %d of %s", 3, "connect");
    // %08X pads to eight uppercase hex digits, so the stored text shows the literal value
    // unchanged.
    log.LogError("failed: 0x%08X", 0x800007D5u);
    uint32_t nAfter = CActivityLog::CurrentTick();

    std::vector<LogEntry> entries = log.CopyEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].strText, "step 3 of connect");
    EXPECT_EQ(entries[0].nLevel, LOG_DEBUG);
    EXPECT_EQ(entries[1].strText, "failed: 0x800007D5");
    EXPECT_EQ(entries[1].nLevel, LOG_ERROR);
    for (const LogEntry& entry : entries) {
        // Both entries were written from this thread, so each must carry this thread's id.
        EXPECT_EQ(entry.nThreadId, CActivityLog::CurrentThreadId());
        // Unsigned differences: between the two readings even across a wrap.
        EXPECT_LE(entry.nTick - nBefore, nAfter - nBefore);
    }
}

// Size equals CAPACITY while the front is "entry 2", so this passes only if CAPACITY is 1000 and
// the 1001st write pushed out the oldest entry.
TEST(ActivityLog, OldestEntryDroppedAboveCapacity) {
    CActivityLog log(nullptr, LOG_INFO, nullptr);
    for (int i = 1; i <= 1001; ++i) log.LogInfo("entry %d", i);

    std::vector<LogEntry> entries = log.CopyEntries();
    ASSERT_EQ(entries.size(), CActivityLog::CAPACITY);
    EXPECT_EQ(entries.front().strText, "entry 2");
    EXPECT_EQ(entries.back().strText, "entry 1001");
}

// The limit is 1023 bytes, and a multi-byte UTF-8 character that would cross it is dropped whole.
// Example: 1022 'a' plus the 2-byte é makes 1024 bytes, so é goes and 1022 remain. 1021 'a' plus é
// ends exactly at 1023, so é stays and only "tail" is cut. Likewise 1021 + 3 = 1024 drops the euro
// sign, and 1019 + 4 = 1023 keeps the emoji.
TEST(ActivityLog, LongTextCutTo1023BytesOnCharacterBoundary) {
    const std::string strEuro = "\xE2\x82\xAC";       // 3 bytes
    const std::string strEAcute = "\xC3\xA9";         // 2 bytes
    const std::string strEmoji = "\xF0\x9F\x98\x80";  // 4 bytes
    const struct {
        std::string strText;
        std::string strExpected;
    } cases[] = {
        {std::string(1500, 'x'), std::string(1023, 'x')},
        {std::string(1023, 'x'), std::string(1023, 'x')},
        {std::string(1021, 'a') + strEAcute + "tail", std::string(1021, 'a') + strEAcute},
        {std::string(1022, 'a') + strEAcute, std::string(1022, 'a')},
        {std::string(1021, 'a') + strEuro, std::string(1021, 'a')},
        {std::string(1020, 'a') + strEuro + "b", std::string(1020, 'a') + strEuro},
        {std::string(1020, 'a') + strEmoji, std::string(1020, 'a')},
        {std::string(1019, 'a') + strEmoji + "b", std::string(1019, 'a') + strEmoji},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strText.size());
        RecordingQueue queue;
        CActivityLog log(nullptr, LOG_INFO, &queue);
        log.LogInfo("%s", c.strText.c_str());
        std::vector<LogEntry> entries = log.CopyEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].strText, c.strExpected);
        // The queue receives the already truncated text, not the original.
        ASSERT_EQ(queue.Entries().size(), 1u);
        EXPECT_EQ(queue.Entries()[0].strText, c.strExpected);
    }
}

// The owner's host name and address travel with each queued entry. Enqueue is called before the
// entry joins the stored list and outside the log's lock.
TEST(ActivityLog, QueueGetsOwnerHostBeforeTheEntryIsStored) {
    FixedOwner owner;
    RecordingQueue queue;
    CActivityLog log(&owner, LOG_INFO, &queue);
    // Copying from inside Enqueue would deadlock if the log's lock were held, and must not
    // see the entry yet.
    std::vector<size_t> sizesSeen;
    // Records how many entries were stored at each Enqueue. The expected {0, 1} means the first
    // call sees none and the second sees only the first entry.
    queue.m_fnOnEnqueue = [&] { sizesSeen.push_back(log.CopyEntries().size()); };

    log.LogInfo("Resource '%s' triggered", "Receive");
    log.LogError("Connection lost");

    std::vector<QueuedEntry> queued = queue.Entries();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].strHost, "alpha");
    EXPECT_EQ(queued[0].strAddress, "10.0.0.7");
    EXPECT_EQ(queued[0].nLevel, LOG_INFO);
    EXPECT_EQ(queued[0].strText, "Resource 'Receive' triggered");
    EXPECT_EQ(queued[1].nLevel, LOG_ERROR);
    EXPECT_EQ(sizesSeen, (std::vector<size_t>{0, 1}));
}

// With a null owner, host and address reach the queue as empty strings.
TEST(ActivityLog, WithoutOwnerQueueGetsEmptyHost) {
    RecordingQueue queue;
    CActivityLog log(nullptr, LOG_INFO, &queue);
    log.LogInfo("started");
    ASSERT_EQ(queue.Entries().size(), 1u);
    EXPECT_EQ(queue.Entries()[0].strHost, "");
    EXPECT_EQ(queue.Entries()[0].strAddress, "");
}

// A default-constructed log starts at Info and takes the process-wide queue that is set when it is
// constructed.
TEST(ActivityLog, NewLogsUseTheProcessQueue) {
    RecordingQueue queue;
    SetAppLogQueue(&queue);
    CActivityLog log;
    // Clearing the process queue right after construction shows the log keeps the queue it
    // captured, and GetAppLogQueue reports the cleared value.
    SetAppLogQueue(nullptr);
    EXPECT_EQ(log.GetLevel(), LOG_INFO);
    log.LogInfo("hello");
    ASSERT_EQ(queue.Entries().size(), 1u);
    EXPECT_EQ(queue.Entries()[0].strText, "hello");
    EXPECT_EQ(GetAppLogQueue(), nullptr);
}

// A reader copies the log continuously while four writers add 500 entries each, so trimming at
// capacity happens while copies are being taken.
TEST(ActivityLog, ConcurrentWritersAndReader) {
    constexpr int WRITERS = 4;
    constexpr int PER_WRITER = 500;  // 2000 in all, so the oldest are dropped meanwhile
    FixedOwner owner;
    RecordingQueue queue;
    CActivityLog log(&owner, LOG_DEBUG, &queue);
    std::atomic<bool> bDone{false};
    std::atomic<int> nBadCopies{0};

    // Every copy must be in write order: ticks never go back and each writer's numbers rise.
    std::thread reader([&] {
        do {
            std::vector<LogEntry> entries = log.CopyEntries();
            // Each writer's last seen number starts at -1, so sequence 0 passes the rising check.
            int nLast[WRITERS] = {-1, -1, -1, -1};
            bool bOk = entries.size() <= CActivityLog::CAPACITY;
            for (size_t i = 0; i < entries.size(); ++i) {
                int nWriter = -1, nSeq = -1;
                // Each text must parse as writer and sequence, name a valid writer, and carry a
                // higher number than that writer's previous entry in this copy.
                bOk = bOk &&
                      std::sscanf(entries[i].strText.c_str(), "w%d n%d", &nWriter, &nSeq) == 2 &&
                      nWriter >= 0 && nWriter < WRITERS && nSeq > nLast[nWriter];
                if (!bOk)
                    break;
                nLast[nWriter] = nSeq;
                // Casting the unsigned difference to signed counts a wrap as forward. For example,
                // 0xFFFFFFFF followed by 2 gives +3.
                if (i > 0)
                    bOk = static_cast<int32_t>(entries[i].nTick - entries[i - 1].nTick) >= 0;
            }
            // Failures are only counted here and checked on the main thread after join.
            if (!bOk)
                ++nBadCopies;
        } while (!bDone.load());
    });
    std::vector<std::thread> writers;
    // Each writer fills only its own slot, and the slots are read only after join.
    std::vector<uint32_t> threadIds(WRITERS);
    for (int w = 0; w < WRITERS; ++w) {
        writers.emplace_back([&, w] {
            threadIds[w] = CActivityLog::CurrentThreadId();
            for (int n = 0; n < PER_WRITER; ++n) {
                // Debug and Info alternate. The threshold is Debug, so all 2000 entries pass the
                // filter.
                if (n % 2 == 0)
                    log.LogDebug("w%d n%d", w, n);
                else
                    log.LogInfo("w%d n%d", w, n);
            }
        });
    }
    for (std::thread& t : writers) t.join();
    bDone.store(true);
    reader.join();

    EXPECT_EQ(nBadCopies.load(), 0);
    // The queue got every entry, while the log itself holds only CAPACITY.
    EXPECT_EQ(queue.Entries().size(), static_cast<size_t>(WRITERS * PER_WRITER));
    std::vector<LogEntry> entries = log.CopyEntries();
    ASSERT_EQ(entries.size(), CActivityLog::CAPACITY);
    for (const LogEntry& entry : entries) {
        int nWriter = -1;
        ASSERT_EQ(std::sscanf(entry.strText.c_str(), "w%d", &nWriter), 1);
        // The writer index parsed from the text picks the thread id that writer recorded, so each
        // kept entry must name its real writing thread.
        EXPECT_EQ(entry.nThreadId, threadIds[nWriter]);
    }
}

// FormatEntryTime takes tick minus start as milliseconds: 13345 - 1000 = 12345 gives "12.345".
// Unsigned subtraction handles the wrap: 5 - 0xFFFFFFFF = 6 gives "0.006". FormatEntryThread adds
// " [M]" only when the two ids match.
TEST(ActivityLog, EntryTimeAndThreadTexts) {
    EXPECT_EQ(FormatEntryTime(1000, 1000), "0.000");
    EXPECT_EQ(FormatEntryTime(13345, 1000), "12.345");
    EXPECT_EQ(FormatEntryTime(5, 0xFFFFFFFFu), "0.006");  // across the tick counter's wrap
    EXPECT_EQ(FormatEntryThread(4242, 4242), "4242 [M]");
    EXPECT_EQ(FormatEntryThread(4242, 17), "4242");
    EXPECT_EQ(FormatEntryThread(4242, 0), "4242");
}

// Both name arrays are indexed by level, so these loops hold only if LOG_ERROR is 0 and the levels
// run consecutively up to LOG_DEBUG. Out-of-range levels on either side give "".
TEST(ActivityLog, LevelNames) {
    const char* names[] = {"Error", "Warning", "Info", "Debug"};
    const char* shortNames[] = {"Error", "Warn", "Info", "Debug"};
    for (int n = LOG_ERROR; n <= LOG_DEBUG; ++n) {
        EXPECT_STREQ(LogLevelName(n), names[n]);
        EXPECT_STREQ(LogLevelShortName(n), shortNames[n]);
    }
    EXPECT_STREQ(LogLevelName(4), "");
    EXPECT_STREQ(LogLevelShortName(-1), "");
}

}  // namespace
