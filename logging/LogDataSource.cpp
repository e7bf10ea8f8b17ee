/*
 * Builds the connection string for a log's data source, formats messages that name it, and checks
 * a chosen data source step by step: a valid name, an open connection, a writable database, then
 * the table through EnsureLogTable. Each failing step shows its own message and returns its own
 * code.
 */
#include "logging/LogDataSource.h"

#include <cstdio>
#include <vector>

std::string LogConnectionString(const std::string& dataSource) {
    // The characters ODBC reserves in data source names.
    if (dataSource.empty() || dataSource.find_first_of("[]{}(),;?*=!@\\") != std::string::npos) {
        return {};
    }
    return "DSN=" + dataSource;
}

std::string DataSourceText(const char* format, const std::string& dataSource) {
    // The %s takes two characters of the format that the name replaces, so this size always holds
    // the result with its terminator.
    std::vector<char> text(std::char_traits<char>::length(format) + dataSource.size() + 1);
    std::snprintf(text.data(), text.size(), format, dataSource.c_str());
    return text.data();
}

int VerifyDataSource(const std::string& dataSource, const LogTable& table,
                     const std::function<void(const std::string&)>& showError,
                     const std::function<bool()>& cancelled) {
    OdbcConnection connection;
    std::string connectionString = LogConnectionString(dataSource);
    if (connectionString.empty()) {
        showError(DataSourceText("Data source name '%s' is not valid.", dataSource));
        return -1;
    }
    OdbcResult opened = connection.Open(connectionString);
    // Asked before the open's outcome is looked at, so a cancelled check returns -4 silently even
    // when the open failed.
    if (cancelled && cancelled()) return -4;
    if (!opened.Ok()) {
        showError(opened.error);
        return -1;
    }
    if (connection.IsReadOnly()) {
        connection.Close();
        showError(
            DataSourceText("Data source '%s' is connected to a read-only database.", dataSource));
        return -2;
    }
    switch (EnsureLogTable(connection, table)) {
        case TableCheck::Exists:
        case TableCheck::Created:
            return 0;
        case TableCheck::TableFailed:
            showError(
                "Failed to create table in database. Make sure your ODBC driver is SQL-92 "
                "compliant.");
            return -3;
        case TableCheck::IndexFailed:
            showError(
                "Failed to create index for table in database. Make sure your ODBC driver is "
                "SQL-92 compliant.");
            return -3;
    }
    return -3;
}
