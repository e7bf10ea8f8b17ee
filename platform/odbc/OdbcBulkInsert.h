#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/odbc/OdbcStatement.h"

// Inserts many rows into one table with INSERT ... VALUES (?,?),(?,?),... statements of many
// rows each, all values bound. On both the SQLite and the PostgreSQL driver this is several
// times quicker than a parameter array of single-row inserts. Used like its connection, by one
// thread at a time; the connection must outlive it.
class OdbcBulkInsert {
public:
    // table and columns are the program's own identifiers (letters, digits, "_"), one param per
    // column.
    OdbcBulkInsert(OdbcConnection& connection, std::string table, std::vector<std::string> columns,
                   std::vector<OdbcParam> params);

    // Inserts every row in order, stopping at the first failing statement.
    OdbcResult Insert(const std::vector<OdbcRow>& rows);

    // Rows per statement: at most 100, and at most 999 values (the smallest SQLite limit).
    std::size_t RowsPerStatement() const { return m_rowsPerStatement; }

private:
    OdbcResult PrepareFor(OdbcStatement& statement, std::size_t& preparedRows, std::size_t rows);

    std::string m_table;
    std::vector<std::string> m_columns;
    std::vector<OdbcParam> m_params;
    std::size_t m_rowsPerStatement = 1;
    OdbcStatement m_full;  // prepared for RowsPerStatement() rows
    OdbcStatement m_rest;  // prepared for the shorter last statement of a batch
    std::size_t m_fullRows = 0;
    std::size_t m_restRows = 0;
};
