#pragma once

#include <atomic>
#include <ctime>
#include <string>

#include "logging/AppLogQueue.h"
#include "logging/DatabaseLogWriter.h"
#include "logging/LogRecords.h"

// Writes every event the hosts' activity logs accept into APPLOG, while the settings enable
// the application log (LoggingType, LoggingDsn, LoggingDisconnect).
class CAppLogWriter : public CQueuedLogWriter<AppLogEntry>, public IAppLogQueue {
public:
    CAppLogWriter() : CQueuedLogWriter(AppLogTable()) {}
    // The writer thread calls this class's overrides: it ends before they go.
    ~CAppLogWriter() override { Stop(); }

    // Queues the event stamped with the current time; nothing while the log is disabled.
    void Add(const std::string& hostName, const std::string& hostAddress, int level,
             const std::string& message);
    void Enqueue(const std::string& hostName, const std::string& hostAddress, int level,
                 const std::string& message) override {
        Add(hostName, hostAddress, level, message);
    }

private:
    LogTarget CurrentTarget() const override;
    OdbcRow ToRow(AppLogEntry& entry) const override;
    void Describe(const AppLogEntry& entry, std::string& hostName, std::string& hostAddress,
                  std::string& text) const override;
};

// Writes one row per host and report interval into REPORTLOG, while the settings enable the
// report log (ReportType, ReportDsn, ReportDisconnect, ReportInterval).
class CReportLogWriter : public CQueuedLogWriter<ReportLogEntry> {
public:
    CReportLogWriter() : CQueuedLogWriter(ReportLogTable()) {}
    // The writer thread calls this class's overrides: it ends before they go.
    ~CReportLogWriter() override { Stop(); }

    // Queues the host's values stamped with the current time and counts it as the last
    // report; nothing while the log is disabled.
    void Add(const std::string& hostName, const std::string& hostAddress,
             const ReportValues& values);
    // ReportInterval seconds have passed since the last report (at once after start-up).
    bool IsReportDue() const;

private:
    LogTarget CurrentTarget() const override;
    OdbcRow ToRow(ReportLogEntry& entry) const override;
    void Describe(const ReportLogEntry& entry, std::string& hostName, std::string& hostAddress,
                  std::string& text) const override;

    std::atomic<time_t> m_timeLastReport{0};
};
