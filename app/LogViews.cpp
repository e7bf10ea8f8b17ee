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
    return CValueFormat::FormatBytes(value * 1048576);
}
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
        texts.push_back(OrNotAvailable(Text(row, 2)));
        texts.push_back(OrNotAvailable(Text(row, 3)));
        texts.push_back(Text(row, 5));
        return texts;
    }
    texts.push_back(Text(row, 2));
    texts.push_back(Text(row, 3));
    for (std::size_t i = 0; i < std::size(kReportValueTexts); ++i) {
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
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    // Normalised through mktime so the weekday of "%c" is right.
    if (std::mktime(&local) == -1) return stored;
    char text[64];
    return std::strftime(text, sizeof text, "%c", &local) ? text : stored;
}

std::string TabSeparatedText(const std::vector<std::string>& titles,
                             const std::vector<std::vector<std::string>>& rows) {
    auto line = [](const std::vector<std::string>& fields) {
        std::string text;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) text += '\t';
            text += fields[i];
        }
        return text + "\r\n";
    };
    std::string text = line(titles);
    for (const auto& row : rows) text += line(row);
    return text;
}
