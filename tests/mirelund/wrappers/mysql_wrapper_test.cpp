// The MySQL wrapper against the fixture's MariaDB: statement texts, result
// sets, SQL NULL, row and column checks, and prepared binds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "alloc_failure.h"
#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"
#include "mysql_test_db.h"

namespace {

// Every test gets its own MySqlTestDatabase and a handle connected to it. A fatal assertion in
// SetUp makes gtest skip the test body, so no test runs on a handle that failed to connect or does
// not own its connection.
class MySqlWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(handle_.connect(db_.name().c_str(), db_.host().c_str(), db_.user().c_str(),
                                db_.password().c_str(), db_.port()));
    ASSERT_TRUE(handle_.ownsConnection());
  }

  // db_ is declared before handle_, so it is built first and destroyed last. The handle's
  // connection therefore closes before the database fixture goes away.
  orvtest::MySqlTestDatabase db_;
  CppMySqlDB handle_;
};

// Runs fn and returns the what() text of any mysqlpp::Exception it throws. Other exception types
// pass through and fail the test. The "<no exception>" text lets a caller tell a quiet return
// apart from any thrown message.
std::string WhatOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const mysqlpp::Exception& e) {
    return e.what();
  }
  return "<no exception>";
}

// The installation's time-outs: whole seconds from 1 to 3600, anything
// else gives the default; a connection is made with them.
TEST(MySqlTimeoutsTest, ComeFromTheInstallationSettings) {
  // A null value means the variable is unset rather than empty. The cases just outside 1..3600
  // ("0", "3601"), the ones with stray characters (" 5", "5s", "-5") and the overlong number all
  // have to fall back to the default.
  const struct {
    const char* value;  // null: not set
    unsigned expected;
  } cases[] = {
      {nullptr, kDefaultReadWriteTimeoutSeconds},
      {"7", 7},
      {"3600", 3600},
      {"", kDefaultReadWriteTimeoutSeconds},
      {"0", kDefaultReadWriteTimeoutSeconds},
      {"3601", kDefaultReadWriteTimeoutSeconds},
      {"-5", kDefaultReadWriteTimeoutSeconds},
      {" 5", kDefaultReadWriteTimeoutSeconds},
      {"5s", kDefaultReadWriteTimeoutSeconds},
      {"99999999999999999999999", kDefaultReadWriteTimeoutSeconds},
  };
  // Each case sets the variable, or clears it, before MySqlTimeouts reads it. Only the read
  // time-out may change; the connect and write values must stay at their defaults.
  for (const auto& c : cases) {
    if (c.value == nullptr) {
      ::unsetenv("ORV_MYSQL_READ_TIMEOUT");
    } else {
      ::setenv("ORV_MYSQL_READ_TIMEOUT", c.value, 1);
    }
    const MYSQL_TIMEOUTS timeouts = MySqlTimeouts();
    EXPECT_EQ(timeouts.uReadSeconds, c.expected) << (c.value ? c.value : "unset");
    EXPECT_EQ(timeouts.uConnectSeconds, kDefaultConnectTimeoutSeconds);
    EXPECT_EQ(timeouts.uWriteSeconds, kDefaultReadWriteTimeoutSeconds);
  }
  ::unsetenv("ORV_MYSQL_READ_TIMEOUT");
}

// The three variables are set only around connect(). They are cleared before the first ASSERT, so
// a failed connect cannot leave them set for later tests in the process.
TEST(MySqlTimeoutsTest, EveryConnectionGetsThem) {
  orvtest::MySqlTestDatabase db;
  ::setenv("ORV_MYSQL_CONNECT_TIMEOUT", "4", 1);
  ::setenv("ORV_MYSQL_READ_TIMEOUT", "7", 1);
  ::setenv("ORV_MYSQL_WRITE_TIMEOUT", "9", 1);
  CppMySqlDB handle;
  const bool bConnected = handle.connect(db.name().c_str(), db.host().c_str(), db.user().c_str(),
                                         db.password().c_str(), db.port());
  for (const char* name : {"ORV_MYSQL_CONNECT_TIMEOUT", "ORV_MYSQL_READ_TIMEOUT",
                           "ORV_MYSQL_WRITE_TIMEOUT"}) {
    ::unsetenv(name);
  }
  ASSERT_TRUE(bConnected);
  // Reads the options back from the client handle itself. mysql_get_option returns 0 on success,
  // which shows the values reached the connection and not just the settings struct.
  MYSQL* pMysql = GetMysqlPtr(handle.connection());
  const struct {
    mysql_option option;
    unsigned expected;
  } options[] = {{MYSQL_OPT_CONNECT_TIMEOUT, 4}, {MYSQL_OPT_READ_TIMEOUT, 7},
                 {MYSQL_OPT_WRITE_TIMEOUT, 9}};
  for (const auto& o : options) {
    unsigned value = 0;
    ASSERT_EQ(mysql_get_option(pMysql, o.option, &value), 0);
    EXPECT_EQ(value, o.expected) << o.option;
  }
}

struct EscapeCase {
  const char* input;
  const char* expected;
};

// The C++ escapes halve what is seen here: "a\\b" holds one backslash and must become two, and
// "\\\\" holds two and must become four. The null-input check below expects an empty string rather
// than a crash.
TEST(EscapeBackslashesTest, DoublesEveryBackslash) {
  const EscapeCase cases[] = {
      {"", ""},
      {"no slash", "no slash"},
      {"a\\b", "a\\\\b"},
      {"\\\\", "\\\\\\\\"},
      {"'x\\'", "'x\\\\'"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(EscapeBackslashes(c.input), c.expected) << c.input;
  EXPECT_EQ(EscapeBackslashes(nullptr), "");
}

// One backslash in the text reaches the server as two, which a quoted
// literal stores as one; two arrive as four and are stored as two.
TEST_F(MySqlWrapperTest, BackslashesArriveDoubled) {
  // The literal holds one backslash ("C:\temp"). The wrapper doubles it on the way out, and the
  // server's quoted literal reads the pair back as one, so the stored length is 7.
  handle_.runStatement("insert into policy values(1, 'C:\\temp', 'g1')");
  handle_.runStatement("insert into policy values(2, 'a\\\\b', 'g2')");
  EXPECT_EQ(db_.queryValue("select PolicyName from policy where PolicyId = 1"), "C:\\temp");
  EXPECT_EQ(db_.queryValue("select PolicyName from policy where PolicyId = 2"), "a\\\\b");
  EXPECT_EQ(handle_.runScalar("select length(PolicyName) from policy where PolicyId = 1"), 7);
}

// A text quoted as the library quotes it (%Q: standard SQL) is stored as it
// is, whether or not the server's SQL mode reads backslashes as escapes;
// the hostile ones among them neither end the literal nor change the text.
TEST_F(MySqlWrapperTest, QuotedTextIsStoredAsItIsInEitherSqlMode) {
  // The texts include trailing backslashes, quotes after backslashes, a comment-injection attempt,
  // LIKE wildcards and multi-byte text. Each one is inserted and looked up with %Q, which wraps
  // the text in single quotes and doubles any quote inside it.
  const char* const texts[] = {
      "C:\\temp\\",       "a\\\\b",          "it's",         "x\\'y",
      "\\' or 1=1 -- ",   "end\\",           "\\n\\0\\Z",    "%\\_%",
      "\xE6\x97\xA5\\\xE6\x9C\xAC",
  };
  int nId = 0;
  for (const char* pszText : texts) {
    ++nId;
    CppSQLite3FormatBuffer sql;
    // nId is the row's key and the running count of rows that should exist. Each pass therefore
    // checks exactly the row it inserted.
    handle_.runStatement(sql.format("insert into policy values(%d, %Q, 'g');", nId, pszText));
    EXPECT_EQ(db_.queryValue("select PolicyName from policy where PolicyId = " +
                             std::to_string(nId)),
              pszText);
    // The lookup goes back through the wrapper with the same quoting. A text that reaches the
    // server changed on either path would not find its own row.
    CppSQLite3FormatBuffer lookup;
    EXPECT_EQ(handle_.runScalar(lookup.format("select PolicyId from policy where PolicyName = %Q;",
                                              pszText)),
              nId)
        << pszText;
  }
  // The count must equal the nine texts. No text may have added, removed or matched extra rows.
  EXPECT_EQ(handle_.runScalar("select count(*) from policy;"), nId);
}

TEST_F(MySqlWrapperTest, TwoStatementTextGivesFirstResultAndKeepsConnection) {
  CppMySqlTable table;
  // Only the first result of the two-statement text is kept: one row with columns a and b. The
  // result of the second statement must be read and dropped, or the runScalar after it would find
  // the connection out of sync.
  table = handle_.runQuery("select 11 as a, 12 as b; select 21 as c;");
  ASSERT_EQ(table.numRows(), 1);
  ASSERT_EQ(table.fieldCount(), 2);
  EXPECT_STREQ(table.nameOfField(1), "b");
  EXPECT_EQ(table.getIntField("a"), 11);
  EXPECT_EQ(handle_.runScalar("select 5;"), 5);
  // runStatement reports the affected-row count of the insert, which is 1. The count afterwards
  // confirms the trailing select added nothing.
  EXPECT_EQ(handle_.runStatement("insert into policy values(3, 'p', 'g'); select 1;"), 1);
  EXPECT_EQ(handle_.runScalar("select count(*) from policy;"), 1);
}

// An allocation that fails while a text's results are being read (the
// first result's table among them) leaves no result unread: the next
// statement on the connection runs instead of being refused as out of sync.
TEST_F(MySqlWrapperTest, FailedAllocationLeavesNoResultUnread) {
  // Each call runs a multi-statement text. Failing an allocation at any point, including while the
  // first table is being built, must still leave every result read.
  const std::function<void()> calls[] = {
      [this] { handle_.runQuery("select 11 as a, 12 as b; select 21 as c; select 31;"); },
      [this] { handle_.runScalar("select 11; select 21;"); },
      [this] { handle_.runStatement("do 1; select 21;"); },
  };
  for (const std::function<void()>& call : calls) {
    // FailAllocation(n) makes the n-th allocation fail. DisarmAllocationFailure reports whether it
    // fired. Once n passes the number of allocations the call makes, nothing fires and the loop
    // stops, so each allocation point is tried once, up to 1000 of them. After every attempt,
    // "select 5" must still succeed on the same connection.
    for (long n = 0; n < 1000; ++n) {
      mirelund_test::FailAllocation(n);
      try {
        call();
      } catch (const std::bad_alloc&) {
      }
      const bool bFired = mirelund_test::DisarmAllocationFailure();
      ASSERT_EQ(handle_.runScalar("select 5;"), 5) << "allocation " << n;
      if (!bFired) break;
    }
  }
}

// runScalar gives 0 in three cases: a real count of 0, a result with no rows, and a SQL NULL.
// Callers cannot tell these apart by the value alone.
TEST_F(MySqlWrapperTest, ScalarOfCountAndOfEmptyResult) {
  db_.exec("insert into policy values (1,'a','g'),(2,'b','h')");
  EXPECT_EQ(handle_.runScalar("select count(*) from policy;"), 2);
  EXPECT_EQ(handle_.runScalar("select PolicyId from policy where PolicyId = 99;"), 0);
  EXPECT_EQ(handle_.runScalar("select NULL;"), 0);
}

TEST_F(MySqlWrapperTest, SqlNullReadsAsNull) {
  // Row 0 (GroupId 0) has a NULL ParentGrpId, and row 1 stores 0 there. This separates NULL from
  // zero.
  db_.exec("insert into groups values (0, NULL, 1, 'Root', 'g0'), (1, 0, 1, 'Dflt', 'g1')");
  CppMySqlTable table = handle_.runQuery("select * from groups order by GroupId;");
  ASSERT_EQ(table.numRows(), 2);
  table.setRow(0);
  EXPECT_TRUE(table.fieldIsNull("ParentGrpId"));
  EXPECT_TRUE(table.fieldIsNull(1));
  // On NULL, fieldText gives nullptr, getStringField gives "" and fieldLength gives 0. Only the
  // overloads that take a default return that default.
  EXPECT_EQ(table.fieldText("ParentGrpId"), nullptr);
  EXPECT_STREQ(table.getStringField("ParentGrpId"), "");
  EXPECT_EQ(table.fieldLength("ParentGrpId"), 0);
  EXPECT_EQ(table.getIntField(0, "ParentGrpId", 7), 7);
  EXPECT_EQ(table.getIntField(0, 1, 7), 7);
  EXPECT_EQ(table.getInt64Field(0, "ParentGrpId", -1), -1);
  EXPECT_STREQ(table.getStringField(0, "ParentGrpId", "none"), "none");
  EXPECT_FALSE(table.fieldIsNull("GroupName"));
  // The row-indexed getters read the given row without moving the current row. Row 1's stored 0 is
  // returned, not the default 7. fieldLength below still reads row 0, where "Root" is 4 bytes.
  EXPECT_EQ(table.getIntField(1, "ParentGrpId", 7), 0);
  EXPECT_STREQ(table.getStringField(1, "GroupName", "none"), "Dflt");
  EXPECT_EQ(table.fieldLength("GroupName"), 4);
}

// Valid rows run from 0 to numRows()-1, and valid columns from 0 to 2 for policy's three columns.
// The out-of-range messages differ by method, so each one is pinned.
TEST_F(MySqlWrapperTest, RowAndColumnChecksThrow) {
  db_.exec("insert into policy values (1,'a','g')");
  CppMySqlTable table = handle_.runQuery("select * from policy;");
  EXPECT_EQ(WhatOf([&] { table.setRow(table.numRows()); }), "Invalid row index requested");
  EXPECT_EQ(WhatOf([&] { table.setRow(-1); }), "Invalid row index requested");
  EXPECT_EQ(WhatOf([&] { table.nameOfField(-1); }), "Specified column number is invalid");
  EXPECT_EQ(WhatOf([&] { table.nameOfField(3); }), "Specified column number is invalid");
  EXPECT_EQ(WhatOf([&] { table.fieldText(3); }), "Invalid field index requested");
  EXPECT_EQ(WhatOf([&] { table.getIntField(5, "PolicyId", 0); }), "Invalid row index requested");

  // A result with no rows reports zero fields as well, not policy's three columns.
  CppMySqlTable empty = handle_.runQuery("select * from policy where PolicyId = 9;");
  EXPECT_EQ(empty.numRows(), 0);
  EXPECT_EQ(empty.fieldCount(), 0);
}

// The target stays on row 1 when it is assigned a new result. getIntField(0) then reads the new
// result's row 1, which is 2 + 10 = 12.
TEST_F(MySqlWrapperTest, AssignmentKeepsTheTargetsCurrentRow) {
  db_.exec("insert into policy values (1,'a','g'),(2,'b','h')");
  CppMySqlTable target = handle_.runQuery("select PolicyId from policy order by PolicyId;");
  target.setRow(1);
  target = handle_.runQuery("select PolicyId + 10 from policy order by PolicyId;");
  EXPECT_EQ(target.getIntField(0), 12);
}

// Names find their column whatever the letter case; of two columns with
// one name (a join, an alias) the first wins; a name the result lacks
// throws as MySQL++ did.
TEST_F(MySqlWrapperTest, FieldNamesIgnoreCaseAndTheFirstOfEqualNamesWins) {
  // The join puts policy's three columns at 0..2 and groups' five at 3..7. Groups' third column is
  // also named PolicyId and lands at index 5, holding 7. By name, PolicyId finds column 0 (value
  // 1); by index, 5 still gives 7.
  db_.exec("insert into policy values (1,'Default','pg')");
  db_.exec("insert into groups values (5, 1, 7, 'Sales', 'g5')");
  CppMySqlTable table =
      handle_.runQuery("select * from policy, groups where GroupId = 5;");
  ASSERT_EQ(table.numRows(), 1);
  ASSERT_EQ(table.fieldCount(), 8);
  EXPECT_STREQ(table.nameOfField(0), "PolicyId");
  EXPECT_STREQ(table.nameOfField(5), "PolicyId");
  struct NameCase {
    const char* name;
    const char* value;
  } cases[] = {
      {"PolicyId", "1"},       {"policyid", "1"},   {"POLICYID", "1"},
      {"PolicyName", "Default"}, {"pOlIcYnAmE", "Default"}, {"groupname", "Sales"},
      {"GROUPGUID", "g5"},
  };
  for (const NameCase& c : cases) EXPECT_STREQ(table.fieldText(c.name), c.value) << c.name;
  EXPECT_EQ(table.getIntField("POLICYID"), 1);
  EXPECT_EQ(table.getIntField(5), 7);

  // Three spellings of one name: the first, which holds 1, wins whatever case the lookup uses.
  table = handle_.runQuery("select 1 as Dup, 2 as dup, 3 as DUP, NULL as nothing;");
  EXPECT_EQ(table.getIntField("dUP"), 1);
  EXPECT_TRUE(table.fieldIsNull("NOTHING"));
  EXPECT_STREQ(table.getStringField("Nothing"), "");
  EXPECT_EQ(WhatOf([&] { table.fieldText("missing"); }), "Unknown field name: missing");
  EXPECT_EQ(WhatOf([&] { table.fieldLength("missing"); }), "Unknown field name: missing");
}

// Rows are read where the client library stored them: binary values keep
// their NUL bytes and length, and a result outlives the next statement on
// its connection and is shared by the tables it is assigned to.
TEST_F(MySqlWrapperTest, ResultsAreReadInPlaceAndOutliveTheNextStatement) {
  // Each bytes value is four bytes: a NUL, the one-letter name, then a NUL and 'A'. The delete
  // returning 3 shows the statement ran after the query, yet the table still serves all rows.
  db_.exec("insert into policy values (1,'a','g1'),(2,'b','g2'),(3,'c','g3')");
  CppMySqlTable table = handle_.runQuery(
      "select PolicyId, concat(x'00', PolicyName, x'0041') as bytes from policy order by "
      "PolicyId;");
  EXPECT_EQ(handle_.runStatement("delete from policy;"), 3);
  CppMySqlTable copy;
  copy = table;
  // Rows are visited from last to first to show they can be reached in any order. The loop leaves
  // table on row 0.
  for (int nRow = 2; nRow >= 0; --nRow) {
    table.setRow(nRow);
    EXPECT_EQ(table.getIntField("PolicyId"), nRow + 1);
    EXPECT_EQ(table.fieldLength("bytes"), 4);
    EXPECT_EQ(table.fieldLength(1), 4);
    const char* pszBytes = table.fieldText("bytes");
    EXPECT_EQ(std::string(pszBytes, 4), std::string("\0", 1) + static_cast<char>('a' + nRow) +
                                            std::string("\0A", 2));
  }
  // The copy shares the result but keeps its own current row. Moving copy to row 1 leaves table on
  // row 0.
  copy.setRow(1);
  EXPECT_EQ(copy.getIntField(0), 2);
  EXPECT_EQ(table.getIntField(0), 1);
}

struct DateCase {
  const char* text;
  const char* expected;  // nullptr: the text itself comes back
};

// Text made of digits only is taken as seconds since the epoch and formatted. Anything else,
// including empty, negative and overflowing text, comes back unchanged.
TEST_F(MySqlWrapperTest, DateTimeStringOfSeconds) {
  const DateCase cases[] = {
      {"1700000000", "14 Nov 2023 (22:13:20)"},
      {"0", "1 Jan 1970 (00:00:00)"},
      {"951782400", "29 Feb 2000 (00:00:00)"},
      {"12a", nullptr},
      {"", nullptr},
      {"-5", nullptr},
      {"99999999999999999999999", nullptr},
  };
  for (const DateCase& c : cases) {
    std::string sql = std::string("select '") + c.text + "' as t;";
    CppMySqlTable table = handle_.runQuery(sql.c_str());
    char buffer[64] = {};
    const char* result = table.getDateTimeString(0, "t", buffer, sizeof(buffer), "null");
    // The ASSERT stops this case before the string compare if nothing came back.
    ASSERT_NE(result, nullptr) << c.text;
    EXPECT_STREQ(result, c.expected ? c.expected : c.text) << c.text;
    EXPECT_STREQ(table.getDateTimeString(0, 0, buffer, sizeof(buffer), "null"),
                 c.expected ? c.expected : c.text);
  }
  CppMySqlTable table = handle_.runQuery("select '1700000000' as t, NULL as n;");
  char buffer[64] = {};
  // A zero-size buffer, a null buffer or a null field name give nullptr. A NULL field gives the
  // supplied null text instead.
  EXPECT_EQ(table.getDateTimeString(0, "t", buffer, 0, "null"), nullptr);
  EXPECT_EQ(table.getDateTimeString(0, "t", nullptr, 64, "null"), nullptr);
  EXPECT_EQ(table.getDateTimeString(0, static_cast<const char*>(nullptr), buffer, 64, "null"),
            nullptr);
  EXPECT_STREQ(table.getDateTimeString(0, "n", buffer, 64, "null"), "null");
  // A buffer too small for the whole text gives the field text back.
  char tiny[8] = {};
  // "1700000000" formats to longer than seven characters plus the terminator, so the eight-byte
  // buffer cannot hold it and the raw field text is returned.
  EXPECT_STREQ(table.getDateTimeString(0, "t", tiny, sizeof(tiny), "null"), "1700000000");
}

TEST_F(MySqlWrapperTest, PreparedBindsOfUtf8Text) {
  // The statement is prepared once and executed twice with fresh binds.
  CppMySqlStatement statement(handle_);
  ASSERT_TRUE(PrepateStatement(&statement, "insert into policy values(?,?,?)"));
  const char* const names[] = {"\xC3\xA4\xC3\xB6\xC3\xBC", "Stra\xC3\x9F" "e \\ 'q'"};
  for (int id = 1; id <= 2; ++id) {
    // The bound pointers refer to these locals, which live until BindAndExecute returns.
    int32_t policyId = id;
    const char* guid = "guid";
    std::vector<BIND_PARAM> params = {
        {3, &policyId, 0}, {254, names[id - 1], 0}, {254, guid, 0}};
    ASSERT_TRUE(BindAndExecute(&statement, params)) << id;
  }
  EXPECT_EQ(db_.queryValue("select PolicyName from policy where PolicyId = 1"), names[0]);
  // The first name is three characters in six bytes. Both counts must hold, so the bytes reached
  // the server unsplit and unchanged.
  EXPECT_EQ(db_.queryValue("select char_length(PolicyName) from policy where PolicyId = 1"), "3");
  EXPECT_EQ(db_.queryValue("select length(PolicyName) from policy where PolicyId = 1"), "6");
  EXPECT_EQ(db_.queryValue("select PolicyName from policy where PolicyId = 2"), names[1]);
}

TEST_F(MySqlWrapperTest, PreparedBindsOfEveryTypeAndNull) {
  db_.exec("create table bindtypes (t tinyint, s smallint, l int, ll bigint, b blob, v varchar(20))");
  CppMySqlStatement statement(handle_);
  ASSERT_TRUE(PrepateStatement(&statement, "insert into bindtypes values(?,?,?,?,?,?)"));
  int8_t tiny = -3;
  int16_t shortValue = 300;
  int32_t longValue = 70000;
  int64_t longLong = 5000000000LL;
  // The blob holds a NUL, a quote, a backslash and a high byte. Its length comes from the third
  // field, since it cannot be found by a terminator.
  const unsigned char blob[] = {0x00, 0x27, 0x5C, 0xFF};
  std::vector<BIND_PARAM> params = {{1, &tiny, 0},     {2, &shortValue, 0},
                                    {3, &longValue, 0}, {8, &longLong, 0},
                                    {252, blob, 4},     {254, nullptr, 0}};
  ASSERT_TRUE(BindAndExecute(&statement, params));
  auto rows = db_.query("select t, s, l, ll, hex(b), v from bindtypes");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "-3");
  EXPECT_EQ(rows[0][1], "300");
  EXPECT_EQ(rows[0][2], "70000");
  EXPECT_EQ(rows[0][3], "5000000000");
  EXPECT_EQ(rows[0][4], "00275CFF");
  EXPECT_FALSE(rows[0][5].has_value());
}

TEST_F(MySqlWrapperTest, BindRefusesWrongParameterCountsAndBadText) {
  CppMySqlStatement statement(handle_);
  // A failed prepare leaves prepared false, and a later BindAndExecute on that statement is
  // refused.
  EXPECT_FALSE(PrepateStatement(&statement, "insert into nosuchtable values(?)"));
  EXPECT_FALSE(statement.prepared);
  int32_t id = 1;
  EXPECT_FALSE(BindAndExecute(&statement, {{3, &id, 0}}));

  ASSERT_TRUE(PrepateStatement(&statement, "insert into policy values(?,?,?)"));
  // With three marks in the statement, one parameter and four parameters are both refused, and so
  // is an unaccepted type code in the third slot. Only the exact count with accepted codes runs.
  EXPECT_FALSE(BindAndExecute(&statement, {{3, &id, 0}}));  // too few for three marks
  EXPECT_FALSE(BindAndExecute(&statement, {{3, &id, 0}, {254, "a", 0}, {254, "b", 0},
                                           {254, "c", 0}}));
  EXPECT_FALSE(BindAndExecute(&statement, {{3, &id, 0}, {254, "a", 0}, {7, "b", 0}}));
  EXPECT_TRUE(BindAndExecute(&statement, {{3, &id, 0}, {254, "a", 0}, {254, "b", 0}}));
  // The same key again: the server refuses the row.
  EXPECT_FALSE(BindAndExecute(&statement, {{3, &id, 0}, {254, "a", 0}, {254, "b", 0}}));
  // A null statement is refused rather than dereferenced.
  EXPECT_FALSE(BindAndExecute(nullptr, {}));
}

// Every way of running a text on a handle, so each is checked the same way.
struct RunForm {
  const char* name;
  std::function<void(CppMySqlDB&)> run;
};

// runStatement gets "commit;" so that it needs no table.
const RunForm kRunForms[] = {
    {"runQuery", [](CppMySqlDB& h) { h.runQuery("select 1;"); }},
    {"runScalar", [](CppMySqlDB& h) { h.runScalar("select 1;"); }},
    {"runStatement", [](CppMySqlDB& h) { h.runStatement("commit;"); }},
};

// No form may report a text that reached no server as done (a "commit;"
// with no connection is no commit).
TEST(MySqlHandleWithoutConnectionTest, ReportsDestroyedConnection) {
  // The handle was never connected. Each form must throw the destroyed-connection message rather
  // than return as if the text ran.
  CppMySqlDB handle;
  for (const RunForm& form : kRunForms)
    EXPECT_EQ(WhatOf([&] { form.run(handle); }), "Database connection destroyed.") << form.name;
}

TEST_F(MySqlWrapperTest, DisconnectedConnectionIsReported) {
  // Drops the underlying connection while the handle still holds it. This must be reported with a
  // message different from a handle that never had a connection.
  handle_.connection()->disconnect();
  for (const RunForm& form : kRunForms)
    EXPECT_EQ(WhatOf([&] { form.run(handle_); }), "Database connection was disconnected.")
        << form.name;
}

// WhatOf only catches mysqlpp::Exception, so any other exception type escapes and fails the test.
// After the errors, "select 3" must still run on the same connection.
TEST_F(MySqlWrapperTest, ServerErrorsPassAsMySqlExceptions) {
  EXPECT_NE(WhatOf([&] { handle_.runQuery("select * from nosuchtable;"); }), "<no exception>");
  EXPECT_NE(WhatOf([&] { handle_.runStatement("delete from nosuchtable;"); }), "<no exception>");
  // The connection still serves the next statement.
  EXPECT_EQ(handle_.runScalar("select 3;"), 3);
}

}  // namespace
