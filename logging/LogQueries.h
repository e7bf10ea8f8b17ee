#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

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

// Rows handed over per call while a query streams.
inline constexpr std::size_t kLogRowsetRows = 1000;

// Receives one rowset of up to kLogRowsetRows rows (ID and the table's columns, in table
// order), on the querying thread. Returning false stops the query (the user cancelled).
using LogRowsetSink = std::function<bool(std::vector<OdbcTextRow>&& rows)>;

struct LogStreamResult {
    bool ok = false;
    bool cancelled = false;  // the sink returned false; ok stays true
    std::string error;       // the text the viewer shows when not ok
    std::size_t rows = 0;    // rows handed to the sink
};

// The rows of APPLOG or REPORTLOG that pass the filter, newest (highest ID) first, handed to
// sink rowset by rowset as they are fetched, so a viewer can show and cancel a large log.
// The connection is asked to be read-only. Runs on the calling thread; errors as QueryLog.
LogStreamResult StreamLog(const LogTable& table, const LogFilter& filter,
                          const LogRowsetSink& sink);

// Opens the data source for reading only where the database can enforce it: the ODBC access
// mode, which most drivers take only as a hint, and the database's own switch (PostgreSQL:
// read-only transactions for the session; SQLite: query_only). False when not connected.
OdbcResult OpenLogForReading(OdbcConnection& connection, const std::string& dataSource);

// The rows of APPLOG or REPORTLOG that pass the filter, all at once (StreamLog collected). Errors:
// "Failed to connect to data source '%s'. Please check your settings.", "Data source '%s' does not
// contain an application log." (or "a report log."), or the driver's text when the query itself
// fails.
LogQueryResult QueryLog(const LogTable& table, const LogFilter& filter);

// Deletes every row of the filter's day range (the address and level do not apply); the
// error texts are those of QueryLog.
LogQueryResult DeleteLogRange(const LogTable& table, const LogFilter& filter);
