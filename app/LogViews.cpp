/*
 * Turns rows returned by QueryLog, ID first, into the texts the log viewers show, and into saved
 * tab-separated text. Cells are read through Text, which yields an empty string for a missing or
 * null column, so short rows never fail. LogDisplayRow picks columns by fixed position and formats
 * report values through a table with one formatter per column. FormatStoredTime keeps a per-thread
 * cache of the last hour it normalised.
 */
#include "app/LogViews.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/ValueFormat.h"

namespace {

const std::string& Text(const OdbcTextRow& row, std::size_t column) {
    static const std::string empty;
    return column < row.size() && row[column] ? *row[column] : empty;
}

uint64_t Number(const OdbcTextRow& row, std::size_t column) {
    // Text that is not a number reads as 0.
    return std::strtoull(Text(row, column).c_str(), nullptr, 10);
}

std::string OrNotAvailable(const std::string& text) {
    return text.empty() ? "N/A" : text;
}

// How each REPORTLOG value column is shown.
using ValueText = std::string (*)(uint64_t);
std::string Plain(uint64_t value) {
    return std::to_string(value);
}
std::string Megabytes(uint64_t value) {
    // The column holds megabytes; multiplying by 1048576 gives bytes so FormatBytes can choose the
    // unit, e.g. 3 becomes 3145728.
    return CValueFormat::FormatBytes(value * 1048576);
}
// Twelve formatters in column order, starting at column 4; their order has to match the titles
// from "CPU Load" to "Net Link" in LogColumnTitles.
constexpr ValueText kReportValueTexts[] = {CValueFormat::FormatPercent,
                                           Plain,
                                           Plain,
                                           CValueFormat::FormatRate,
                                           CValueFormat::FormatRate,
                                           Megabytes,
                                           CValueFormat::FormatBytes,
                                           Plain,
                                           CValueFormat::FormatPercent,
                                           CValueFormat::FormatRate,
                                           CValueFormat::FormatRate,
                                           CValueFormat::FormatBits};

}  // namespace

std::vector<std::string> LogColumnTitles(const LogTable& table) {
    if (IsAppLogTable(table)) return {"Time", "Host Name", "IP Address", "Message"};
    return {"Time",          "Host Name",    "IP Address", "CPU Load",    "CPU Threads",
            "CPU Processes", "Disk Read",    "Disk Write", "Disk Free",   "Mem Used",
            "Mem Pages/s",   "Mem Pagefile", "Net Send",   "Net Receive", "Net Link"};
}

std::vector<std::string> LogDisplayRow(const LogTable& table, const OdbcTextRow& row) {
    // ID, ADDTIME, HOSTNAME, HOSTADDRESS, then TYPE and MESSAGE or the twelve values.
    std::vector<std::string> texts{FormatStoredTime(Text(row, 1))};
    if (IsAppLogTable(table)) {
        // The application log shows N/A for an empty host name or address, while the report log
        // below shows them as stored. Column 4, TYPE, is skipped.
        texts.push_back(OrNotAvailable(Text(row, 2)));
        texts.push_back(OrNotAvailable(Text(row, 3)));
        texts.push_back(Text(row, 5));
        return texts;
    }
    texts.push_back(Text(row, 2));
    texts.push_back(Text(row, 3));
    for (std::size_t i = 0; i < std::size(kReportValueTexts); ++i) {
        // Value i is read from column 4 + i, so a row with fewer columns shows the formatted 0 for
        // each missing one.
        texts.push_back(kReportValueTexts[i](Number(row, 4 + i)));
    }
    return texts;
}

long long LogRowId(const OdbcTextRow& row) {
    return std::strtoll(Text(row, 0).c_str(), nullptr, 10);
}

std::string FormatStoredTime(const std::string& stored) {
    std::tm local{};
    int consumed = 0;
    if (std::sscanf(stored.c_str(), "%d-%d-%d %d:%d:%d%n", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6) {
        return stored;
    }
    // Normalised through mktime so the weekday and zone of "%c" are right. mktime looks the
    // zone up again on every call (a file check each time), so one call per hour of log is
    // kept: a log read in time order changes hour rarely.
    struct Hour {
        int year = -1, month = -1, day = -1, hour = -1;
        std::tm normalised{};
        bool ok = false;
    };
    // The cache is thread_local, so concurrent callers never share it. Its key holds the fields as
    // parsed, before the 1900 and 1 offsets are applied.
    thread_local Hour last;
    if (local.tm_year != last.year || local.tm_mon != last.month || local.tm_mday != last.day ||
        local.tm_hour != last.hour) {
        last.year = local.tm_year;
        last.month = local.tm_mon;
        last.day = local.tm_mday;
        last.hour = local.tm_hour;
        // mktime runs on the start of the hour: for "2026-12-13 08:05:09" the key is 2026, 12, 13,
        // 8, and mktime normalises 2026-12-13 08:00:00, filling in the weekday and daylight-saving
        // fields.
        std::tm start = local;
        start.tm_year -= 1900;
        start.tm_mon -= 1;
        start.tm_min = 0;
        start.tm_sec = 0;
        start.tm_isdst = -1;
        last.ok = std::mktime(&start) != -1;
        last.normalised = start;
    }
    if (!last.ok) return stored;
    std::tm shown = last.normalised;
    // Minutes and seconds as stored: within an hour they change neither date nor zone.
    shown.tm_min = local.tm_min;
    shown.tm_sec = local.tm_sec;
    char text[64];
    // strftime returns 0 when the result does not fit in 64 bytes, and the stored text is shown in
    // that case.
    return std::strftime(text, sizeof text, "%c", &shown) ? text : stored;
}

std::string TabSeparatedText(const std::vector<std::string>& titles,
                             const std::vector<std::vector<std::string>>& rows) {
    auto line = [](const std::vector<std::string>& fields) {
        std::string text;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Fields are joined unchanged, so a TAB or line break inside a field shifts the
            // columns of that line.
            if (i > 0) text += '\t';
            text += fields[i];
        }
        return text + "\r\n";
    };
    std::string text = line(titles);
    for (const auto& row : rows) text += line(row);
    return text;
}
