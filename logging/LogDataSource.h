#pragma once

#include <functional>
#include <string>

#include "logging/LogTables.h"

// "DSN=<name>", or empty for a name no data source can have: one that would add attributes
// of its own to the connection string.
std::string LogConnectionString(const std::string& dataSource);

// A message about a data source: format with one %s filled with its name.
std::string DataSourceText(const char* format, const std::string& dataSource);

// The check of a data source chosen for a log, on a connection of its own: it connects,
// refuses read-only data sources and creates the table with its indexes when missing.
// Returns 0, or -1 (no connection), -2 (read-only) or -3 (table or index not created) after
// telling the user why through showError. cancelled, when given, is asked once the connection
// is open: a check the user gave up on creates nothing and says nothing (-4).
int VerifyDataSource(const std::string& dataSource, const LogTable& table,
                     const std::function<void(const std::string&)>& showError,
                     const std::function<bool()>& cancelled = {});
