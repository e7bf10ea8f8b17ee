#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/odbc/OdbcStatement.h"
#include "support/ServerState.h"
#include "support/TempDir.h"

// The PostgreSQL cluster and ODBC files that tests/servers/postgres.sh started and wrote.
struct TestPostgres {
    std::string stateDir;
    std::string odbcSysIni;  // folder of odbcinst.ini and the system odbc.ini
    std::string odbcIni;     // user data sources orvane_pg, orvane_pg_ro, orvane_sqlite
    int port = 0;
    std::string user, password, database, bin;

    // From <dir>/env. False with a reason.
    bool Load(const std::string& dir, std::string& error) {
        stateDir = dir;
        auto values = ReadServerState(dir + "/env");
        if (values["PG_PORT"].empty()) {
            error = "no test PostgreSQL state in " + dir + " (run tests/servers/postgres.sh start)";
            return false;
        }
        odbcSysIni = values["ODBCSYSINI"];
        odbcIni = values["ODBCINI"];
        port = std::stoi(values["PG_PORT"]);
        user = values["PG_USER"];
        password = values["PG_PASSWORD"];
        database = values["PG_DATABASE"];
        bin = values["PG_BIN"];
        return true;
    }

    // Runs the server script on this state folder: start, pause, resume or stop.
    bool Run(const std::string& action) const {
        std::string command = "ORVANE_TEST_STATE='" + stateDir + "' sh '" + ORVANE_POSTGRES_SCRIPT +
                              "' " + action + " >/dev/null";
        return std::system(command.c_str()) == 0;
    }
};

inline std::string TestStateDir() {
    const char* dir = ::getenv("ORVANE_TEST_STATE");
    return dir ? dir : "/tmp/orvane-test-postgres";
}

// The fixture's cluster, with unixODBC pointed at its files. Call before the process's first
// ODBC call: unixODBC reads ODBCSYSINI only once.
inline const TestPostgres* OdbcTestServer(std::string& error) {
    static std::string loadError;
    static const TestPostgres* server = [] {
        static TestPostgres loaded;
        if (!loaded.Load(TestStateDir(), loadError)) return static_cast<TestPostgres*>(nullptr);
        ::setenv("ODBCSYSINI", loaded.odbcSysIni.c_str(), 1);
        ::setenv("ODBCINI", loaded.odbcIni.c_str(), 1);
        return &loaded;
    }();
    error = loadError;
    return server;
}

// A table name no other test process uses at the same time.
inline std::string UniqueTable(const std::string& base) {
    return base + "_" + std::to_string(::getpid());
}

// Every row of a query, or the failure.
inline OdbcResult QueryAll(OdbcConnection& connection, const std::string& sql, OdbcRows& rows,
                           const OdbcRow& values = {}, std::vector<OdbcParam> params = {}) {
    OdbcStatement statement(connection);
    OdbcResult result = statement.Prepare(sql, std::move(params));
    if (result.ok) result = statement.Execute(values);
    while (result.ok && !rows.complete) result = statement.Fetch(rows);
    return result;
}

struct DsnCase {
    const char* dsn;
    const char* dbms;  // what the driver names its product
};
inline void PrintTo(const DsnCase& c, std::ostream* out) {
    *out << c.dsn;
}
inline const DsnCase kTestDsns[] = {{"orvane_pg", "PostgreSQL"}, {"orvane_sqlite", "SQLite"}};

// A test run once per test data source (PostgreSQL and SQLite), with an open connection and a
// table name of its own that is dropped afterwards.
class OdbcDsnTest : public ::testing::TestWithParam<DsnCase> {
protected:
    void SetUp() override {
        std::string error;
        server = OdbcTestServer(error);
        ASSERT_NE(server, nullptr) << error;
        OdbcResult opened = connection.Open(std::string("DSN=") + GetParam().dsn);
        ASSERT_TRUE(opened.ok) << opened.error;
        table = UniqueTable("orvane_t");
        // Left over when an earlier process of the same number died mid-test.
        connection.ExecuteDirect("DROP TABLE IF EXISTS " + table);
    }
    void TearDown() override {
        if (!connection.IsOpen()) return;
        connection.Rollback();
        connection.SetAutoCommit(true);
        connection.ExecuteDirect("DROP TABLE IF EXISTS " + table);
    }

    const TestPostgres* server = nullptr;
    OdbcConnection connection;
    std::string table;
};

inline std::string DsnName(const ::testing::TestParamInfo<DsnCase>& info) {
    return info.param.dsn;
}
