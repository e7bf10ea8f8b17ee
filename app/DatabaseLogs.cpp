/*
 * Readies the embedded SQLite data source. It then wires both database log writers so that entries
 * the database drops are told to the matching host's log in the session, registers the application
 * log queue, and starts both writers. Stop clears that registration before it stops the writers.
 * m_bStarted guards Start and Stop, so a repeated call does nothing.
 */
#include "app/DatabaseLogs.h"

#include <cstdio>
#include <thread>

#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "platform/XdgDirs.h"
#include "platform/odbc/OdbcDataSources.h"
#include "session/Session.h"

bool EnsureDefaultDataSource(std::string& error) {
    std::string database = XdgDirs::FromEnvironment().dataHome + "/" + kProductName + "/orvane.db";
    OdbcResult result = EnsureDefaultSqliteDataSource(database);
    if (!result.Ok()) error = result.error;
    return result.Ok();
}

void DatabaseLogs::Start(const CSession& session) {
    if (m_bStarted) return;
    m_bStarted = true;
    std::string error;
    // A missing data source is only reported on standard error; the writers are still wired and
    // started.
    if (!EnsureDefaultDataSource(error)) {
        std::fprintf(stderr, "orvane: the embedded log data source is not available: %s\n",
                     error.c_str());
    }
    // Captures the session by reference, so the session must outlive both writers; AppRuntime
    // declares its logs after the session, so they are destroyed first.
    auto toHost = [&session](const std::string& hostName, const std::string& hostAddress,
                             const std::string& text) {
        session.LogToHost(hostName, hostAddress, text);
    };
    m_appLog.SetDroppedEntryNotice(toHost);
    m_reportLog.SetDroppedEntryNotice(toHost);
    SetAppLogQueue(&m_appLog);
    m_appLog.Start();
    m_reportLog.Start();
}

bool DatabaseLogs::WaitUntilWritten(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (m_appLog.QueuedCount() + m_reportLog.QueuedCount() > 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void DatabaseLogs::Stop() {
    if (!m_bStarted) return;
    m_bStarted = false;
    SetAppLogQueue(nullptr);
    m_appLog.Stop();
    m_reportLog.Stop();
}
