// The update check against the test web server: the answers a server may give, the time of
// the last check written only for a 2xx answer, the weekly rule, TLS with the test's own
// authority, and --check-updates.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <ctime>

#include "config/Registry.h"
#include "config/Settings.h"
#include "online/UpdateCheck.h"
#include "support/TempDir.h"
#include "support/TestHttpd.h"

namespace {

// Fixture for every update-check test: the test web server is loaded in SetUp, and the scratch
// directory becomes the home for the stored last-check time, so each test starts from its own
// empty state.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A server that cannot be loaded stops the test before any check is sent; error carries
        // the reason.
        ASSERT_TRUE(server.Load(error)) << error;
    }
    // The two-second time-out bounds the "silent" case. An empty caFile adds no authority of the
    // test's own, which the TLS test uses to see an untrusted certificate fail.
    WebConfig Config(const std::string& base, std::string caFile = {}) const {
        return WebConfig{base, std::move(caFile), std::chrono::seconds(2)};
    }

    TestHttpd server;
    // Members are built in declaration order, so dir exists before home is built from it.
    TempDir dir;
    ScopedXdgHome home{dir};
};

TEST_F(UpdateCheck, EachAnswerAndWhetherTheTimeIsWritten) {
    struct Case {
        std::string prefix;
        UpdateAnswer answer;
        std::string latest;
        bool written;
    };
    // The prefix picks how the server answers. The up-to-date row shows the running version is
    // 1.0.1. The 1.0.0 row is still Offered because only an equal version counts as current. The
    // rc row shows the latest version comes back upper-cased.
    const Case cases[] = {
        {"tags-lower/1.0.2", UpdateAnswer::Offered, "1.0.2", true},
        {"tags-upper/1.0.2", UpdateAnswer::Offered, "1.0.2", true},
        {"tags-upper/1.0.1", UpdateAnswer::UpToDate, "1.0.1", true},
        {"tags-lower/1.0.0", UpdateAnswer::Offered, "1.0.0", true},  // only equality counts
        {"tags-lower/1.0.2-rc1", UpdateAnswer::Offered, "1.0.2-RC1", true},
        {"notags", UpdateAnswer::NoVersion, "", true},
        {"status500", UpdateAnswer::Failed, "", false},
        {"silent", UpdateAnswer::Failed, "", false},  // gives up after the time-out
    };
    for (const Case& c : cases) {
        // Each case starts from 0, so a 0 read afterwards can only mean nothing was written.
        WriteLastUpdateCheck(0);
        // Taken before the request, so any time written during the check is at least this value.
        const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
        const UpdateCheckResult result = CheckForUpdates(Config(server.Base(c.prefix)));
        EXPECT_EQ(result.answer, c.answer) << c.prefix << ": " << result.error;
        EXPECT_EQ(result.latest, c.latest) << c.prefix;
        const uint32_t last = ReadLastUpdateCheck();
        // Every answer the server actually gave, including NoVersion, records the time.
        if (c.written) {
            EXPECT_GE(last, before) << c.prefix;
        } else {
            // Failures leave the stored 0 untouched and must explain themselves in error.
            EXPECT_EQ(last, 0u) << c.prefix;
            EXPECT_FALSE(result.error.empty()) << c.prefix;
        }
    }
}

// The same up-to-date answer is fetched over TLS twice: first with the test's authority file, then
// with none.
TEST_F(UpdateCheck, TlsTrustsTheConfiguredAuthorityOnly) {
    const UpdateCheckResult trusted =
        CheckForUpdates(Config(server.TlsBase("tags-upper/1.0.1"), server.caFile));
    EXPECT_EQ(trusted.answer, UpdateAnswer::UpToDate) << trusted.error;
    // Reset so that the second run can be shown to write nothing.
    WriteLastUpdateCheck(0);
    const UpdateCheckResult unknown = CheckForUpdates(Config(server.TlsBase("tags-upper/1.0.1")));
    EXPECT_EQ(unknown.answer, UpdateAnswer::Failed);
    // The failure names the certificate rather than giving a bare transfer error.
    EXPECT_NE(unknown.error.find("certificate"), std::string::npos) << unknown.error;
    EXPECT_EQ(ReadLastUpdateCheck(), 0u);
}

TEST_F(UpdateCheck, WeeklyCheckRunsOnlyWhenDueAndOffersOtherVersions) {
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    // Worked cases: 6 days ago is not due; 8 days ago is due. A last check 8 days in the future
    // also starts one. A last time of 0 asks an up-to-date server and offers nothing. An empty
    // base gives NoServer.
    const uint32_t day = 86400;
    struct Case {
        uint32_t last;
        std::string prefix;
        CWeeklyUpdateCheck::Start start;
        std::string offered;
    };
    const Case cases[] = {
        {now - 6 * day, "tags-lower/1.0.2", CWeeklyUpdateCheck::Start::NotDue, ""},
        {now - 8 * day, "tags-lower/1.0.2", CWeeklyUpdateCheck::Start::Started, "1.0.2"},
        {now + 8 * day, "tags-lower/1.0.2", CWeeklyUpdateCheck::Start::Started, "1.0.2"},
        {0, "tags-upper/1.0.1", CWeeklyUpdateCheck::Start::Started, ""},
        {0, "", CWeeklyUpdateCheck::Start::NoServer, ""},
    };
    for (const Case& c : cases) {
        WriteLastUpdateCheck(c.last);
        // Read before each case, so every started check is seen to make exactly one request and
        // every other case none.
        const int requests = server.RequestCount();
        std::string offered;
        CWeeklyUpdateCheck check;
        // An empty prefix maps to an empty base, not to a server address, which is what yields
        // NoServer.
        const WebConfig config = Config(c.prefix.empty() ? "" : server.Base(c.prefix));
        EXPECT_EQ(check.StartIfDue(config, now, [&](const std::string& v) { offered = v; }),
                  c.start)
            << c.prefix << " " << c.last;
        // Wait is called in every case, even when nothing started, so offered and the request
        // count are final before they are compared.
        check.Wait();
        EXPECT_EQ(offered, c.offered) << c.prefix;
        const bool asked = c.start == CWeeklyUpdateCheck::Start::Started;
        EXPECT_EQ(server.RequestCount(), requests + (asked ? 1 : 0)) << c.prefix;
        if (asked) {
            // A started check writes the time even when it offered nothing.
            EXPECT_GE(ReadLastUpdateCheck(), now);
        } else {
            // Not-due and no-server cases keep the stored value exactly.
            EXPECT_EQ(ReadLastUpdateCheck(), c.last);
        }
    }
}

TEST_F(UpdateCheck, StoppingEndsAWaitingCheckAtOnce) {
    WriteLastUpdateCheck(0);
    CWeeklyUpdateCheck check;
    WebConfig config = Config(server.Base("silent"));
    // The hour-long time-out against a server that never answers leaves Stop as the only way the
    // check can end within the test.
    config.timeout = std::chrono::seconds(3600);
    bool offered = false;
    ASSERT_EQ(check.StartIfDue(config, static_cast<uint32_t>(std::time(nullptr)),
                               [&](const std::string&) { offered = true; }),
              CWeeklyUpdateCheck::Start::Started);
    check.Stop();  // would hang for an hour if the transfer ignored it
    // A stopped check neither calls back nor writes the time.
    EXPECT_FALSE(offered);
    EXPECT_EQ(ReadLastUpdateCheck(), 0u);
}

// Runs orvane --check-updates with the web base set to base; returns the exit status and
// the output of both streams.
int RunCommand(const std::string& base, std::string& output, const TempDir& dir) {
    // The child is a separate process, so the base reaches it through the stored settings written
    // here before it runs.
    CRegistry reg;
    reg.Create(HKEY_CURRENT_USER, kSettingsKeyPattern, "Quenbury", "Orvane", "Online");
    reg.WriteString("WebBase", base);
    const std::string file = dir / "out.txt";
    // Both streams go to one file in the test directory, so the expected text is found whichever
    // stream carries it.
    const std::string command = std::string(ORVANE_PROGRAM) + " --check-updates >" + file + " 2>&1";
    const int status = std::system(command.c_str());
    output = ReadFileText(file);
    // A child that did not exit normally gives -1, which matches no expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Status 0 means up to date and 10 means a version is offered. Each failure gives 1, including an
// empty base and a base whose scheme is neither http nor https.
TEST_F(UpdateCheck, CommandPrintsTheAnswerWithItsStatus) {
    struct Case {
        std::string base;
        int status;
        std::string text;
    };
    const Case cases[] = {
        {server.Base("tags-upper/1.0.1"), 0, "Orvane 1.0.1 is up to date."},
        {server.Base("tags-lower/1.0.2"), 10, "Version 1.0.2 is available for download."},
        {server.Base("status500"), 1, "status 500"},
        {server.Base("notags"), 1, "names no version"},
        {"", 1, "has no update server"},
        {"gopher://127.0.0.1", 1, "'gopher://127.0.0.1' is neither http:// nor https://"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(RunCommand(c.base, output, dir), c.status) << c.base << ": " << output;
        EXPECT_NE(output.find(c.text), std::string::npos) << c.base << ": " << output;
    }
}

}  // namespace
