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

std::string DayText(time_t time, const char* clock) {
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, clock);
    return text;
}

std::string Columns(const LogTable& table) {
    std::string columns = "ID";
    for (const LogColumn& column : table.columns) columns += std::string(", ") + column.name;
    return columns;
}

// Connected, with the table there; else result holds the viewer's error text.
bool Open(OdbcConnection& connection, const LogTable& table, const std::string& dataSource,
          LogQueryResult& result) {
    std::string connectionString = LogConnectionString(dataSource);
    if (connectionString.empty() || !connection.Open(connectionString).Ok()) {
        result.error = NoConnectionText(dataSource);
        return false;
    }
    if (!connection.ExecuteDirect(ProbeStatement(table)).Ok()) {
        result.error = NoTableText(table, dataSource);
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
    if (IsAppLogTable(table) && pattern == "%.%.%.%") pattern = "%";
    return pattern;
}

std::string DayStart(time_t time) {
    return DayText(time, "00:00:00");
}

std::string DayEnd(time_t time) {
    return DayText(time, "23:59:59");
}

LogQueryResult QueryLog(const LogTable& table, const LogFilter& filter) {
    LogQueryResult result;
    OdbcConnection connection;
    if (!Open(connection, table, filter.dataSource, result)) return result;

    std::string sql =
        "SELECT " + Columns(table) + " FROM " + table.name + " WHERE (HOSTADDRESS LIKE ?)";
    std::vector<OdbcParam> params{{OdbcType::Text, 0}};
    OdbcRow values{AddressLikePattern(filter.address, table)};
    if (IsAppLogTable(table)) {
        sql += " AND (TYPE <= ?)";
        params.push_back({OdbcType::Int32, 0});
        values.emplace_back(static_cast<int32_t>(filter.level));
    }
    sql += " AND (ADDTIME BETWEEN ? AND ?)";
    params.push_back({OdbcType::Timestamp, 0});
    params.push_back({OdbcType::Timestamp, 0});
    values.emplace_back(DayStart(filter.from));
    values.emplace_back(DayEnd(filter.to));

    OdbcStatement statement(connection);
    OdbcResult step = statement.Prepare(sql, params);
    if (step.Ok()) step = statement.Execute(values);
    while (step.Ok() && !result.rows.complete) step = statement.Fetch(result.rows);
    result.ok = step.Ok();
    if (!result.ok) result.error = step.error;
    return result;
}

LogQueryResult DeleteLogRange(const LogTable& table, const LogFilter& filter) {
    LogQueryResult result;
    OdbcConnection connection;
    if (!Open(connection, table, filter.dataSource, result)) return result;
    OdbcStatement statement(connection);
    OdbcResult step = statement.Prepare(
        std::string("DELETE FROM ") + table.name + " WHERE ADDTIME BETWEEN ? AND ?",
        {{OdbcType::Timestamp, 0}, {OdbcType::Timestamp, 0}});
    if (step.Ok()) step = statement.Execute({DayStart(filter.from), DayEnd(filter.to)});
    result.ok = step.Ok();
    if (!result.ok) result.error = NoTableText(table, filter.dataSource);
    return result;
}
