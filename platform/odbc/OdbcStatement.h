#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/odbc/OdbcConnection.h"

// The kinds of parameter a statement binds: text (SQL_VARCHAR from UTF-8), a time stamp given
// as text "YYYY-MM-DD HH:MM:SS" (SQL_TYPE_TIMESTAMP), signed 32-bit (SQL_INTEGER) and unsigned
// 64-bit (SQL_BIGINT; PostgreSQL refuses values above 2^63-1, SQLite keeps them).
enum class OdbcType { Text, Timestamp, Int32, UInt64 };

// One "?" of a statement.
struct OdbcParam {
    OdbcType type = OdbcType::Text;
    // Text: the column's size in characters; longer values are cut to it. 0: no limit.
    std::size_t columnSize = 0;
};

// A parameter value; std::monostate is NULL. The alternative must fit the parameter's type:
// std::string for Text and Timestamp.
using OdbcValue = std::variant<std::monostate, std::string, int32_t, uint64_t>;
using OdbcRow = std::vector<OdbcValue>;

// One fetched row: each column as text, nullopt for NULL.
using OdbcTextRow = std::vector<std::optional<std::string>>;

struct OdbcRows {
    std::vector<std::string> columns;  // names of the result's columns
    std::vector<OdbcTextRow> rows;
    bool complete = false;  // the result has no further rows (and is closed)
};

// Rows sent in one parameter array, and fetched per Fetch call by default.
inline constexpr std::size_t kOdbcBlockRows = 1000;
// A single fetched value larger than this fails the fetch rather than exhausting memory.
inline constexpr std::size_t kOdbcMaxValueBytes = 16u << 20;

// text cut to at most `characters` UTF-8 characters, never inside a character; 0: unchanged.
std::string CutToColumn(const std::string& text, std::size_t characters);

// A prepared statement on an open connection, used by the connection's thread. Values are
// copied into the statement's own buffers on every execute, so callers may pass temporaries.
class OdbcStatement {
public:
    explicit OdbcStatement(OdbcConnection& connection);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // Prepares sql whose "?" markers are described, in order, by params.
    OdbcResult Prepare(const std::string& sql, std::vector<OdbcParam> params = {});
    bool IsPrepared() const { return m_stmt != nullptr; }

    // Runs the statement once with one value per parameter. A query's result is then open for
    // Fetch; an earlier open result is closed first.
    OdbcResult Execute(const OdbcRow& values = {});
    // Runs the statement once per row, sending up to kOdbcBlockRows rows per call to the driver
    // as a parameter array. Stops at the first failing block.
    OdbcResult ExecuteMany(const std::vector<OdbcRow>& rows);
    // Rows changed by the last execute (for a parameter array the drivers may count only the
    // last row); -1 when unknown.
    int64_t AffectedRows() const { return m_affectedRows; }

    // Appends up to maxRows further rows of the open result to out.rows and sets out.columns;
    // out.complete once the result is exhausted. Forward only.
    OdbcResult Fetch(OdbcRows& out, std::size_t maxRows = kOdbcBlockRows);

private:
    friend class OdbcConnection;
    // Binds count rows column-wise (a parameter array when more than one) and executes them.
    OdbcResult ExecuteBlock(const OdbcRow* rows, std::size_t count);
    OdbcResult Fail();
    OdbcResult Fail(std::string text);
    OdbcResult ReadColumnNames(std::vector<std::string>& names);
    OdbcResult ReadText(unsigned short column, std::optional<std::string>& value);
    void CloseCursor();
    void Release();

    struct ParamBuffer {
        std::vector<char> data;  // count elements of `width` bytes each
        std::vector<long> lengths;
        std::size_t width = 0;
    };

    OdbcConnection* m_connection;
    void* m_stmt = nullptr;
    std::vector<OdbcParam> m_params;
    std::vector<ParamBuffer> m_buffers;
    std::size_t m_paramSetSize = 1;
    bool m_cursorOpen = false;
    int64_t m_affectedRows = -1;
};
