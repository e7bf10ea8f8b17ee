#pragma once

#include <string>
#include <vector>

// orvane --log-query DSN [--from DATE] [--to DATE] [--ip PATTERN] [--level N] [--report]:
// prints the rows of a data source's application log (or report log) as the log viewers list
// them, newest first, tab-separated under a line of column titles. Returns the exit status.
int RunLogQuery(const std::vector<std::string>& args);

// orvane --data-sources: the user and system ODBC data sources, "name - description" a line,
// as the log viewers offer them.
int RunListDataSources();

const char* LogQueryUsage();
