/*
 * Pauses a PostgreSQL cluster of the test's own while a thread adds about a hundred log events a
 * second, then checks that the log writer stored every event exactly once and in order. Settings
 * select database logging to the test data source with a reconnect allowance of 20 seconds. The
 * log table is dropped first, so only this run's events are read back. After the pause ends and
 * the queue drains, the rows are compared with the event numbers, and the recorded warnings are
 * checked in count, text and spacing against the measured outage.
 */
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "logging/LogLevel.h"
#include "logging/LogWriters.h"
#include "odbc/LogTestSupport.h"
#include "support/StatusRecorder.h"

// Runs on a PostgreSQL cluster of its own, which it stops and starts again.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// When the variable is unset the pause lasts 120 seconds; a non-numeric value gives atoi 0.
std::chrono::seconds OutageLength() {
    const char* text = std::getenv("ORVANE_OUTAGE_SECONDS");
    return std::chrono::seconds(text ? std::atoi(text) : 120);
}

TEST(LogOutage, EveryEventIsWrittenOnceInOrderAndTheUserIsWarnedEachAllowance) {
    std::string error;
    const TestPostgres* server = OdbcTestServer(error);
    ASSERT_NE(server, nullptr) << error;
    ResetLogSettings();
    const int allowance = 20;
    AppSettings().m_nLoggingType = 1;
    AppSettings().m_strLoggingDsn = "orvane_pg";
    AppSettings().m_nLoggingDisconnect = allowance;
    {
        OdbcConnection connection;
        ASSERT_TRUE(connection.Open("DSN=orvane_pg").Ok()) << connection.LastError();
        // Dropping the table means row i must hold event i; any leftover row would break the count
        // and the order check.
        connection.ExecuteDirect("DROP TABLE APPLOG");
    }

    // Built before the writer starts, so every warning raised during the outage is recorded with
    // its time.
    RecordingErrorSink errors;
    CAppLogWriter writer;
    writer.Start();
    std::atomic<bool> producing{true};
    std::atomic<int> produced{0};
    // About 100 events a second, throughout.
    std::thread producer([&] {
        char text[32];
        while (producing) {
            // The current count is read before the increment, so names run event 000000, 000001
            // and so on, matching the row index.
            std::snprintf(text, sizeof text, "event %06d", produced.load());
            writer.Add("server1", "10.0.0.1", LOG_INFO, text);
            ++produced;
            std::this_thread::sleep_for(10ms);
        }
    });
    std::this_thread::sleep_for(3s);
    auto down = Clock::now();  // the writer may notice before the server has fully stopped
    ASSERT_TRUE(server->Run("pause"));
    std::this_thread::sleep_for(OutageLength());
    ASSERT_TRUE(server->Run("resume"));
    auto up = Clock::now();
    std::this_thread::sleep_for(3s);
    producing = false;
    producer.join();
    // Rows are read only once the writer has emptied its queue, with up to a minute allowed to
    // catch up.
    ASSERT_TRUE(Eventually([&] { return writer.QueuedCount() == 0; }, 60s));

    OdbcConnection connection;
    ASSERT_TRUE(connection.Open("DSN=orvane_pg").Ok()) << connection.LastError();
    OdbcRows rows;
    ASSERT_TRUE(QueryAll(connection, "SELECT MESSAGE FROM APPLOG ORDER BY ID", rows).Ok());
    // Equal counts together with the ordered comparison below show that no event was lost or
    // repeated.
    ASSERT_EQ(rows.rows.size(), std::size_t(produced.load()));
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "event %06zu", i);
        ASSERT_EQ(At(rows.rows[i], 0), expected) << "row " << i;
    }

    // Warned after the allowance, then again after each further one, while down only.
    auto times = errors.Times();
    auto texts = errors.Texts();
    auto outage = std::chrono::duration_cast<std::chrono::seconds>(up - down).count();
    // Reconnects are tried once a second, so each cycle lasts the allowance and up to a second.
    EXPECT_GE(int(times.size()), int(outage / (allowance + 2)));
    EXPECT_LE(int(times.size()), int(outage / allowance));
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(texts[i], "Failed to open data source 'orvane_pg' during the last 20 seconds.");
        // The first warning is measured from the pause and each later one from the warning before
        // it, so none comes sooner than the allowance.
        auto since = times[i] - (i == 0 ? down : times[i - 1]);
        EXPECT_GE(since, std::chrono::seconds(allowance)) << "warning " << i;
        // None may come more than two seconds after the server resumed.
        EXPECT_LT(times[i], up + 2s) << "warning " << i;
    }
    // Restored so that later tests in the same process start from the default logging settings.
    ResetLogSettings();
}

}  // namespace
