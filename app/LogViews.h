#pragma once

#include <string>
#include <vector>

#include "logging/LogTables.h"
#include "platform/odbc/OdbcStatement.h"

// How the log viewers list the rows of a query: column titles and the displayed texts of each
// row (the row as QueryLog returns it, ID first).
std::vector<std::string> LogColumnTitles(const LogTable& table);
std::vector<std::string> LogDisplayRow(const LogTable& table, const OdbcTextRow& row);
// The row's ID, its sort key for "Time"; 0 when missing.
long long LogRowId(const OdbcTextRow& row);
// A stored ADDTIME ("2026-12-13 08:05:09") in the locale's date and time ("%c"); the stored
// text itself when it does not read as one.
std::string FormatStoredTime(const std::string& stored);

// Saved lists: a line of the column titles, then one line per row, every field separated by a
// TAB and every line ended by CR LF; nothing is quoted.
std::string TabSeparatedText(const std::vector<std::string>& titles,
                             const std::vector<std::vector<std::string>>& rows);
