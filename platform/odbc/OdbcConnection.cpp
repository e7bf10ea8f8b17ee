/*
 * Wraps the ODBC driver manager's environment and connection handles and turns driver diagnostics
 * into OdbcResult text with passwords masked. Open adds a stored password, collects every secret
 * the driver might echo back, creates the environment once and a new connection handle on each
 * Open. Every failure goes through Fail, which also records LastError. Statements register through
 * Attach and Detach, so Close can release their handles and the destructor can cut their link to
 * the connection.
 */
#include "platform/odbc/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>

#include "platform/odbc/OdbcDataSourceConfig.h"
#include "platform/odbc/OdbcDataSources.h"
#include "platform/odbc/OdbcStatement.h"

namespace {

// Only a is lowercased, so b must already be lowercase.
bool SameKey(const std::string& a, const char* b) {
    std::string lower = a;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == b;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// KEY=value pairs of a connection string; a value in braces may hold ";" and "}}" for "}".
std::vector<std::pair<std::string, std::string>> ParseConnectionString(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t i = 0;
    while (i < text.size()) {
        // A segment with no "=" before the next ";" is skipped, e.g. "DSN=x;;junk;UID=u" yields
        // only DSN and UID.
        size_t end = text.find_first_of("=;", i);
        if (end == std::string::npos || text[end] == ';') {
            i = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        std::string key = Trimmed(text.substr(i, end - i));
        std::string value;
        i = end + 1;
        // A braced value is taken verbatim, without trimming. "}}" becomes "}", the first single
        // "}" closes it, and anything after it up to the next ";" is dropped. For example,
        // "PWD={a;b}}c};UID=u" gives PWD = "a;b}c".
        if (i < text.size() && text[i] == '{') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        value += '}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            // find returns npos when no ";" follows, and min clamps that to the end.
            i = std::min(text.size(), text.find(';', i));
        } else {
            size_t stop = std::min(text.size(), text.find(';', i));
            value = Trimmed(text.substr(i, stop - i));
            i = stop;
        }
        // Steps over the ";" that ended the pair.
        if (i < text.size()) ++i;
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

// The search resumes after the inserted text, so a replacement that contains what is not scanned
// again; an empty what would never advance.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

}  // namespace

std::vector<std::string> ConnectionStringSecrets(const std::string& connectionString) {
    std::vector<std::string> secrets;
    for (const auto& [key, value] : ParseConnectionString(connectionString)) {
        // Keys match regardless of case. Empty values are skipped, and repeated keys each add
        // their value.
        if ((SameKey(key, "pwd") || SameKey(key, "password")) && !value.empty()) {
            secrets.push_back(value);
        }
    }
    return secrets;
}

OdbcResult OdbcDiagnostics(short handleType, void* handle,
                           const std::vector<std::string>& secrets) {
    OdbcResult result;
    result.ok = false;
    // A driver may queue many records for one call; the first few say what went wrong.
    for (SQLSMALLINT record = 1; record <= 20; ++record) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        std::vector<SQLCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        // A length at or beyond the buffer means the message was cut off; the buffer grows to
        // length + 1 for the terminator and the record is read again.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<size_t>(length) + 1);
            rc = SQLGetDiagRec(handleType, handle, record, state, &native, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        // Ends at SQL_NO_DATA after the last record, or at any other failure to read one.
        if (!SQL_SUCCEEDED(rc)) break;
        std::string code(reinterpret_cast<const char*>(state));
        std::string text = Trimmed(reinterpret_cast<const char*>(message.data()));
        if (result.sqlState.empty()) result.sqlState = code;
        if (!result.error.empty()) result.error += '\n';
        result.error += "[" + code + "] " + text;
    }
    if (result.error.empty()) result.error = "the driver reported a failure without details";
    // Masking runs over the joined text, so a password repeated in any record is replaced.
    for (const std::string& secret : secrets) ReplaceAll(result.error, secret, "***");
    return result;
}

OdbcConnection::OdbcConnection() = default;

OdbcConnection::~OdbcConnection() {
    // Close runs first so the statement handles are released while the connection handle still
    // exists; the environment handle is freed last.
    Close();
    // Statements that outlive the connection no longer point at it.
    for (OdbcStatement* statement : m_statements) statement->m_connection = nullptr;
    if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

OdbcResult OdbcConnection::Open(const std::string& givenConnectionString,
                                std::chrono::seconds loginTimeout) {
    Close();
    m_lastError.clear();
    // A data source's password lives in the secret store, never in odbc.ini.
    const std::string connectionString = WithStoredPassword(givenConnectionString);
    // Rebuilt on every Open, so the secrets of an earlier connection string are not kept.
    m_secrets = ConnectionStringSecrets(connectionString);
    // A password kept in the data source's entry is just as secret as one in the string.
    for (const auto& [key, value] : ParseConnectionString(connectionString)) {
        if (!SameKey(key, "dsn") || value.empty()) continue;
        for (const char* entry : {"Password", "PWD"}) {
            std::string secret = DataSourceSetting(value, entry);
            if (!secret.empty()) m_secrets.push_back(secret);
        }
    }

    // The environment is created once per object, reused by later Opens and freed only by the
    // destructor.
    if (!m_env) {
        SQLHENV env = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
            return Fail("the ODBC driver manager could not be initialised");
        }
        m_env = env;
        SQLRETURN rc = SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(rc)) return Fail(SQL_HANDLE_ENV, env);
    }
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &dbc))) {
        // No connection handle exists yet, so the environment holds the diagnostics.
        return Fail(SQL_HANDLE_ENV, m_env);
    }
    // Drivers that do not know the attribute ignore it; the connect itself says what failed.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout.count())),
                      SQL_IS_UINTEGER);
    // SQLDriverConnect takes a non-const buffer, hence the copy; it is zeroed afterwards so the
    // password does not stay in this copy.
    std::vector<SQLCHAR> text(connectionString.begin(), connectionString.end());
    text.push_back(0);
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    std::fill(text.begin(), text.end(), 0);
    if (!SQL_SUCCEEDED(rc)) {
        // Diagnostics are read from the handle before it is freed; m_dbc stays null, so IsOpen
        // reports false.
        OdbcResult result = Fail(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return result;
    }
    m_dbc = dbc;
    return {};
}

void OdbcConnection::Close() {
    // Statements are released even when no connection is open.
    for (OdbcStatement* statement : m_statements) statement->Release();
    if (!m_dbc) return;
    if (!SQL_SUCCEEDED(SQLDisconnect(m_dbc))) {
        // Refused while a transaction is open: what was not committed is dropped.
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    // Nulling the handle lets Close be called again, as Open and the destructor do.
    m_dbc = nullptr;
}

bool OdbcConnection::IsReadOnly() {
    if (!m_dbc) return false;
    char value[8] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetInfo(m_dbc, SQL_DATA_SOURCE_READ_ONLY, value, sizeof value, &length);
    // The driver answers "Y" or "N"; a failed query counts as writable.
    return SQL_SUCCEEDED(rc) && value[0] == 'Y';
}

std::string OdbcConnection::DbmsName() {
    if (!m_dbc) return {};
    char value[256] = {};
    SQLSMALLINT length = 0;
    // The zeroed buffer keeps the name terminated; a longer name is cut at 255 characters.
    if (!SQL_SUCCEEDED(SQLGetInfo(m_dbc, SQL_DBMS_NAME, value, sizeof value, &length))) return {};
    return value;
}

bool OdbcConnection::IsConnectionDead() {
    // A closed connection counts as dead.
    if (!m_dbc) return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    SQLRETURN rc = SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    // A driver that does not support the attribute reports the connection as alive.
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

OdbcResult OdbcConnection::SetAutoCommit(bool on) {
    if (!m_dbc) return Fail("not connected");
    SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    SQLRETURN rc = SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                     reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc)) return Fail(SQL_HANDLE_DBC, m_dbc);
    return {};
}

OdbcResult OdbcConnection::SetAccessMode(bool readOnly) {
    if (!m_dbc) return Fail("not connected");
    SQLULEN value = readOnly ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE;
    SQLRETURN rc = SQLSetConnectAttr(m_dbc, SQL_ATTR_ACCESS_MODE,
                                     reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc)) return Fail(SQL_HANDLE_DBC, m_dbc);
    return {};
}

OdbcResult OdbcConnection::Commit() {
    return EndTransaction(SQL_COMMIT);
}

OdbcResult OdbcConnection::Rollback() {
    return EndTransaction(SQL_ROLLBACK);
}

OdbcResult OdbcConnection::EndTransaction(short completion) {
    if (!m_dbc) return Fail("not connected");
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, completion))) {
        return Fail(SQL_HANDLE_DBC, m_dbc);
    }
    return {};
}

OdbcResult OdbcConnection::ExecuteDirect(const std::string& sql) {
    if (!m_dbc) return Fail("not connected");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
        return Fail(SQL_HANDLE_DBC, m_dbc);
    }
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    // A statement handle is allocated for each call and freed on both success and failure.
    SQLRETURN rc = SQLExecDirect(stmt, text.data(), SQL_NTS);
    OdbcResult result;
    // SQL_NO_DATA: a searched UPDATE or DELETE that matched no row.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) result = Fail(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return result;
}

OdbcResult OdbcConnection::Fail(short handleType, void* handle) {
    // Masks this connection's passwords in the diagnostics.
    OdbcResult result = OdbcDiagnostics(handleType, handle, m_secrets);
    m_lastError = result.error;
    return result;
}

OdbcResult OdbcConnection::Fail(std::string text) {
    m_lastError = text;
    return OdbcResult::Failure(std::move(text));
}

void OdbcConnection::Attach(OdbcStatement* statement) {
    // Non-owning pointers; the same statement added twice would be listed twice.
    m_statements.push_back(statement);
}

void OdbcConnection::Detach(OdbcStatement* statement) {
    // Removes every occurrence of the pointer; a pointer that is not listed is ignored.
    m_statements.erase(std::remove(m_statements.begin(), m_statements.end(), statement),
                       m_statements.end());
}
