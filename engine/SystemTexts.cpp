/*
 * Turns the raw system facts fetched from a remote machine into display texts and version numbers.
 * MakeSystemTexts takes the major and minor numbers from the leading digits of the kernel release,
 * builds the version text, and formats the optional install time and the firmware date.
 * ParseBiosDate turns a month/day/year firmware date into a local time, and both functions rely on
 * the bounded digit reader ReadNumber.
 */
#include "engine/SystemTexts.h"

#include <cctype>
#include <ctime>

#include "engine/ValueFormat.h"

namespace {

// Reads at most maxDigits digits from pos, advancing it, and returns true when at least one was
// read. With maxDigits 2, "123" gives 12 and leaves pos at the 3.
bool ReadNumber(const std::string& text, std::size_t& pos, int maxDigits, int& value) {
    std::size_t start = pos;
    value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
           static_cast<int>(pos - start) < maxDigits) {
        value = value * 10 + (text[pos++] - '0');
    }
    return pos > start;
}

}  // namespace

bool ParseBiosDate(const std::string& text, time_t& date) {
    std::size_t pos = 0;
    int month = 0, day = 0, year = 0;
    if (!ReadNumber(text, pos, 2, month) || pos >= text.size() || text[pos++] != '/' ||
        !ReadNumber(text, pos, 2, day) || pos >= text.size() || text[pos++] != '/') {
        return false;
    }
    std::size_t yearStart = pos;
    if (!ReadNumber(text, pos, 4, year) || pos != text.size()) return false;
    std::size_t digits = pos - yearStart;
    // Two-digit years above 69 are 19xx and the rest 20xx: 98 gives 1998 and 05 gives 2005. Years
    // of 1 or 3 digits are rejected.
    if (digits == 2) {
        year += year > 69 ? 1900 : 2000;
    } else if (digits != 4) {
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // mktime works in local time and normalises days past the month's end, so 02/30/2020 becomes 1
    // March.
    tm.tm_isdst = -1;
    date = std::mktime(&tm);
    return date != static_cast<time_t>(-1);
}

SystemTexts MakeSystemTexts(const SystemInfo& info) {
    SystemTexts texts;
    const std::string& release = info.kernelRelease;
    std::size_t pos = 0;
    ReadNumber(release, pos, 6, texts.major);
    if (pos < release.size() && release[pos] == '.') {
        ++pos;
        ReadNumber(release, pos, 6, texts.minor);
    }
    texts.name = info.productName.empty() ? "Linux" : info.productName;
    texts.version = release;
    if (!info.kernelVersion.empty()) texts.version += " (" + info.kernelVersion + ")";
    if (info.installTime) {
        time_t when = static_cast<time_t>(*info.installTime);
        texts.installDate =
            CValueFormat::FormatLongDate(when) + " (" + CValueFormat::FormatTime24(when) + ")";
    }
    time_t bios = 0;
    if (ParseBiosDate(info.biosDate, bios)) texts.biosDate = CValueFormat::FormatLongDate(bios);
    return texts;
}
