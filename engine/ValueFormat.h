#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Number-to-text rules for samples: byte sizes, rates, bit rates, counts, priorities and times.
// Stateless; the host values derive from it and the report viewer keeps one of its own.
class CValueFormat {
public:
    virtual ~CValueFormat() = default;

    // Text for a value the host cannot supply.
    static constexpr const char* NOT_AVAILABLE = "N/A";

    // Binary multiples with two decimals: "1023 B", "1.00 kB" ... "PB".
    static std::string FormatBytes(uint64_t nValue);
    // Binary multiples with one decimal: "1023 B/s", "1.0 kB/s" ... "PB/s".
    static std::string FormatRate(uint64_t nValue);
    // Decimal multiples, decimals only for kbps: "999 bps", "1.0 kbps", "1 Mbps" ... "Pbps".
    static std::string FormatBits(uint64_t nValue);
    // Digits in groups of three separated by one space: "1 234 567".
    static std::string FormatGrouped(uint64_t nValue);
    // Seconds as "days:hh:mm:ss".
    static std::string FormatElapsed(uint64_t nSeconds);
    // Base priority on the Windows scale: "N/A", "Low (4)", "Normal (8)", "High (13)".
    static std::string FormatPriority(uint64_t nValue);
    static std::string FormatNumber(uint64_t nValue);
    // "42 %".
    static std::string FormatPercent(uint64_t nValue);

    // "%s (%d%%)": a value text with a percentage, printed as the low 32 bits of nPercent.
    static std::string FormatWithPercent(const std::string& strValue, uint64_t nPercent);
    static std::string FormatRateWithPercent(uint64_t nBytesPerSec, uint64_t nPercent);
    // Share of a link's capacity in percent; the capacity in bytes is the bit rate shifted by 3.
    static uint64_t NetPercent(uint64_t nBytesPerSec, uint64_t nLinkBitsPerSec);

    // "1 day, 1 hour, 1 minute, 1 second".
    static std::string FormatUptime(uint64_t nSeconds);
    // Label of the averages check box: "Average values for last ...".
    static std::string FormatAverageLabel(int64_t nSecondsSinceReset);
    // Local time, US English whatever the process locale: "Sunday, December 13, 2026".
    static std::string FormatLongDate(time_t tTime);
    // Local time, 24-hour clock: "16:05:09".
    static std::string FormatTime24(time_t tTime);
    // Boot time of a host as "date (time)", from the local clock and the host's up time.
    static std::string FormatBootTime(time_t tNow, uint64_t nUptimeSeconds);
};
