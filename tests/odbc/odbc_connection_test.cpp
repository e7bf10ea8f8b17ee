/*
 * Tests OdbcConnection and OdbcStatement against the test cluster and SQLite: opening and closing,
 * driver error texts, transactions, read-only sources, password scrubbing, connection-string
 * secrets, open timeouts and a lost server. OdbcDsnTest tests run on both orvane_pg and
 * orvane_sqlite, each with a table of its own. OdbcConnectionTest tests only need the fixture's
 * cluster loaded, which also sets the ODBC environment before the first ODBC call. The last test
 * starts, pauses and resumes a cluster of its own, so it can break a connection without disturbing
 * other tests.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "odbc/OdbcTestServer.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcStatement.h"
#include "support/LocalSocket.h"
#include "support/ScopedEnv.h"

namespace {

// Returns -1 and records a failure when the query fails, returns other than one row, or gives a
// NULL count; otherwise the count parsed from its text.
int64_t CountRows(OdbcConnection& connection, const std::string& table) {
    OdbcRows rows;
    OdbcResult result = QueryAll(connection, "SELECT COUNT(*) FROM " + table, rows);
    if (!result.ok || rows.rows.size() != 1 || !rows.rows[0][0]) {
        ADD_FAILURE() << "count failed: " << result.error;
        return -1;
    }
    return std::stoll(*rows.rows[0][0]);
}

TEST_P(OdbcDsnTest, OpensClosesAndNamesItsProduct) {
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.DbmsName(), GetParam().dbms);
    EXPECT_FALSE(connection.IsReadOnly());
    EXPECT_FALSE(connection.IsConnectionDead());
    EXPECT_TRUE(connection.LastError().empty());

    // After Close the connection counts as dead, and a statement on it fails with the same text
    // that LastError keeps.
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_TRUE(connection.IsConnectionDead());
    OdbcResult closed = connection.ExecuteDirect("SELECT 1");
    EXPECT_FALSE(closed.ok);
    EXPECT_EQ(connection.LastError(), closed.error);

    // A fresh Open on the same object works and clears the earlier error.
    OdbcResult again = connection.Open(std::string("DSN=") + GetParam().dsn);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(connection.LastError().empty());
    EXPECT_TRUE(connection.ExecuteDirect("SELECT 1").ok);
}

TEST_P(OdbcDsnTest, FailedStatementKeepsTheDriversText) {
    OdbcResult result = connection.ExecuteDirect("SELECT * FROM orvane_no_such_table");
    ASSERT_FALSE(result.ok);
    EXPECT_FALSE(result.sqlState.empty());
    // The error text starts with the SQLSTATE in brackets and a space, then carries the driver's
    // own text naming the table.
    EXPECT_EQ(result.error.rfind("[" + result.sqlState + "] ", 0), 0u) << result.error;
    EXPECT_NE(result.error.find("orvane_no_such_table"), std::string::npos) << result.error;
    EXPECT_EQ(connection.LastError(), result.error);
}

TEST_P(OdbcDsnTest, RollbackLeavesNothingAndCommitKeepsAll) {
    ASSERT_TRUE(connection.ExecuteDirect("CREATE TABLE " + table + " (id INTEGER)").ok);
    ASSERT_TRUE(connection.SetAutoCommit(false).ok);
    OdbcStatement insert(connection);
    ASSERT_TRUE(
        insert.Prepare("INSERT INTO " + table + " (id) VALUES (?)", {{OdbcType::Int32}}).ok);
    for (int32_t id = 1; id <= 3; ++id) ASSERT_TRUE(insert.Execute({id}).ok);
    // The same connection sees its uncommitted rows. Trace: 3 inserted, then rolled back to 0; 7
    // and 8 committed; 9 rolled back, leaving 2.
    EXPECT_EQ(CountRows(connection, table), 3);  // seen inside the transaction
    ASSERT_TRUE(connection.Rollback().ok);
    EXPECT_EQ(CountRows(connection, table), 0);

    ASSERT_TRUE(insert.ExecuteMany({{int32_t{7}}, {int32_t{8}}}).ok);
    ASSERT_TRUE(connection.Commit().ok);
    // Committed rows stay when a later transaction is rolled back.
    ASSERT_TRUE(insert.Execute({int32_t{9}}).ok);
    ASSERT_TRUE(connection.Rollback().ok);
    EXPECT_EQ(CountRows(connection, table), 2);
}

TEST_P(OdbcDsnTest, ClosingWithAnOpenTransactionDropsIt) {
    // The table is created while autocommit is still on, so only the insert belongs to the open
    // transaction.
    ASSERT_TRUE(connection.ExecuteDirect("CREATE TABLE " + table + " (id INTEGER)").ok);
    OdbcStatement insert(connection);
    ASSERT_TRUE(connection.SetAutoCommit(false).ok);
    ASSERT_TRUE(insert.Prepare("INSERT INTO " + table + " (id) VALUES (1)").ok);
    ASSERT_TRUE(insert.Execute().ok);
    // Closed without Commit, so the reopened connection counts 0 rows while the table stays.
    connection.Close();
    // The statement lost its driver handle with the connection and says so.
    EXPECT_FALSE(insert.IsPrepared());
    EXPECT_FALSE(insert.Execute().ok);

    ASSERT_TRUE(connection.Open(std::string("DSN=") + GetParam().dsn).ok);
    EXPECT_EQ(CountRows(connection, table), 0);
}

INSTANTIATE_TEST_SUITE_P(Odbc, OdbcDsnTest, ::testing::ValuesIn(kTestDsns), DsnName);

class OdbcConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server = OdbcTestServer(error);
        ASSERT_NE(server, nullptr) << error;
    }
    const TestPostgres* server = nullptr;
};

TEST_F(OdbcConnectionTest, ReadOnlyDataSourceSaysSoAndRefusesChanges) {
    OdbcConnection connection;
    ASSERT_TRUE(connection.Open("DSN=orvane_pg_ro").ok) << connection.LastError();
    // The read-only source reports it, refuses CREATE with a text, and still answers a SELECT.
    EXPECT_TRUE(connection.IsReadOnly());
    OdbcResult create =
        connection.ExecuteDirect("CREATE TABLE " + UniqueTable("orvane_ro") + " (id INTEGER)");
    EXPECT_FALSE(create.ok);
    EXPECT_FALSE(create.error.empty());
    OdbcRows rows;
    EXPECT_TRUE(QueryAll(connection, "SELECT 1", rows).ok) << connection.LastError();
}

TEST_F(OdbcConnectionTest, UnknownDataSourceGivesTheDriverManagersText) {
    OdbcConnection connection;
    OdbcResult result = connection.Open("DSN=orvane_no_such_source");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(connection.IsOpen());
    // IM002 comes from the driver manager, as the source name is not found before any driver
    // loads.
    EXPECT_EQ(result.sqlState, "IM002");
    EXPECT_NE(result.error.find("Data source name not found"), std::string::npos) << result.error;
    EXPECT_EQ(connection.LastError(), result.error);
}

TEST_F(OdbcConnectionTest, PasswordsNeverReachAnErrorText) {
    // PostgreSQL repeats a relation's name in its error; here the name is the password that the
    // data source's entry holds.
    OdbcConnection pg;
    ASSERT_TRUE(pg.Open("DSN=orvane_pg").ok) << pg.LastError();
    // The password from the data source's entry, quoted as a relation name, must come back masked
    // as "***".
    OdbcResult fromEntry = pg.ExecuteDirect("SELECT * FROM \"" + server->password + "\"");
    ASSERT_FALSE(fromEntry.ok);
    EXPECT_EQ(fromEntry.error.find(server->password), std::string::npos) << fromEntry.error;
    EXPECT_NE(fromEntry.error.find("***"), std::string::npos) << fromEntry.error;
    EXPECT_EQ(pg.LastError().find(server->password), std::string::npos);

    // The SQLite driver ignores a password in the connection string; it is still kept out.
    OdbcConnection sqlite;
    // Braces let the value hold a ';'; the value must be kept out of the text even though the
    // driver ignores it.
    ASSERT_TRUE(sqlite.Open("DSN=orvane_sqlite;PWD={zebra;quokka}").ok) << sqlite.LastError();
    OdbcResult fromString = sqlite.ExecuteDirect("SELECT * FROM \"zebra;quokka\"");
    ASSERT_FALSE(fromString.ok);
    EXPECT_EQ(fromString.error.find("zebra;quokka"), std::string::npos) << fromString.error;
}

TEST(OdbcConnectionString, SecretsAreThePasswordValues) {
    const struct {
        const char* text;
        std::vector<std::string> secrets;
    } cases[] = {
        {"DSN=x;UID=u;PWD=abc", {"abc"}},
        {"DSN=x; pwd = s1 ;UID=u", {"s1"}},
        {"Driver={PostgreSQL Unicode};Password={a;b}}c};Port=1", {"a;b}c"}},
        {"PWD=one;Password=two", {"one", "two"}},
        {"DSN=x;UID=pwd;PWD=", {}},
        {"DSN=Orvane", {}},
        {"", {}},
    };
    // Traces: keys PWD and Password match in any case; spaces around key and value are trimmed ("
    // pwd = s1 " gives s1); "}}" inside braces becomes "}"; both keys are collected in order; an
    // empty value or a UID of "pwd" gives no secret.
    for (const auto& c : cases) EXPECT_EQ(ConnectionStringSecrets(c.text), c.secrets) << c.text;
}

TEST_F(OdbcConnectionTest, ServerThatNeverAnswersFailsTheOpen) {
    // The socket accepts but never answers, so only the one-second open timeout ends the attempt.
    LocalSocket silent(true);  // accepts, never answers
    OdbcConnection connection;
    OdbcResult result = connection.Open(
        "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + std::to_string(silent.Port()) +
            ";Database=x;Username=u;Password=hunter2xyz;SSLmode=disable",
        std::chrono::seconds(1));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(connection.IsOpen());
    // 08001 for a failed connect, with the password from the string kept out of the text.
    EXPECT_EQ(result.sqlState, "08001") << result.error;
    EXPECT_EQ(result.error.find("hunter2xyz"), std::string::npos) << result.error;
}

// Stops a cluster that the test started, whatever the test's outcome.
struct ClusterGuard {
    const TestPostgres& cluster;
    // Runs on every exit from the test, early ASSERT returns included.
    ~ClusterGuard() { cluster.Run("stop"); }
};

TEST_F(OdbcConnectionTest, LostServerFailsAndAFreshOpenWorksAfterItsRestart) {
    // A cluster of its own inside the fixture's folder, so stopping it disturbs no other test.
    TestPostgres own;
    // A folder of its own per process inside the fixture's state folder.
    own.stateDir = server->stateDir + "/restart-" + std::to_string(::getpid());
    // Declared after own, so it is destroyed first and stops the cluster while own is still alive.
    ClusterGuard guard{own};
    ASSERT_TRUE(own.Run("start"));
    std::string error;
    ASSERT_TRUE(own.Load(own.stateDir, error)) << error;
    // While this is in scope, orvane_pg refers to the private cluster's files.
    ScopedEnv userSources("ODBCINI", own.odbcIni);

    OdbcConnection connection;
    ASSERT_TRUE(connection.Open("DSN=orvane_pg").ok) << connection.LastError();
    OdbcStatement query(connection);
    ASSERT_TRUE(query.Prepare("SELECT 1").ok) << connection.LastError();
    ASSERT_TRUE(query.Execute().ok) << connection.LastError();

    // After the pause the next Execute fails and the connection is marked dead.
    ASSERT_TRUE(own.Run("pause"));
    OdbcResult lost = query.Execute();
    EXPECT_FALSE(lost.ok);
    EXPECT_FALSE(lost.error.empty());
    EXPECT_TRUE(connection.IsConnectionDead());
    // Every later call says the connection is gone.
    OdbcResult again = connection.ExecuteDirect("SELECT 1");
    EXPECT_FALSE(again.ok);
    // 08S01 for a lost link, unlike the 08001 of a failed connect below.
    EXPECT_EQ(again.sqlState, "08S01") << again.error;

    OdbcResult down = connection.Open("DSN=orvane_pg");
    EXPECT_FALSE(down.ok);
    EXPECT_EQ(down.sqlState, "08001") << down.error;
    EXPECT_FALSE(connection.IsOpen());

    ASSERT_TRUE(own.Run("resume"));
    OdbcResult back = connection.Open("DSN=orvane_pg");
    ASSERT_TRUE(back.ok) << back.error;
    // The statement lost its handle with the connection, so it must be prepared again before
    // Execute.
    ASSERT_TRUE(query.Prepare("SELECT 1").ok) << connection.LastError();
    EXPECT_TRUE(query.Execute().ok) << connection.LastError();
}

}  // namespace
