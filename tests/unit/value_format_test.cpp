/*
 * Table tests for CValueFormat's texts: byte sizes, rates, bit rates, grouped numbers, elapsed
 * time, priorities and uptime at unit boundaries and at the largest 64-bit value, plus
 * average-period labels, percent suffixes and link load percentages. Date and time texts are
 * checked under a TZ set by a fixture that restores the previous value after each test.
 */
#include "engine/ValueFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// The largest input, used to check that no unit overflows or wraps.
constexpr uint64_t MAX = UINT64_MAX;

// One row: a label for the trace, the formatter under test, its input and the expected text.
struct NumberCase {
    const char* pszOperation;
    std::string (*pfnFormat)(uint64_t);
    uint64_t nValue;
    const char* pszExpected;
};

TEST(ValueFormat, NumberTexts) {
    // Bytes step by 1024 with two decimals, so 1048575 stays at 1024.00 kB; rates use one decimal.
    // Bits step by 1000 and keep one decimal only in kbps, so Mbps and above are truncated:
    // 1999999999 shows as 1 Gbps. Elapsed is days:hh:mm:ss, so 90061 = 86400 + 3600 + 60 + 1 gives
    // 1:01:01:01. Priority 0 is N/A, 1 to 7 Low, 8 Normal and 9 up High.
    const NumberCase cases[] = {
        {"Bytes", CValueFormat::FormatBytes, 0, "0 B"},
        {"Bytes", CValueFormat::FormatBytes, 1023, "1023 B"},
        {"Bytes", CValueFormat::FormatBytes, 1024, "1.00 kB"},
        {"Bytes", CValueFormat::FormatBytes, 1536, "1.50 kB"},
        {"Bytes", CValueFormat::FormatBytes, 1048575, "1024.00 kB"},
        {"Bytes", CValueFormat::FormatBytes, 1048576, "1.00 MB"},
        {"Bytes", CValueFormat::FormatBytes, 1ULL << 30, "1.00 GB"},
        {"Bytes", CValueFormat::FormatBytes, 1ULL << 40, "1.00 TB"},
        {"Bytes", CValueFormat::FormatBytes, (1ULL << 50) - 1, "1024.00 TB"},
        {"Bytes", CValueFormat::FormatBytes, 1ULL << 50, "1.00 PB"},
        {"Bytes", CValueFormat::FormatBytes, MAX, "16384.00 PB"},

        {"Rate", CValueFormat::FormatRate, 1023, "1023 B/s"},
        {"Rate", CValueFormat::FormatRate, 1024, "1.0 kB/s"},
        {"Rate", CValueFormat::FormatRate, 1048576, "1.0 MB/s"},
        {"Rate", CValueFormat::FormatRate, 3ULL << 29, "1.5 GB/s"},
        {"Rate", CValueFormat::FormatRate, 1ULL << 40, "1.0 TB/s"},
        {"Rate", CValueFormat::FormatRate, 1ULL << 50, "1.0 PB/s"},
        {"Rate", CValueFormat::FormatRate, MAX, "16384.0 PB/s"},

        {"Bits", CValueFormat::FormatBits, 0, "0 bps"},
        {"Bits", CValueFormat::FormatBits, 999, "999 bps"},
        {"Bits", CValueFormat::FormatBits, 1000, "1.0 kbps"},
        {"Bits", CValueFormat::FormatBits, 1500, "1.5 kbps"},
        {"Bits", CValueFormat::FormatBits, 999999, "1000.0 kbps"},
        {"Bits", CValueFormat::FormatBits, 1000000, "1 Mbps"},
        {"Bits", CValueFormat::FormatBits, 999999999, "999 Mbps"},
        {"Bits", CValueFormat::FormatBits, 1999999999, "1 Gbps"},
        {"Bits", CValueFormat::FormatBits, 1000000000000ULL, "1 Tbps"},
        {"Bits", CValueFormat::FormatBits, 999999999999999ULL, "999 Tbps"},
        {"Bits", CValueFormat::FormatBits, 1000000000000000ULL, "1 Pbps"},
        {"Bits", CValueFormat::FormatBits, MAX, "18446 Pbps"},

        {"Grouped", CValueFormat::FormatGrouped, 0, "0"},
        {"Grouped", CValueFormat::FormatGrouped, 123, "123"},
        {"Grouped", CValueFormat::FormatGrouped, 1234, "1 234"},
        {"Grouped", CValueFormat::FormatGrouped, 123456, "123 456"},
        {"Grouped", CValueFormat::FormatGrouped, 1234567, "1 234 567"},
        {"Grouped", CValueFormat::FormatGrouped, MAX, "18 446 744 073 709 551 615"},

        {"Elapsed", CValueFormat::FormatElapsed, 0, "0:00:00:00"},
        {"Elapsed", CValueFormat::FormatElapsed, 86399, "0:23:59:59"},
        {"Elapsed", CValueFormat::FormatElapsed, 90061, "1:01:01:01"},
        {"Elapsed", CValueFormat::FormatElapsed, 1000000, "11:13:46:40"},
        {"Elapsed", CValueFormat::FormatElapsed, MAX, "213503982334601:07:00:15"},

        {"Priority", CValueFormat::FormatPriority, 0, "N/A"},
        {"Priority", CValueFormat::FormatPriority, 1, "Low (1)"},
        {"Priority", CValueFormat::FormatPriority, 4, "Low (4)"},
        {"Priority", CValueFormat::FormatPriority, 7, "Low (7)"},
        {"Priority", CValueFormat::FormatPriority, 8, "Normal (8)"},
        {"Priority", CValueFormat::FormatPriority, 9, "High (9)"},
        {"Priority", CValueFormat::FormatPriority, 13, "High (13)"},

        {"Number", CValueFormat::FormatNumber, 0, "0"},
        {"Number", CValueFormat::FormatNumber, MAX, "18446744073709551615"},
        {"Percent", CValueFormat::FormatPercent, 0, "0 %"},
        {"Percent", CValueFormat::FormatPercent, 100, "100 %"},

        {"Uptime", CValueFormat::FormatUptime, 0, "0 days, 0 hours, 0 minutes, 0 seconds"},
        {"Uptime", CValueFormat::FormatUptime, 90061, "1 day, 1 hour, 1 minute, 1 second"},
        {"Uptime", CValueFormat::FormatUptime, 180122, "2 days, 2 hours, 2 minutes, 2 seconds"},
        {"Uptime", CValueFormat::FormatUptime, 86399, "0 days, 23 hours, 59 minutes, 59 seconds"},
    };
    for (const NumberCase& c : cases) {
        // Names the formatter and input so a failing row can be told apart.
        SCOPED_TRACE(std::string(c.pszOperation) + " " + std::to_string(c.nValue));
        EXPECT_EQ(c.pfnFormat(c.nValue), c.pszExpected);
    }
}

// Negative counts read as 0; the label shows seconds below 60 and otherwise the two largest units,
// truncated: 200000 = 2 × 86400 + 27200, so 2 days, 7 hours.
TEST(ValueFormat, AverageLabel) {
    const struct {
        int64_t nSeconds;
        const char* pszExpected;
    } cases[] = {
        {-5, "Average values for last 0 seconds"},
        {0, "Average values for last 0 seconds"},
        {59, "Average values for last 59 seconds"},
        {60, "Average values for last 1 mins, 0 secs"},
        {3599, "Average values for last 59 mins, 59 secs"},
        {3600, "Average values for last 1 hours, 0 mins"},
        {86399, "Average values for last 23 hours, 59 mins"},
        {86400, "Average values for last 1 days, 0 hours"},
        {200000, "Average values for last 2 days, 7 hours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nSeconds);
        EXPECT_EQ(CValueFormat::FormatAverageLabel(c.nSeconds), c.pszExpected);
    }
}

TEST(ValueFormat, PercentTexts) {
    EXPECT_EQ(CValueFormat::FormatRateWithPercent(2048, 50), "2.0 kB/s (50%)");
    EXPECT_EQ(CValueFormat::FormatWithPercent("1.00 GB", 12), "1.00 GB (12%)");
    // Only the low 32 bits are shown, as a signed number.
    EXPECT_EQ(CValueFormat::FormatRateWithPercent(0, (1ULL << 32) + 5), "0 B/s (5%)");
    // 0xFFFFFFFF's low 32 bits read as signed are -1.
    EXPECT_EQ(CValueFormat::FormatRateWithPercent(0, 0xFFFFFFFFULL), "0 B/s (-1%)");
}

// The rate is set against the link's capacity in whole bytes per second: 12500000 B/s × 8 is
// 100000000 bits, 100%. A link under 8 bits/s is zero bytes per second and gives 0, while 8 bits
// is one byte per second, so 1000 B/s is 100000%.
TEST(ValueFormat, NetPercent) {
    const struct {
        uint64_t nBytesPerSec;
        uint64_t nLinkBits;
        uint64_t nExpected;
    } cases[] = {
        {12500000, 100000000, 100},  // full 100 Mbit/s link
        {6250000, 100000000, 50},
        {0, 100000000, 0},
        {1000, 0, 0},  // unknown bandwidth
        {1000, 7, 0},  // below one byte per second
        {1000, 8, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nBytesPerSec) + " / " + std::to_string(c.nLinkBits));
        EXPECT_EQ(CValueFormat::NetPercent(c.nBytesPerSec, c.nLinkBits), c.nExpected);
    }
}

// Sets TZ for one test and puts the previous value back.
class ValueFormatTime : public ::testing::Test {
protected:
    void SetZone(const char* pszZone) {
        setenv("TZ", pszZone, 1);
        // tzset makes the C library reread TZ so later local-time conversions use the new zone.
        tzset();
    }
    void SetUp() override {
        // Remembers any earlier TZ so TearDown can tell restoring apart from unsetting.
        if (const char* pszOld = std::getenv("TZ"))
            m_strOldZone = pszOld;
    }
    void TearDown() override {
        if (m_strOldZone)
            setenv("TZ", m_strOldZone->c_str(), 1);
        else
            unsetenv("TZ");
        // Reloads the zone so following tests see the restored setting.
        tzset();
    }

private:
    std::optional<std::string> m_strOldZone;
};

TEST_F(ValueFormatTime, DateAndTimeInUtc) {
    SetZone("UTC");
    const time_t tTime = 1797177909;  // 2026-12-13 16:05:09 UTC
    EXPECT_EQ(CValueFormat::FormatLongDate(tTime), "Sunday, December 13, 2026");
    EXPECT_EQ(CValueFormat::FormatTime24(tTime), "16:05:09");
    // Boot time is the time minus the uptime: 90061 seconds is one day, one hour, one minute and
    // one second earlier.
    EXPECT_EQ(CValueFormat::FormatBootTime(tTime, 90061), "Saturday, December 12, 2026 (15:04:08)");
    // An uptime equal to the time gives the epoch.
    EXPECT_EQ(CValueFormat::FormatBootTime(100, 100), "Thursday, January 1, 1970 (00:00:00)");
    // An uptime larger than the time also gives the epoch rather than wrapping around.
    EXPECT_EQ(CValueFormat::FormatBootTime(100, MAX), "Thursday, January 1, 1970 (00:00:00)");
}

TEST_F(ValueFormatTime, DateAndTimeFollowLocalZone) {
    SetZone("ORV-2");                 // two hours east of UTC, no daylight saving
    const time_t tTime = 1798759800;  // 2026-12-31 23:30:00 UTC
    // The local time falls on the next day and year, so both the date and the clock time must come
    // from local time, not UTC.
    EXPECT_EQ(CValueFormat::FormatBootTime(tTime, 0), "Friday, January 1, 2027 (01:30:00)");
}

}  // namespace
