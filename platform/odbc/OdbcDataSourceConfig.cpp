/*
 * Manages per-user ODBC data sources for SQLite, PostgreSQL and MariaDB. It checks names, finds an
 * installed driver, and reads and rewrites a source's odbc.ini section under OdbcIniMutex in
 * user-DSN mode. Passwords of non-SQLite sources go to a secret store under the host "odbc:" plus
 * the name and the source's user, never to the file. WithStoredPassword, which
 * OdbcConnection::Open calls, looks the password up in a process-wide store installed by
 * SetDataSourcePasswordStore and appends it to the connection string.
 */
#include "platform/odbc/OdbcDataSourceConfig.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/odbc/OdbcIni.h"
#include "platform/secrets/SecretStore.h"

namespace {

// The library file names each database's driver is installed as.
bool IsDriverLibrary(DataSourceDatabase database, const std::string& library) {
    // Only the file name is compared, as a prefix, so psqlodbcw.so and psqlodbca.so in any folder
    // both count as PostgreSQL.
    std::string file = std::filesystem::path(library).filename().string();
    auto startsWith = [&](const char* prefix) { return file.rfind(prefix, 0) == 0; };
    switch (database) {
        case DataSourceDatabase::SQLite:
            return startsWith("libsqlite3odbc");
        case DataSourceDatabase::PostgreSQL:
            return startsWith("psqlodbc");
        case DataSourceDatabase::MariaDB:
            return startsWith("libmaodbc") || startsWith("libmyodbc");
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

// Preferred file in a folder, e.g. the Unicode PostgreSQL driver over the ANSI one.
std::vector<const char*> LibraryFiles(DataSourceDatabase database) {
    // Order matters: FindDatabaseDriver takes the first file of this list that any folder holds.
    switch (database) {
        case DataSourceDatabase::SQLite:
            return {"libsqlite3odbc.so"};
        case DataSourceDatabase::PostgreSQL:
            return {"psqlodbcw.so", "psqlodbca.so"};
        case DataSourceDatabase::MariaDB:
            return {"libmaodbc.so"};
    }
    return {};
}

// Each database's entries, as its driver reads them.
struct Keys {
    const char* server;
    const char* port;
    const char* database;
    const char* user;
};

Keys KeysOf(DataSourceDatabase database) {
    // MariaDB's driver uses upper-case keys; the other databases get the mixed-case names, which
    // only the non-SQLite paths here read.
    if (database == DataSourceDatabase::MariaDB) return {"SERVER", "PORT", "DATABASE", "USER"};
    return {"Servername", "Port", "Database", "Username"};
}

bool SameName(const std::string& a, const std::string& b) {
    // strcasecmp ignores ASCII case only.
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Whether the user file has a section of that name (unixODBC matches regardless of case).
bool UserSourceExists(const std::string& name) {
    std::vector<OdbcDataSource> sources;
    // A failed listing counts as no such source.
    if (!ListDataSources(sources).ok) return false;
    for (const OdbcDataSource& source : sources) {
        if (source.kind == OdbcDataSourceKind::User && SameName(source.name, name)) return true;
    }
    return false;
}

OdbcResult CreateDatabaseFile(const std::string& path) {
    if (path.empty()) return OdbcResult::Failure("no database file was given");
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // An existing folder is not an error; ec is set only when creation fails.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) return OdbcResult::Failure("cannot create " + folder.string() + ": " + ec.message());
    // An empty file is an empty SQLite database; an existing one is left as it is.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return OdbcResult::Failure("cannot create " + path + ": " +
                                   std::error_code(errno, std::generic_category()).message());
    }
    ::close(fd);
    return {};
}

std::mutex& PasswordStoreMutex() {
    // Function-local statics are created on first use, whatever the order of static
    // initialisation.
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<ISecretStore>& PasswordStore() {
    static std::unique_ptr<ISecretStore> store;
    return store;
}

std::string Trimmed(const std::string& text) {
    // Strips only spaces and tabs, unlike the connection parser's whitespace trim.
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// A value of a simple connection string ("KEY=value;..."), regardless of the key's case.
std::string ConnectionValue(const std::string& text, const char* key) {
    size_t at = 0;
    // The <= lets a trailing empty segment be read; when no ";" remains, stop is the end and at
    // passes it. For example, "DSN = x ; UID=u" gives "x" for DSN. Braces are not understood, so a
    // braced value containing ";" is cut there.
    while (at <= text.size()) {
        size_t stop = std::min(text.size(), text.find(';', at));
        std::string pair = text.substr(at, stop - at);
        size_t equals = pair.find('=');
        if (equals != std::string::npos && SameName(Trimmed(pair.substr(0, equals)), key)) {
            return Trimmed(pair.substr(equals + 1));
        }
        at = stop + 1;
    }
    return {};
}

// The user a data source connects as: the connection string's, else its file entry's.
std::string DataSourceUser(const std::string& dataSource, const std::string& connectionString) {
    // The connection string's keys win over the file's, and each list is tried in order, with
    // Username first for the file.
    for (const char* key : {"UID", "Username", "USER"}) {
        std::string user = ConnectionValue(connectionString, key);
        if (!user.empty()) return user;
    }
    for (const char* key : {"Username", "UID", "USER"}) {
        std::string user = DataSourceSetting(dataSource, key);
        if (!user.empty()) return user;
    }
    return {};
}

}  // namespace

std::string DataSourceNameProblem(const std::string& name) {
    // The checks run in order, so the first problem found is the one reported. The limit of 32
    // counts bytes.
    if (Trimmed(name).empty()) return "A data source needs a name.";
    if (name.size() > 32) return "A data source name has at most 32 characters.";
    if (name != Trimmed(name)) return "A data source name cannot begin or end with a space.";
    // Reports the first reserved character in the name.
    size_t reserved = name.find_first_of("[]{}(),;?*=!@\\");
    if (reserved != std::string::npos) {
        return std::string("A data source name cannot contain '") + name[reserved] +
               "': ODBC reserves []{}(),;?*=!@\\.";
    }
    for (char c : name) {
        if (std::iscntrl(static_cast<unsigned char>(c))) {
            return "A data source name cannot contain control characters.";
        }
    }
    return {};
}

std::string FindDatabaseDriver(DataSourceDatabase database,
                               const std::vector<OdbcDriver>& registered,
                               const std::vector<std::string>& folders) {
    // The same SQLite driver as the embedded data source gets.
    if (database == DataSourceDatabase::SQLite) return FindSqliteDriver(registered, folders);
    for (const OdbcDriver& driver : registered) {
        // A registered driver is returned by its name; the folder search below returns a full
        // library path instead.
        if (IsDriverLibrary(database, driver.library)) return driver.name;
    }
    std::error_code ec;
    // Files are the outer loop, so psqlodbcw.so in any folder beats psqlodbca.so in an earlier
    // folder; an empty result means none was found.
    for (const char* file : LibraryFiles(database)) {
        for (const std::string& folder : folders) {
            std::filesystem::path library = std::filesystem::path(folder) / file;
            if (std::filesystem::is_regular_file(library, ec)) return library.string();
        }
    }
    return {};
}

bool DriverDatabase(const std::string& driver, const std::vector<OdbcDriver>& registered,
                    DataSourceDatabase& database) {
    // driver may be a registered name or a library path; when several registrations match the
    // name, the last one wins.
    std::string library = driver;
    for (const OdbcDriver& known : registered) {
        if (SameName(known.name, driver)) library = known.library;
    }
    for (auto kind : {DataSourceDatabase::SQLite, DataSourceDatabase::PostgreSQL,
                      DataSourceDatabase::MariaDB}) {
        if (IsDriverLibrary(kind, library)) {
            database = kind;
            return true;
        }
    }
    return false;
}

OdbcResult ReadUserDataSource(const std::string& name, UserDataSourceSpec& spec) {
    // A name found only among system sources fails here.
    if (!UserSourceExists(name)) return OdbcResult::Failure("no user data source " + name);
    std::vector<OdbcDriver> drivers;
    OdbcResult listed = ListDrivers(drivers);
    if (!listed.ok) return listed;
    std::lock_guard<std::mutex> lock(OdbcIniMutex());
    ConfigModeScope mode(ODBC_USER_DSN);
    // The spec is reset, so fields of the other database type stay empty.
    spec = {};
    spec.name = name;
    spec.driver = OdbcProfileString(name, "Driver");
    spec.description = OdbcProfileString(name, "Description");
    if (!DriverDatabase(spec.driver, drivers, spec.database)) {
        // name, driver and description are already filled in when this fails.
        return OdbcResult::Failure("the driver " + spec.driver + " of " + name +
                                   " is not one this dialog can edit");
    }
    if (spec.database == DataSourceDatabase::SQLite) {
        spec.file = OdbcProfileString(name, "Database");
    } else {
        Keys keys = KeysOf(spec.database);
        spec.server = OdbcProfileString(name, keys.server);
        spec.port = OdbcProfileString(name, keys.port);
        spec.databaseName = OdbcProfileString(name, keys.database);
        spec.user = OdbcProfileString(name, keys.user);
    }
    return {};
}

OdbcResult WriteUserDataSource(const UserDataSourceSpec& spec, const std::string& password,
                               ISecretStore* store, const std::string& oldName) {
    std::string problem = DataSourceNameProblem(spec.name);
    if (!problem.empty()) return OdbcResult::Failure(problem);
    // A change only in case is not a rename, so "mydb" to "MyDB" passes the duplicate check and
    // leaves the password key alone.
    bool renamed = !oldName.empty() && !SameName(oldName, spec.name);
    if ((oldName.empty() || renamed) && UserSourceExists(spec.name)) {
        return OdbcResult::Failure("a user data source named " + spec.name + " already exists");
    }
    std::string driver = spec.driver;
    // A driver is looked up only when the spec names none.
    if (driver.empty()) {
        std::vector<OdbcDriver> drivers;
        OdbcResult listed = ListDrivers(drivers);
        if (!listed.ok) return listed;
        driver = FindDatabaseDriver(spec.database, drivers, OdbcDriverFolders());
        if (driver.empty()) return OdbcResult::Failure("the ODBC driver is not installed");
    }
    bool sqlite = spec.database == DataSourceDatabase::SQLite;
    if (sqlite) {
        OdbcResult created = CreateDatabaseFile(spec.file);
        if (!created.ok) return created;
    } else if (!password.empty() && !store) {
        return OdbcResult::Failure("no secret service keeps the password");
    }

    // A renamed source or a changed user leaves no password behind under the old key.
    std::string oldUser = oldName.empty() ? std::string() : DataSourceUser(oldName, {});

    std::vector<std::pair<const char*, std::string>> entries;
    if (!spec.description.empty()) entries.emplace_back("Description", spec.description);
    if (sqlite) {
        entries.emplace_back("Database", spec.file);
    } else {
        Keys keys = KeysOf(spec.database);
        entries.emplace_back(keys.server, spec.server);
        // The port entry is left out when empty.
        if (!spec.port.empty()) entries.emplace_back(keys.port, spec.port);
        entries.emplace_back(keys.database, spec.databaseName);
        entries.emplace_back(keys.user, spec.user);
    }
    {
        std::lock_guard<std::mutex> lock(OdbcIniMutex());
        ConfigModeScope mode(ODBC_USER_DSN);
        // Written afresh so that no entry of an earlier database type stays behind.
        SQLRemoveDSNFromIni(spec.name.c_str());
        if (!SQLWriteDSNToIni(spec.name.c_str(), driver.c_str())) {
            return OdbcInstallerFailure("cannot register the data source " + spec.name);
        }
        for (const auto& [key, value] : entries) {
            if (!SQLWritePrivateProfileString(spec.name.c_str(), key, value.c_str(), "ODBC.INI")) {
                return OdbcInstallerFailure("cannot write " + std::string(key) + " of " +
                                            spec.name);
            }
        }
        // The old section goes only after the new one is fully written, so a failed write leaves
        // it in place.
        if (renamed) SQLRemoveDSNFromIni(oldName.c_str());
    }
    // The old secret is dropped when its key changes through a rename or a new user, or when the
    // source becomes SQLite; the result is not checked.
    if (store && !oldName.empty() && (renamed || sqlite || oldUser != spec.user)) {
        store->Remove(DataSourceSecretHost(oldName), oldUser);
    }
    if (store && !sqlite) {
        std::string host = DataSourceSecretHost(spec.name);
        // An empty password removes any stored one under the new key; a failure to store or remove
        // is reported.
        bool kept = password.empty() ? store->Remove(host, spec.user)
                                     : store->Store(host, spec.user, password);
        if (!kept) return OdbcResult::Failure("the secret service did not keep the password");
    }
    return {};
}

OdbcResult RemoveUserDataSource(const std::string& name, ISecretStore* store) {
    if (!UserSourceExists(name)) return OdbcResult::Failure("no user data source " + name);
    // Read before the section is removed, since the secret's key needs this user.
    std::string user = DataSourceUser(name, {});
    {
        std::lock_guard<std::mutex> lock(OdbcIniMutex());
        ConfigModeScope mode(ODBC_USER_DSN);
        if (!SQLRemoveDSNFromIni(name.c_str())) {
            return OdbcInstallerFailure("cannot remove the data source " + name);
        }
    }
    // Without a store, only the file entry is removed.
    if (store && !store->Remove(DataSourceSecretHost(name), user)) {
        return OdbcResult::Failure("the secret service did not remove the password of " + name);
    }
    return {};
}

std::string DataSourceSecretHost(const std::string& name) {
    return "odbc:" + name;
}

void SetDataSourcePasswordStore(std::unique_ptr<ISecretStore> store) {
    std::lock_guard<std::mutex> lock(PasswordStoreMutex());
    PasswordStore() = std::move(store);
}

std::string WithStoredPassword(const std::string& connectionString) {
    // A password already in the string wins, and the string is returned unchanged.
    if (!ConnectionStringSecrets(connectionString).empty()) return connectionString;
    std::string dataSource = ConnectionValue(connectionString, "DSN");
    if (dataSource.empty()) return connectionString;
    std::lock_guard<std::mutex> lock(PasswordStoreMutex());
    // The lock is held through the lookup, so the store cannot be replaced during it.
    if (!PasswordStore()) return connectionString;
    std::string user = DataSourceUser(dataSource, connectionString);
    auto password = PasswordStore()->Lookup(DataSourceSecretHost(dataSource), user);
    if (!password || password->empty()) return connectionString;
    // Braces keep ";" and "=" of the password; "}" is doubled inside them.
    std::string quoted;
    for (char c : *password) quoted += c == '}' ? std::string("}}") : std::string(1, c);
    std::string text = connectionString;
    // For example, "DSN=x" with the password "a}b" becomes "DSN=x;PWD={a}}b}".
    if (!text.empty() && text.back() != ';') text += ';';
    return text + "PWD={" + quoted + "}";
}
