/*
 * Inserts a batch of rows in chunks, each chunk one multi-row INSERT with every value bound. The
 * constructor fixes the chunk size. Insert checks the names, then sends full chunks through one
 * cached statement and the shorter tail through a second one. PrepareFor rebuilds a statement only
 * when its row count changes. Each chunk's values are flattened row by row into one vector in
 * placeholder order.
 */
#include "platform/odbc/OdbcBulkInsert.h"

#include <algorithm>
#include <cctype>

namespace {

// Table and column names are pasted into the SQL text as they are, so only ASCII letters, digits
// and "_" pass, with no leading digit; an empty name fails.
bool IsIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

}  // namespace

OdbcBulkInsert::OdbcBulkInsert(OdbcConnection& connection, std::string table,
                               std::vector<std::string> columns, std::vector<OdbcParam> params)
    : m_table(std::move(table)),
      m_columns(std::move(columns)),
      m_params(std::move(params)),
      m_full(connection),
      m_rest(connection) {
    // The max avoids dividing by zero when there are no columns. For example, 4 columns give 999/4
    // = 249, clamped to 100; 20 columns give 49; 1000 columns give 0, raised to 1.
    std::size_t values = std::max<std::size_t>(m_columns.size(), 1);
    m_rowsPerStatement = std::clamp<std::size_t>(999 / values, 1, 100);
}

OdbcResult OdbcBulkInsert::PrepareFor(OdbcStatement& statement, std::size_t& preparedRows,
                                      std::size_t rows) {
    // preparedRows is zeroed before preparing again, so a failed Prepare leaves the statement
    // counted as prepared for no rows and it is rebuilt on the next call.
    if (statement.IsPrepared() && preparedRows == rows) return {};
    preparedRows = 0;
    std::string sql = "INSERT INTO " + m_table + " (";
    for (std::size_t c = 0; c < m_columns.size(); ++c) sql += (c ? ", " : "") + m_columns[c];
    sql += ") VALUES ";
    std::string marks = "(";
    for (std::size_t c = 0; c < m_columns.size(); ++c) marks += c ? ", ?" : "?";
    marks += ")";
    std::vector<OdbcParam> params;
    params.reserve(rows * m_params.size());
    for (std::size_t r = 0; r < rows; ++r) {
        sql += (r ? ", " : "") + marks;
        // The per-column parameter template is repeated once per row, so the value of row r,
        // column c sits at r * columns + c, matching the placeholders.
        params.insert(params.end(), m_params.begin(), m_params.end());
    }
    OdbcResult result = statement.Prepare(sql, std::move(params));
    if (result.ok) preparedRows = rows;
    return result;
}

OdbcResult OdbcBulkInsert::Insert(const std::vector<OdbcRow>& rows) {
    bool named =
        IsIdentifier(m_table) && std::all_of(m_columns.begin(), m_columns.end(),
                                             [](const auto& c) { return IsIdentifier(c); });
    // Checked on every call rather than in the constructor; with valid names, an empty rows vector
    // succeeds without preparing anything.
    if (!named || m_columns.empty() || m_columns.size() != m_params.size()) {
        return OdbcResult::Failure("bulk insert into " + m_table + ": invalid table or columns");
    }
    OdbcRow values;
    for (std::size_t first = 0; first < rows.size(); first += m_rowsPerStatement) {
        std::size_t count = std::min(m_rowsPerStatement, rows.size() - first);
        // For example, 250 rows at 100 per statement run as 100 and 100 on m_full, prepared once,
        // then 50 on m_rest, which is prepared again only when the tail size differs from the last
        // one.
        bool full = count == m_rowsPerStatement;
        OdbcStatement& statement = full ? m_full : m_rest;
        OdbcResult prepared = PrepareFor(statement, full ? m_fullRows : m_restRows, count);
        if (!prepared.ok) return prepared;
        values.clear();
        for (std::size_t r = first; r < first + count; ++r) {
            // The row count of each row is checked before its chunk runs, but earlier chunks have
            // already been executed.
            if (rows[r].size() != m_columns.size()) {
                return OdbcResult::Failure("row " + std::to_string(r + 1) + " has " +
                                           std::to_string(rows[r].size()) + " values for " +
                                           std::to_string(m_columns.size()) + " columns");
            }
            values.insert(values.end(), rows[r].begin(), rows[r].end());
        }
        OdbcResult result = statement.Execute(values);
        if (!result.ok) return result;
    }
    return {};
}
