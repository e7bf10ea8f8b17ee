#pragma once

#include <chrono>
#include <string>
#include <vector>

// Outcome of one ODBC operation. error holds every diagnostic of the driver (or of the driver
// manager) as "[SQLSTATE] message" lines, with any password of the connection removed.
struct OdbcResult {
    bool ok = true;
    std::string sqlState;  // the first diagnostic's SQLSTATE, e.g. "08001"; may be empty
    std::string error;

    bool Ok() const { return ok; }
    static OdbcResult Failure(std::string text, std::string state = {}) {
        return {false, std::move(state), std::move(text)};
    }
};

// Waiting for a server that does not answer gives up after this long.
inline constexpr std::chrono::seconds kOdbcLoginTimeout{5};

class OdbcStatement;

// One connection to a data source through the unixODBC driver manager. A connection and its
// statements belong to one thread at a time. Closing (or destroying) the connection releases
// its statements' driver handles; the statements stay valid objects that fail until prepared
// again on an open connection.
class OdbcConnection {
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Connects without ever prompting, e.g. "DSN=Orvane" or "DSN=x;UID=u;PWD=p". Closes an
    // earlier connection first. Gives up after loginTimeout when the server does not answer.
    OdbcResult Open(const std::string& connectionString,
                    std::chrono::seconds loginTimeout = kOdbcLoginTimeout);
    void Close();
    bool IsOpen() const { return m_dbc != nullptr; }

    // The diagnostics of the last failure on this connection or one of its statements, for
    // messages that show what the database said; empty after a successful Open.
    const std::string& LastError() const { return m_lastError; }

    // The driver's answers: the data source says it accepts no changes (PostgreSQL with
    // ReadOnly=1; the SQLite driver never says so); the product, e.g. "SQLite", "PostgreSQL".
    bool IsReadOnly();
    std::string DbmsName();
    // True once the driver noticed that the server went away; only a new Open helps then.
    bool IsConnectionDead();

    // Asks the driver for a read-only (or read-write) connection (SQL_ATTR_ACCESS_MODE). The
    // drivers may take it as a hint only; fails where the driver does not know the attribute.
    OdbcResult SetAccessMode(bool readOnly);

    // Off: changes stay in one transaction until Commit or Rollback. On by default.
    OdbcResult SetAutoCommit(bool on);
    OdbcResult Commit();
    OdbcResult Rollback();

    // Runs one statement without parameters and without results, e.g. CREATE TABLE.
    OdbcResult ExecuteDirect(const std::string& sql);

    // The driver manager's connection handle (SQLHDBC); null when closed.
    void* Handle() const { return m_dbc; }

private:
    friend class OdbcStatement;
    // Diagnostics of a driver handle as a failed result, also kept as LastError.
    OdbcResult Fail(short handleType, void* handle);
    OdbcResult Fail(std::string text);
    void Attach(OdbcStatement* statement);
    void Detach(OdbcStatement* statement);
    OdbcResult EndTransaction(short completion);

    void* m_env = nullptr;
    void* m_dbc = nullptr;
    std::vector<std::string> m_secrets;  // passwords of the connection, kept out of every text
    std::string m_lastError;
    std::vector<OdbcStatement*> m_statements;
};

// Every diagnostic record of a driver handle as "[SQLSTATE] message" lines, and the first
// SQLSTATE. secrets are replaced by "***" wherever a driver repeats them.
OdbcResult OdbcDiagnostics(short handleType, void* handle,
                           const std::vector<std::string>& secrets = {});

// The values of PWD and Password in a connection string ("{...}" values unwrapped).
std::vector<std::string> ConnectionStringSecrets(const std::string& connectionString);
