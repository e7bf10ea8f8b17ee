#pragma once

#include <string>
#include <vector>

#include "platform/odbc/OdbcStatement.h"

// The two log tables of a data source. APPLOG holds the events of the hosts' activity logs,
// REPORTLOG one row per host and report interval with its current values. Every column but
// ID is written by the program; ID is numbered by the database.
struct LogColumn {
    const char* name;
    const char* type;  // SQL type as created, e.g. "VARCHAR(255) NOT NULL"
    OdbcParam param;   // how its values are bound
};

struct LogTable {
    const char* name;                         // "APPLOG", "REPORTLOG"
    std::vector<LogColumn> columns;           // the written columns, in table order (without ID)
    std::vector<const char*> indexedColumns;  // in the order their indexes are created
};

const LogTable& AppLogTable();
const LogTable& ReportLogTable();
bool IsAppLogTable(const LogTable& table);

// "SELECT ID, ADDTIME, ... FROM <table> WHERE (ID < 1)": runs only where the table exists.
std::string ProbeStatement(const LogTable& table);
// CREATE TABLE with the identity column syntax of the database product (DbmsName()).
std::string CreateTableStatement(const LogTable& table, const std::string& dbmsName);
// One CREATE INDEX per indexed column; the names carry the table's, since some databases
// name indexes per database rather than per table.
std::vector<std::string> CreateIndexStatements(const LogTable& table);

enum class TableCheck { Exists, Created, TableFailed, IndexFailed };

// Probes the table and creates it with its indexes when missing; stops at the first failing
// statement (its text is the connection's LastError).
TableCheck EnsureLogTable(OdbcConnection& connection, const LogTable& table);
