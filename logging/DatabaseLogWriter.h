#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logging/LogTables.h"
#include "platform/odbc/OdbcBulkInsert.h"

// The main window's error box for the writers' give-up warning: ShowError returns once the
// user has closed it, and the writer waits that long. Called on a writer's thread.
class IShowErrorSink {
public:
    virtual ~IShowErrorSink() = default;
    virtual void ShowError(const std::string& text) = 0;
};
// Null (no main window): the warning is not shown.
void SetShowErrorSink(IShowErrorSink* sink);
IShowErrorSink* GetShowErrorSink();

// Where a writer's rows go, read from the settings on every pass.
struct LogTarget {
    bool enabled = false;
    std::string dataSource;
    int allowanceSeconds = 60;  // unreachable this long: the user is told
};

// An entry the database refused although it answers other statements, after one retry on a
// new connection: it is dropped and told to the host's activity log (never to a queue).
using DroppedEntryNotice = std::function<void(
    const std::string& hostName, const std::string& hostAddress, const std::string& text)>;

// A background writer that drains a queue into one table of an ODBC data source. Producers
// append and return at once; the writer's thread connects on demand, writes the queue in
// batches (an entry leaves the queue only once its batch is committed, in queue order, never
// twice), reconnects about once a second while the data source is away, and warns through
// the error sink each time it stayed away longer than the allowance. Nothing is dropped
// while logging stays enabled, except entries the database refuses on a healthy connection.
class CDatabaseLogWriter {
public:
    static constexpr std::chrono::milliseconds kPollInterval{250};
    static constexpr std::chrono::milliseconds kReconnectInterval{1000};
    static constexpr std::size_t kBatchRows = 1000;

    virtual ~CDatabaseLogWriter();
    CDatabaseLogWriter(const CDatabaseLogWriter&) = delete;
    CDatabaseLogWriter& operator=(const CDatabaseLogWriter&) = delete;

    // Starts the writer's thread (once; later calls do nothing).
    void Start();
    // Ends the thread; the entries still queued are not written.
    void Stop();
    void SetDroppedEntryNotice(DroppedEntryNotice notice);
    std::size_t QueuedCount() const;

protected:
    explicit CDatabaseLogWriter(const LogTable& table) : m_table(table) {}

    virtual LogTarget CurrentTarget() const = 0;
    // The message the give-up warning shows, filled with the data source and the allowance.
    std::string GiveUpText(const LogTarget& target) const;

    // Guards the queue; held only to append, copy, remove or empty.
    mutable std::mutex m_queueMutex;

private:
    // Rows of up to max entries from the head of the queue.
    virtual void PeekRows(std::size_t max, std::vector<OdbcRow>& rows) = 0;
    virtual void PopFront(std::size_t count) = 0;
    virtual void ClearQueue() = 0;
    virtual std::size_t QueueSize() const = 0;
    // The head entry's host and its text, for the notice of a dropped entry.
    virtual void DescribeHead(std::string& hostName, std::string& hostAddress,
                              std::string& text) = 0;

    void Run();
    void Drain(const std::string& dataSource);
    bool WriteBatch(const std::vector<OdbcRow>& rows, std::string& error);
    // The server still answers: a failed batch was refused for what it holds.
    bool ConnectionAnswers();
    // Back on a connection, or false when stopped or disabled meanwhile.
    bool Reconnect(const std::string& dataSource);
    bool Connect(const std::string& dataSource);
    void Disconnect();
    void DropHead(const std::string& error);
    // Sleeps, waking early when stopped; false once stopped.
    bool Sleep(std::chrono::milliseconds duration);
    bool Enabled() const { return CurrentTarget().enabled; }

    const LogTable& m_table;
    std::thread m_thread;
    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    bool m_bStop = false;  // guarded by m_stopMutex

    // Writer thread only.
    OdbcConnection m_connection;
    std::unique_ptr<OdbcBulkInsert> m_insert;
    std::size_t m_isolating = 0;  // entries to write one by one to find a refused one
    int m_headRefusals = 0;       // refusals of the head entry on a healthy connection
    std::mutex m_noticeMutex;
    DroppedEntryNotice m_droppedNotice;
};

// A writer of one kind of entry: its queue and how an entry becomes a row.
template <typename Entry>
class CQueuedLogWriter : public CDatabaseLogWriter {
public:
    ~CQueuedLogWriter() override { Stop(); }

protected:
    using CDatabaseLogWriter::CDatabaseLogWriter;

    void Append(Entry entry) {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(entry));
    }

private:
    virtual OdbcRow ToRow(Entry& entry) const = 0;
    virtual void Describe(const Entry& entry, std::string& hostName, std::string& hostAddress,
                          std::string& text) const = 0;

    void PeekRows(std::size_t max, std::vector<OdbcRow>& rows) override {
        rows.clear();
        // Under the lock: an append may move the deque's index of its blocks.
        std::lock_guard lock(m_queueMutex);
        std::size_t count = std::min(max, m_queue.size());
        for (std::size_t i = 0; i < count; ++i) rows.push_back(ToRow(m_queue[i]));
    }
    void PopFront(std::size_t count) override {
        std::lock_guard lock(m_queueMutex);
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count));
        if (m_queue.empty()) m_queue.shrink_to_fit();
    }
    void ClearQueue() override {
        std::lock_guard lock(m_queueMutex);
        std::deque<Entry>().swap(m_queue);
    }
    std::size_t QueueSize() const override {
        std::lock_guard lock(m_queueMutex);
        return m_queue.size();
    }
    void DescribeHead(std::string& hostName, std::string& hostAddress, std::string& text) override {
        std::lock_guard lock(m_queueMutex);
        Describe(m_queue.front(), hostName, hostAddress, text);
    }

    std::deque<Entry> m_queue;  // guarded by m_queueMutex
};
