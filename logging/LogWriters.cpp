/*
 * Implements the two concrete writers. Each queues entries only while its setting enables the log,
 * and reads its target (enabled, data source, allowance) from the settings. Each turns a queued
 * entry into a row in its table's column order, or into the text of a dropped-entry notice.
 */
#include "logging/LogWriters.h"

#include "config/Settings.h"

void CAppLogWriter::Add(const std::string& hostName, const std::string& hostAddress, int level,
                        const std::string& message) {
    // Checked at enqueue time: an event added while the log is disabled is never queued.
    if (AppSettings().m_nLoggingType == 0) return;
    Append({std::time(nullptr), hostName, hostAddress, level, message});
}

LogTarget CAppLogWriter::CurrentTarget() const {
    const CSettings& settings = AppSettings();
    return {settings.m_nLoggingType != 0, settings.m_strLoggingDsn.Get(),
            settings.m_nLoggingDisconnect};
}

OdbcRow CAppLogWriter::ToRow(AppLogEntry& entry) const {
    // Rewrites the queued entry itself, under the queue lock PeekRows holds; repeating it on a
    // retried entry changes nothing, since the address is then dotted or empty and the name is not
    // dotted.
    NormaliseHostFields(entry);
    return {FormatLogTime(entry.time), entry.hostName, entry.hostAddress, entry.level,
            entry.message};
}

void CAppLogWriter::Describe(const AppLogEntry& entry, std::string& hostName,
                             std::string& hostAddress, std::string& text) const {
    hostName = entry.hostName;
    hostAddress = entry.hostAddress;
    text = "the application log entry \"" + entry.message + "\"";
}

void CReportLogWriter::Add(const std::string& hostName, const std::string& hostAddress,
                           const ReportValues& values) {
    if (AppSettings().m_nReportType == 0) return;
    time_t now = std::time(nullptr);
    // The stamp IsReportDue measures from: with an interval of 300, the next report is due once
    // 300 seconds have passed.
    m_timeLastReport = now;
    Append({now, hostName, hostAddress, values});
}

bool CReportLogWriter::IsReportDue() const {
    return std::time(nullptr) - m_timeLastReport.load() >= AppSettings().m_nReportInterval;
}

LogTarget CReportLogWriter::CurrentTarget() const {
    const CSettings& settings = AppSettings();
    return {settings.m_nReportType != 0, settings.m_strReportDsn.Get(),
            settings.m_nReportDisconnect};
}

OdbcRow CReportLogWriter::ToRow(ReportLogEntry& entry) const {
    OdbcRow row{FormatLogTime(entry.time), entry.hostName, entry.hostAddress};
    for (uint64_t value : entry.values) row.emplace_back(value);
    return row;
}

void CReportLogWriter::Describe(const ReportLogEntry& entry, std::string& hostName,
                                std::string& hostAddress, std::string& text) const {
    hostName = entry.hostName;
    hostAddress = entry.hostAddress;
    text = "the report log row of " + FormatLogTime(entry.time);
}
