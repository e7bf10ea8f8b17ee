/*
 * Prepares, executes and fetches one ODBC statement on an OdbcConnection. Prepare allocates a
 * handle and records the parameter descriptions. Each execute checks every row's values against
 * those descriptions, copies them column-wise into per-parameter buffers, binds them as a
 * parameter array the size of the block, and runs the statement once. ExecuteMany splits rows into
 * blocks of kOdbcBlockRows and sums their row counts. Fetch reads any result set one value at a
 * time as text through SQLGetData, closing the cursor once the result is exhausted.
 */
#include "platform/odbc/OdbcStatement.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>

// ParamBuffer::lengths is a vector of long handed to the driver as SQLLEN indicators, which is
// only valid while the two types have the same size.
static_assert(sizeof(SQLLEN) == sizeof(long), "length buffers are SQLLEN");

namespace {

// Bytes of the first `characters` UTF-8 characters of text; continuation bytes (10xxxxxx)
// never start a character, so a cut never splits one.
std::size_t CutLength(const std::string& text, std::size_t characters) {
    // Scans for lead bytes and returns the offset of the lead byte after the last one kept. For
    // "héllo" (é is two bytes) and 2 characters, it skips the continuation byte at 2 and returns
    // 3, keeping "hé". A limit of 0 keeps the whole text.
    if (characters == 0) return text.size();
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == characters) return i;
        ++seen;
    }
    return text.size();
}

// Timestamp values travel as text, so they need std::string like Text. NULL is checked separately
// by the caller.
bool Fits(const OdbcValue& value, OdbcType type) {
    switch (type) {
        case OdbcType::Text:
        case OdbcType::Timestamp:
            return std::holds_alternative<std::string>(value);
        case OdbcType::Int32:
            return std::holds_alternative<int32_t>(value);
        case OdbcType::UInt64:
            return std::holds_alternative<uint64_t>(value);
    }
    return false;
}

}  // namespace

std::string CutToColumn(const std::string& text, std::size_t characters) {
    return text.substr(0, CutLength(text, characters));
}

// The constructor registers with the connection and the destructor deregisters, so the statement
// must not outlive the connection it was built on.
OdbcStatement::OdbcStatement(OdbcConnection& connection) : m_connection(&connection) {
    connection.Attach(this);
}

OdbcStatement::~OdbcStatement() {
    Release();
    if (m_connection) m_connection->Detach(this);
}

// A new handle starts with a parameter set size of 1, so resetting m_paramSetSize keeps it equal
// to what the next handle has.
void OdbcStatement::Release() {
    if (m_stmt) {
        // psqlODBC frees the result of a failed execute only when the cursor is closed.
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
    m_stmt = nullptr;
    m_cursorOpen = false;
    m_paramSetSize = 1;
}

OdbcResult OdbcStatement::Fail() {
    if (!m_connection) return OdbcResult::Failure("not connected");
    return m_connection->Fail(SQL_HANDLE_STMT, m_stmt);
}

OdbcResult OdbcStatement::Fail(std::string text) {
    if (!m_connection) return OdbcResult::Failure(std::move(text));
    return m_connection->Fail(std::move(text));
}

// Any earlier handle is released first, so a failed Prepare leaves the statement unprepared. The
// marker count is compared only when the driver can report it; otherwise params is taken as given.
OdbcResult OdbcStatement::Prepare(const std::string& sql, std::vector<OdbcParam> params) {
    Release();
    if (!m_connection || !m_connection->IsOpen()) return Fail("not connected");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_connection->Handle(), &stmt))) {
        return m_connection->Fail(SQL_HANDLE_DBC, m_connection->Handle());
    }
    m_stmt = stmt;
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    if (!SQL_SUCCEEDED(SQLPrepare(stmt, text.data(), SQL_NTS))) {
        OdbcResult result = Fail();
        Release();
        return result;
    }
    SQLSMALLINT markers = 0;
    if (SQL_SUCCEEDED(SQLNumParams(stmt, &markers)) &&
        static_cast<std::size_t>(markers) != params.size()) {
        Release();
        return Fail("the statement has " + std::to_string(markers) + " parameters, " +
                    std::to_string(params.size()) + " described");
    }
    m_params = std::move(params);
    // One buffer per parameter; ExecuteBlock resizes each on every call.
    m_buffers.assign(m_params.size(), ParamBuffer{});
    return {};
}

OdbcResult OdbcStatement::Execute(const OdbcRow& values) {
    return ExecuteBlock(&values, 1);
}

// The total stays -1 once any block's count is unknown. For 2500 rows, blocks of 1000, 1000 and
// 500 are executed, and counts of 1000, 1000 and 500 give 2500.
OdbcResult OdbcStatement::ExecuteMany(const std::vector<OdbcRow>& rows) {
    int64_t affected = 0;
    for (std::size_t first = 0; first < rows.size(); first += kOdbcBlockRows) {
        std::size_t count = std::min(kOdbcBlockRows, rows.size() - first);
        OdbcResult result = ExecuteBlock(rows.data() + first, count);
        if (!result.ok) return result;
        affected = (affected < 0 || m_affectedRows < 0) ? -1 : affected + m_affectedRows;
    }
    m_affectedRows = affected;
    return {};
}

// Every value of every row is checked before any buffer is filled or attribute changed, so a bad
// row fails without executing any row of the block.
OdbcResult OdbcStatement::ExecuteBlock(const OdbcRow* rows, std::size_t count) {
    if (!m_stmt) return Fail("the statement is not prepared");
    CloseCursor();
    m_affectedRows = -1;
    for (std::size_t r = 0; r < count; ++r) {
        if (rows[r].size() != m_params.size()) {
            return Fail(std::to_string(rows[r].size()) + " values for " +
                        std::to_string(m_params.size()) + " parameters");
        }
        for (std::size_t p = 0; p < m_params.size(); ++p) {
            if (!std::holds_alternative<std::monostate>(rows[r][p]) &&
                !Fits(rows[r][p], m_params[p].type)) {
                return Fail("parameter " + std::to_string(p + 1) + " has a value of another type");
            }
        }
    }
    // The array attributes are set only when the block size changes. A run of full blocks sets
    // them once, and a smaller last block resets them.
    if (count != m_paramSetSize) {
        SQLRETURN rc = SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_BIND_TYPE,
                                      reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
        if (SQL_SUCCEEDED(rc)) {
            rc = SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE,
                                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(count)), 0);
        }
        if (!SQL_SUCCEEDED(rc)) return Fail();
        m_paramSetSize = count;
    }

    for (std::size_t p = 0; p < m_params.size(); ++p) {
        const OdbcParam& param = m_params[p];
        ParamBuffer& buffer = m_buffers[p];
        // Indicator 0 for non-null fixed-size values. The driver takes their length from the C
        // type and reads the indicator only for SQL_NULL_DATA.
        buffer.lengths.assign(count, 0);
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLULEN columnSize = param.columnSize;
        if (param.type == OdbcType::Text || param.type == OdbcType::Timestamp) {
            // Elements as wide as the longest value of this block, not the column: a large
            // column would otherwise cost its full size per row.
            std::size_t longest = 0;
            for (std::size_t r = 0; r < count; ++r) {
                if (const auto* text = std::get_if<std::string>(&rows[r][p])) {
                    longest = std::max(longest, CutLength(*text, param.columnSize));
                }
            }
            // The extra byte leaves room for a terminating NUL. For the values "ab" and "abcd" in
            // one block, width is 5 and data holds 10 bytes.
            buffer.width = longest + 1;
            buffer.data.assign(count * buffer.width, 0);
            for (std::size_t r = 0; r < count; ++r) {
                const auto* text = std::get_if<std::string>(&rows[r][p]);
                if (!text) {
                    buffer.lengths[r] = SQL_NULL_DATA;
                    continue;
                }
                std::size_t length = CutLength(*text, param.columnSize);
                std::memcpy(&buffer.data[r * buffer.width], text->data(), length);
                buffer.lengths[r] = static_cast<SQLLEN>(length);
            }
            if (param.type == OdbcType::Timestamp) {
                sqlType = SQL_TYPE_TIMESTAMP;
                columnSize = 19;  // "YYYY-MM-DD HH:MM:SS", whole seconds
            } else if (columnSize == 0) {
                // With no column limit, the longest value of the block becomes the size. The
                // minimum of 1 keeps an all-empty or all-NULL block from binding size 0.
                columnSize = std::max<std::size_t>(longest, 1);
            }
        } else {
            bool wide = param.type == OdbcType::UInt64;
            cType = wide ? SQL_C_UBIGINT : SQL_C_SLONG;
            sqlType = wide ? SQL_BIGINT : SQL_INTEGER;
            // Integer types carry their own size, so the column size passed is 0 and the element
            // width is the C type's size.
            columnSize = 0;
            buffer.width = wide ? sizeof(uint64_t) : sizeof(int32_t);
            buffer.data.assign(count * buffer.width, 0);
            for (std::size_t r = 0; r < count; ++r) {
                const OdbcValue& value = rows[r][p];
                char* slot = &buffer.data[r * buffer.width];
                if (std::holds_alternative<std::monostate>(value)) {
                    buffer.lengths[r] = SQL_NULL_DATA;
                } else if (wide) {
                    std::memcpy(slot, &std::get<uint64_t>(value), sizeof(uint64_t));
                } else {
                    std::memcpy(slot, &std::get<int32_t>(value), sizeof(int32_t));
                }
            }
        }
        SQLRETURN rc = SQLBindParameter(m_stmt, static_cast<SQLUSMALLINT>(p + 1), SQL_PARAM_INPUT,
                                        cType, sqlType, columnSize, 0, buffer.data.data(),
                                        static_cast<SQLLEN>(buffer.width), buffer.lengths.data());
        if (!SQL_SUCCEEDED(rc)) return Fail();
    }

    SQLRETURN rc = SQLExecute(m_stmt);
    // SQL_NO_DATA: a searched UPDATE or DELETE that matched no row.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return Fail();
    SQLLEN changed = -1;
    // The row count is asked for only after a real execute. If SQLRowCount fails, m_affectedRows
    // stays -1.
    if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(m_stmt, &changed))) {
        m_affectedRows = changed;
    } else if (rc == SQL_NO_DATA) {
        m_affectedRows = 0;
    }
    SQLSMALLINT columns = 0;
    // Only a statement that produced result columns leaves a cursor for Fetch; an INSERT or UPDATE
    // leaves it closed.
    m_cursorOpen =
        rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLNumResultCols(m_stmt, &columns)) && columns > 0;
    return {};
}

void OdbcStatement::CloseCursor() {
    if (m_stmt && m_cursorOpen) SQLFreeStmt(m_stmt, SQL_CLOSE);
    m_cursorOpen = false;
}

// complete starts false so a failure mid-way never reports the result as finished. With no cursor
// open, the result counts as already exhausted.
OdbcResult OdbcStatement::Fetch(OdbcRows& out, std::size_t maxRows) {
    out.complete = false;
    if (!m_stmt) return Fail("the statement is not prepared");
    if (!m_cursorOpen) {
        out.complete = true;
        return {};
    }
    // The names are read again on every call, so out.columns stays correct even when the caller
    // passes a fresh OdbcRows each time.
    OdbcResult names = ReadColumnNames(out.columns);
    if (!names.ok) return names;
    // One SQLGetData per value: both drivers hold the whole result after the execute, and
    // values of any length come back whole, which bound row arrays cannot promise.
    for (std::size_t n = 0; n < maxRows; ++n) {
        SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA) {
            CloseCursor();
            out.complete = true;
            return {};
        }
        if (!SQL_SUCCEEDED(rc)) return Fail();
        OdbcTextRow row(out.columns.size());
        for (std::size_t c = 0; c < row.size(); ++c) {
            OdbcResult result = ReadText(static_cast<unsigned short>(c + 1), row[c]);
            if (!result.ok) return result;
        }
        out.rows.push_back(std::move(row));
    }
    return {};
}

// A first try with 256 bytes; when the reported name length fills that, the buffer grows to length
// + 1 for the NUL and the column is described again.
OdbcResult OdbcStatement::ReadColumnNames(std::vector<std::string>& names) {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(m_stmt, &count))) return Fail();
    names.assign(static_cast<std::size_t>(count), std::string());
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        std::vector<SQLCHAR> name(256);
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLRETURN rc = SQLDescribeCol(m_stmt, static_cast<SQLUSMALLINT>(c), name.data(),
                                      static_cast<SQLSMALLINT>(name.size()), &length, &type, &size,
                                      &digits, &nullable);
        if (SQL_SUCCEEDED(rc) && length >= static_cast<SQLSMALLINT>(name.size())) {
            name.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLDescribeCol(m_stmt, static_cast<SQLUSMALLINT>(c), name.data(),
                                static_cast<SQLSMALLINT>(name.size()), &length, &type, &size,
                                &digits, &nullable);
        }
        if (!SQL_SUCCEEDED(rc)) return Fail();
        names[static_cast<std::size_t>(c - 1)] = reinterpret_cast<const char*>(name.data());
    }
    return {};
}

// With SQL_C_CHAR each call returns at most 4095 bytes plus a NUL. For a 5000-byte value, the
// first call reports 5000, so it is cut and 4095 bytes are kept. The second reports 905, which are
// appended, and the loop ends.
OdbcResult OdbcStatement::ReadText(unsigned short column, std::optional<std::string>& value) {
    char chunk[4096];
    std::string text;
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(m_stmt, column, SQL_C_CHAR, chunk, sizeof chunk, &indicator);
        // When the first call already returns no data, value becomes an empty string rather than
        // NULL.
        if (rc == SQL_NO_DATA) break;  // the previous chunk was the last one
        if (!SQL_SUCCEEDED(rc)) return Fail();
        if (indicator == SQL_NULL_DATA) {
            value.reset();
            return {};
        }
        // A truncated chunk is recognised by the warning together with a total that is unknown or
        // does not fit the buffer. A warning on a chunk that fitted does not trigger another read.
        bool cut = rc == SQL_SUCCESS_WITH_INFO &&
                   (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof chunk));
        std::size_t got =
            cut ? sizeof chunk - 1
                : std::min<std::size_t>(static_cast<std::size_t>(indicator), sizeof chunk - 1);
        text.append(chunk, got);
        // The size is checked after each chunk, so at most one chunk beyond the limit is held
        // before the fetch fails.
        if (text.size() > kOdbcMaxValueBytes) {
            return Fail("column " + std::to_string(column) + " holds a value larger than " +
                        std::to_string(kOdbcMaxValueBytes) + " bytes");
        }
        if (!cut) break;
    }
    value = std::move(text);
    return {};
}
