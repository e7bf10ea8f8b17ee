/*
 * Runs a background thread that moves queued application-log entries into a database table over
 * ODBC. Run polls every kPollInterval, follows changes of the target's data source and enabled
 * flag, and hands queued entries to Drain, which writes and commits them in batches. A batch
 * refused on a connection that still answers is retried one row at a time to find the refused
 * entry, and a head entry refused on two connections in a row is dropped with a notice. Connection
 * failures go to Reconnect, which retries until stopped or disabled.
 */
#include "logging/DatabaseLogWriter.h"

#include <atomic>
#include <cstdio>

#include "config/ThreadPriority.h"
#include "logging/LogDataSource.h"

namespace {

// Atomic because Reconnect reads it on the writer thread while another thread may set it.
std::atomic<IShowErrorSink*> g_showErrorSink{nullptr};

}  // namespace

void SetShowErrorSink(IShowErrorSink* sink) {
    g_showErrorSink = sink;
}

IShowErrorSink* GetShowErrorSink() {
    return g_showErrorSink;
}

// Stop is set under m_stopMutex so the predicate in Sleep sees it, then the waiting Sleep is woken
// and the thread joined.
CDatabaseLogWriter::~CDatabaseLogWriter() {
    // Derived writers stop first: the thread calls into them.
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_stopMutex);
            m_bStop = true;
        }
        m_stopChanged.notify_all();
        m_thread.join();
    }
}

// Does nothing while a thread exists; clearing m_bStop lets a writer stopped earlier run again.
void CDatabaseLogWriter::Start() {
    if (m_thread.joinable()) return;
    {
        std::lock_guard lock(m_stopMutex);
        m_bStop = false;
    }
    m_thread = std::thread([this] {
        ApplyThreadPriority();
        Run();
    });
}

// Works whether or not Start ran; entries still queued after the join are discarded, not written.
void CDatabaseLogWriter::Stop() {
    {
        std::lock_guard lock(m_stopMutex);
        m_bStop = true;
    }
    m_stopChanged.notify_all();
    if (m_thread.joinable()) m_thread.join();
    ClearQueue();
}

// DropHead copies the notice out under this mutex and calls it without the lock held.
void CDatabaseLogWriter::SetDroppedEntryNotice(DroppedEntryNotice notice) {
    std::lock_guard lock(m_noticeMutex);
    m_droppedNotice = std::move(notice);
}

std::size_t CDatabaseLogWriter::QueuedCount() const {
    return QueueSize();
}

std::string CDatabaseLogWriter::GiveUpText(const LogTarget& target) const {
    // snprintf cuts the text at 599 bytes when the data-source name is long.
    char text[600];
    std::snprintf(text, sizeof text, "Failed to open data source '%s' during the last %d seconds.",
                  target.dataSource.c_str(), target.allowanceSeconds);
    return text;
}

// True when the whole duration passed without a stop, false once stop is set; with zero duration
// it only checks the flag.
bool CDatabaseLogWriter::Sleep(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_stopMutex);
    return !m_stopChanged.wait_for(lock, duration, [this] { return m_bStop; });
}

// A changed data source disconnects so that the next Drain connects to the new one; disabling also
// discards queued entries. Nothing is attempted with an empty queue or data source.
void CDatabaseLogWriter::Run() {
    std::string dataSource;
    while (Sleep(kPollInterval)) {
        LogTarget target = CurrentTarget();
        if (target.dataSource != dataSource) {
            Disconnect();
            dataSource = target.dataSource;
        }
        if (!target.enabled) {
            Disconnect();
            ClearQueue();
            continue;
        }
        if (QueueSize() == 0 || dataSource.empty()) continue;
        Drain(dataSource);
    }
    Disconnect();
}

void CDatabaseLogWriter::Drain(const std::string& dataSource) {
    std::vector<OdbcRow> rows;
    std::string refusal;
    while (Sleep(std::chrono::milliseconds(0)) && Enabled() && QueueSize() > 0) {
        // While isolating, each write carries one row; otherwise up to kBatchRows.
        PeekRows(m_isolating > 0 ? 1 : kBatchRows, rows);
        // The first entry finds the connection closed, which opens it like any failure.
        if (m_connection.IsOpen() && WriteBatch(rows, refusal)) {
            // Only the rows just written are popped; a failed write leaves them at the head of the
            // queue.
            PopFront(rows.size());
            if (m_isolating > 0) --m_isolating;
            m_headRefusals = 0;
            continue;
        }
        // A probe that succeeds shows that the data, not the connection, was refused. For example,
        // a refused batch of 50 sets m_isolating to 50, and the next 50 writes carry one row each.
        if (m_connection.IsOpen() && ConnectionAnswers()) {
            if (rows.size() > 1) {
                // One of them was refused: write them one by one to find it.
                m_isolating = rows.size();
                continue;
            }
            // Refused again after a reconnect: keeping it would stall everything behind it.
            if (++m_headRefusals > 1) {
                DropHead(refusal);
                continue;
            }
        }
        Disconnect();
        // Reconnect fails only on stop or disable, and Run then sees which of the two happened.
        if (!Reconnect(dataSource)) return;
    }
}

// Any failure rolls back, so nothing of a refused batch stays in the table.
bool CDatabaseLogWriter::WriteBatch(const std::vector<OdbcRow>& rows, std::string& error) {
    OdbcResult result = m_insert->Insert(rows);
    if (result.Ok()) result = m_connection.Commit();
    if (result.Ok()) return true;
    error = result.error;
    m_connection.Rollback();
    return false;
}

bool CDatabaseLogWriter::ConnectionAnswers() {
    if (m_connection.IsConnectionDead()) return false;
    bool answers = m_connection.ExecuteDirect(ProbeStatement(m_table)).Ok();
    // Rolls back so the probe leaves no transaction open.
    m_connection.Rollback();
    return answers;
}

// Retries every kReconnectInterval. With allowanceSeconds 60, an error is shown after 60 s of
// failures and the timer restarts, so it repeats about once a minute.
bool CDatabaseLogWriter::Reconnect(const std::string& dataSource) {
    auto failedSince = std::chrono::steady_clock::now();
    while (!Connect(dataSource)) {
        if (!Sleep(kReconnectInterval)) return false;
        LogTarget target = CurrentTarget();
        if (!target.enabled) return false;
        if (std::chrono::steady_clock::now() - failedSince >
            std::chrono::seconds(target.allowanceSeconds)) {
            // Reports the source being retried, which may differ from the one the current target
            // names.
            target.dataSource = dataSource;
            if (IShowErrorSink* sink = GetShowErrorSink()) sink->ShowError(GiveUpText(target));
            failedSince = std::chrono::steady_clock::now();
        }
    }
    return true;
}

bool CDatabaseLogWriter::Connect(const std::string& dataSource) {
    std::string connection = LogConnectionString(dataSource);
    // Autocommit is turned off so that WriteBatch's Commit makes a batch succeed or fail as a
    // whole.
    if (connection.empty() || !m_connection.Open(connection).Ok()) return false;
    // A data source nobody checked yet gets its table, or every entry would wait for it.
    TableCheck check = EnsureLogTable(m_connection, m_table);
    if ((check != TableCheck::Exists && check != TableCheck::Created) ||
        !m_connection.SetAutoCommit(false).Ok()) {
        m_connection.Close();
        return false;
    }
    std::vector<std::string> columns;
    std::vector<OdbcParam> params;
    for (const LogColumn& column : m_table.columns) {
        columns.push_back(column.name);
        params.push_back(column.param);
    }
    // Columns and parameters are taken in m_table's order, so they stay paired.
    m_insert = std::make_unique<OdbcBulkInsert>(m_connection, m_table.name, columns, params);
    return true;
}

void CDatabaseLogWriter::Disconnect() {
    // The insert, made on m_connection, is released before the connection closes; ending isolation
    // makes the next connection start with full batches.
    m_insert.reset();
    m_connection.Close();
    m_isolating = 0;
}

void CDatabaseLogWriter::DropHead(const std::string& error) {
    std::string hostName, hostAddress, text;
    // The head is described before it is popped; a dropped row also counts as one of the rows
    // being isolated.
    DescribeHead(hostName, hostAddress, text);
    PopFront(1);
    m_headRefusals = 0;
    if (m_isolating > 0) --m_isolating;
    DroppedEntryNotice notice;
    {
        std::lock_guard lock(m_noticeMutex);
        notice = m_droppedNotice;
    }
    if (notice) {
        notice(hostName, hostAddress, "Dropped " + text + " that data source refused: " + error);
    }
}
