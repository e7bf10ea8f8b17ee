/*
 * Manages user ODBC data sources in a scratch ODBCINI and checks each step through real
 * connections: a SQLite source is added, listed, connected, renamed and removed. A PostgreSQL
 * source keeps its password only in the secret store, which must be handed to
 * SetDataSourcePasswordStore before a connection can log in. Names with reserved characters are
 * refused before anything is written, and drivers are mapped to databases both by registered name
 * and by library. The fixture looks up the test cluster and opens the secret service before
 * pointing ODBCINI at its own file, and it clears the password store after each test.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "odbc/OdbcTestServer.h"
#include "platform/odbc/OdbcDataSourceConfig.h"
#include "platform/secrets/SecretStore.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

// User data sources written in a throw-away ODBCINI, connected through OdbcConnection: the
// test PostgreSQL cluster (postgres.sh) and the private keyring (keyring.sh) both run.
namespace {

// The cluster of this build's ODBC tests (the environment of this program is the keyring's).
const TestPostgres* PostgresServer(std::string& error) {
    ::setenv("ORVANE_TEST_STATE", ORVANE_POSTGRES_STATE, 0);
    // setenv with 0 leaves an ORVANE_TEST_STATE already in the environment as it is.
    return OdbcTestServer(error);
}

class OdbcDataSourceConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Members are initialised before SetUp, so both lookups have already run; a missing
        // cluster or secret service fails the test here.
        ASSERT_NE(server, nullptr) << serverError;
        ASSERT_NE(store, nullptr) << "no secret service: run under servers/keyring.sh";
    }
    // Clears the store given to SetDataSourcePasswordStore, so the next test starts without one
    // and an Open without a password fails as intended.
    void TearDown() override { SetDataSourcePasswordStore(nullptr); }

    // The result points into sources and is valid only while that vector lives; it is null when no
    // source has exactly this name.
    static const OdbcDataSource* Find(const std::vector<OdbcDataSource>& sources,
                                      const std::string& name) {
        for (const OdbcDataSource& source : sources) {
            if (source.name == name) return &source;
        }
        return nullptr;
    }

    // A failed listing records a test failure and still returns whatever was gathered.
    std::vector<OdbcDataSource> Sources() {
        std::vector<OdbcDataSource> sources;
        EXPECT_TRUE(ListDataSources(sources).ok);
        return sources;
    }

    // The password is not part of the spec; it goes to WriteUserDataSource as its own argument.
    UserDataSourceSpec PostgresSpec(const std::string& name) const {
        UserDataSourceSpec spec;
        spec.name = name;
        spec.database = DataSourceDatabase::PostgreSQL;
        spec.description = "test cluster";
        spec.server = "127.0.0.1";
        spec.port = std::to_string(server->port);
        spec.databaseName = server->database;
        spec.user = server->user;
        return spec;
    }

    // Before the user file below: the server points ODBCINI at its own.
    std::string serverError;
    const TestPostgres* server = PostgresServer(serverError);
    std::unique_ptr<ISecretStore> store = OpenSecretService();
    TempDir home;
    // Declared last, so ODBCINI is switched to the scratch file only after the cluster lookup has
    // set its own.
    ScopedEnv userSources{"ODBCINI", home / "odbc.ini"};
};

TEST_F(OdbcDataSourceConfigTest, SqliteSourceIsAddedConnectedEditedAndRemoved) {
    UserDataSourceSpec spec;
    spec.name = "dsn test sqlite";
    spec.description = "first";
    spec.file = home / "data/first.db";
    // No old name is given, so this adds a new source; the database file and its missing folder
    // must be created.
    OdbcResult written = WriteUserDataSource(spec, "", store.get());
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_TRUE(std::filesystem::is_regular_file(spec.file)) << "created when missing";

    const OdbcDataSource* listed = nullptr;
    auto sources = Sources();
    listed = Find(sources, spec.name);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->kind, OdbcDataSourceKind::User);
    EXPECT_EQ(listed->driver, "SQLite3");
    EXPECT_EQ(listed->description, "first");
    // User sources are listed alongside the system ones, not instead of them.
    ASSERT_NE(Find(sources, "orvane_sqlite_system"), nullptr) << "system sources still listed";

    OdbcConnection connection;
    ASSERT_TRUE(connection.Open("DSN=" + spec.name).ok) << connection.LastError();
    EXPECT_EQ(connection.DbmsName(), "SQLite");
    // Creating a table shows that the connection opened the configured file for writing.
    ASSERT_TRUE(connection.ExecuteDirect("CREATE TABLE probe (id INTEGER)").ok);
    connection.Close();

    // Renamed and pointed at another file: the old name is gone, the new one reads back.
    UserDataSourceSpec edited = spec;
    edited.name = "dsn_test_sqlite2";
    edited.description = "second";
    edited.file = home / "other/second.db";
    // The fourth argument names the source being replaced, which turns the write into an edit and
    // a rename.
    written = WriteUserDataSource(edited, "", store.get(), spec.name);
    ASSERT_TRUE(written.ok) << written.error;
    sources = Sources();
    EXPECT_EQ(Find(sources, spec.name), nullptr);
    UserDataSourceSpec read;
    ASSERT_TRUE(ReadUserDataSource(edited.name, read).ok);
    EXPECT_EQ(read.database, DataSourceDatabase::SQLite);
    EXPECT_EQ(read.file, edited.file);
    EXPECT_EQ(read.description, "second");
    ASSERT_TRUE(connection.Open("DSN=" + edited.name).ok) << connection.LastError();
    connection.Close();

    ASSERT_TRUE(RemoveUserDataSource(edited.name, store.get()).ok);
    EXPECT_EQ(Find(Sources(), edited.name), nullptr);
    // A second removal fails because the name is gone. A system source cannot be removed through
    // the user file.
    EXPECT_FALSE(RemoveUserDataSource(edited.name, store.get()).ok);
    EXPECT_FALSE(RemoveUserDataSource("orvane_sqlite_system", store.get()).ok)
        << "system sources are read-only";
}

TEST_F(OdbcDataSourceConfigTest, PostgresPasswordIsKeptInTheStoreAndUsedToConnect) {
    UserDataSourceSpec spec = PostgresSpec("dsn_test_pg");
    OdbcResult written = WriteUserDataSource(spec, server->password, store.get());
    ASSERT_TRUE(written.ok) << written.error;

    // The file holds the connection details in plain text but never the password.
    const std::string file = ReadFileText(home / "odbc.ini");
    EXPECT_EQ(file.find(server->password), std::string::npos) << file;
    EXPECT_NE(file.find("Servername=127.0.0.1"), std::string::npos) << file;
    // A fresh service connection reads back what the write stored, under
    // DataSourceSecretHost(name) and the user.
    auto kept = OpenSecretService()->Lookup(DataSourceSecretHost(spec.name), spec.user);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, server->password);

    // Without the store the server refuses; with it the password reaches the connection.
    OdbcConnection connection;
    EXPECT_FALSE(connection.Open("DSN=dsn_test_pg").ok);
    // From here Open can fetch the password from the store.
    SetDataSourcePasswordStore(OpenSecretService());
    OdbcResult opened = connection.Open("DSN=dsn_test_pg");
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(connection.DbmsName(), "PostgreSQL");
    connection.Close();

    // Edited to a wrong database: the failure says what the server answered, password hidden.
    spec.databaseName = "no_such_database";
    // Passing the same name as the old name edits the source in place.
    ASSERT_TRUE(WriteUserDataSource(spec, server->password, store.get(), spec.name).ok);
    opened = connection.Open("DSN=dsn_test_pg");
    ASSERT_FALSE(opened.ok);
    EXPECT_NE(opened.error.find("no_such_database"), std::string::npos) << opened.error;
    // The server's answer names the missing database, and the password is not echoed in it.
    EXPECT_EQ(opened.error.find(server->password), std::string::npos) << opened.error;

    // Renamed: the password moves with it, none stays under the old name.
    const std::string oldName = spec.name;
    spec.name = "dsn_test_pg2";
    // After the rename, the password is found only under the new name's key.
    ASSERT_TRUE(WriteUserDataSource(spec, server->password, store.get(), oldName).ok);
    EXPECT_FALSE(OpenSecretService()->Lookup(DataSourceSecretHost(oldName), spec.user));
    EXPECT_TRUE(OpenSecretService()->Lookup(DataSourceSecretHost(spec.name), spec.user));

    ASSERT_TRUE(RemoveUserDataSource(spec.name, store.get()).ok);
    // Removal deletes the stored password as well as the file entry.
    EXPECT_FALSE(OpenSecretService()->Lookup(DataSourceSecretHost(spec.name), spec.user));
    EXPECT_EQ(Find(Sources(), spec.name), nullptr);
}

// Each name is refused both by the check alone and by a write. The list covers the empty and blank
// names, brackets, braces, parentheses, punctuation, the backslash, and leading or trailing
// spaces.
TEST_F(OdbcDataSourceConfigTest, NamesWithReservedCharactersAreRefused) {
    for (const char* name : {"", " ", "a[b", "a]b", "a{b", "a}b", "a(b", "a)b", "a,b", "a;b", "a?b",
                             "a*b", "a=b", "a!b", "a@b", "a\\b", " lead", "trail "}) {
        EXPECT_FALSE(DataSourceNameProblem(name).empty()) << "'" << name << "'";
        UserDataSourceSpec spec;
        spec.name = name;
        spec.file = home / "refused.db";
        EXPECT_FALSE(WriteUserDataSource(spec, "", store.get()).ok) << "'" << name << "'";
    }
    // Inner spaces, hyphens, dots and underscores are allowed.
    for (const char* name : {"Orvane", "log pg", "db-1.main_2"}) {
        EXPECT_EQ(DataSourceNameProblem(name), "") << name;
    }
    // No refused name left a section in the file: either the file is absent or it has no '['.
    EXPECT_FALSE(std::filesystem::exists(home / "odbc.ini") &&
                 ReadFileText(home / "odbc.ini").find('[') != std::string::npos);
}

TEST_F(OdbcDataSourceConfigTest, InstalledDriversAreFoundPerDatabase) {
    std::vector<OdbcDriver> drivers;
    ASSERT_TRUE(ListDrivers(drivers).ok);
    const auto folders = OdbcDriverFolders();
    EXPECT_EQ(FindDatabaseDriver(DataSourceDatabase::SQLite, drivers, folders), "SQLite3");
    EXPECT_EQ(FindDatabaseDriver(DataSourceDatabase::PostgreSQL, drivers, folders),
              "PostgreSQL Unicode");
    // Unregistered: the library in a driver folder.
    std::string library = FindDatabaseDriver(DataSourceDatabase::PostgreSQL, {}, folders);
    EXPECT_EQ(std::filesystem::path(library).filename(), "psqlodbcw.so") << library;
    // With only the scratch home as a folder and no registered MariaDB driver, the lookup yields
    // an empty string.
    EXPECT_EQ(FindDatabaseDriver(DataSourceDatabase::MariaDB, drivers, {home.Path()}), "");

    // Starting from SQLite shows that a successful lookup overwrites database.
    DataSourceDatabase database = DataSourceDatabase::SQLite;
    ASSERT_TRUE(DriverDatabase("PostgreSQL Unicode", drivers, database));
    EXPECT_EQ(database, DataSourceDatabase::PostgreSQL);
    // A library path works as well as a registered driver name.
    ASSERT_TRUE(DriverDatabase("/usr/lib/odbc/libmaodbc.so", drivers, database));
    EXPECT_EQ(database, DataSourceDatabase::MariaDB);
    // An unknown driver gives false.
    EXPECT_FALSE(DriverDatabase("Unknown", drivers, database));

    // A user source of the same name is not added twice.
    UserDataSourceSpec spec;
    spec.name = "twice";
    spec.file = home / "twice.db";
    ASSERT_TRUE(WriteUserDataSource(spec, "", store.get()).ok);
    // Adding the same name again fails; naming it as the old name makes the same write an edit.
    EXPECT_FALSE(WriteUserDataSource(spec, "", store.get()).ok);
    EXPECT_TRUE(WriteUserDataSource(spec, "", store.get(), "twice").ok);
}

}  // namespace
