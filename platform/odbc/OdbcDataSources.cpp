/*
 * Lists unixODBC's user and system data sources and its registered drivers, reads single data
 * source entries, and registers a default SQLite 3 data source. Every call that reads or writes
 * the profile files holds OdbcIniMutex. Calls that must read one kind of file switch unixODBC's
 * config mode with ConfigModeScope inside that lock. The listing calls each open their own ODBC 3
 * environment handle through Environment, which frees it when the call returns.
 * EnsureDefaultSqliteDataSource builds on the listing calls and FindSqliteDriver before it writes
 * through the installer API.
 */
#include "platform/odbc/OdbcDataSources.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/odbc/OdbcIni.h"

// A function-local static, so the mutex is built on first use whatever the order of static
// initialisation across files.
std::mutex& OdbcIniMutex() {
    static std::mutex mutex;
    return mutex;
}

// Reads under whatever config mode the caller set. An empty default and a zero or negative length
// both give an empty string, so a missing key and an empty value look the same.
std::string OdbcProfileString(const std::string& section, const char* key) {
    char value[1024] = {};
    int length =
        SQLGetPrivateProfileString(section.c_str(), key, "", value, sizeof value, "ODBC.INI");
    return length > 0 ? std::string(value) : std::string();
}

// Appends up to eight installer error records, stopping at the first record the installer does not
// return. The first record follows ": " and later ones "; ", e.g. "cannot write Database of X:
// first; second".
OdbcResult OdbcInstallerFailure(const std::string& what) {
    std::string text = what;
    for (WORD record = 1; record <= 8; ++record) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        if (SQLInstallerError(record, &code, message, sizeof message, &length) != SQL_SUCCESS) {
            break;
        }
        text += std::string(record == 1 ? ": " : "; ") + message;
    }
    return OdbcResult::Failure(text);
}

namespace {

// An environment handle for the listing calls, released with the object.
class Environment {
public:
    // Asks for ODBC 3 behaviour, which SQLDataSources and SQLDrivers need on an environment
    // handle. On a failed allocation the handle stays null, and every caller checks Handle()
    // before use.
    Environment() {
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
            SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                          0);
        } else {
            m_env = SQL_NULL_HENV;
        }
    }
    ~Environment() {
        if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    SQLHENV Handle() const { return m_env; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
};

// Matches by file name prefix, so a bare "libsqlite3odbc.so" and a full path to it both match,
// while an empty library name does not.
bool IsSqlite3Library(const std::string& library) {
    return std::filesystem::path(library).filename().string().rfind("libsqlite3odbc", 0) == 0;
}

}  // namespace

// Each pass notes where its entries start, so the descriptions are read under that kind's own
// config mode only for that kind's entries. On a listing error, the entries read so far stay in
// sources.
OdbcResult ListDataSources(std::vector<OdbcDataSource>& sources) {
    sources.clear();
    Environment env;
    if (!env.Handle())
        return OdbcResult::Failure("the ODBC driver manager could not be initialised");
    std::lock_guard<std::mutex> lock(OdbcIniMutex());
    for (auto kind : {OdbcDataSourceKind::User, OdbcDataSourceKind::System}) {
        bool user = kind == OdbcDataSourceKind::User;
        std::size_t first = sources.size();
        // The first call picks which kind of file to enumerate; SQL_FETCH_NEXT then continues
        // within that kind.
        SQLUSMALLINT direction = user ? SQL_FETCH_FIRST_USER : SQL_FETCH_FIRST_SYSTEM;
        for (;;) {
            SQLCHAR name[256] = {};
            SQLCHAR driver[256] = {};
            SQLSMALLINT nameLength = 0, driverLength = 0;
            SQLRETURN rc = SQLDataSources(env.Handle(), direction, name, sizeof name, &nameLength,
                                          driver, sizeof driver, &driverLength);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) return OdbcDiagnostics(SQL_HANDLE_ENV, env.Handle());
            direction = SQL_FETCH_NEXT;
            OdbcDataSource source;
            source.name = reinterpret_cast<const char*>(name);
            source.driver = reinterpret_cast<const char*>(driver);
            source.kind = kind;
            sources.push_back(std::move(source));
        }
        // A user entry of the same name hides the system one, so read each kind's own file.
        ConfigModeScope mode(user ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
        for (std::size_t i = first; i < sources.size(); ++i) {
            sources[i].description = OdbcProfileString(sources[i].name, "Description");
        }
    }
    return {};
}

// Only the "Driver=" attribute is kept, matched without regard to case; a driver without one keeps
// an empty library.
OdbcResult ListDrivers(std::vector<OdbcDriver>& drivers) {
    drivers.clear();
    Environment env;
    if (!env.Handle())
        return OdbcResult::Failure("the ODBC driver manager could not be initialised");
    std::lock_guard<std::mutex> lock(OdbcIniMutex());
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[256] = {};
        SQLCHAR attributes[4096] = {};
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        SQLRETURN rc = SQLDrivers(env.Handle(), direction, name, sizeof name, &nameLength,
                                  attributes, sizeof attributes, &attributesLength);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) return OdbcDiagnostics(SQL_HANDLE_ENV, env.Handle());
        direction = SQL_FETCH_NEXT;
        OdbcDriver driver;
        driver.name = reinterpret_cast<const char*>(name);
        // "key=value" strings, each ended by a NUL, the list by a second one.
        const char* entry = reinterpret_cast<const char*>(attributes);
        const char* end = entry + sizeof attributes;
        // Stops at the empty string that ends the list, or at the buffer's end; strnlen keeps the
        // last pair from running past the buffer.
        while (entry < end && *entry) {
            std::string pair(entry, strnlen(entry, static_cast<std::size_t>(end - entry)));
            if (strncasecmp(pair.c_str(), "Driver=", 7) == 0) driver.library = pair.substr(7);
            entry += pair.size() + 1;
        }
        drivers.push_back(std::move(driver));
    }
    return {};
}

// Mode ODBC_BOTH_DSN makes the lookup fall back to the system file when the user file lacks the
// entry.
std::string DataSourceSetting(const std::string& dataSource, const std::string& key) {
    std::lock_guard<std::mutex> lock(OdbcIniMutex());
    ConfigModeScope mode(ODBC_BOTH_DSN);
    return OdbcProfileString(dataSource, key.c_str());
}

// The sorted per-architecture odbc folders come before the fixed ones, so FindSqliteDriver tries
// them first. The error_code overloads make an unreadable or missing /usr/lib yield no entries
// instead of throwing.
std::vector<std::string> OdbcDriverFolders() {
    std::vector<std::string> folders;
    std::error_code ec;
    // Debian's multiarch folders, e.g. /usr/lib/x86_64-linux-gnu/odbc.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ec)) {
        if (std::filesystem::is_directory(entry.path() / "odbc", ec)) {
            folders.push_back((entry.path() / "odbc").string());
        }
    }
    std::sort(folders.begin(), folders.end());
    for (const char* folder : {"/usr/lib/odbc", "/usr/lib64/odbc", "/usr/local/lib/odbc",
                               "/usr/lib64", "/usr/local/lib"}) {
        folders.push_back(folder);
    }
    return folders;
}

// Three tries in order: a driver registered as "SQLite3" whose library matches, then any
// registered driver whose library matches, and only then a library file found on disk. Only the
// last try returns a path.
std::string FindSqliteDriver(const std::vector<OdbcDriver>& registered,
                             const std::vector<std::string>& folders) {
    for (const OdbcDriver& driver : registered) {
        if (driver.name == "SQLite3" && IsSqlite3Library(driver.library)) return driver.name;
    }
    for (const OdbcDriver& driver : registered) {
        if (IsSqlite3Library(driver.library)) return driver.name;
    }
    std::error_code ec;
    for (const std::string& folder : folders) {
        std::filesystem::path library = std::filesystem::path(folder) / "libsqlite3odbc.so";
        if (std::filesystem::is_regular_file(library, ec)) return library.string();
    }
    return {};
}

// ListDataSources and ListDrivers lock OdbcIniMutex themselves, and std::mutex is not recursive.
// The lock is therefore taken only after they return, just before the writes.
OdbcResult EnsureDefaultSqliteDataSource(const std::string& databasePath, const std::string& name,
                                         bool* created) {
    if (created) *created = false;
    std::vector<OdbcDataSource> sources;
    OdbcResult listed = ListDataSources(sources);
    if (!listed.ok) return listed;
    for (const OdbcDataSource& source : sources) {
        // unixODBC finds sections regardless of case.
        if (strcasecmp(source.name.c_str(), name.c_str()) == 0) return {};
    }

    std::vector<OdbcDriver> drivers;
    OdbcResult driversListed = ListDrivers(drivers);
    if (!driversListed.ok) return driversListed;
    std::string driver = FindSqliteDriver(drivers, OdbcDriverFolders());
    if (driver.empty()) {
        return OdbcResult::Failure("the SQLite 3 ODBC driver is not installed (libsqlite3odbc.so)");
    }

    std::error_code ec;
    // A bare file name has no parent, so nothing is created; create_directories reports an
    // existing folder without error.
    std::filesystem::path folder = std::filesystem::path(databasePath).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) return OdbcResult::Failure("cannot create " + folder.string() + ": " + ec.message());

    std::lock_guard<std::mutex> lock(OdbcIniMutex());
    ConfigModeScope mode(ODBC_USER_DSN);
    // Creates the section and its Driver entry; the entries below are added to that same section.
    if (!SQLWriteDSNToIni(name.c_str(), driver.c_str())) {
        return OdbcInstallerFailure("cannot register the data source " + name);
    }
    // Write-ahead journal and normal sync: readers do not block the writer, and a commit does
    // not wait for the disk twice.
    const std::pair<const char*, std::string> entries[] = {
        {"Description", "Orvane database logs"},
        {"Database", databasePath},
        {"JournalMode", "WAL"},
        {"SyncPragma", "NORMAL"},
    };
    // Written in order; the first entry that fails ends the call with the installer's records.
    for (const auto& [key, value] : entries) {
        if (!SQLWritePrivateProfileString(name.c_str(), key, value.c_str(), "ODBC.INI")) {
            return OdbcInstallerFailure("cannot write " + std::string(key) + " of " + name);
        }
    }
    // Set only after every entry is written, so a failure leaves created false.
    if (created) *created = true;
    return {};
}
