/*
 * Pins the engine's text helpers: stored passwords keyed by host and user, failure and status
 * messages by code, system texts built from a machine report, and value texts from a host's
 * samples. The system-text test runs under a fixture that forces the time zone to UTC, so that
 * time stamps print the same on every machine, and then restores it.
 */
#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include "engine/HostStatusTexts.h"
#include "engine/HostValues.h"
#include "engine/PasswordCodec.h"
#include "engine/SystemTexts.h"

namespace {

// Round trips cover an empty password, non-ASCII bytes, a space and a 200-byte value.
TEST(StoredPassword, RoundTripsAndDependsOnHostAndUser) {
    for (const std::string& password : {std::string(), std::string("secret"),
                                        std::string("p\xc3\xa4ss w0rd!"), std::string(200, 'x')}) {
        std::string stored = EncodeStoredPassword(password, "server1", "admin");
        EXPECT_EQ(DecodeStoredPassword(stored, "server1", "admin"), password);
    }
    // Key = low byte of the sum of host and user bytes ('a' = 97, 'b' = 98: 195).
    EXPECT_EQ(EncodeStoredPassword("A", "a", "b"), "ggA=");  // 0x41 ^ 0xC3 = 0x82, then 0
    // Another host gives another key, so the original text does not come back.
    EXPECT_NE(DecodeStoredPassword(EncodeStoredPassword("pw", "h1", "u"), "h2", "u"), "pw");
    std::string stored = EncodeStoredPassword("secret", "h", "u");
    // A CR, LF and space inserted after the first four characters are skipped when decoding.
    EXPECT_EQ(DecodeStoredPassword(stored.substr(0, 4) + "\r\n " + stored.substr(4), "h", "u"),
              "secret");
    EXPECT_EQ(DecodeStoredPassword("AAAA=A", "h", "u"), "");  // data after the padding
    EXPECT_EQ(DecodeStoredPassword("", "h", "u"), "");
}

TEST(HostTexts, FailureTextsAreGroupedByStep) {
    // A zero retry delay leaves off the retry sentence. -7 reuses the connect text of -2, and the
    // retry sentence follows a space by default or the separator that is given.
    EXPECT_EQ(HostFailureText(-1, "srv", 0), "Failed to resolve address for host 'srv'.");
    EXPECT_EQ(HostFailureText(-2, "srv", 0), "Failed to connect to host 'srv'.");
    EXPECT_EQ(HostFailureText(-7, "srv", 15),
              "Failed to connect to host 'srv'. Retrying in 15 seconds.");
    EXPECT_EQ(HostFailureText(-8, "srv", 15, "\n"),
              "Connection to host 'srv' failed.\nRetrying in 15 seconds.");
    EXPECT_EQ(HostFailureTitle(-14), "Connection Failed");
    EXPECT_EQ(HostStatusLogText(HS_DATA_AVAILABLE, "srv"), "Data available for host 'srv'");
    // HS_FAILED has no log text at all.
    EXPECT_EQ(HostStatusLogText(HS_FAILED, "srv"), "");
}

// Sets TZ to UTC for each test and restores the earlier value, or unsets TZ if there was none.
// tzset after each change makes the C library read TZ again.
class LocalTimeUtc : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz) m_oldTz = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadTz) {
            setenv("TZ", m_oldTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Kept apart from m_oldTz because an absent TZ is unset on teardown, not set to empty.
    bool m_hadTz = false;
    std::string m_oldTz;
};

TEST_F(LocalTimeUtc, SystemTextsFromTheMachineReport) {
    SystemInfo info;
    info.productName = "Debian GNU/Linux 12 (bookworm)";
    info.kernelRelease = "6.1.0-18-amd64";
    info.kernelVersion = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)";
    info.installTime = 1704103200;  // 2024-01-01 10:00:00 UTC
    info.biosDate = "12/03/01";
    SystemTexts t = MakeSystemTexts(info);
    // Major and minor come from the kernel release '6.1...', not from the number in the product
    // name.
    EXPECT_EQ(t.major, 6);
    EXPECT_EQ(t.minor, 1);
    EXPECT_EQ(t.name, "Debian GNU/Linux 12 (bookworm)");
    // The version is the release followed by the kernel build string in parentheses.
    EXPECT_EQ(t.version, "6.1.0-18-amd64 (#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01))");
    EXPECT_EQ(t.installDate, "Monday, January 1, 2024 (10:00:00)");
    // Dates read month/day/year, and the table below shows that years 01 and 99 fall in different
    // centuries.
    EXPECT_EQ(t.biosDate, "Monday, December 3, 2001");

    // Dates that cannot be read (empty, year first, month 13) give an empty text rather than an
    // error.
    struct {
        const char* text;
        const char* shown;
    } bios[] = {
        {"07/15/99", "Thursday, July 15, 1999"},
        {"03/04/2024", "Monday, March 4, 2024"},
        {"", ""},
        {"2024-03-04", ""},
        {"13/01/20", ""},
    };
    for (const auto& b : bios) {
        info.biosDate = b.text;
        EXPECT_EQ(MakeSystemTexts(info).biosDate, b.shown) << b.text;
    }
    info.installTime.reset();
    EXPECT_EQ(MakeSystemTexts(info).installDate, "");
}

// Index 0 is the 'All' entry, and the sums cover m_nSamples = 3 passes, so averages are sum / 3:
// CPU 90/3 = 30 %, the free space of disk 1 is 3072/3 = 1024 MB = 1.00 GB at 150/3 = 50%, and
// network receive is 3000/3 = 1000 B/s.
CHostSamples TwoDrivesOneAdapter() {
    CHostSamples s;
    s.m_arrCpuNames = {"All", "0"};
    s.m_arrCpuLoad = {40, 40};
    s.m_arrCpuLoadSum = {90, 90};
    s.m_nSamples = 3;
    s.m_arrDiskNames = {"All", "/", "/home"};
    s.m_arrDiskFreeMB = {3072, 1024, 2048};
    s.m_arrDiskFreePercent = {30, 50, 25};
    s.m_arrDiskFreeMBSum = {9216, 3072, 6144};
    s.m_arrDiskFreePercentSum = {90, 150, 75};
    s.m_arrDiskRead = {2048, 2048, 0};
    s.m_arrDiskReadTime = {5, 10, 0};
    s.m_arrNetNames = {"All", "eth0"};
    s.m_arrNetReceive = {12500000, 12500000};
    s.m_arrNetReceiveSum = {3000, 3000};
    s.m_arrNetLink = {0, 0};
    s.m_arrProcessValues = {8, 13};
    s.m_nProcessCounterQueried = 682;
    return s;
}

TEST(HostValueTexts, CurrentAndAverageTexts) {
    CHostSamples s = TwoDrivesOneAdapter();
    EXPECT_EQ(CHostValues::CurrentText(s, CPULOAD, 1), "40 %");
    EXPECT_EQ(CHostValues::AverageText(s, CPULOAD, 0), "30 %");
    // 2048 MB shows as 2.00 GB, followed by the free percentage.
    EXPECT_EQ(CHostValues::CurrentText(s, DISKFREE, 2), "2.00 GB (25%)");
    EXPECT_EQ(CHostValues::AverageText(s, DISKFREE, 1), "1.00 GB (50%)");
    // A read rate of 2048 B/s shows as 2.0 kB/s, and the read time of 10 becomes its share.
    EXPECT_EQ(CHostValues::CurrentText(s, DISKREAD, 1), "2.0 kB/s (10%)");
    // A link of unknown speed gives no share rather than a division by zero.
    EXPECT_EQ(CHostValues::CurrentText(s, NETRECEIVE, 1), "11.9 MB/s (0%)");
    EXPECT_EQ(CHostValues::AverageText(s, NETRECEIVE, 1), "1000 B/s (0%)");
    s.m_arrNetLink = {100000000, 100000000};
    // 12,500,000 B/s is 11.9 MB/s in 1024-based units, and on a 100,000,000 bit/s link it is 100%.
    EXPECT_EQ(CHostValues::CurrentText(s, NETRECEIVE, 1), "11.9 MB/s (100%)");
    EXPECT_EQ(CHostValues::AverageText(s, NETLINK, 1), "100 Mbps");
    EXPECT_EQ(CHostValues::ProcessValueText(s, 1), "High (13)");
    EXPECT_EQ(CHostValues::ProcessValueText(s, 5), "N/A");  // past the end reads as 0

    // Without free-space or network data the values are not available; rates still show.
    for (ResourceValue v : {DISKFREE, NETRECEIVE, NETSEND, NETLINK}) s.SetAvailable(v, false);
    EXPECT_EQ(CHostValues::CurrentText(s, DISKFREE, 0), "N/A");
    // Disk read stays available and shows the 'All' entry: 2048 B/s and 5%.
    EXPECT_EQ(CHostValues::CurrentText(s, DISKREAD, 0), "2.0 kB/s (5%)");
    EXPECT_EQ(CHostValues::CurrentText(s, NETSEND, 0), "N/A");
    EXPECT_EQ(CHostValues::AverageText(s, NETLINK, 0), "N/A");
}

}  // namespace
