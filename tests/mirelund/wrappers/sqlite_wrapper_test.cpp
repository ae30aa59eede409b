// The SQLite wrapper against the real SQLite library, on a file in a
// per-test folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "wrappers/CppSQLite3.h"
#include "orv_test_env.h"

namespace {

// Each test gets a fresh file in its own folder, opened with foreign keys on and holding three
// policy rows: row 0 fully set, row 1 with NULL name and flags, row 2 with flags -12. The counts,
// NULL cases and sums checked below depend on exactly these rows.
class SqliteFile : public ::testing::Test {
protected:
  void SetUp() override {
    db_.open(path_.c_str());
    // Enabled before any table is made; ForeignKeysAreEnforced fails without it, since SQLite
    // leaves foreign keys off on each new connection.
    db_.enableForeignKeys();
    // One runStatement call takes the whole text of several statements.
    db_.runStatement(
        "create table policy (PolicyId integer primary key, PolicyName varchar, Flags integer);"
        "insert into policy values (0, 'PreConfig', 5);"
        "insert into policy values (1, NULL, NULL);"
        "insert into policy values (2, 'Third', -12);");
  }
  // The connection is closed before the members, folder_ among them, are destroyed.
  void TearDown() override { db_.close(); }

  // Declared before path_ because path_ is initialized from folder_.Path(); members initialize in
  // declaration order.
  orvtest::TempFolder folder_{"mirelund_sqlite"};
  const std::string path_ = (folder_.Path() / "test.db").string();
  CppSQLite3DB db_;
};

// Runs a call that must throw and gives the exception's message.
template <typename F>
std::string MessageOf(F f, int* code = nullptr) {
  // Only CppSQLite3Exception is caught, so any other exception still fails the test, and *code is
  // written only when one is caught.
  try {
    f();
  } catch (CppSQLite3Exception& e) {
    if (code) *code = e.code();
    return e.message() ? e.message() : "(null)";
  }
  // Tests compare this text to confirm that a call did not throw, as in the row bounds loop.
  return "(no exception)";
}

// Only the named SQLite codes and the wrapper's own codes 1000 and 1001 get names; gaps between
// them, negative values and larger values all read as UNKNOWN_ERROR.
TEST(CppSQLite3Exception, NamesCodes) {
  struct {
    int code;
    const char* name;
  } cases[] = {{0, "SQLITE_OK"},         {1, "SQLITE_ERROR"},     {14, "SQLITE_CANTOPEN"},
               {19, "SQLITE_CONSTRAINT"}, {25, "SQLITE_RANGE"},     {26, "UNKNOWN_ERROR"},
               {99, "UNKNOWN_ERROR"},     {100, "SQLITE_ROW"},      {101, "SQLITE_DONE"},
               {102, "UNKNOWN_ERROR"},    {1000, "CPPSQLITE_ERROR"}, {1001, "CPPSQLITE_OTHER_FILE"},
               {1002, "UNKNOWN_ERROR"},   {-1, "UNKNOWN_ERROR"},     {2067, "UNKNOWN_ERROR"}};
  for (auto& c : cases) EXPECT_STREQ(CppSQLite3Exception::codeAsText(c.code), c.name) << c.code;
}

// The message is built as NAME[code]: text, so a null text leaves nothing after the colon, e.g.
// code 5 gives "SQLITE_BUSY[5]: ".
TEST(CppSQLite3Exception, FormatsAndCopiesMessage) {
  CppSQLite3Exception e(CPPSQLITE_ERROR, "Invalid scalar query");
  EXPECT_STREQ(e.message(), "CPPSQLITE_ERROR[1000]: Invalid scalar query");
  CppSQLite3Exception nullText(5, nullptr);
  EXPECT_STREQ(nullText.message(), "SQLITE_BUSY[5]: ");
  CppSQLite3Exception copy(e);
  // Different pointers with equal text show that the copy owns its own message buffer rather than
  // sharing e's.
  EXPECT_NE(copy.message(), e.message());
  EXPECT_STREQ(copy.message(), e.message());
  EXPECT_EQ(copy.code(), 1000);
  copy = nullText;
  EXPECT_STREQ(copy.message(), "SQLITE_BUSY[5]: ");
}

// Every call checks for an open handle first and throws the same wrapper error; close on a handle
// that was never opened does nothing.
TEST(CppSQLite3DB, ClosedHandleRefusesWork) {
  CppSQLite3DB db;
  const std::string expected = "CPPSQLITE_ERROR[1000]: Database not open";
  EXPECT_EQ(MessageOf([&] { db.runStatement("select 1;"); }), expected);
  EXPECT_EQ(MessageOf([&] { db.runQuery("select 1;"); }), expected);
  EXPECT_EQ(MessageOf([&] { db.runScalar("select 1;"); }), expected);
  EXPECT_EQ(MessageOf([&] { db.loadTable("select 1;"); }), expected);
  EXPECT_EQ(MessageOf([&] { db.hasTable("policy"); }), expected);
  EXPECT_EQ(MessageOf([&] { db.prepareStatement("select 1;"); }), expected);
  EXPECT_EQ(MessageOf([&] { db.enableForeignKeys(); }), expected);
  EXPECT_NO_THROW(db.close());
}

// A failed open leaves the handle closed, so later calls fail as on a fresh handle. rfind(prefix,
// 0) == 0 is a starts-with test, because the rest of the message is SQLite's own text.
TEST(CppSQLite3DB, UnopenableFileGivesCantOpen) {
  CppSQLite3DB db;
  int code = 0;
  std::string msg = MessageOf([&] { db.open("/nonexistent-dir/x/y.db"); }, &code);
  EXPECT_EQ(code, SQLITE_CANTOPEN);
  EXPECT_EQ(msg.rfind("SQLITE_CANTOPEN[14]: ", 0), 0u) << msg;
  EXPECT_EQ(MessageOf([&] { db.runScalar("select 1;"); }),
            "CPPSQLITE_ERROR[1000]: Database not open");
}

// The missing file gives SQLITE_CANTOPEN and is not created. The writable db_ stays open beside
// the reader, and its count of 3 shows that the refused delete changed nothing.
TEST_F(SqliteFile, ReadOnlyOpenNeitherCreatesNorWrites) {
  const std::string missing = (folder_.Path() / "missing.db").string();
  CppSQLite3DB reader;
  int code = 0;
  MessageOf([&] { reader.openReadOnly(missing.c_str()); }, &code);
  EXPECT_EQ(code, SQLITE_CANTOPEN);
  EXPECT_FALSE(std::filesystem::exists(missing));

  reader.openReadOnly(path_.c_str());
  EXPECT_EQ(reader.runScalar("select count(*) from policy;"), 3);
  MessageOf([&] { reader.runStatement("delete from policy;"); }, &code);
  EXPECT_EQ(code, SQLITE_READONLY);
  EXPECT_EQ(db_.runScalar("select count(*) from policy;"), 3);
}

// No row throws, a NULL value reads as 0, and a value comes back as stored. Row 1's NULL Flags
// gives 0, row 2 gives -12.
TEST_F(SqliteFile, RunScalarOnEmptyNullAndValue) {
  EXPECT_EQ(MessageOf([&] { db_.runScalar("select PolicyId from policy where PolicyId=99;"); }),
            "CPPSQLITE_ERROR[1000]: Invalid scalar query");
  EXPECT_EQ(db_.runScalar("select Flags from policy where PolicyId=1;"), 0);
  EXPECT_EQ(db_.runScalar("select Flags from policy where PolicyId=2;"), -12);
  EXPECT_EQ(db_.runScalar("select count(*) from policy;"), 3);
  // A statement without result columns is not a scalar query either.
  EXPECT_EQ(MessageOf([&] { db_.runScalar("create table t2 (a);"); }),
            "CPPSQLITE_ERROR[1000]: Invalid scalar query");
}

// The return value is SQLite's changed-row count: PolicyId>0 matches rows 1 and 2, giving 2.
// Reusing key 0 fails with SQLite's code and text behind the wrapper's prefix.
TEST_F(SqliteFile, RunStatementCountsChangesAndReportsSqlErrors) {
  EXPECT_EQ(db_.runStatement("update policy set Flags=1 where PolicyId>0;"), 2);
  int code = 0;
  std::string msg = MessageOf([&] { db_.runStatement("insert into policy values (0,'x',1);"); },
                              &code);
  EXPECT_EQ(code, SQLITE_CONSTRAINT);
  EXPECT_EQ(msg.rfind("SQLITE_CONSTRAINT[19]: UNIQUE constraint failed", 0), 0u) << msg;
  msg = MessageOf([&] { db_.runStatement("select * from missing;"); }, &code);
  EXPECT_EQ(msg, "SQLITE_ERROR[1]: no such table: missing");
}

// PolicyId 77 has no parent row, so the insert fails only because SetUp turned foreign keys on.
TEST_F(SqliteFile, ForeignKeysAreEnforced) {
  db_.runStatement(
      "create table child (Id integer, PolicyId integer references policy(PolicyId));");
  int code = 0;
  MessageOf([&] { db_.runStatement("insert into child values (1, 77);"); }, &code);
  EXPECT_EQ(code, SQLITE_CONSTRAINT);
}

// The name goes to SQLite as one quoted literal, so the text with quotes and an or-clause matches
// no table instead of widening the lookup.
TEST_F(SqliteFile, HasTableQuotesTheName) {
  EXPECT_TRUE(db_.hasTable("policy"));
  EXPECT_FALSE(db_.hasTable("missing"));
  EXPECT_FALSE(db_.hasTable("Policy' or '1'='1"));
}

// runQuery has already stepped to the first row. Field names match case-sensitively, even though
// SQL itself does not, and a null name or an index past the last column throws.
TEST_F(SqliteFile, QueryReadsFirstRowByCaseSensitiveName) {
  CppSQLite3Query q = db_.runQuery("select PolicyId, PolicyName, Flags from policy order by PolicyId;");
  ASSERT_FALSE(q.atEnd());
  EXPECT_EQ(q.fieldCount(), 3);
  EXPECT_EQ(q.indexOfField("Flags"), 2);
  EXPECT_EQ(q.getIntField("Flags"), 5);
  EXPECT_EQ(q.getInt64Field("PolicyId"), 0);
  EXPECT_STREQ(q.getStringField("PolicyName"), "PreConfig");
  EXPECT_EQ(q.typeOfField(1), SQLITE_TEXT);
  EXPECT_EQ(MessageOf([&] { q.indexOfField("policyid"); }),
            "CPPSQLITE_ERROR[1000]: Invalid field name requested");
  EXPECT_EQ(MessageOf([&] { q.indexOfField(nullptr); }),
            "CPPSQLITE_ERROR[1000]: Invalid field name requested");
  EXPECT_EQ(MessageOf([&] { q.typeOfField(3); }),
            "CPPSQLITE_ERROR[1000]: Invalid field index requested");

  // Through the typed getters, SQL NULL reads as 0 and as an empty string.
  CppSQLite3Query nulls = db_.runQuery("select * from policy where PolicyId=1;");
  EXPECT_EQ(nulls.getIntField("Flags"), 0);
  EXPECT_EQ(nulls.getInt64Field("Flags"), 0);
  EXPECT_STREQ(nulls.getStringField("PolicyName"), "");

  // Keeping a query by assignment hands over the statement.
  q = db_.runQuery("select * from policy where PolicyId=99;");
  EXPECT_TRUE(q.atEnd());
  // Once finalized, every call on the query throws, including atEnd.
  q.finalize();
  EXPECT_EQ(MessageOf([&] { q.atEnd(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

  // A default-made query holds no statement, so even fieldCount throws.
  CppSQLite3Query empty;
  EXPECT_EQ(MessageOf([&] { empty.fieldCount(); }),
            "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

// A query read once walks its rows with nextRow; a step that fails on a
// later row throws SQLite's error.
TEST_F(SqliteFile, QueryWalksItsRowsOnce) {
  // Each pass reads the current row, then steps. fieldText gives null exactly for SQL NULL, which
  // fieldIsNull confirms.
  CppSQLite3Query q = db_.runQuery("select PolicyId, PolicyName from policy order by PolicyId;");
  std::vector<std::string> rows;
  for (; !q.atEnd(); q.nextRow()) {
    const char* pszName = q.fieldText(1);
    EXPECT_EQ(pszName == nullptr, q.fieldIsNull(1));
    rows.push_back(std::string(q.fieldText(0)) + ":" + (pszName ? pszName : "<null>"));
  }
  EXPECT_EQ(rows, std::vector<std::string>({"0:PreConfig", "1:<null>", "2:Third"}));
  // Stepping past the end neither throws nor leaves the end.
  q.nextRow();
  EXPECT_TRUE(q.atEnd());

  q = db_.runQuery("select * from policy where PolicyId=2;");
  // select * gives three columns, so 3 is one past the last index.
  EXPECT_EQ(MessageOf([&] { q.fieldText(3); }),
            "CPPSQLITE_ERROR[1000]: Invalid field index requested");

  // abs of the smallest 64-bit integer overflows only on row 2. runQuery reads row 0, the first
  // nextRow reads row 1, and the second nextRow steps into row 2 and throws; after that the query
  // reads as ended.
  q = db_.runQuery(
      "select abs(case when PolicyId = 2 then -9223372036854775807 - 1 else 0 end) from policy "
      "order by PolicyId;");
  q.nextRow();
  int nCode = 0;
  EXPECT_EQ(MessageOf([&] { q.nextRow(); }, &nCode), "SQLITE_ERROR[1]: integer overflow");
  EXPECT_EQ(nCode, SQLITE_ERROR);
  EXPECT_TRUE(q.atEnd());
}

// Text of only blanks prepares to no statement in SQLite, which the wrapper reports as a null
// statement instead of running nothing.
TEST_F(SqliteFile, BadQueryThrowsWithSqliteMessage) {
  EXPECT_EQ(MessageOf([&] { db_.runQuery("select nope from policy;"); }),
            "SQLITE_ERROR[1]: no such column: nope");
  EXPECT_EQ(MessageOf([&] { db_.runQuery("  "); }),
            "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

// A loaded table starts at row 0, so fieldText by name reads "PreConfig". Valid rows run from 0 to
// numRows()-1, so 3 and -1 are refused.
TEST_F(SqliteFile, TableRowBoundsAndNulls) {
  CppSQLite3Table t = db_.loadTable("select * from policy order by PolicyId;");
  EXPECT_EQ(t.numRows(), 3);
  EXPECT_EQ(t.fieldCount(), 3);
  EXPECT_STREQ(t.nameOfField(1), "PolicyName");
  EXPECT_STREQ(t.fieldText("PolicyName"), "PreConfig");

  struct {
    int row;
    bool ok;
  } bounds[] = {{0, true}, {2, true}, {3, false}, {-1, false}};
  for (auto& b : bounds) {
    std::string msg = MessageOf([&] { t.setRow(b.row); });
    if (b.ok)
      EXPECT_EQ(msg, "(no exception)") << b.row;
    else
      EXPECT_EQ(msg, "CPPSQLITE_ERROR[1000]: Invalid row index requested") << b.row;
  }

  // Row 1 holds NULLs: fieldText gives nullptr, while the typed getters give "" and 0.
  t.setRow(1);
  EXPECT_EQ(t.fieldText(1), nullptr);
  EXPECT_TRUE(t.fieldIsNull("Flags"));
  EXPECT_STREQ(t.getStringField("PolicyName"), "");
  EXPECT_EQ(t.getIntField("Flags"), 0);
  t.setRow(2);
  EXPECT_EQ(t.getIntField(2), -12);
  EXPECT_EQ(t.getInt64Field("Flags"), -12);
  EXPECT_EQ(MessageOf([&] { t.fieldText(3); }),
            "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  EXPECT_EQ(MessageOf([&] { t.nameOfField(-1); }),
            "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  EXPECT_EQ(MessageOf([&] { t.fieldText("flags"); }),
            "CPPSQLITE_ERROR[1000]: Invalid field name requested");

  // Keeping a table by assignment hands over the results.
  CppSQLite3Table kept;
  // A default-made table has no results, so even numRows throws.
  EXPECT_EQ(MessageOf([&] { kept.numRows(); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");
  // The move leaves t without results, so t now throws as kept did.
  kept = std::move(t);
  EXPECT_EQ(kept.numRows(), 3);
  EXPECT_EQ(MessageOf([&] { t.numRows(); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");
}

// With no rows, even row 0 is out of range.
TEST_F(SqliteFile, EmptyTableHasNoRows) {
  CppSQLite3Table t = db_.loadTable("select * from policy where PolicyId=99;");
  EXPECT_EQ(t.numRows(), 0);
  EXPECT_EQ(MessageOf([&] { t.setRow(0); }),
            "CPPSQLITE_ERROR[1000]: Invalid row index requested");
}

// Text is read as a leading decimal: spaces are skipped, a sign is taken, reading stops at the
// first non-digit, and no digits gives 0. The int getter clamps to its range, so 9000000000 gives
// 2147483647, while the 64-bit getter keeps the value.
TEST(CppSQLite3Table, TextIsReadAsLeadingDecimal) {
  struct {
    const char* text;
    int value;
    int64_t value64;
  } cases[] = {{"  42abc", 42, 42},
               {"-7", -7, -7},
               {"+9", 9, 9},
               {"abc", 0, 0},
               {"", 0, 0},
               {"9000000000", 2147483647, 9000000000LL},
               {"-9000000000", -2147483647 - 1, -9000000000LL}};
  CppSQLite3DB db;
  // An in-memory database is enough here, since nothing is read back from a file.
  db.open(":memory:");
  for (auto& c : cases) {
    CppSQLite3FormatBuffer sql;
    // %Q makes each case a quoted text literal, so v is text and the getters take their
    // text-reading path.
    CppSQLite3Table t = db.loadTable(sql.format("select %Q as v;", c.text));
    EXPECT_EQ(t.getIntField(0), c.value) << c.text;
    EXPECT_EQ(t.getInt64Field("v"), c.value64) << c.text;
    t.finalize();
  }
}

// A text of several statements loads as sqlite3_get_table loads it: the
// rows of every statement that has rows, under the names of the first row's
// statement; a failure gives SQLite's code and text.
TEST_F(SqliteFile, TableOfSeveralStatementsAndItsFailures) {
  struct {
    const char* sql;
    int rows;
    int cols;
    const char* firstName;
    const char* lastValue;  // the last row's last value (null: SQL NULL)
    const char* failure;    // the message when the load throws
  } cases[] = {
      {"select PolicyId as Id from policy where PolicyId=9; select PolicyId, Flags from policy "
       "where PolicyId<2 order by PolicyId; select 7, NULL;",
       3, 2, "PolicyId", nullptr, nullptr},
      {"  /* nothing */ ; select PolicyName from policy where PolicyId=2;  \n\t", 1, 1,
       "PolicyName", "Third", nullptr},
      {"", 0, 0, nullptr, nullptr, nullptr},
      {"select * from policy where PolicyId=9;", 0, 0, nullptr, nullptr, nullptr},
      {"select 1; select 1, 2;", 0, 0, nullptr, nullptr,
       "SQLITE_ERROR[1]: sqlite3_get_table() called with two or more incompatible queries"},
      {"select 1; select nope from policy;", 0, 0, nullptr, nullptr,
       "SQLITE_ERROR[1]: no such column: nope"},
      {"select PolicyId, abs(-9223372036854775807 - 1) from policy;", 0, 0, nullptr, nullptr,
       "SQLITE_ERROR[1]: integer overflow"},
      {"insert into policy values (2, 'Twin', 0);", 0, 0, nullptr, nullptr,
       "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: policy.PolicyId"},
  };
  // The failure cases check only the message, because the load throws before any table exists.
  for (auto& c : cases) {
    if (c.failure != nullptr) {
      EXPECT_EQ(MessageOf([&] { db_.loadTable(c.sql); }), c.failure) << c.sql;
      continue;
    }
    CppSQLite3Table t = db_.loadTable(c.sql);
    EXPECT_EQ(t.numRows(), c.rows) << c.sql;
    EXPECT_EQ(t.fieldCount(), c.cols) << c.sql;
    // With no rows, the field names are not checked.
    if (c.rows == 0) continue;
    EXPECT_STREQ(t.nameOfField(0), c.firstName) << c.sql;
    // The last row is index rows-1. In the first case that is the row of "select 7, NULL", the
    // third row overall after the two rows of the middle statement.
    t.setRow(c.rows - 1);
    if (c.lastValue == nullptr)
      EXPECT_EQ(t.fieldText(c.cols - 1), nullptr) << c.sql;
    else
      EXPECT_STREQ(t.fieldText(c.cols - 1), c.lastValue) << c.sql;
  }
}

TEST_F(SqliteFile, StatementBindsRunsAndResets) {
  // Big exists to hold a value wider than 32 bits.
  db_.runStatement("create table blobs (Id integer, Name varchar, Data blob, Big integer);");
  CppSQLite3Statement st =
      db_.prepareStatement("insert into blobs values (:id, ?2, :data, ?4);");
  // Includes a zero byte and a quote character, so a length of 3 read back shows the blob was
  // bound as raw bytes.
  const unsigned char bytes[] = {0x00, 0x27, 0xFF};
  // The same statement runs twice; rebinding without reset works because runStatement resets the
  // statement after each run.
  for (int i = 0; i < 2; ++i) {
    st.bind(":id", static_cast<int64_t>(i));
    st.bind(2, "it's");
    // A null pointer binds SQL NULL, so the second row's Data is NULL, which the count of 1 below
    // checks.
    st.bind(":data", i == 0 ? bytes : nullptr, 3);
    st.bind(4, int64_t{1} << 40);
    EXPECT_EQ(st.runStatement(), 1);
  }
  st.bind(1, -3);
  // An unknown name is the wrapper's own error, while index 9, past the four parameters, gives
  // SQLite's SQLITE_RANGE.
  EXPECT_EQ(MessageOf([&] { st.bindParameterIndex(":nope"); }),
            "CPPSQLITE_ERROR[1000]: Parameter ':nope' is not valid for this statement");
  int code = 0;
  MessageOf([&] { st.bind(9, "x"); }, &code);
  EXPECT_EQ(code, SQLITE_RANGE);
  st.finalize();
  EXPECT_EQ(MessageOf([&] { st.bind(1, 1); }),
            "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

  EXPECT_EQ(db_.runScalar("select count(*) from blobs where Data is null;"), 1);
  EXPECT_EQ(db_.runScalar("select length(Data) from blobs where Id=0;"), 3);
  CppSQLite3Query q = db_.runQuery("select * from blobs where Id=0;");
  EXPECT_STREQ(q.getStringField("Name"), "it's");
  EXPECT_EQ(q.getInt64Field("Big"), int64_t{1} << 40);
}

// A query from a statement borrows it: the query's end does not finalize the statement, but reset
// is still needed before rebinding and rerunning.
TEST_F(SqliteFile, StatementQueryBorrowsStatement) {
  CppSQLite3Statement st = db_.prepareStatement("select PolicyName from policy where PolicyId=?;");
  st.bind(1, 2);
  {
    CppSQLite3Query q = st.runQuery();
    EXPECT_STREQ(q.getStringField("PolicyName"), "Third");
  }
  // The query's end did not finalize the statement: it runs again.
  st.reset();
  st.bind(1, 77);
  CppSQLite3Query q = st.runQuery();
  EXPECT_TRUE(q.atEnd());
}

// The duplicate key 0 fails, and the statement is rebound and rerun with no reset call, so the
// failing run has already reset it.
TEST_F(SqliteFile, FailingStatementResetsAndThrows) {
  CppSQLite3Statement st = db_.prepareStatement("insert into policy values (?, 'dup', 1);");
  st.bind(1, 0);
  int code = 0;
  std::string msg = MessageOf([&] { st.runStatement(); }, &code);
  EXPECT_EQ(code, SQLITE_CONSTRAINT) << msg;
  st.bind(1, 9);
  EXPECT_EQ(st.runStatement(), 1);
}

// %Q quotes text and writes null as a bare NULL; %q doubles quotes without adding them; %w doubles
// double quotes for identifiers. Calling clear on an already cleared buffer does no harm.
TEST(CppSQLite3FormatBuffer, QuotesTexts) {
  CppSQLite3FormatBuffer buf;
  EXPECT_STREQ(buf.format("x=%Q;", static_cast<const char*>(nullptr)), "x=NULL;");
  EXPECT_STREQ(buf.format("x=%Q;", "it's"), "x='it''s';");
  EXPECT_STREQ(buf.format("x='%q';", "a'b'"), "x='a''b''';");
  EXPECT_STREQ(buf.format("\"%w\"", "a\"b"), "\"a\"\"b\"");
  EXPECT_STREQ(buf.format("%lld", -1099511627776LL), "-1099511627776");
  buf.clear();
  buf.clear();
}

// A text SQLite can't make (here longer than it allows, as when memory runs
// out) throws: a null statement would run as nothing and read as done.
TEST_F(SqliteFile, UnformattableTextThrowsInsteadOfRunningNothing) {
  CppSQLite3FormatBuffer buf;
  int code = 0;
  const auto run = [&] {
    // The width 1000000001 comes from the argument list for %*d and goes beyond SQLite's length
    // limit.
    db_.runStatement(buf.format("delete from policy where PolicyId = %*d;", 1000000001, 0));
  };
  EXPECT_EQ(MessageOf(run, &code), "CPPSQLITE_ERROR[1000]: Cannot format the statement text");
  EXPECT_EQ(code, CPPSQLITE_ERROR);
  // The count is still 3, so the delete never ran.
  EXPECT_EQ(db_.runScalar("select count(*) from policy;"), 3);
  // The buffer is usable again afterwards.
  EXPECT_STREQ(buf.format("%d", 7), "7");
}

// The quote-free text form stored inside a quoted literal comes back intact.
TEST_F(SqliteFile, EncodedBlobSurvivesQuotedLiteral) {
  db_.runStatement("create table names (Name blob);");
  // All 256 byte values, so every byte must survive the text form, including zero and the quote
  // character.
  unsigned char all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  CppSQLite3BlobBuffer blob;
  blob.setBinary(all, 256);
  CppSQLite3FormatBuffer sql;
  db_.runStatement(sql.format("insert into names values (%Q);", blob.getEncoded()));
  CppSQLite3Table t = db_.loadTable("select Name from names;");
  CppSQLite3BlobBuffer read;
  // setEncoded turns the stored text back into bytes; the length and each byte must match the
  // original, byte i holding i.
  read.setEncoded(t.getStringField("Name"));
  const unsigned char* bytes = read.getBinary();
  ASSERT_EQ(read.binaryLength(), 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], i);
}

}  // namespace
