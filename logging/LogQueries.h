#pragma once

#include <ctime>
#include <string>

#include "logging/LogTables.h"
#include "platform/odbc/OdbcStatement.h"

// What the log viewers ask of a data source: the rows of a day range matching an address
// pattern (and for APPLOG a level), and deleting a day range. Filter texts are bound as
// values, never put into the statement. Runs on the calling thread with its own connection.
struct LogFilter {
    std::string dataSource;
    time_t from = 0;                  // whole local days: from 00:00:00 of this one ...
    time_t to = 0;                    // ... to 23:59:59 of this one
    std::string address = "*.*.*.*";  // "*" matches any text
    int level = 3;                    // APPLOG: rows of this level and lower (more severe)
};

// The address field as a LIKE pattern: every "*" becomes "%"; for APPLOG a pattern of four
// wildcards becomes "%", so rows without an address match too.
std::string AddressLikePattern(const std::string& address, const LogTable& table);
// "2026-12-13 00:00:00" and "2026-12-13 23:59:59" of the local day of time.
std::string DayStart(time_t time);
std::string DayEnd(time_t time);

struct LogQueryResult {
    bool ok = false;
    std::string error;  // the text the viewer shows when not ok
    OdbcRows rows;      // ID and the table's columns, in table order
};

// The rows of APPLOG or REPORTLOG that pass the filter. Errors: "Failed to connect to data
// source '%s'. Please check your settings.", "Data source '%s' does not contain an application
// log." (or "a report log."), or the driver's text when the query itself fails.
LogQueryResult QueryLog(const LogTable& table, const LogFilter& filter);

// Deletes every row of the filter's day range (the address and level do not apply); the
// error texts are those of QueryLog.
LogQueryResult DeleteLogRange(const LogTable& table, const LogFilter& filter);
