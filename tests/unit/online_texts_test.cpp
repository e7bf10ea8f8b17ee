// The pure parts of the on-line services: the update answer, the weekly rule, the feedback
// body and the system identity it carries, the web base, the connectivity verdicts.
#include <gtest/gtest.h>

#include "online/Feedback.h"
#include "online/UpdateCheck.h"
#include "online/WebService.h"
#include "platform/NetworkState.h"

namespace {

// The tag is found in any letter case and may span lines. The value is trimmed and upper-cased, an
// empty tag gives an empty string, and a missing or misordered closing tag gives no value.
TEST(UpdateAnswer, LatestVersionIsFoundInAnyCase) {
    struct Case {
        const char* answer;
        std::optional<std::string> latest;
    };
    const Case cases[] = {
        {"<html><LATEST>1.0.2</LATEST></html>", "1.0.2"},
        {"<p><latest>1.0.2</latest></p>", "1.0.2"},
        {"\n<Latest>\n  1.1.0-beta\n</LATEST>\n", "1.1.0-BETA"},
        {"<latest></latest>", ""},
        {"</latest>1.0.2<latest>", std::nullopt},  // the closing tag must follow
        {"<latest>1.0.2", std::nullopt},
        {"no tags at all", std::nullopt},
        {"<latest>1.0.3</latest><latest>9</latest>", "1.0.3"},  // the first one counts
    };
    for (const Case& c : cases) EXPECT_EQ(FindLatestVersion(c.answer), c.latest) << c.answer;
    // The form body sent with each update check.
    EXPECT_EQ(UpdateRequestBody(), "Application=Orvane&Version=1.0.1&LicenseID=0");
}

TEST(UpdateAnswer, WeeklyRuleTakesTheUnsignedDifference) {
    // A check is due when now minus last, taken as unsigned 32-bit, reaches the period. A last
    // time in the future wraps to a huge difference: now − (now + 86400) = 2^32 − 86400, which is
    // past any week.
    const uint32_t now = 1'800'000'000u;
    const uint32_t week = kUpdateCheckPeriod;
    struct Case {
        uint32_t last;
        bool due;
    };
    const Case cases[] = {
        {0, true},                // never checked
        {now - week + 1, false},  // six days and a bit ago
        {now - week, true},       // exactly a week ago
        {now - 8 * 86400, true},  // clock went forward
        {now + 86400, true},      // clock went back: a check "in the future" is due
        {now, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsUpdateCheckDue(c.last, now), c.due) << c.last;
}

TEST(FeedbackBody, EveryValueIsFormEncodedInOrder) {
    // The form values hold characters that must be escaped: &, =, @, %, a newline and UTF-8 bytes.
    const FeedbackForm form{"A bug", "Not a problem", "At work", "a&b=c@example.org",
                            "50% done & more = less\nsecond line: \xC3\xA9t\xC3\xA9 0x0D0A"};
    const SystemIdentity system{"Linux", "6.1", "0", "en_US", "Debian GNU/Linux 12 (bookworm)"};
    // Fields go out in a fixed order, system identity first and then the form. Spaces become +,
    // other reserved bytes become %XX in upper-case hex, and UTF-8 bytes are escaped one by one.
    EXPECT_EQ(FeedbackBody(form, system),
              "app_name=Orvane&app_version=1.0.1&ostype=Linux&version=6.1&build=0"
              "&langid=en_US&additional=Debian+GNU%2FLinux+12+%28bookworm%29"
              "&about=A+bug&problem=Not+a+problem&used=At+work"
              "&email=a%26b%3Dc%40example.org"
              "&comment=50%25+done+%26+more+%3D+less%0Asecond+line%3A+%C3%A9t%C3%A9+0x0D0A");
    // Letters, digits, -, _, . and * pass unchanged; ~ is escaped, and so is + itself, so it
    // cannot be mistaken for a space.
    EXPECT_EQ(FormEncode("az-AZ_09.*~ +\r\t"), "az-AZ_09.*%7E+%2B%0D%09");
}

TEST(FeedbackBody, SystemIdentityComesFromItsTexts) {
    struct Kernel {
        const char* release;
        const char* version;
        const char* build;
    };
    const Kernel kernels[] = {
        {"6.1.0-13-amd64", "6.1", "0"},
        {"5.15.153.1-microsoft-standard-WSL2", "5.15", "153"},
        {"6.8.12", "6.8", "12"},
        {"4.19", "4.19", "0"},
        {"", "0.0", "0"},
    };
    for (const Kernel& k : kernels) {
        std::string version, build;
        KernelVersionParts(k.release, version, build);
        EXPECT_EQ(version, k.version) << k.release;
        EXPECT_EQ(build, k.build) << k.release;
    }
    // PRETTY_NAME is taken over the other keys, its double or single quotes are removed and
    // backslash escapes inside are undone; with no PRETTY_NAME the name is "Linux".
    EXPECT_EQ(OsReleasePrettyName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                                  "(bookworm)\"\nID=debian\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME='Say \\\"hi\\\"'\n"), "Say \"hi\"");
    EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME=Plain\n"), "Plain");
    EXPECT_EQ(OsReleasePrettyName(""), "Linux");
    // The first non-empty of the three texts is used, cut at its first . or @. With all three null
    // the name is "C".
    EXPECT_EQ(LocaleName(nullptr, nullptr, "de_DE.UTF-8"), "de_DE");
    EXPECT_EQ(LocaleName("fr_FR@euro", "", "de_DE.UTF-8"), "fr_FR");
    EXPECT_EQ(LocaleName("", "pt_BR.utf8", "de_DE"), "pt_BR");
    EXPECT_EQ(LocaleName(nullptr, nullptr, nullptr), "C");
}

TEST(WebBase, HttpsUnlessTheBaseSaysHttp) {
    struct Case {
        const char* given;
        const char* base;  // empty with an error for a refused base
        bool error;
    };
    // A blank base gives an empty base and no error, and a base with no scheme gets https. The
    // scheme is lower-cased and trailing slashes are dropped. Other schemes, a missing host,
    // spaces and queries are refused with an error that quotes the input.
    const Case cases[] = {
        {"", "", false},
        {"  ", "", false},
        {"updates.example.org", "https://updates.example.org", false},
        {"https://updates.example.org/", "https://updates.example.org", false},
        {"HTTP://127.0.0.1:8080/mirror//", "http://127.0.0.1:8080/mirror", false},
        {"ftp://updates.example.org", "", true},
        {"https://", "", true},
        {"https://host/with space", "", true},
        {"https://host/?query", "", true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(NormalizeWebBase(c.given, &error), c.base) << c.given;
        EXPECT_EQ(!error.empty(), c.error) << c.given << ": " << error;
        if (c.error) {
            EXPECT_NE(error.find(c.given), std::string::npos) << error;
        }
    }
    WebConfig config{"https://updates.example.org", "", std::chrono::seconds(5)};
    // Browser links carry the application and version as a query after the path.
    EXPECT_EQ(BrowserLink(config, kDocumentationPath),
              "https://updates.example.org/cgi-bin/OnlineDocumentation.cgi"
              "?Application=Orvane&Version=1.0.1");
    const HttpRequest request = WebRequest(config, kUpdatePath, "x=1");
    EXPECT_EQ(request.url, "https://updates.example.org/cgi-bin/CheckForUpdates.cgi");
    EXPECT_EQ(request.userAgent, "Orvane/1.0.1");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
    // Loopback bases, given by address or as localhost, are expected to count as reachable.
    EXPECT_TRUE(IsWebServerReachable({"http://127.0.0.1:9", "", {}}));
    EXPECT_TRUE(IsWebServerReachable({"https://localhost", "", {}}));
}

TEST(NetworkState, VerdictsOfNetworkManagerAndTheRoutes) {
    // Values past the known range, like 5, get no verdict either, so the routes decide.
    EXPECT_EQ(ConnectivityMeansConnected(0), std::nullopt);  // unknown: ask the routes
    EXPECT_EQ(ConnectivityMeansConnected(1), false);
    EXPECT_EQ(ConnectivityMeansConnected(2), false);  // captive portal
    EXPECT_EQ(ConnectivityMeansConnected(3), true);
    EXPECT_EQ(ConnectivityMeansConnected(4), true);
    EXPECT_EQ(ConnectivityMeansConnected(5), std::nullopt);

    // The header line of the IPv4 route table, which the parser must skip.
    const char* title =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // A default route has destination and mask 00000000. It counts only when its flags include the
    // low bit, which is set in 0003 and missing in 0002.
    const std::string withDefault = std::string(title) +
                                    "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                    "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const std::string localOnly =
        std::string(title) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const std::string downDefault =
        std::string(title) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    EXPECT_TRUE(HasDefaultRouteV4(withDefault));
    EXPECT_FALSE(HasDefaultRouteV4(localOnly));
    EXPECT_FALSE(HasDefaultRouteV4(downDefault));
    EXPECT_FALSE(HasDefaultRouteV4(""));

    // IPv6 rows hold destination, prefix length, source, source prefix length, next hop, metric,
    // two counters, flags and device. A zero destination with prefix 00 is a default route.
    const std::string zero(32, '0');
    const std::string v6Default = zero + " 00 " + zero +
                                  " 00 fd000000000000000000000000000001 "
                                  "00000400 00000003 00000000 00000003     eth0\n";
    // The kernel's unreachable default on lo (reject flag) is no way out.
    const std::string v6Reject =
        zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200       lo\n";
    // A usable default later in the table still counts, even when a rejecting one comes first.
    EXPECT_TRUE(HasDefaultRouteV6(v6Reject + v6Default));
    EXPECT_FALSE(HasDefaultRouteV6(v6Reject));
}

}  // namespace
