/*
 * Tests how stored REPORTLOG rows become chart series. ParseStoredTime turns stored time text into
 * local epoch seconds. BuildReportSeries groups rows by host name and address into time-sorted
 * points for one value column, ranks hosts by their mean and keeps the busiest. ReportChartColumns
 * must line up with the report log's titles and display formats.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/LogViews.h"
#include "app/ReportSeries.h"
#include "logging/LogTables.h"
#include "support/ScopedEnv.h"

namespace {

// A REPORTLOG row as the query returns it: ID, ADDTIME, HOSTNAME, HOSTADDRESS, twelve values.
OdbcTextRow Row(const std::string& time, const std::string& name, const std::string& address,
                const std::vector<std::string>& values) {
    // Fields 0 to 3 are ID, time, name and address; values start at field 4, and the row is padded
    // to 16 fields with "0".
    OdbcTextRow row{"1", time, name, address};
    for (const auto& value : values) row.push_back(value);
    row.resize(16, std::string("0"));
    return row;
}

OdbcTextRow CpuRow(const std::string& time, const std::string& name, const std::string& address,
                   const std::string& cpu) {
    return Row(time, name, address, {cpu});
}

}  // namespace

TEST(ReportSeries, StoredTimesReadAsLocalTimeAcrossClockChanges) {
    // The time zone is set here so that local time has a clock change to cross.
    ScopedTimeZone berlin("Europe/Berlin");
    const struct {
        const char* stored;
        std::optional<time_t> expected;
    } cases[] = {
        {"2026-12-13 08:05:09", 1797145509},      // CET, UTC+1
        {"2026-12-13 08:05:09.250", 1797145509},  // fractions from some drivers
        {"2026-07-01 12:00:00", 1782900000},      // CEST, UTC+2
        {"2026-03-29 01:59:59", 1774745999},      // the last second before the clock moves on
        {"2026-03-29 03:00:00", 1774746000},      // ... and the next one
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2026-13-01 00:00:00", std::nullopt},
        {"2026-12-13", std::nullopt},
    };
    // Fractional seconds are dropped, an impossible month or a date without a time gives no value,
    // and the two times either side of the skipped hour are one second apart.
    for (const auto& c : cases) {
        EXPECT_EQ(ParseStoredTime(c.stored), c.expected) << c.stored;
    }

    // Read within one pass too, where the hour of the last row is remembered.
    std::vector<OdbcTextRow> rows{CpuRow("2026-03-29 03:30:00", "a", "10.0.0.1", "2"),
                                  CpuRow("2026-03-29 01:30:00", "a", "10.0.0.1", "1"),
                                  CpuRow("2026-03-29 03:10:00", "a", "10.0.0.1", "3")};
    // Column 0 picks up the single value CpuRow stores.
    const ReportSeriesSet set = BuildReportSeries(rows, 0);
    ASSERT_EQ(set.shown.size(), 1u);
    const auto& points = set.shown[0].points;
    // The rows arrive out of order and come out as three points sorted by time.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].time - points[0].time, 40 * 60);  // 01:30 to 03:10 is 40 minutes
    EXPECT_EQ(points[2].time - points[1].time, 20 * 60);
}

// Rows with an unreadable time or value are skipped one by one. The row with a null name and null
// first value adds no host, and a host with an empty name is labelled by its address alone.
TEST(ReportSeries, OneSeriesPerHostNameAndAddressOldestFirst) {
    // Newest first, as the window lists them; one name at two addresses is two hosts.
    std::vector<OdbcTextRow> rows{
        CpuRow("2026-12-13 10:02:00", "web", "10.0.0.1", "30"),
        CpuRow("2026-12-13 10:02:00", "web", "10.0.0.2", "90"),
        CpuRow("2026-12-13 10:01:00", "web", "10.0.0.1", "20"),
        CpuRow("2026-12-13 10:01:00", "web", "10.0.0.2", "not a number"),
        CpuRow("2026-12-13 10:00:00", "web", "10.0.0.1", "10"),
        CpuRow("not a time", "web", "10.0.0.1", "99"),
        OdbcTextRow{"7", "2026-12-13 10:00:00", std::nullopt, "10.0.0.3", std::nullopt},
        CpuRow("2026-12-13 10:00:00", "", "10.0.0.4", "5"),
    };
    const ReportSeriesSet set = BuildReportSeries(rows, 0);
    ASSERT_EQ(set.shown.size(), 3u);
    EXPECT_TRUE(set.leftOut.empty());

    EXPECT_EQ(set.shown[0].Label(), "web (10.0.0.2)");
    ASSERT_EQ(set.shown[0].points.size(), 1u);
    EXPECT_EQ(set.shown[0].mean, 90);

    const ReportHostSeries& web = set.shown[1];
    EXPECT_EQ(web.hostName, "web");
    EXPECT_EQ(web.hostAddress, "10.0.0.1");
    ASSERT_EQ(web.points.size(), 3u);
    const time_t first = *ParseStoredTime("2026-12-13 10:00:00");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(web.points[i].time, first + 60 * static_cast<time_t>(i));
        EXPECT_EQ(web.points[i].value, 10.0 * static_cast<double>(i + 1));
    }
    EXPECT_EQ(web.mean, 20);

    EXPECT_EQ(set.shown[2].Label(), "10.0.0.4");
    // firstTime, lastTime and maxValue span all shown series: 10:00 to 10:02, and 90.
    EXPECT_EQ(set.firstTime, first);
    EXPECT_EQ(set.lastTime, first + 120);
    EXPECT_EQ(set.maxValue, 90);

    EXPECT_TRUE(BuildReportSeries(std::vector<OdbcTextRow>{}, 0).Empty());
    // A column index one past the last column gives an empty set.
    EXPECT_TRUE(BuildReportSeries(rows, ReportChartColumns().size()).Empty());
}

TEST(ReportSeries, TheBusiestHostsAreShownAndTheRestListed) {
    std::vector<OdbcTextRow> rows;
    // Host i has a mean Net Link of 100 * i; two rows each, so the mean is what is compared.
    const std::size_t netLink = ReportChartColumns().size() - 1;
    // Each host's two rows hold 100 * i - 50 and 100 * i + 50 in the twelfth value, which average
    // to 100 * i.
    for (int i = 1; i <= 11; ++i) {
        std::vector<std::string> values(12, "0");
        const std::string name = "host" + std::to_string(i);
        values[11] = std::to_string(100 * i - 50);
        rows.push_back(Row("2026-12-13 10:00:00", name, "", values));
        values[11] = std::to_string(100 * i + 50);
        rows.push_back(Row("2026-12-13 10:05:00", name, "", values));
    }
    // A host with one high spike is still less busy than one that is high throughout.
    rows.push_back(Row("2026-12-13 10:00:00", "spike", "",
                       {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "300"}));
    rows.push_back(Row("2026-12-13 10:05:00", "spike", "", std::vector<std::string>(12, "0")));

    // Twelve hosts with four left out leaves kMaxReportSeries shown, host11 down to host4. The
    // left-out names keep the mean order, so spike, with a mean of 150, sits between host2 and
    // host1 even though its peak of 300 is above both.
    const ReportSeriesSet set = BuildReportSeries(rows, netLink);
    ASSERT_EQ(set.shown.size(), kMaxReportSeries);
    for (std::size_t i = 0; i < set.shown.size(); ++i) {
        EXPECT_EQ(set.shown[i].hostName, "host" + std::to_string(11 - i));
    }
    EXPECT_EQ(set.leftOut, (std::vector<std::string>{"host3", "host2", "spike", "host1"}));
    // maxValue is the highest shown point, host11's 1150, not its mean.
    EXPECT_EQ(set.maxValue, 1150);

    // The third argument lowers the number shown, so the other ten hosts are listed as left out.
    const ReportSeriesSet two = BuildReportSeries(rows, netLink, 2);
    ASSERT_EQ(two.shown.size(), 2u);
    EXPECT_EQ(two.leftOut.size(), 10u);
}

TEST(ReportSeries, ColumnsAreTheReportLogsValueColumnsWithItsTexts) {
    const std::vector<std::string> titles = LogColumnTitles(ReportLogTable());
    const auto& columns = ReportChartColumns();
    // The first three titles belong to the non-value columns, so column i lines up with title i +
    // 3.
    ASSERT_EQ(columns.size() + 3, titles.size());
    // Every value column gets a different, large value, so a wrong field or format shows.
    std::vector<std::string> values;
    for (int i = 0; i < 12; ++i) values.push_back(std::to_string(1234567 * (i + 1) + i));
    const OdbcTextRow row = Row("2026-12-13 10:00:00", "web", "10.0.0.1", values);
    const std::vector<std::string> shown = LogDisplayRow(ReportLogTable(), row);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].title, titles[i + 3]);
        ASSERT_LT(columns[i].field, row.size());
        // Each column's format applied to the stored number must match the log view's text, and a
        // series on that column must carry the raw number.
        const uint64_t stored = std::stoull(*row[columns[i].field]);
        EXPECT_EQ(columns[i].format(stored), shown[i + 3]) << columns[i].title;
        const ReportSeriesSet set = BuildReportSeries(std::vector<OdbcTextRow>{row}, i);
        ASSERT_EQ(set.shown.size(), 1u);
        EXPECT_EQ(set.shown[0].points[0].value, static_cast<double>(stored));
    }
}
