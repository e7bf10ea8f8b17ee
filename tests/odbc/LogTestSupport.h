#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/Settings.h"
#include "logging/DatabaseLogWriter.h"
#include "odbc/LogTestDataSources.h"
#include "support/LogTestSetup.h"

// Counts the writers' give-up warnings, as the main window would show them.
class RecordingErrorSink : public IShowErrorSink {
public:
    RecordingErrorSink() { SetShowErrorSink(this); }
    ~RecordingErrorSink() override { SetShowErrorSink(nullptr); }
    void ShowError(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_texts.push_back(text);
        m_times.push_back(std::chrono::steady_clock::now());
    }
    std::vector<std::string> Texts() {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }
    std::vector<std::chrono::steady_clock::time_point> Times() {
        std::lock_guard lock(m_mutex);
        return m_times;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
    std::vector<std::chrono::steady_clock::time_point> m_times;
};

// A test run once per log data source of this process (PostgreSQL and SQLite), with both log
// tables dropped before it.
class LogDataSourceTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string error;
        sources = LogTestDataSources::Get(error);
        ASSERT_NE(sources, nullptr) << error;
        ASSERT_TRUE(connection.Open(std::string("DSN=") + Dsn()).Ok()) << connection.LastError();
        connection.ExecuteDirect("DROP TABLE APPLOG");
        connection.ExecuteDirect("DROP TABLE REPORTLOG");
        ResetLogSettings();
    }
    void TearDown() override { ResetLogSettings(); }

    std::string Dsn() const { return GetParam(); }

    // Every row of sql, failing the test when it cannot run.
    std::vector<OdbcTextRow> Rows(const std::string& sql) {
        OdbcRows rows;
        OdbcResult result = QueryAll(connection, sql, rows);
        EXPECT_TRUE(result.Ok()) << sql << ": " << result.error;
        return rows.rows;
    }

    const LogTestDataSources* sources = nullptr;
    OdbcConnection connection;
};

inline std::string ParamName(const ::testing::TestParamInfo<const char*>& info) {
    return info.param;
}

inline constexpr const char* kLogDataSources[] = {"log_pg", "log_sqlite"};

// The text of a fetched column; "<NULL>" for NULL.
inline std::string At(const OdbcTextRow& row, std::size_t column) {
    return column < row.size() && row[column] ? *row[column] : "<NULL>";
}
