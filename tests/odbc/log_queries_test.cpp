/*
 * Runs the log viewers' query functions against both log data sources of this process. Each test
 * first gets a fresh APPLOG from VerifyDataSource and five rows spread over three days. It then
 * calls QueryLog, DeleteLogRange, StreamLog or the display helpers and compares what comes back.
 * Messages sorts results by row ID, so expectations do not depend on the order a query returns.
 * The fixture relies on LogDataSourceTest having dropped both tables and reset the log settings
 * first.
 */
#include <algorithm>
#include <ctime>

#include "app/LogViews.h"
#include "logging/LogDataSource.h"
#include "logging/LogQueries.h"
#include "odbc/LogTestSupport.h"

namespace {

// Noon of a local day: the viewers' pickers hold a time of that day.
time_t Day(int year, int month, int day) {
    // Value-initialised, so the minutes, seconds and every field not set below start at zero.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    // At noon, a one-hour daylight-saving adjustment made by mktime still leaves the time on the
    // same day.
    t.tm_hour = 12;
    // -1 lets mktime decide from the local zone's rules whether daylight saving applies on that
    // date.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class LogQueryTest : public LogDataSourceTest {
protected:
    void SetUp() override {
        LogDataSourceTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this one must
        // check and stop itself.
        if (HasFatalFailure()) return;
        // Any text the check shows becomes a non-fatal failure, so a nonzero result below comes
        // with its reason.
        auto show = [](const std::string& text) { ADD_FAILURE() << text; };
        ASSERT_EQ(VerifyDataSource(Dsn(), AppLogTable(), show), 0);
        // The rows sit on the day edges (23:59:59 and midnight), include an empty host name and an
        // empty address, and cover levels 0 to 3; the filter cases below depend on each of these.
        struct Row {
            const char* time;
            const char* name;
            const char* address;
            int32_t level;
            const char* message;
        } rows[] = {{"2026-03-01 10:00:00", "a", "10.65.1.2", 0, "e1"},
                    {"2026-03-01 23:59:59", "b", "10.66.1.2", 1, "w1"},
                    {"2026-03-02 00:00:00", "", "10.65.3.4", 2, "i2"},
                    {"2026-03-02 12:00:00", "c", "", 3, "d2"},
                    {"2026-03-03 08:00:00", "d", "10.65.9.9", 0, "e3"}};
        OdbcStatement insert(connection);
        std::vector<OdbcParam> params;
        // The parameters are bound by position, so the table's columns must come in the same order
        // as the five columns named in the INSERT.
        for (const LogColumn& column : AppLogTable().columns) params.push_back(column.param);
        ASSERT_TRUE(insert
                        .Prepare("INSERT INTO APPLOG(ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, "
                                 "MESSAGE) VALUES(?, ?, ?, ?, ?)",
                                 params)
                        .Ok());
        for (const Row& r : rows) {
            // One Execute per row, in array order; the expectations assume the IDs follow this
            // order.
            OdbcResult result =
                insert.Execute({std::string(r.time), std::string(r.name), std::string(r.address),
                                r.level, std::string(r.message)});
            ASSERT_TRUE(result.Ok()) << result.error;
        }
    }

    // Messages of the rows that pass the filter, in ID order.
    std::vector<std::string> Messages(time_t from, time_t to, const std::string& address,
                                      int level) {
        LogFilter filter{Dsn(), from, to, address, level};
        LogQueryResult result = QueryLog(AppLogTable(), filter);
        EXPECT_TRUE(result.ok) << result.error;
        // QueryLog hands rows over newest (highest ID) first, as the streaming test checks, so
        // sorting by ID restores insertion order.
        std::sort(result.rows.rows.begin(), result.rows.rows.end(),
                  [](const auto& a, const auto& b) { return LogRowId(a) < LogRowId(b); });
        std::vector<std::string> messages;
        // Column 5 holds the message; At gives "<NULL>" should a row be shorter.
        for (const auto& row : result.rows.rows) messages.push_back(At(row, 5));
        return messages;
    }

    using Texts = std::vector<std::string>;
};

TEST_P(LogQueryTest, FiltersByWholeDaysAddressPatternAndLevel) {
    time_t first = Day(2026, 3, 1), second = Day(2026, 3, 2), third = Day(2026, 3, 3);
    struct Case {
        time_t from, to;
        const char* address;
        int level;
        Texts expected;
    } cases[] = {
        {first, first, "*.*.*.*", 3, {"e1", "w1"}},                    // the whole day, to 23:59:59
        {first, third, "*.*.*.*", 3, {"e1", "w1", "i2", "d2", "e3"}},  // empty addresses too
        {first, third, "*.65.*.*", 3, {"e1", "i2", "e3"}},
        {first, third, "10.6*", 3, {"e1", "w1", "i2", "e3"}},
        {first, third, "*.*.*.*", 1, {"e1", "w1", "e3"}},  // Warn: errors and warnings
        {second, second, "*", 3, {"i2", "d2"}},
        {third, first, "*.*.*.*", 3, {}},
        // Filter text is a value: quotes neither break nor widen the query.
        {first, third, "10.65.1.2' OR '1'='1", 3, {}},
    };
    // The failure message names the address and level, so a failing case can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(Messages(c.from, c.to, c.address, c.level), c.expected)
            << c.address << " level " << c.level;
    }
}

TEST_P(LogQueryTest, DeleteTakesWholeDaysWhateverTheOtherFilters) {
    LogFilter filter{Dsn(), Day(2026, 3, 2), Day(2026, 3, 2), "1.2.3.4", 0};
    LogQueryResult deleted = DeleteLogRange(AppLogTable(), filter);
    ASSERT_TRUE(deleted.ok) << deleted.error;
    EXPECT_EQ(Messages(Day(2026, 3, 1), Day(2026, 3, 3), "*.*.*.*", 3), (Texts{"e1", "w1", "e3"}));
}

TEST_P(LogQueryTest, MissingTablesAndDataSourcesGiveTheViewersTexts) {
    // SetUp created only APPLOG and the base fixture dropped REPORTLOG, so the report log is
    // missing here; query and delete must give the same viewer text.
    LogFilter filter{Dsn(), Day(2026, 3, 1), Day(2026, 3, 3)};
    LogQueryResult result = QueryLog(ReportLogTable(), filter);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Data source '" + Dsn() + "' does not contain a report log.");
    EXPECT_EQ(DeleteLogRange(ReportLogTable(), filter).error, result.error);

    // An unknown name gives the connect text rather than the missing-table one.
    filter.dataSource = "no_such_dsn";
    result = QueryLog(AppLogTable(), filter);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error,
              "Failed to connect to data source 'no_such_dsn'. Please check your settings.");
}

TEST_P(LogQueryTest, SavedRowsAreTabSeparatedLinesUnderTheTitles) {
    // Level 1 over 1 and 2 March keeps only e1 and w1, since i2 and d2 have levels 2 and 3.
    LogQueryResult result =
        QueryLog(AppLogTable(), {Dsn(), Day(2026, 3, 1), Day(2026, 3, 2), "*.*.*.*", 1});
    ASSERT_TRUE(result.ok) << result.error;
    std::vector<std::vector<std::string>> shown;
    for (const auto& row : result.rows.rows) shown.push_back(LogDisplayRow(AppLogTable(), row));
    // Sorted by the last display column, the message, so e1 comes before w1.
    std::sort(shown.begin(), shown.end(),
              [](const auto& a, const auto& b) { return a.back() < b.back(); });
    // A title line, then one line per row, with columns joined by tabs and every line ending in
    // CRLF; the shown columns leave out the ID and the level.
    std::string expected = "Time\tHost Name\tIP Address\tMessage\r\n" +
                           FormatStoredTime("2026-03-01 10:00:00") + "\ta\t10.65.1.2\te1\r\n" +
                           FormatStoredTime("2026-03-01 23:59:59") + "\tb\t10.66.1.2\tw1\r\n";
    EXPECT_EQ(TabSeparatedText(LogColumnTitles(AppLogTable()), shown), expected);
}

// rows rows of one day, written as one batch.
void FillDay(OdbcConnection& connection, int rows) {
    // Every row has the same time and address, so only the ID and the message m0, m1, and so on,
    // tell them apart.
    OdbcStatement insert(connection);
    std::vector<OdbcParam> params;
    for (const LogColumn& column : AppLogTable().columns) params.push_back(column.param);
    ASSERT_TRUE(insert
                    .Prepare("INSERT INTO APPLOG(ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, MESSAGE) "
                             "VALUES(?, ?, ?, ?, ?)",
                             params)
                    .Ok());
    std::vector<OdbcRow> values;
    for (int i = 0; i < rows; ++i) {
        values.push_back({std::string("2026-04-01 09:00:00"), std::string("bulk"),
                          std::string("10.1.1.1"), int32_t{2}, "m" + std::to_string(i)});
    }
    OdbcResult result = insert.ExecuteMany(values);
    // An ASSERT here only leaves this helper, which is why the caller checks HasFatalFailure.
    ASSERT_TRUE(result.Ok()) << result.error;
}

TEST_P(LogQueryTest, StreamsRowsetsNewestFirstAndStopsWhenTheSinkSaysSo) {
    FillDay(connection, 2500);
    if (HasFatalFailure()) return;
    const LogFilter filter{Dsn(), Day(2026, 4, 1), Day(2026, 4, 1), "*.*.*.*", 3};

    std::vector<std::size_t> sizes;
    std::vector<long long> ids;
    // The sink returns true to ask for the next rowset.
    LogStreamResult all = StreamLog(AppLogTable(), filter, [&](std::vector<OdbcTextRow>&& rows) {
        sizes.push_back(rows.size());
        for (const auto& row : rows) ids.push_back(LogRowId(row));
        return true;
    });
    ASSERT_TRUE(all.ok) << all.error;
    EXPECT_FALSE(all.cancelled);
    EXPECT_EQ(all.rows, 2500u);
    // 2500 rows in rowsets of at most 1000 give 1000, 1000, then 500.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1000, 1000, 500}));
    EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend())) << "newest (highest ID) first";

    // Cancelled after the second rowset: no third one is fetched or handed over.
    int calls = 0;
    LogStreamResult cancelled =
        StreamLog(AppLogTable(), filter, [&](std::vector<OdbcTextRow>&&) { return ++calls < 2; });
    EXPECT_TRUE(cancelled.ok) << cancelled.error;
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cancelled.rows, 2000u);

    // The collected form is the same stream.
    LogQueryResult collected = QueryLog(AppLogTable(), filter);
    ASSERT_TRUE(collected.ok);
    EXPECT_EQ(collected.rows.rows.size(), 2500u);
    // The first collected row matches the first streamed row, so both forms use the same order.
    EXPECT_EQ(LogRowId(collected.rows.rows.front()), ids.front());
}

TEST_P(LogQueryTest, TheViewersConnectionRefusesChangesAndDeleteStillWrites) {
    OdbcConnection reading;
    ASSERT_TRUE(OpenLogForReading(reading, Dsn()).Ok()) << reading.LastError();
    // The refused DELETE removes nothing, as the five messages read next show.
    EXPECT_FALSE(reading.ExecuteDirect("DELETE FROM APPLOG").Ok());
    EXPECT_EQ(Messages(Day(2026, 3, 1), Day(2026, 3, 3), "*.*.*.*", 3).size(), 5u);

    LogQueryResult deleted =
        DeleteLogRange(AppLogTable(), {Dsn(), Day(2026, 3, 1), Day(2026, 3, 3), "*.*.*.*", 3});
    EXPECT_TRUE(deleted.ok) << deleted.error;
    EXPECT_TRUE(Messages(Day(2026, 3, 1), Day(2026, 3, 3), "*.*.*.*", 3).empty());
}

// Each test runs once per name in kLogDataSources, and ParamName makes that name the test's
// suffix.
INSTANTIATE_TEST_SUITE_P(Both, LogQueryTest, ::testing::ValuesIn(kLogDataSources), ParamName);

}  // namespace
