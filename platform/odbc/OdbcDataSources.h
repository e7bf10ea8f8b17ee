#pragma once

#include <string>
#include <vector>

#include "platform/odbc/OdbcConnection.h"

// Data sources and drivers as unixODBC knows them: user data sources from $ODBCINI (default
// ~/.odbc.ini), system ones and the driver list from $ODBCSYSINI (default /etc). unixODBC reads
// ODBCSYSINI once per process, so it must be set before the first ODBC call. Safe to call from
// any thread: the calls that switch unixODBC's process-wide file choice are serialized.

enum class OdbcDataSourceKind { User, System };

struct OdbcDataSource {
    std::string name;
    std::string driver;       // the driver it names, as registered (or a library path)
    std::string description;  // its Description entry; may be empty
    OdbcDataSourceKind kind = OdbcDataSourceKind::User;
};

struct OdbcDriver {
    std::string name;     // as registered, e.g. "SQLite3"
    std::string library;  // its Driver entry, a path or a bare file name
};

// User data sources first, then system ones, each in the order of their file.
OdbcResult ListDataSources(std::vector<OdbcDataSource>& sources);
OdbcResult ListDrivers(std::vector<OdbcDriver>& drivers);

// One entry of a data source's section (user file first, then system); empty when missing.
std::string DataSourceSetting(const std::string& dataSource, const std::string& key);

// The name of the embedded default data source.
inline constexpr const char* kDefaultDataSourceName = "Orvane";

// Folders where driver libraries are installed on Debian and elsewhere.
std::vector<std::string> OdbcDriverFolders();

// What a new data source should name as its SQLite 3 driver: the registered driver whose
// library is the SQLite 3 one ("SQLite3" preferred), else the path of that library in one of
// the folders; empty when there is none.
std::string FindSqliteDriver(const std::vector<OdbcDriver>& registered,
                             const std::vector<std::string>& folders);

// Registers `name` as a user data source for the SQLite 3 driver on databasePath (write-ahead
// journal, normal sync), creating the database's folder, unless a user or system data source
// of that name already exists, which is left as it is. created tells which happened.
OdbcResult EnsureDefaultSqliteDataSource(const std::string& databasePath,
                                         const std::string& name = kDefaultDataSourceName,
                                         bool* created = nullptr);
