#pragma once

#include <chrono>

#include "logging/LogWriters.h"

class CSession;

// The program's two database logs: the embedded data source made ready, every new activity
// log handing its events to the application log, entries the database refuses told to their
// host's log in the session, and both writers running until Stop.
class DatabaseLogs {
public:
    DatabaseLogs() = default;
    ~DatabaseLogs() { Stop(); }
    DatabaseLogs(const DatabaseLogs&) = delete;
    DatabaseLogs& operator=(const DatabaseLogs&) = delete;

    // Call before the session's hosts are made, so their logs reach the application log.
    void Start(const CSession& session);
    // Gives the writers up to timeout to write what is queued (for a program that ends on its
    // own, like a single headless pass); false when entries were left.
    bool WaitUntilWritten(std::chrono::milliseconds timeout);
    void Stop();

    CAppLogWriter m_appLog;
    CReportLogWriter m_reportLog;

private:
    bool m_bStarted = false;
};

// Registers the embedded SQLite data source under $XDG_DATA_HOME/Orvane when no data source
// of its name exists; false (with the reason) when it cannot.
bool EnsureDefaultDataSource(std::string& error);
