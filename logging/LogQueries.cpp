/*
 * Answers the log viewers' queries against APPLOG and REPORTLOG, each on a connection opened for
 * that call alone. Open turns the data source name into a connection and probes the table, mapping
 * either failure to the viewer's text; reads also request read-only access. StreamLog builds a
 * parameterised SELECT from the filter and feeds rowsets to the sink as they are fetched. QueryLog
 * collects that stream into one result, and DeleteLogRange deletes the filter's day range.
 */
#include "logging/LogQueries.h"

#include <cstdio>

#include "logging/LogDataSource.h"

namespace {

std::string NoConnectionText(const std::string& dataSource) {
    return DataSourceText("Failed to connect to data source '%s'. Please check your settings.",
                          dataSource);
}

std::string NoTableText(const LogTable& table, const std::string& dataSource) {
    return DataSourceText(IsAppLogTable(table)
                              ? "Data source '%s' does not contain an application log."
                              : "Data source '%s' does not contain a report log.",
                          dataSource);
}

// tm_year counts from 1900 and tm_mon from 0, hence the offsets; clock supplies the fixed time of
// day, so the pair of texts spans whole local days.
std::string DayText(time_t time, const char* clock) {
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, clock);
    return text;
}

// The same order as QueryLog's column header: ID first, then the table's written columns.
std::string Columns(const LogTable& table) {
    std::string columns = "ID";
    for (const LogColumn& column : table.columns) columns += std::string(", ") + column.name;
    return columns;
}

enum class Access { Read, Write };

// Connected, with the table there; else error holds the viewer's error text.
bool Open(OdbcConnection& connection, const LogTable& table, const std::string& dataSource,
          Access access, std::string& error) {
    std::string connectionString = LogConnectionString(dataSource);
    // An invalid name short-circuits to the no-connection text without any attempt to connect;
    // reading goes through OpenLogForReading so the read-only requests are made.
    const bool connected = !connectionString.empty() &&
                           (access == Access::Read ? OpenLogForReading(connection, dataSource).Ok()
                                                   : connection.Open(connectionString).Ok());
    if (!connected) {
        error = NoConnectionText(dataSource);
        return false;
    }
    // A failing probe is reported as a data source without this log.
    if (!connection.ExecuteDirect(ProbeStatement(table)).Ok()) {
        error = NoTableText(table, dataSource);
        return false;
    }
    return true;
}

}  // namespace

std::string AddressLikePattern(const std::string& address, const LogTable& table) {
    std::string pattern = address;
    for (char& c : pattern) {
        if (c == '*') c = '%';
    }
    // For example "10.0.*.*" becomes "10.0.%.%"; "*.*.*.*" becomes "%.%.%.%", which needs three
    // dots and so misses empty addresses, hence the APPLOG case.
    if (IsAppLogTable(table) && pattern == "%.%.%.%") pattern = "%";
    return pattern;
}

std::string DayStart(time_t time) {
    return DayText(time, "00:00:00");
}

std::string DayEnd(time_t time) {
    return DayText(time, "23:59:59");
}

OdbcResult OpenLogForReading(OdbcConnection& connection, const std::string& dataSource) {
    const std::string connectionString = LogConnectionString(dataSource);
    if (connectionString.empty()) return OdbcResult::Failure("not a data source name");
    OdbcResult result = connection.Open(connectionString);
    if (!result.Ok()) return result;
    // Each is only a request: a driver or database that knows neither still serves the query.
    connection.SetAccessMode(true);
    const std::string product = connection.DbmsName();
    // Compared exactly with the driver's product name; other databases get only the access mode,
    // and the outcome of these statements is not checked, so the open still succeeds.
    if (product == "PostgreSQL") {
        connection.ExecuteDirect("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    } else if (product == "SQLite") {
        connection.ExecuteDirect("PRAGMA query_only = ON");
    }
    return {};
}

LogStreamResult StreamLog(const LogTable& table, const LogFilter& filter,
                          const LogRowsetSink& sink) {
    LogStreamResult result;
    OdbcConnection connection;
    if (!Open(connection, table, filter.dataSource, Access::Read, result.error)) return result;

    std::string sql =
        "SELECT " + Columns(table) + " FROM " + table.name + " WHERE (HOSTADDRESS LIKE ?)";
    std::vector<OdbcParam> params{{OdbcType::Text, 0}};
    OdbcRow values{AddressLikePattern(filter.address, table)};
    // Only APPLOG has TYPE; level 1, for instance, keeps rows of levels 0 and 1 (errors and
    // warnings).
    if (IsAppLogTable(table)) {
        sql += " AND (TYPE <= ?)";
        params.push_back({OdbcType::Int32, 0});
        values.emplace_back(static_cast<int32_t>(filter.level));
    }
    // Newest first from the database (its primary key index), so the first rowsets shown are
    // the newest and a cancelled query keeps the newest rows.
    sql += " AND (ADDTIME BETWEEN ? AND ?) ORDER BY ID DESC";
    params.push_back({OdbcType::Timestamp, 0});
    params.push_back({OdbcType::Timestamp, 0});
    values.emplace_back(DayStart(filter.from));
    values.emplace_back(DayEnd(filter.to));

    OdbcStatement statement(connection);
    OdbcResult step = statement.Prepare(sql, params);
    if (step.Ok()) step = statement.Execute(values);
    OdbcRows rowset;
    // Ends on a failed fetch, an empty or complete rowset, or a cancelling sink; rows are reserved
    // again each pass because the previous pass moved them out.
    while (step.Ok() && !rowset.complete) {
        rowset.rows.clear();
        rowset.rows.reserve(kLogRowsetRows);
        step = statement.Fetch(rowset, kLogRowsetRows);
        if (!step.Ok() || rowset.rows.empty()) break;
        // Counted before the sink sees them, so a cancelled query's total includes the rowset it
        // refused.
        result.rows += rowset.rows.size();
        if (!sink(std::move(rowset.rows))) {
            result.cancelled = true;
            break;
        }
    }
    // A cancel leaves step successful, so ok stays true; a failing query reports the driver's text
    // rather than one of the viewer's texts.
    result.ok = step.Ok();
    if (!result.ok) result.error = step.error;
    return result;
}

LogQueryResult QueryLog(const LogTable& table, const LogFilter& filter) {
    LogQueryResult result;
    LogStreamResult streamed = StreamLog(table, filter, [&result](std::vector<OdbcTextRow>&& rows) {
        for (OdbcTextRow& row : rows) result.rows.rows.push_back(std::move(row));
        return true;
    });
    result.ok = streamed.ok;
    result.error = streamed.error;
    result.rows.complete = streamed.ok;
    if (streamed.ok) {
        result.rows.columns.push_back("ID");
        for (const LogColumn& column : table.columns) result.rows.columns.push_back(column.name);
    }
    return result;
}

LogQueryResult DeleteLogRange(const LogTable& table, const LogFilter& filter) {
    LogQueryResult result;
    OdbcConnection connection;
    if (!Open(connection, table, filter.dataSource, Access::Write, result.error)) return result;
    OdbcStatement statement(connection);
    OdbcResult step = statement.Prepare(
        std::string("DELETE FROM ") + table.name + " WHERE ADDTIME BETWEEN ? AND ?",
        {{OdbcType::Timestamp, 0}, {OdbcType::Timestamp, 0}});
    // Only the day range is bound; a failed prepare or execute is reported with the missing-table
    // text.
    if (step.Ok()) step = statement.Execute({DayStart(filter.from), DayEnd(filter.to)});
    result.ok = step.Ok();
    if (!result.ok) result.error = NoTableText(table, filter.dataSource);
    return result;
}
