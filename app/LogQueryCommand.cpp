/*
 * Carries out the --log-query and --data-sources command-line modes and gives their usage text.
 * RunLogQuery fills a LogFilter with defaults (today, the settings' logging level) and lets
 * ParseArguments override them. It then queries the chosen log table through QueryLog and prints
 * the rows newest first as tab-separated text built by the LogViews helpers. Both modes call
 * EnsureDefaultDataSource before using ODBC and report failures on stderr with exit status 1; a
 * bad option goes to CommandLineMistake instead.
 */
#include "app/LogQueryCommand.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/DatabaseLogs.h"
#include "app/LogViews.h"
#include "config/CommandLineMistake.h"
#include "config/Settings.h"
#include "logging/LogLevel.h"
#include "logging/LogQueries.h"
#include "platform/odbc/OdbcDataSources.h"

namespace {

// "2026-12-13" as noon of that local day (the query takes whole days).
bool ParseDate(const std::string& text, time_t& time) {
    std::tm day{};
    int consumed = 0;
    // %n stores how many characters were read, so comparing it with the text's length rejects
    // trailing text such as "2026-12-13x"; months outside 1-12 and days outside 1-31 are refused
    // here.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &day.tm_year, &day.tm_mon, &day.tm_mday,
                    &consumed) != 3 ||
        static_cast<std::size_t>(consumed) != text.size() || day.tm_mon < 1 || day.tm_mon > 12 ||
        day.tm_mday < 1 || day.tm_mday > 31) {
        return false;
    }
    // tm counts years from 1900 and months from 0, so "2026-12-13" becomes tm_year 126, tm_mon 11,
    // tm_mday 13. Noon, with tm_isdst -1 letting mktime choose daylight saving, stays on the same
    // date even when the zone shifts by an hour.
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    time = std::mktime(&day);
    return time != -1;
}

bool ParseLevel(const std::string& text, int& level) {
    // Each level is tried in turn, matching its number exactly (so "03" does not match) or its
    // long or short name in any case; the first match wins.
    for (int l = LOG_ERROR; l <= LOG_DEBUG; ++l) {
        if (text == std::to_string(l) || strcasecmp(text.c_str(), LogLevelName(l)) == 0 ||
            strcasecmp(text.c_str(), LogLevelShortName(l)) == 0) {
            level = l;
            return true;
        }
    }
    return false;
}

bool ParseArguments(const std::vector<std::string>& args, LogFilter& filter, bool& report,
                    std::string& error) {
    bool named = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The lambda reads i when it is called, so OptionValue gets the current option's index; a
        // null result ends the parse with error as OptionValue left it.
        auto value = [&] { return OptionValue(args, i, error); };
        const std::string* v = nullptr;
        if (arg == "--log-query") {
            if (!(v = value())) return false;
            filter.dataSource = *v;
            named = true;
        } else if (arg == "--from" || arg == "--to") {
            if (!(v = value())) return false;
            // One branch serves both ends; a repeated option overwrites the earlier value, so the
            // last one counts.
            if (!ParseDate(*v, arg == "--from" ? filter.from : filter.to)) {
                error = arg + " takes a date as YYYY-MM-DD, not '" + *v + "'";
                return false;
            }
        } else if (arg == "--ip") {
            if (!(v = value())) return false;
            filter.address = *v;
        } else if (arg == "--level") {
            if (!(v = value())) return false;
            if (!ParseLevel(*v, filter.level)) {
                error = "--level takes 0-3 or Error, Warn, Info, Debug, not '" + *v + "'";
                return false;
            }
        } else if (arg == "--report") {
            report = true;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // Without --log-query there is no data source to query, so the parse fails even when every
    // given option was valid.
    if (!named) error = "--log-query needs a data source name";
    return named;
}

}  // namespace

const char* LogQueryUsage() {
    return "usage: orvane --log-query DSN [--from DATE] [--to DATE] [--ip PATTERN] [--level N]\n"
           "                             [--report]\n"
           "Prints the application log (--report: the report log) of an ODBC data source as\n"
           "the log viewers list it, newest first, tab-separated with a line of titles.\n"
           "  --from, --to DATE   whole days, YYYY-MM-DD (default: today)\n"
           "  --ip PATTERN        host address, '*' matches anything (default *.*.*.*)\n"
           "  --level N           0 Error, 1 Warn, 2 Info, 3 Debug: that level and more severe\n"
           "                      (default: the logging level of the settings)\n"
           "       orvane --data-sources\n"
           "Lists the ODBC data sources of this user and system, with their descriptions.\n";
}

int RunListDataSources() {
    std::string ignored;
    // The outcome of EnsureDefaultDataSource is discarded, so the listing goes ahead whether or
    // not it succeeded.
    EnsureDefaultDataSource(ignored);
    std::vector<OdbcDataSource> sources;
    OdbcResult result = ListDataSources(sources);
    if (!result.Ok()) {
        std::fprintf(stderr, "orvane: %s\n", result.error.c_str());
        return 1;
    }
    if (sources.empty()) {
        std::fprintf(stderr, "orvane: There are no ODBC data sources setup on this system.\n");
        return 1;
    }
    for (const OdbcDataSource& source : sources) {
        std::printf("%s - %s\n", source.name.c_str(), source.description.c_str());
    }
    return 0;
}

int RunLogQuery(const std::vector<std::string>& args) {
    CSettings& settings = AppSettings();
    // Defaults are set before parsing so that options override them; from and to both start at
    // now, which queries today alone.
    settings.Load();
    LogFilter filter;
    filter.from = filter.to = std::time(nullptr);
    filter.level = settings.m_nLoggingLevel;
    bool report = false;
    std::string error;
    if (!ParseArguments(args, filter, report, error)) return CommandLineMistake(error);
    std::string ignored;
    EnsureDefaultDataSource(ignored);

    const LogTable& table = report ? ReportLogTable() : AppLogTable();
    LogQueryResult result = QueryLog(table, filter);
    if (!result.ok) {
        std::fprintf(stderr, "orvane: %s\n", result.error.c_str());
        return 1;
    }
    auto& rows = result.rows.rows;
    // Descending ID puts the newest rows first; the stable sort keeps query order among rows whose
    // IDs read equal, such as unreadable ones that give 0.
    std::stable_sort(rows.begin(), rows.end(), [](const OdbcTextRow& a, const OdbcTextRow& b) {
        return LogRowId(a) > LogRowId(b);
    });
    std::vector<std::vector<std::string>> shown;
    shown.reserve(rows.size());
    for (const OdbcTextRow& row : rows) shown.push_back(LogDisplayRow(table, row));
    std::string text = TabSeparatedText(LogColumnTitles(table), shown);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // No rows is not a failure: the title line is still printed and the exit status stays 0, with
    // only a note on stderr.
    if (rows.empty()) {
        std::fprintf(stderr, "orvane: There are no log entries between the specified dates.\n");
    }
    return 0;
}
