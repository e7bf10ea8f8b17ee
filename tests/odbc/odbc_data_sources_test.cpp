/*
 * Tests listing of ODBC data sources and drivers against the configuration that OdbcTestServer
 * prepares, reading single settings from it, creating a default SQLite user source, and choosing a
 * SQLite driver. SetUp must get a server before any test body runs, and the expected source and
 * driver names match that configuration. Tests that write a user file point ODBCINI through
 * ScopedEnv at a file inside a fresh TempDir, and then use ListDataSources or an ODBC connection
 * to check what EnsureDefaultSqliteDataSource wrote.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "odbc/OdbcTestServer.h"
#include "platform/odbc/OdbcDataSources.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

class OdbcDataSourcesTest : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp stops the test before its body runs and prints the error that
    // OdbcTestServer filled in.
    void SetUp() override {
        std::string error;
        server = OdbcTestServer(error);
        ASSERT_NE(server, nullptr) << error;
    }

    // Linear scan that compares names exactly. It returns the first match as a pointer into the
    // vector, which stays valid only while the vector is unchanged, and returns nullptr if no name
    // matches.
    static const OdbcDataSource* Find(const std::vector<OdbcDataSource>& sources,
                                      const std::string& name) {
        for (const OdbcDataSource& source : sources) {
            if (source.name == name) return &source;
        }
        return nullptr;
    }

    // SetUp sets this, so it is non-null in every test body that runs.
    const TestPostgres* server = nullptr;
};

TEST_F(OdbcDataSourcesTest, ListsUserAndSystemSourcesWithTheirDescriptions) {
    std::vector<OdbcDataSource> sources;
    OdbcResult result = ListDataSources(sources);
    ASSERT_TRUE(result.ok) << result.error;
    // Each entry must be present with the same driver, description and kind. The size check below
    // also fails on any extra or duplicate source.
    const struct {
        const char* name;
        const char* driver;
        const char* description;
        OdbcDataSourceKind kind;
    } expected[] = {
        {"orvane_pg", "PostgreSQL Unicode", "Orvane test PostgreSQL", OdbcDataSourceKind::User},
        {"orvane_pg_ro", "PostgreSQL Unicode", "Orvane test PostgreSQL, read-only",
         OdbcDataSourceKind::User},
        {"orvane_sqlite", "SQLite3", "Orvane test SQLite", OdbcDataSourceKind::User},
        {"orvane_sqlite_system", "SQLite3", "Orvane test system data source",
         OdbcDataSourceKind::System},
    };
    for (const auto& e : expected) {
        const OdbcDataSource* source = Find(sources, e.name);
        ASSERT_NE(source, nullptr) << e.name;
        EXPECT_EQ(source->driver, e.driver) << e.name;
        EXPECT_EQ(source->description, e.description) << e.name;
        EXPECT_EQ(source->kind, e.kind) << e.name;
    }
    // Find alone only proves presence. With four expected entries, a fifth source of any name
    // makes this comparison fail.
    EXPECT_EQ(sources.size(), std::size(expected));
}

TEST_F(OdbcDataSourcesTest, DriversAndSettingsAreRead) {
    std::vector<OdbcDriver> drivers;
    ASSERT_TRUE(ListDrivers(drivers).ok);
    // Indexes 0 and 1 below rely on ListDrivers returning exactly these two drivers in this order.
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_EQ(drivers[0].name, "PostgreSQL Unicode");
    // Only the file name is compared, because the directory depends on where the driver is
    // installed.
    EXPECT_EQ(std::filesystem::path(drivers[0].library).filename(), "psqlodbcw.so");
    EXPECT_EQ(drivers[1].name, "SQLite3");
    EXPECT_TRUE(std::filesystem::exists(drivers[1].library)) << drivers[1].library;

    EXPECT_EQ(DataSourceSetting("orvane_sqlite", "JournalMode"), "WAL");
    EXPECT_EQ(DataSourceSetting("orvane_pg_ro", "ReadOnly"), "1");
    EXPECT_EQ(DataSourceSetting("orvane_sqlite_system", "Driver"), "SQLite3");
    // A missing key and a missing source both give an empty string rather than an error, so
    // callers cannot tell them apart from a key whose value is empty.
    EXPECT_EQ(DataSourceSetting("orvane_sqlite", "NoSuchKey"), "");
    EXPECT_EQ(DataSourceSetting("orvane_no_such_source", "Driver"), "");
}

// One value of a SQLite pragma through the data source.
std::string Pragma(OdbcConnection& connection, const std::string& name) {
    OdbcRows rows;
    OdbcResult result = QueryAll(connection, "PRAGMA " + name, rows);
    // A failed query, any row count other than one, or a NULL cell returns the error text in
    // parentheses, so a failing EXPECT_EQ shows the reason instead of an empty value.
    if (!result.ok || rows.rows.size() != 1 || !rows.rows[0][0]) return "(" + result.error + ")";
    return *rows.rows[0][0];
}

TEST_F(OdbcDataSourcesTest, DefaultSourceIsCreatedOnceAndWorks) {
    TempDir home;
    // From here on the user-source file is the one inside the temporary folder, so the shared test
    // configuration is not changed.
    ScopedEnv userSources("ODBCINI", home / "odbc.ini");
    // The folder "data/Orvane" does not exist yet. The directory check below shows that the call
    // creates the parent folders.
    const std::string database = home / "data/Orvane/orvane.db";

    bool created = false;
    OdbcResult result = EnsureDefaultSqliteDataSource(database, kDefaultDataSourceName, &created);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(created);
    EXPECT_TRUE(std::filesystem::is_directory(home / "data/Orvane"));
    std::vector<OdbcDataSource> sources;
    ASSERT_TRUE(ListDataSources(sources).ok);
    const OdbcDataSource* source = Find(sources, "Orvane");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->kind, OdbcDataSourceKind::User);
    EXPECT_EQ(source->driver, "SQLite3");
    EXPECT_FALSE(source->description.empty());

    OdbcConnection connection;
    // Opening by name through the driver manager shows that the new entry is complete enough to
    // connect with.
    ASSERT_TRUE(connection.Open("DSN=Orvane").ok) << connection.LastError();
    EXPECT_EQ(connection.DbmsName(), "SQLite");
    // Creating a table makes the driver write the database file, which is checked once the
    // connection is closed.
    ASSERT_TRUE(connection.ExecuteDirect("CREATE TABLE probe (id INTEGER)").ok);
    // The journal and sync settings come from the data source entry and are applied when the
    // connection opens.
    EXPECT_EQ(Pragma(connection, "journal_mode"), "wal");
    EXPECT_EQ(Pragma(connection, "synchronous"), "1");  // NORMAL
    connection.Close();
    EXPECT_TRUE(std::filesystem::is_regular_file(database));

    // The file is captured before the second call. Equal bytes afterwards show that a source that
    // already exists is not rewritten.
    const std::string written = ReadFileText(home / "odbc.ini");
    ASSERT_TRUE(EnsureDefaultSqliteDataSource(database, kDefaultDataSourceName, &created).ok);
    EXPECT_FALSE(created);
    EXPECT_EQ(ReadFileText(home / "odbc.ini"), written);
}

TEST_F(OdbcDataSourcesTest, ExistingSourceOfThatNameIsLeftAlone) {
    TempDir home;
    // The section "[orvane]" differs only in case from the first name tried below.
    const std::string ini = "[orvane]\nDriver=PostgreSQL Unicode\nDatabase=elsewhere\n";
    WriteFileText(home / "odbc.ini", ini);
    ScopedEnv userSources("ODBCINI", home / "odbc.ini");
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"Orvane", "a user source, names compared regardless of case"},
        {"orvane_sqlite_system", "a system source"},
    };
    for (const auto& c : cases) {
        // created starts as true so the test can see that the call sets it to false.
        bool created = true;
        OdbcResult result = EnsureDefaultSqliteDataSource(home / "new.db", c.name, &created);
        EXPECT_TRUE(result.ok) << c.why << ": " << result.error;
        EXPECT_FALSE(created) << c.why;
        EXPECT_EQ(ReadFileText(home / "odbc.ini"), ini) << c.why;
        // The database path is never touched, so the call returns before it creates any file.
        EXPECT_FALSE(std::filesystem::exists(home / "new.db")) << c.why;
    }
}

TEST_F(OdbcDataSourcesTest, UnwritableUserFileIsReported) {
    TempDir home;
    // A folder where the file should be: nothing can be written there.
    std::filesystem::create_directories(home / "odbc.ini");
    ScopedEnv userSources("ODBCINI", home / "odbc.ini");
    bool created = true;
    // The call must fail, give a non-empty reason, and report nothing created.
    OdbcResult result = EnsureDefaultSqliteDataSource(home / "orvane.db", "Orvane", &created);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(created);
}

// The cases expect this order: a driver registered exactly as "SQLite3" wins even when listed
// second; otherwise a registered driver whose library is a sqlite3odbc build; otherwise the path
// of the first folder holding libsqlite3odbc.so; otherwise an empty string.
TEST(OdbcSqliteDriver, RegisteredNameFirstThenTheLibrary) {
    TempDir dir;
    // An empty file is enough, because the cases expect only its path to be found.
    WriteFileText(dir / "odbc/libsqlite3odbc.so", "");
    // The folder "none" is never created, and it comes first so the search has to pass over a
    // missing folder.
    const std::vector<std::string> withLibrary = {dir / "none", dir / "odbc"};
    const std::vector<std::string> withoutLibrary = {dir / "none"};
    const OdbcDriver pg{"PostgreSQL Unicode", "psqlodbcw.so"};
    const OdbcDriver sqlite2{"SQLite", "libsqliteodbc.so"};
    const struct {
        std::vector<OdbcDriver> registered;
        const std::vector<std::string>* folders;
        std::string expected;
    } cases[] = {
        {{pg, {"SQLite3", "libsqlite3odbc.so"}}, &withLibrary, "SQLite3"},
        {{{"Local SQLite", "/opt/lib/libsqlite3odbc-0.9998.so"}, {"SQLite3", "libsqlite3odbc.so"}},
         &withLibrary,
         "SQLite3"},
        {{pg, {"Local SQLite", "/opt/lib/libsqlite3odbc-0.9998.so"}}, &withLibrary, "Local SQLite"},
        {{pg, sqlite2}, &withLibrary, dir / "odbc/libsqlite3odbc.so"},
        {{}, &withLibrary, dir / "odbc/libsqlite3odbc.so"},
        {{pg, sqlite2}, &withoutLibrary, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindSqliteDriver(c.registered, *c.folders), c.expected)
            << "with " << c.registered.size() << " registered";
    }
}

}  // namespace
