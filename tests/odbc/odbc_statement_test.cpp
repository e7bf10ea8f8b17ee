/*
 * Parameterized tests of prepared statements, parameter arrays, bulk inserts and block fetches,
 * run once for each DSN in kTestDsns, plus a plain test of cutting text to whole characters. The
 * fixture gives a connection and a table name. NumberedRows builds rows that mix NULLs, quotes,
 * backslashes and multi-byte text. ExpectSameRows turns every written variant into the text that
 * QueryAll returns and compares it cell by cell, so NULL and empty text stay distinct. Statements
 * must be prepared before Execute or ExecuteMany, and executed before Fetch. The misuse tests
 * check that calls made out of this order fail with a reason.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "odbc/OdbcTestServer.h"
#include "platform/odbc/OdbcBulkInsert.h"
#include "platform/odbc/OdbcStatement.h"

namespace {

using Text = std::optional<std::string>;

// The rows of a table as text, ordered by its id column.
OdbcRows ReadTable(OdbcConnection& connection, const std::string& table,
                   const std::string& columns) {
    // EXPECT is used instead of ASSERT because a googletest ASSERT cannot sit in a function that
    // returns a value. On failure the caller gets whatever rows holds.
    OdbcRows rows;
    OdbcResult result =
        QueryAll(connection, "SELECT " + columns + " FROM " + table + " ORDER BY id", rows);
    EXPECT_TRUE(result.ok) << result.error;
    return rows;
}

// Rows (id, number, label) with NULLs and awkward text mixed in.
std::vector<OdbcRow> NumberedRows(int32_t count) {
    // The label is NULL where i % 7 == 3 (3, 10, 17 and so on) and the number is NULL where i % 11
    // == 5 (5, 16, 27 and so on). From i = 3 on, the number passes the int32 limit: 3 * 1000000007
    // = 3000000021.
    std::vector<OdbcRow> rows;
    for (int32_t i = 0; i < count; ++i) {
        OdbcValue label = std::string("row '") + std::to_string(i) + "' \\ \xc3\xa4";
        if (i % 7 == 3) label = std::monostate{};
        OdbcValue number = uint64_t(i) * 1000000007ULL;
        if (i % 11 == 5) number = std::monostate{};
        rows.push_back({i, number, label});
    }
    return rows;
}

// Strings are returned as they are and integers as decimal text. std::monostate, and any other
// alternative, becomes nullopt, which stands for SQL NULL.
Text ExpectedText(const OdbcValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<uint64_t>(&value)) return std::to_string(*number);
    if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
    return std::nullopt;
}

void ExpectSameRows(const OdbcRows& read, const std::vector<OdbcRow>& written) {
    // A result fetched only in part has complete set to false, so checking it here catches a read
    // that stopped early.
    ASSERT_TRUE(read.complete);
    ASSERT_EQ(read.rows.size(), written.size());
    for (std::size_t r = 0; r < written.size(); ++r) {
        ASSERT_EQ(read.rows[r].size(), written[r].size());
        for (std::size_t c = 0; c < written[r].size(); ++c) {
            // Comparing optionals keeps a NULL cell distinct from an empty string.
            ASSERT_EQ(read.rows[r][c], ExpectedText(written[r][c])) << "row " << r << " col " << c;
        }
    }
}

// The text length 40 matches the VARCHAR(40) label column made by CreateNumberedTable.
const std::vector<OdbcParam> kNumberedParams = {
    {OdbcType::Int32}, {OdbcType::UInt64}, {OdbcType::Text, 40}};

class OdbcStatementTest : public OdbcDsnTest {
protected:
    void CreateNumberedTable() {
        OdbcResult created = connection.ExecuteDirect(
            "CREATE TABLE " + table + " (id INTEGER, number BIGINT, label VARCHAR(40))");
        ASSERT_TRUE(created.ok) << created.error;
    }
};

TEST_P(OdbcStatementTest, BoundValuesRoundTripExactly) {
    ASSERT_TRUE(connection
                    .ExecuteDirect("CREATE TABLE " + table +
                                   " (id INTEGER, label VARCHAR(300), number BIGINT)")
                    .ok);
    std::string long300;
    // One character is added per pass, cycling through seven characters that are special in SQL
    // strings or LIKE patterns, so the loop stops at exactly 300.
    for (int i = 0; long300.size() < 300; ++i) long300 += "x'\"\\%_;"[i % 7];
    // The rows cover text that looks like injection, backslash sequences, the int64 maximum in an
    // unsigned field, multi-byte text, an empty string next to NULL, and the int32 extremes.
    const std::vector<OdbcRow> rows = {
        {int32_t{1}, std::string("it's \"quoted\"; DROP TABLE x; --"), uint64_t{0}},
        {int32_t{2}, std::string("C:\\path\\to\\new\\table \\n \\\\"), uint64_t{1}},
        {int32_t{3}, long300, uint64_t(std::numeric_limits<int64_t>::max())},
        {int32_t{4}, std::string("J\xc3\xb6rg \xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\xad"),
         std::monostate{}},
        {int32_t{5}, std::string(), uint64_t{42}},
        {int32_t{6}, std::monostate{}, uint64_t{7}},
        {std::numeric_limits<int32_t>::min(), std::string("min"), uint64_t{8}},
        {std::numeric_limits<int32_t>::max(), std::string("max"), uint64_t{9}},
    };
    OdbcStatement insert(connection);
    OdbcResult prepared =
        insert.Prepare("INSERT INTO " + table + " (id, label, number) VALUES (?, ?, ?)",
                       {{OdbcType::Int32}, {OdbcType::Text, 300}, {OdbcType::UInt64}});
    ASSERT_TRUE(prepared.ok) << prepared.error;
    for (const OdbcRow& row : rows) {
        OdbcResult result = insert.Execute(row);
        ASSERT_TRUE(result.ok) << result.error;
        // Each single-row execute must report exactly one affected row.
        EXPECT_EQ(insert.AffectedRows(), 1);
    }

    OdbcRows read = ReadTable(connection, table, "id, label, number");
    EXPECT_EQ(read.columns, (std::vector<std::string>{"id", "label", "number"}));
    // The read side is ordered by id, and the int32 minimum row sorts first, so the rows written
    // are sorted the same way before comparing.
    std::vector<OdbcRow> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [](const OdbcRow& a, const OdbcRow& b) {
        return std::get<int32_t>(a[0]) < std::get<int32_t>(b[0]);
    });
    ExpectSameRows(read, sorted);
}

TEST_P(OdbcStatementTest, TextLongerThanItsColumnIsCut) {
    ASSERT_TRUE(
        connection.ExecuteDirect("CREATE TABLE " + table + " (id INTEGER, label VARCHAR(10))").ok);
    OdbcStatement insert(connection);
    ASSERT_TRUE(insert
                    .Prepare("INSERT INTO " + table + " (id, label) VALUES (?, ?)",
                             {{OdbcType::Int32}, {OdbcType::Text, 10}})
                    .ok);
    // PostgreSQL would refuse the whole value; ten characters are twelve bytes here.
    OdbcResult result = insert.Execute({int32_t{1}, std::string("\xc3\xa4\xc3\xb6"
                                                                "abcdefghijkl")});
    // Over-long text is cut down to fit rather than refused.
    ASSERT_TRUE(result.ok) << result.error;
    OdbcRows read = ReadTable(connection, table, "label");
    ASSERT_EQ(read.rows.size(), 1u);
    // Fourteen characters are cut to ten: the two multi-byte characters plus eight ASCII letters.
    // The length counts characters, not bytes.
    EXPECT_EQ(read.rows[0][0], Text("\xc3\xa4\xc3\xb6"
                                    "abcdefgh"));
}

TEST_P(OdbcStatementTest, ParameterArraysInsertEveryRowInOrder) {
    CreateNumberedTable();
    OdbcStatement insert(connection);
    ASSERT_TRUE(insert
                    .Prepare("INSERT INTO " + table + " (id, number, label) VALUES (?, ?, ?)",
                             kNumberedParams)
                    .ok);
    // More than two blocks, the last one shorter.
    std::vector<OdbcRow> rows = NumberedRows(2345);
    // Every row goes through the one prepared statement as parameter arrays, and the order is
    // checked by id afterwards.
    OdbcResult result = insert.ExecuteMany(rows);
    ASSERT_TRUE(result.ok) << result.error;
    ExpectSameRows(ReadTable(connection, table, "id, number, label"), rows);
}

TEST_P(OdbcStatementTest, BulkInsertWritesEveryRowInOrder) {
    CreateNumberedTable();
    OdbcBulkInsert bulk(connection, table, {"id", "number", "label"}, kNumberedParams);
    // At 100 rows per statement, 250 rows need statements of 100, 100 and 50, and 186 rows need
    // 100 and 86.
    EXPECT_EQ(bulk.RowsPerStatement(), 100u);
    std::vector<OdbcRow> rows = NumberedRows(437);
    // Batches whose last statements differ in size, and a single row.
    const std::size_t splits[] = {0, 250, 251, 437};
    // The batches hold 250, 1 and 186 rows, and they are appended across calls to the same bulk
    // object.
    for (std::size_t i = 0; i + 1 < std::size(splits); ++i) {
        std::vector<OdbcRow> batch(rows.begin() + splits[i], rows.begin() + splits[i + 1]);
        OdbcResult result = bulk.Insert(batch);
        ASSERT_TRUE(result.ok) << result.error;
    }
    ExpectSameRows(ReadTable(connection, table, "id, number, label"), rows);
}

TEST_P(OdbcStatementTest, BulkInsertRefusesWhatItCannotWrite) {
    CreateNumberedTable();
    // A table name that carries a second statement must be refused.
    EXPECT_FALSE(OdbcBulkInsert(connection, table + "; DROP TABLE x", {"id"}, {{OdbcType::Int32}})
                     .Insert({{int32_t{1}}})
                     .ok);
    // Two column names with only one parameter description must be refused.
    EXPECT_FALSE(OdbcBulkInsert(connection, table, {"id", "number"}, {{OdbcType::Int32}})
                     .Insert({{int32_t{1}}})
                     .ok);
    OdbcBulkInsert bulk(connection, table, {"id", "number", "label"}, kNumberedParams);
    // The row count is checked per row: a two-value row fails, a wrong type in a column fails, and
    // an empty batch succeeds without writing anything.
    EXPECT_FALSE(bulk.Insert({{int32_t{1}, uint64_t{2}}}).ok);
    EXPECT_FALSE(bulk.Insert({{int32_t{1}, std::string("not a number"), std::string()}}).ok);
    EXPECT_TRUE(bulk.Insert({}).ok);
}

TEST_P(OdbcStatementTest, FetchReturnsEveryRowInOrderInBlocks) {
    CreateNumberedTable();
    std::vector<OdbcRow> rows = NumberedRows(2500);
    ASSERT_TRUE(OdbcBulkInsert(connection, table, {"id", "number", "label"}, kNumberedParams)
                    .Insert(rows)
                    .ok);
    OdbcStatement query(connection);
    ASSERT_TRUE(
        query
            .Prepare("SELECT id, number, label FROM " + table + " WHERE id >= ? ORDER BY id",
                     {{OdbcType::Int32}})
            .ok);
    ASSERT_TRUE(query.Execute({int32_t{0}}).ok);
    OdbcRows read;
    std::vector<std::size_t> blocks;
    // Fetch appends to read and sets complete when the result is used up. With the default block
    // of 1000, 2500 rows arrive as 1000, 1000 and 500.
    while (!read.complete) {
        std::size_t before = read.rows.size();
        OdbcResult result = query.Fetch(read);
        ASSERT_TRUE(result.ok) << result.error;
        blocks.push_back(read.rows.size() - before);
    }
    EXPECT_EQ(blocks, (std::vector<std::size_t>{1000, 1000, 500}));
    EXPECT_EQ(read.columns, (std::vector<std::string>{"id", "number", "label"}));
    ExpectSameRows(read, rows);

    // A new execute starts the result again.
    ASSERT_TRUE(query.Execute({int32_t{2498}}).ok);
    OdbcRows tail;
    ASSERT_TRUE(query.Fetch(tail, 1).ok);
    EXPECT_FALSE(tail.complete);
    ASSERT_TRUE(query.Fetch(tail).ok);
    EXPECT_TRUE(tail.complete);
    ASSERT_EQ(tail.rows.size(), 2u);
    EXPECT_EQ(tail.rows[1][0], Text("2499"));
}

TEST_P(OdbcStatementTest, LargeValuesComeBackWhole) {
    ASSERT_TRUE(connection.ExecuteDirect("CREATE TABLE " + table + " (id INTEGER, body TEXT)").ok);
    std::string body;
    // The body passes 100000 bytes and includes a multi-byte character on every line.
    for (int i = 0; body.size() < 100000; ++i)
        body += "line " + std::to_string(i) + " \xe2\x82\xac\n";
    OdbcStatement insert(connection);
    ASSERT_TRUE(insert
                    .Prepare("INSERT INTO " + table + " (id, body) VALUES (?, ?)",
                             {{OdbcType::Int32}, {OdbcType::Text}})
                    .ok);
    ASSERT_TRUE(insert.Execute({int32_t{1}, body}).ok) << connection.LastError();
    OdbcRows read = ReadTable(connection, table, "body");
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0][0], Text(body));
}

TEST_P(OdbcStatementTest, TimestampsBindAsText) {
    ASSERT_TRUE(
        connection.ExecuteDirect("CREATE TABLE " + table + " (id INTEGER, added TIMESTAMP)").ok);
    OdbcStatement insert(connection);
    ASSERT_TRUE(insert
                    .Prepare("INSERT INTO " + table + " (id, added) VALUES (?, ?)",
                             {{OdbcType::Int32}, {OdbcType::Timestamp}})
                    .ok);
    // Timestamps are passed as strings, and a NULL timestamp goes in as std::monostate.
    ASSERT_TRUE(insert
                    .ExecuteMany({{int32_t{1}, std::string("2026-12-13 08:05:09")},
                                  {int32_t{2}, std::string("2026-12-14 00:00:00")},
                                  {int32_t{3}, std::monostate{}}})
                    .ok)
        << connection.LastError();
    OdbcRows read;
    // Only row 1 falls before the bound. Row 2 is later, and row 3 drops out because comparing
    // with NULL is never true.
    ASSERT_TRUE(QueryAll(connection, "SELECT id, added FROM " + table + " WHERE added < ?", read,
                         {std::string("2026-12-13 23:59:59")}, {{OdbcType::Timestamp}})
                    .ok)
        << connection.LastError();
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0][0], Text("1"));
    EXPECT_EQ(read.rows[0][1], Text("2026-12-13 08:05:09"));
}

TEST_P(OdbcStatementTest, ChangedRowsAreCounted) {
    CreateNumberedTable();
    ASSERT_TRUE(OdbcBulkInsert(connection, table, {"id", "number", "label"}, kNumberedParams)
                    .Insert(NumberedRows(10))
                    .ok);
    OdbcStatement purge(connection);
    ASSERT_TRUE(purge.Prepare("DELETE FROM " + table + " WHERE id < ?", {{OdbcType::Int32}}).ok);
    const struct {
        int32_t below;
        int64_t deleted;
    } cases[] = {{0, 0}, {3, 3}, {3, 0}, {100, 7}};
    for (const auto& c : cases) {
        ASSERT_TRUE(purge.Execute({c.below}).ok) << connection.LastError();
        EXPECT_EQ(purge.AffectedRows(), c.deleted) << "below " << c.below;
    }
}

TEST_P(OdbcStatementTest, MisuseFailsWithAReason) {
    CreateNumberedTable();
    OdbcStatement statement(connection);
    OdbcRows rows;
    // Execute and Fetch on a statement that was never prepared both fail.
    EXPECT_FALSE(statement.Execute().ok);
    EXPECT_FALSE(statement.Fetch(rows).ok);
    // The description must match the markers.
    EXPECT_FALSE(statement.Prepare("SELECT id FROM " + table + " WHERE id = ?").ok);
    EXPECT_FALSE(statement.IsPrepared());
    // Some drivers report an unknown table at Prepare and others only at Execute, so the &&
    // accepts either.
    EXPECT_FALSE(statement.Prepare("SELECT nothing FROM orvane_no_such_table").ok &&
                 statement.Execute().ok);

    ASSERT_TRUE(statement
                    .Prepare("INSERT INTO " + table + " (id, number, label) VALUES (?, ?, ?)",
                             kNumberedParams)
                    .ok);
    // In turn: too few values, too many, a uint64 where an int32 belongs, and an int32 where text
    // belongs.
    const OdbcRow wrong[] = {
        {int32_t{1}, uint64_t{2}},
        {int32_t{1}, uint64_t{2}, std::string("x"), std::string("extra")},
        {uint64_t{1}, uint64_t{2}, std::string("x")},
        {int32_t{1}, uint64_t{2}, int32_t{3}},
    };
    for (const OdbcRow& row : wrong) {
        OdbcResult result = statement.Execute(row);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
    }
    // A statement without a result has nothing to fetch.
    ASSERT_TRUE(statement.Execute({int32_t{1}, uint64_t{2}, std::string("x")}).ok);
    ASSERT_TRUE(statement.Fetch(rows).ok);
    EXPECT_TRUE(rows.complete);
    EXPECT_TRUE(rows.rows.empty());
}

TEST_P(OdbcStatementTest, StatementOutlivingItsConnectionFailsSafely) {
    // Owning the connection through unique_ptr lets the test destroy it while the statement still
    // exists. After that the statement reports itself unprepared and refuses calls.
    auto other = std::make_unique<OdbcConnection>();
    ASSERT_TRUE(other->Open(std::string("DSN=") + GetParam().dsn).ok);
    OdbcStatement statement(*other);
    ASSERT_TRUE(statement.Prepare("SELECT 1").ok);
    other.reset();
    EXPECT_FALSE(statement.IsPrepared());
    EXPECT_FALSE(statement.Execute().ok);
    EXPECT_FALSE(statement.Prepare("SELECT 1").ok);
}

// DsnName gives each instance its name, so failures show which data source they came from.
INSTANTIATE_TEST_SUITE_P(Odbc, OdbcStatementTest, ::testing::ValuesIn(kTestDsns), DsnName);

// The cases expect a count of 0 to mean no limit and a cut never to split a character. The 4-byte
// character is kept whole with a count of 2 and dropped entirely with a count of 1.
TEST(OdbcCutToColumn, CutsWholeCharacters) {
    const struct {
        const char* text;
        std::size_t characters;
        const char* expected;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"ab", 3, "ab"},
        {"abcdef", 0, "abcdef"},
        {"\xc3\xa4\xc3\xb6\xc3\xbc", 2, "\xc3\xa4\xc3\xb6"},
        {"a\xf0\x9f\x98\x80"
         "b",
         2, "a\xf0\x9f\x98\x80"},
        {"a\xf0\x9f\x98\x80"
         "b",
         1, "a"},
        {"", 5, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CutToColumn(c.text, c.characters), c.expected) << c.text << " " << c.characters;
    }
}

}  // namespace
