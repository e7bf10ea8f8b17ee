/*
 * Tests the background database log writers against both log data sources of this process: the
 * application log writer, the report writer, the data source check and the settings that turn
 * logging off. Each test sets AppSettings, starts a writer, adds entries, waits with Written until
 * the queue is empty, then reads the rows back over the fixture's own connection.
 * RecordingErrorSink collects the warnings the writers would show in the main window, and most
 * tests expect none.
 */
#include <ctime>

#include "logging/LogDataSource.h"
#include "logging/LogLevel.h"
#include "logging/LogWriters.h"
#include "odbc/LogTestSupport.h"
#include "support/StatusRecorder.h"

namespace {

using namespace std::chrono_literals;

class LogWriterTest : public LogDataSourceTest {};

bool Written(const CDatabaseLogWriter& writer) {
    // True once the queue has emptied within 20 seconds; false turns into a failed ASSERT at the
    // call site.
    return Eventually([&] { return writer.QueuedCount() == 0; }, 20s);
}

TEST_P(LogWriterTest, EventsAreWrittenWithTheirHostFieldsNormalisedAndLongTextCut) {
    RecordingErrorSink errors;
    // Logging type 1 with a data source name turns the database log on; the last test shows that 0
    // turns it off.
    AppSettings().m_nLoggingType = 1;
    AppSettings().m_strLoggingDsn = Dsn();
    CAppLogWriter writer;
    writer.Start();
    // Backslashes, both kinds of quote, a printf specifier and a trailing space, which must all be
    // stored unchanged.
    std::string awkward = "C:\\temp\\new \"quoted\" 'single' %s \\\\ end ";
    std::string longText = awkward + std::string(300, 'x');
    writer.Add("server1", "192.168.1.20", LOG_ERROR, "disk failing");
    // A host known only by its address: the expected row moves it to HOSTADDRESS and leaves
    // HOSTNAME empty.
    writer.Add("10.0.0.5", "", LOG_WARNING, "known by its address");
    writer.Add("server2", "", LOG_INFO, "not resolved yet");
    // The broadcast address is expected back as an empty address, and the text is cut to 255
    // characters.
    writer.Add("server3", "255.255.255.255", LOG_DEBUG, longText);
    // A 300-character host name is expected back as its first 255 characters.
    writer.Add(std::string(300, 'h'), "10.0.0.7", LOG_INFO, awkward);
    ASSERT_TRUE(Written(writer));

    auto rows =
        Rows("SELECT ID, ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, MESSAGE FROM APPLOG ORDER BY ID");
    ASSERT_EQ(rows.size(), 5u);
    struct Expected {
        std::string name, address, type, message;
    } expected[] = {{"server1", "192.168.1.20", "0", "disk failing"},
                    {"", "10.0.0.5", "1", "known by its address"},
                    {"server2", "", "2", "not resolved yet"},
                    {"server3", "", "3", longText.substr(0, 255)},
                    {std::string(255, 'h'), "10.0.0.7", "2", awkward}};
    // The exact time of writing is unknown, so only the first ten characters, the date as
    // FormatLogTime writes it, are compared.
    std::string today = FormatLogTime(std::time(nullptr)).substr(0, 10);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At(rows[i], 1).substr(0, 10), today);
        EXPECT_EQ(At(rows[i], 2), expected[i].name);
        EXPECT_EQ(At(rows[i], 3), expected[i].address);
        // TYPE comes back as text; errors, warnings, info and debug are expected as "0" to "3".
        EXPECT_EQ(At(rows[i], 4), expected[i].type);
        EXPECT_EQ(At(rows[i], 5), expected[i].message);
    }
    // The first entry found the connection closed and opened it: nothing to tell the user.
    EXPECT_TRUE(errors.Texts().empty());
}

TEST_P(LogWriterTest, AReportIsDueAtOnceThenAfterTheIntervalAndKeepsEveryValue) {
    AppSettings().m_nReportType = 1;
    AppSettings().m_strReportDsn = Dsn();
    AppSettings().m_nReportInterval = 60;
    CReportLogWriter writer;
    writer.Start();
    // A report is due right after Start; after an Add it is not due until the 60-second interval
    // has passed.
    EXPECT_TRUE(writer.IsReportDue());
    ReportValues values;
    // Each value is distinct (i + 1 times 1000003), so two columns swapped would show.
    for (int i = 0; i < RV_COUNT; ++i) values[std::size_t(i)] = uint64_t(i + 1) * 1000003;
    values[RV_MEMUSED] = uint64_t(1) << 62;  // the largest a signed BIGINT column keeps safely
    writer.Add("server1", "10.0.0.1", values);
    writer.Add("10.0.0.2", "", values);  // report rows are written as queued
    EXPECT_FALSE(writer.IsReportDue());
    ASSERT_TRUE(Written(writer));

    auto rows = Rows(
        "SELECT HOSTNAME, HOSTADDRESS, CPULOAD, CPUTHREADS, CPUPROCESSES, DISKREAD, DISKWRITE, "
        "DISKFREE, MEMUSED, MEMPAGES, MEMPAGEFILE, NETSEND, NETRECEIVE, NETLINK FROM REPORTLOG "
        "ORDER BY ID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(At(rows[0], 0), "server1");
    EXPECT_EQ(At(rows[0], 1), "10.0.0.1");
    EXPECT_EQ(At(rows[1], 0), "10.0.0.2");
    EXPECT_EQ(At(rows[1], 1), "");
    for (int i = 0; i < RV_COUNT; ++i) {
        // Columns from 2 onward follow the ReportValues order, so column 2 + i must hold value i
        // exactly.
        EXPECT_EQ(At(rows[0], std::size_t(2 + i)), std::to_string(values[std::size_t(i)])) << i;
    }

    // With a zero interval any time since the last report is enough, so a report is due again.
    AppSettings().m_nReportInterval = 0;
    EXPECT_TRUE(writer.IsReportDue());
}

TEST_P(LogWriterTest, AnEntryTheDatabaseRefusesIsDroppedAndToldToItsHostOnly) {
    // A table that refuses one message, while the database answers everything else.
    std::string create = CreateTableStatement(AppLogTable(), connection.DbmsName());
    // The CHECK clause goes before the statement's last character, which is taken to be the
    // parenthesis closing the column list.
    create.insert(create.size() - 1, ", CHECK (MESSAGE <> 'poison')");
    ASSERT_TRUE(connection.ExecuteDirect(create).Ok()) << connection.LastError();

    RecordingErrorSink errors;
    AppSettings().m_nLoggingType = 1;
    AppSettings().m_strLoggingDsn = Dsn();
    CAppLogWriter writer;
    std::mutex mutex;
    std::vector<std::string> notices;
    writer.SetDroppedEntryNotice(
        [&](const std::string& host, const std::string& address, const std::string& text) {
            std::lock_guard lock(mutex);
            notices.push_back(host + "|" + address + "|" + text);
        });
    // All ten entries are queued before Start, so the writer meets them in one go; entry 5 is the
    // one the CHECK refuses.
    for (int i = 0; i < 10; ++i) {
        writer.Add("server1", "10.0.0.1", LOG_INFO, i == 5 ? "poison" : "m" + std::to_string(i));
    }
    writer.Start();
    ASSERT_TRUE(Written(writer));

    auto rows = Rows("SELECT MESSAGE FROM APPLOG ORDER BY ID");
    std::vector<std::string> messages;
    for (const auto& row : rows) messages.push_back(At(row, 0));
    // Only the refused entry is missing: the entries after it are still written.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4", "m6", "m7", "m8", "m9"}));
    std::lock_guard lock(mutex);
    ASSERT_EQ(notices.size(), 1u);
    // rfind from position 0 checks that the notice starts with the host, the address and this
    // text.
    EXPECT_EQ(notices[0].rfind("server1|10.0.0.1|Dropped the application log entry \"poison\"", 0),
              0u)
        << notices[0];
    // The refusal goes only to the dropped-entry notice, never to the main window's sink.
    EXPECT_TRUE(errors.Texts().empty());
}

TEST_P(LogWriterTest, TheCheckCreatesBothLogsInOneDataSource) {
    std::vector<std::string> shown;
    auto show = [&](const std::string& text) { shown.push_back(text); };
    EXPECT_EQ(VerifyDataSource(Dsn(), AppLogTable(), show), 0);
    EXPECT_EQ(VerifyDataSource(Dsn(), ReportLogTable(), show), 0);
    // A check of a table that already exists also returns 0 and shows nothing.
    EXPECT_EQ(VerifyDataSource(Dsn(), AppLogTable(), show), 0);  // already there
    EXPECT_TRUE(shown.empty()) << shown.front();
    for (const char* table : {"APPLOG", "REPORTLOG"}) {
        OdbcRows rows;
        // COUNT(*) only runs when the table exists, so success proves both were created.
        EXPECT_TRUE(QueryAll(connection, std::string("SELECT COUNT(*) FROM ") + table, rows).Ok());
    }
}

TEST_P(LogWriterTest, ACheckCancelledWhileConnectingCreatesNothingAndSaysNothing) {
    std::vector<std::string> shown;
    auto show = [&](const std::string& text) { shown.push_back(text); };
    int asked = 0;
    auto cancelled = [&asked] {
        ++asked;
        return true;
    };
    // The callback is asked once and answers true, so the check returns -4, creates no table and
    // shows nothing.
    EXPECT_EQ(VerifyDataSource(Dsn(), AppLogTable(), show, cancelled), -4);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(shown.empty()) << shown.front();
    OdbcRows rows;
    EXPECT_FALSE(QueryAll(connection, "SELECT COUNT(*) FROM APPLOG", rows).Ok());
}

INSTANTIATE_TEST_SUITE_P(Both, LogWriterTest, ::testing::ValuesIn(kLogDataSources), ParamName);

TEST(LogDataSourceCheck, RefusesReadOnlyAndUnknownDataSources) {
    std::string error;
    ASSERT_NE(LogTestDataSources::Get(error), nullptr) << error;
    std::vector<std::string> shown;
    auto show = [&](const std::string& text) { shown.push_back(text); };

    // Expected: -2 with the read-only text for the read-only source.
    EXPECT_EQ(VerifyDataSource("log_pg_ro", AppLogTable(), show), -2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Data source 'log_pg_ro' is connected to a read-only database.");

    // An unknown name gives -1, and the shown text carries the driver manager's IM002 state.
    EXPECT_EQ(VerifyDataSource("no_such_dsn", AppLogTable(), show), -1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find("IM002"), std::string::npos) << shown[1];  // the driver's own text

    // A name carrying ";DRIVER=" is refused with -1 and one more text, rather than connecting
    // through the driver it names.
    EXPECT_EQ(VerifyDataSource("x;DRIVER=SQLite3", AppLogTable(), show), -1);
    EXPECT_EQ(shown.size(), 3u);
}

TEST(LogWriterSettings, ADisabledLogQueuesNothingAndEmptiesItsQueue) {
    ResetLogSettings();
    CAppLogWriter writer;
    writer.Start();
    // While logging is off, Add drops the entry instead of queuing it.
    writer.Add("server1", "", LOG_INFO, "ignored while disabled");
    EXPECT_EQ(writer.QueuedCount(), 0u);

    // Enabled without a data source name: entries wait.
    AppSettings().m_nLoggingType = 1;
    for (int i = 0; i < 100; ++i) writer.Add("server1", "", LOG_INFO, "waiting");
    // Without a data source name nothing is written, so after two poll intervals all 100 entries
    // are still queued.
    std::this_thread::sleep_for(2 * CDatabaseLogWriter::kPollInterval);
    EXPECT_EQ(writer.QueuedCount(), 100u);

    AppSettings().m_nLoggingType = 0;
    // Turning logging off empties the waiting queue within two poll intervals.
    EXPECT_TRUE(Eventually([&] { return writer.QueuedCount() == 0; },
                           2 * CDatabaseLogWriter::kPollInterval));
    // This test uses no fixture, so it must restore the settings itself.
    ResetLogSettings();
}

}  // namespace
