#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/odbc/OdbcDataSources.h"

class ISecretStore;

// Adding, editing and removing user data sources ($ODBCINI, default ~/.odbc.ini) through
// unixODBC's installer calls. System data sources are never written. A PostgreSQL or MariaDB
// password goes to the secret store, never into the file; OdbcConnection::Open fetches it
// when it connects to that data source by name.

enum class DataSourceDatabase { SQLite, PostgreSQL, MariaDB };

// Everything the Add/Edit dialog asks for one user data source.
struct UserDataSourceSpec {
    std::string name;
    DataSourceDatabase database = DataSourceDatabase::SQLite;
    std::string driver;  // registered driver name or library path; empty: the installed one
    std::string description;
    std::string file;  // SQLite: the database file, created when missing
    std::string server, port, databaseName, user;  // PostgreSQL and MariaDB
};

// Empty when name can be a data source name; else why not (ODBC reserves []{}(),;?*=!@\).
std::string DataSourceNameProblem(const std::string& name);

// The driver to name for a new data source of that database: a registered driver using its
// library, else the library's path in one of the folders; empty when it is not installed.
std::string FindDatabaseDriver(DataSourceDatabase database,
                               const std::vector<OdbcDriver>& registered,
                               const std::vector<std::string>& folders);
// Which database a driver (registered name or library path) serves; false when unknown.
bool DriverDatabase(const std::string& driver, const std::vector<OdbcDriver>& registered,
                    DataSourceDatabase& database);

// Reads a user data source back as the dialog shows it.
OdbcResult ReadUserDataSource(const std::string& name, UserDataSourceSpec& spec);

// Writes spec as a user data source. oldName, when given and different, is the source being
// renamed and is removed. A SQLite database file (and its folder) is created when missing.
// The password is kept in store under the data source and user; an empty one is removed.
OdbcResult WriteUserDataSource(const UserDataSourceSpec& spec, const std::string& password,
                               ISecretStore* store, const std::string& oldName = {});

// Removes a user data source and its stored password.
OdbcResult RemoveUserDataSource(const std::string& name, ISecretStore* store);

// The secret store key of a data source's password: its "host" part.
std::string DataSourceSecretHost(const std::string& name);

// The store OdbcConnection::Open asks for the password of a "DSN=name" connection string
// that carries none. The ODBC layer owns it and calls it under a lock of its own, so give it
// an instance that no other thread uses. Null turns the lookup off.
void SetDataSourcePasswordStore(std::unique_ptr<ISecretStore> store);

// connectionString with PWD added from the password store when it names a data source by DSN,
// has no PWD of its own and a password is stored for it and its user.
std::string WithStoredPassword(const std::string& connectionString);
