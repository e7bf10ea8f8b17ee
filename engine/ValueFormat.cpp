/*
 * Turns sample numbers into display text with fixed English wording. Byte sizes and byte rates
 * step through binary multiples in Binary; bit rates step through decimal multiples; dates and
 * clock times come from local calendar fields with the module's own weekday and month names.
 * Decimal text is built with std::to_chars, and every method is static, reading only constant
 * tables.
 */
#include "engine/ValueFormat.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace {

constexpr uint64_t KIB = 1024;

// Only FormatBits uses this table: the first unit whose limit exceeds the value is chosen, and the
// value is divided by its divisor.
struct Unit {
    uint64_t nLimit;    // values below this use the unit
    uint64_t nDivisor;  // 1 means print the integer
    const char* pszName;
};

// Fixed-point text via to_chars: printf's %f follows LC_NUMERIC, and the desktop program
// sets the user's locale, which could turn "1.00 kB" into "1,00 kB".
std::string Fixed(double dValue, int nDecimals) {
    // 64 characters hold any value Binary or FormatBits passes here; result.ptr marks the end of
    // what was written.
    char szBuf[64];
    auto result =
        std::to_chars(szBuf, szBuf + sizeof(szBuf), dValue, std::chars_format::fixed, nDecimals);
    return std::string(szBuf, result.ptr);
}

// The divisor starts at 1 and grows by 1024 per step. The first unit whose next multiple exceeds
// the value wins, and values below 1024 print as a plain integer. For example, 1536 with two
// decimals gives divisor 1024 and "1.50 kB". Anything from 1024^5 up falls out of the loop into
// ppszUnits[5], so every unit table passed in needs six names.
std::string Binary(uint64_t nValue, int nDecimals, const char* const* ppszUnits) {
    uint64_t nDivisor = 1;
    for (int i = 0; i < 5; ++i) {
        if (nValue < nDivisor * KIB) {
            if (i == 0) return std::to_string(nValue) + " " + ppszUnits[0];
            return Fixed(static_cast<double>(nValue) / static_cast<double>(nDivisor), nDecimals) +
                   " " + ppszUnits[i];
        }
        nDivisor *= KIB;
    }
    return Fixed(static_cast<double>(nValue) / static_cast<double>(nDivisor), nDecimals) + " " +
           ppszUnits[5];
}

// Only exactly 1 takes the singular, so zero reads "0 days".
std::string Plural(uint64_t nCount, const char* pszSingular, const char* pszPlural) {
    return std::to_string(nCount) + " " + (nCount == 1 ? pszSingular : pszPlural);
}

constexpr const char* WEEKDAYS[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
constexpr const char* MONTHS[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

// localtime_r fills the caller's tm instead of a shared static buffer. A failure returns false,
// and the date and time formatters turn that into empty text.
bool LocalTime(time_t tTime, std::tm& tmOut) {
    return localtime_r(&tTime, &tmOut) != nullptr;
}

}  // namespace

std::string CValueFormat::FormatBytes(uint64_t nValue) {
    static constexpr const char* UNITS[] = {"B", "kB", "MB", "GB", "TB", "PB"};
    return Binary(nValue, 2, UNITS);
}

std::string CValueFormat::FormatRate(uint64_t nValue) {
    static constexpr const char* UNITS[] = {"B/s", "kB/s", "MB/s", "GB/s", "TB/s", "PB/s"};
    return Binary(nValue, 1, UNITS);
}

// Below 1000 the value prints as plain bits. Below a million it gets one decimal of kbps. From
// Mbps up, integer division truncates: 1 500 000 gives "1 Mbps". From 10^15 on, everything is
// Pbps.
std::string CValueFormat::FormatBits(uint64_t nValue) {
    if (nValue < 1000) return std::to_string(nValue) + " bps";
    if (nValue < 1000000) return Fixed(static_cast<double>(nValue) * 0.001, 1) + " kbps";
    static constexpr Unit UNITS[] = {{1000000000ULL, 1000000ULL, "Mbps"},
                                     {1000000000000ULL, 1000000000ULL, "Gbps"},
                                     {1000000000000000ULL, 1000000000000ULL, "Tbps"}};
    for (const Unit& unit : UNITS) {
        if (nValue < unit.nLimit)
            return std::to_string(nValue / unit.nDivisor) + " " + unit.pszName;
    }
    return std::to_string(nValue / 1000000000000000ULL) + " Pbps";
}

// A space goes before a digit whenever the number of digits left, counting that digit, is a
// multiple of three. For 1234567, that happens before the digits at positions 1 and 4. The reserve
// covers the at most size/3 spaces added.
std::string CValueFormat::FormatGrouped(uint64_t nValue) {
    std::string strDigits = std::to_string(nValue);
    std::string strResult;
    strResult.reserve(strDigits.size() + strDigits.size() / 3);
    for (size_t i = 0; i < strDigits.size(); ++i) {
        if (i > 0 && (strDigits.size() - i) % 3 == 0) strResult += ' ';
        strResult += strDigits[i];
    }
    return strResult;
}

// Days are unpadded and unbounded; hours, minutes and seconds take two digits each. For example,
// 90061 gives "1:01:01:01".
std::string CValueFormat::FormatElapsed(uint64_t nSeconds) {
    char szBuf[64];
    std::snprintf(szBuf, sizeof(szBuf), "%" PRIu64 ":%02u:%02u:%02u", nSeconds / 86400,
                  static_cast<unsigned>(nSeconds % 86400 / 3600),
                  static_cast<unsigned>(nSeconds % 3600 / 60),
                  static_cast<unsigned>(nSeconds % 60));
    return szBuf;
}

// Zero stands for no priority and reads as NOT_AVAILABLE; every other value is classed against 8.
std::string CValueFormat::FormatPriority(uint64_t nValue) {
    if (nValue == 0) return NOT_AVAILABLE;
    const char* pszClass = nValue == 8 ? "Normal" : (nValue < 8 ? "Low" : "High");
    return std::string(pszClass) + " (" + std::to_string(nValue) + ")";
}

std::string CValueFormat::FormatNumber(uint64_t nValue) {
    return std::to_string(nValue);
}

std::string CValueFormat::FormatPercent(uint64_t nValue) {
    return std::to_string(nValue) + " %";
}

std::string CValueFormat::FormatWithPercent(const std::string& strValue, uint64_t nPercent) {
    // The percentage is shown as a signed 32-bit number, as the texts always have.
    int32_t nShown = static_cast<int32_t>(static_cast<uint32_t>(nPercent));
    return strValue + " (" + std::to_string(nShown) + "%)";
}

std::string CValueFormat::FormatRateWithPercent(uint64_t nBytesPerSec, uint64_t nPercent) {
    return FormatWithPercent(FormatRate(nBytesPerSec), nPercent);
}

uint64_t CValueFormat::NetPercent(uint64_t nBytesPerSec, uint64_t nLinkBitsPerSec) {
    // Shifting by 3 turns bits into bytes. A link of 100 000 000 bit/s holds 12 500 000 B/s, so 1
    // 000 000 B/s is 100 000 000 / 12 500 000 = 8 %.
    uint64_t nCapacity = nLinkBitsPerSec >> 3;
    // An adapter that reports no bandwidth (below 8 bit/s, often "unknown") shows 0 %
    // rather than dividing by zero; the rate text itself stays meaningful.
    if (nCapacity == 0) return 0;
    return nBytesPerSec * 100 / nCapacity;
}

std::string CValueFormat::FormatUptime(uint64_t nSeconds) {
    // All four parts always appear, zeros included: 3600 gives "0 days, 1 hour, 0 minutes, 0
    // seconds".
    return Plural(nSeconds / 86400, "day", "days") + ", " +
           Plural(nSeconds % 86400 / 3600, "hour", "hours") + ", " +
           Plural(nSeconds % 3600 / 60, "minute", "minutes") + ", " +
           Plural(nSeconds % 60, "second", "seconds");
}

std::string CValueFormat::FormatAverageLabel(int64_t nSecondsSinceReset) {
    // A clock set back after the reset would give a negative span; show it as just reset.
    int64_t n = nSecondsSinceReset < 0 ? 0 : nSecondsSinceReset;
    char szBuf[96];
    // Only the two largest units are shown, with the plural words fixed: 3725 seconds gives "1
    // hours, 2 mins".
    if (n < 60)
        std::snprintf(szBuf, sizeof(szBuf), "Average values for last %" PRId64 " seconds", n);
    else if (n < 3600)
        std::snprintf(szBuf, sizeof(szBuf),
                      "Average values for last %" PRId64 " mins, %" PRId64 " secs", n / 60, n % 60);
    else if (n < 86400)
        std::snprintf(szBuf, sizeof(szBuf),
                      "Average values for last %" PRId64 " hours, %" PRId64 " mins", n / 3600,
                      n % 3600 / 60);
    else
        std::snprintf(szBuf, sizeof(szBuf),
                      "Average values for last %" PRId64 " days, %" PRId64 " hours", n / 86400,
                      n % 86400 / 3600);
    return szBuf;
}

std::string CValueFormat::FormatLongDate(time_t tTime) {
    std::tm tmLocal{};
    if (!LocalTime(tTime, tmLocal)) return std::string();
    char szBuf[64];
    // tm_year counts from 1900; the tables keep the names in English whatever the locale.
    std::snprintf(szBuf, sizeof(szBuf), "%s, %s %d, %d", WEEKDAYS[tmLocal.tm_wday],
                  MONTHS[tmLocal.tm_mon], tmLocal.tm_mday, tmLocal.tm_year + 1900);
    return szBuf;
}

std::string CValueFormat::FormatTime24(time_t tTime) {
    std::tm tmLocal{};
    if (!LocalTime(tTime, tmLocal)) return std::string();
    char szBuf[32];
    std::snprintf(szBuf, sizeof(szBuf), "%02d:%02d:%02d", tmLocal.tm_hour, tmLocal.tm_min,
                  tmLocal.tm_sec);
    return szBuf;
}

std::string CValueFormat::FormatBootTime(time_t tNow, uint64_t nUptimeSeconds) {
    // An up time longer than the local clock's reach is nonsense from the host; clamp to the epoch.
    time_t tBoot = tNow >= 0 && nUptimeSeconds <= static_cast<uint64_t>(tNow)
                       ? tNow - static_cast<time_t>(nUptimeSeconds)
                       : 0;
    return FormatLongDate(tBoot) + " (" + FormatTime24(tBoot) + ")";
}
