// The private MariaDB server of the test fixture and the fresh databases that
// every MySQL test works in.
#include "mysql_test_db.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using orvtest::MySqlTestDatabase;
using orvtest::SqlRow;

// Tables and routines that the data layer relies on.
const char* const kTables[] = {
    "policy",          "groups",       "client_master",  "clientav",
    "clientos",        "avthrottle",   "clientav_upderrinfo", "client_action_Info",
    "pm_server_info",  "acsync",       "adsynclient",    "clntsync",
    "ADExclusion",     "um_master",    "um_settings",    "um_status",
    "um_rollback",     "um_scheduler", "um_updt_details", "ga_settings",
    "group_info",
};

// One expected stored routine; type is compared with routine_type of information_schema.routines,
// so it has to be spelled the way the server reports it, "PROCEDURE" or "FUNCTION".
struct Routine {
  const char* name;
  const char* type;
};
const Routine kRoutines[] = {
    {"pr_insert_clntav_upderrinfo", "PROCEDURE"},
    {"GetCurrentDateTime", "FUNCTION"},
};

// Tables that the data layer fills with "insert into t values(...)" without
// column names: their column order is part of the interface.
struct ColumnOrder {
  const char* table;
  std::vector<std::string> columns;
};
// Each list is the full column set in ordinal_position order. Because the whole vector is
// compared, a renamed, moved, added or dropped column fails, and any of these would shift the
// values of a positional insert.
const ColumnOrder kPositionalTables[] = {
    {"policy", {"PolicyId", "PolicyName", "GUID"}},
    {"groups", {"GroupId", "ParentGrpId", "PolicyId", "GroupName", "GroupGUID"}},
    {"adsynclient", {"GroupID", "computer_name", "computer_path", "IsSelForInstall"}},
    {"avthrottle", {"guid", "is_avinstalled", "is_visited", "av_download_req_time", "reserved"}},
};

// Adds single quotes and escapes nothing; the callers pass only the fixed names of the tables
// above and db.name().
std::string Quote(const std::string& text) {
  return "'" + text + "'";
}

// Takes one column from every row, writing SQL NULL as the text "<NULL>" so that it shows up in a
// failed comparison; row.at throws std::out_of_range when a row has no column at index.
std::vector<std::string> Column(const std::vector<SqlRow>& rows, size_t index = 0) {
  std::vector<std::string> values;
  for (const auto& row : rows) values.push_back(row.at(index).value_or("<NULL>"));
  return values;
}

// Deleter for Connection, so the handle is closed on every path, including the throw in Connect
// after mysql_init has succeeded.
struct MysqlCloser {
  void operator()(MYSQL* connection) const { mysql_close(connection); }
};
using Connection = std::unique_ptr<MYSQL, MysqlCloser>;

// A plain connection as the data layer makes one: by TCP (host and port) or by
// the server's socket.
Connection Connect(const orvtest::MySqlServerInfo& server, bool useSocket) {
  Connection connection(mysql_init(nullptr));
  if (!connection) throw std::runtime_error("mysql_init failed");
  // With the host "localhost" the client library connects through the socket file rather than TCP,
  // which is why the port is 0 in that case and the socket path is passed only then.
  const char* host = useSocket ? "localhost" : server.host.c_str();
  const char* socket = useSocket ? server.socket.c_str() : nullptr;
  if (!mysql_real_connect(connection.get(), host, server.user.c_str(), server.password.c_str(),
                          server.database.c_str(), useSocket ? 0 : server.port, socket, 0)) {
    throw std::runtime_error(std::string("connect failed: ") + mysql_error(connection.get()));
  }
  return connection;
}

// Runs sql and returns the first column of its first row. It throws when the statement fails, when
// it yields no result set, when the result is empty, or when that value is NULL.
std::string SingleValue(MYSQL* connection, const std::string& sql) {
  if (mysql_query(connection, sql.c_str()) != 0) throw std::runtime_error(mysql_error(connection));
  std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(connection),
                                                                 &mysql_free_result);
  if (!result) throw std::runtime_error("no result");
  MYSQL_ROW row = mysql_fetch_row(result.get());
  if (row == nullptr || row[0] == nullptr) throw std::runtime_error("no value");
  // The string is built from row[0] before result frees the row's memory, as the local goes out of
  // scope after the return value exists.
  return row[0];
}

// Runs the same checks over TCP and over the socket. @@bind_address shows that the server listens
// only on loopback, and @@port must equal the port the fixture reports.
TEST(MySqlFixture, ServerAnswersOnLoopbackAndOnItsSocket) {
  const auto server = orvtest::ReadMySqlServerInfo();
  EXPECT_EQ(server.host, "127.0.0.1");
  for (bool useSocket : {false, true}) {
    SCOPED_TRACE(useSocket ? "socket" : "tcp");
    const Connection connection = Connect(server, useSocket);
    EXPECT_EQ(SingleValue(connection.get(), "SELECT 6 * 7"), "42");
    EXPECT_EQ(SingleValue(connection.get(), "SELECT @@bind_address"), "127.0.0.1");
    EXPECT_EQ(SingleValue(connection.get(), "SELECT @@port"), std::to_string(server.port));
    // The fixture's own database was loaded with the schema too.
    EXPECT_EQ(SingleValue(connection.get(),
                          "SELECT count(*) FROM information_schema.tables WHERE table_schema = DATABASE() "
                          "AND table_name = 'um_master'"),
              "1");
  }
}

// Two collation names are accepted because some MariaDB releases report the utf8 alias as utf8mb3.
TEST(MySqlFixture, FreshDatabaseHoldsEveryTableAsInnoDbUtf8) {
  MySqlTestDatabase db;
  for (const char* table : kTables) {
    SCOPED_TRACE(table);
    // Table names are case-sensitive on this server, as the statements spell them.
    const auto rows = db.query(
        "SELECT engine, table_collation FROM information_schema.tables WHERE table_schema = " +
        Quote(db.name()) + " AND BINARY table_name = " + Quote(table));
    // Exactly one row is expected; with BINARY, a table whose name differs only in case does not
    // match.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "InnoDB");
    const std::string collation = rows[0][1].value_or("");
    EXPECT_TRUE(collation == "utf8_general_ci" || collation == "utf8mb3_general_ci") << collation;
  }
}

TEST(MySqlFixture, FreshDatabaseHoldsTheRoutines) {
  MySqlTestDatabase db;
  for (const Routine& routine : kRoutines) {
    SCOPED_TRACE(routine.name);
    EXPECT_EQ(db.queryValue("SELECT routine_type FROM information_schema.routines WHERE routine_schema = " +
                            Quote(db.name()) + " AND routine_name = " + Quote(routine.name)),
              routine.type);
  }
}

TEST(MySqlFixture, PositionalInsertTablesKeepTheirColumnOrder) {
  MySqlTestDatabase db;
  for (const ColumnOrder& table : kPositionalTables) {
    SCOPED_TRACE(table.table);
    const auto rows = db.query("SELECT column_name FROM information_schema.columns WHERE table_schema = " +
                               Quote(db.name()) + " AND table_name = " + Quote(table.table) +
                               " ORDER BY ordinal_position");
    EXPECT_EQ(Column(rows), table.columns);
  }
}

// The second call for 'c-1' leaves one row with the later values (-1, 3, 'second') in place of (5,
// 2, 'first'); 'c-2' keeps its NULL fileinfo as std::nullopt.
TEST(MySqlFixture, UpdateErrorProcedureInsertsThenReplaces) {
  MySqlTestDatabase db;
  db.exec("CALL pr_insert_clntav_upderrinfo('c-1', 5, 2, 'first')");
  db.exec("CALL pr_insert_clntav_upderrinfo('c-2', 1, 1, NULL)");
  db.exec("CALL pr_insert_clntav_upderrinfo('c-1', -1, 3, 'second')");
  const auto rows = db.query("SELECT guid, avupderror, winerror, fileinfo FROM clientav_upderrinfo ORDER BY guid");
  const std::vector<SqlRow> expected = {{"c-1", "-1", "3", "second"}, {"c-2", "1", "1", std::nullopt}};
  EXPECT_EQ(rows, expected);
}

// The comparison is "1" only when the function returns the same instant as NOW() within this one
// SELECT.
TEST(MySqlFixture, CurrentDateTimeFunctionIsTheServerClock) {
  MySqlTestDatabase db;
  // NOW() is fixed for the duration of one statement, inside the function too.
  EXPECT_EQ(db.queryValue("SELECT GetCurrentDateTime() = NOW()"), "1");
}

// Backslash escapes are on, unless the server is the one of the second SQL
// mode, where a backslash is a plain character.
TEST(MySqlFixture, BackslashEscapesFollowTheModeAndTextIsUtf8) {
  MySqlTestDatabase db;
  const char* pszMode = std::getenv("ORV_TEST_MYSQL_NO_BACKSLASH_ESCAPES");
  // Only the exact value "1" selects the no-escape case; an unset variable or any other text
  // expects backslash escapes.
  const bool bNoEscapes = pszMode != nullptr && std::string(pszMode) == "1";
  const std::string strHasMode = bNoEscapes ? "1" : "0";
  // Both the session and the global sql_mode are checked, so a test connection cannot differ from
  // the server's default.
  EXPECT_EQ(db.queryValue("SELECT LOCATE('NO_BACKSLASH_ESCAPES', @@SESSION.sql_mode) > 0"),
            strHasMode);
  EXPECT_EQ(db.queryValue("SELECT LOCATE('NO_BACKSLASH_ESCAPES', @@GLOBAL.sql_mode) > 0"),
            strHasMode);
  // The C++ literal 'a\\\\b' is the SQL text 'a\\b', which this mode returns with both
  // backslashes. 'x\\''y' is the SQL text 'x\''y', where the backslash is plain and '' is one
  // apostrophe, giving x\'y.
  if (bNoEscapes) {
    EXPECT_EQ(db.queryValue("SELECT 'a\\\\b'"), "a\\\\b");
    EXPECT_EQ(db.queryValue("SELECT 'x\\''y'"), "x\\'y");
  } else {
    // The SQL text 'a\\b' is one backslash, 'x\'y' an apostrophe.
    EXPECT_EQ(db.queryValue("SELECT 'a\\\\b'"), "a\\b");
    EXPECT_EQ(db.queryValue("SELECT 'x\\'y'"), "x'y");
  }
  const std::string charset = db.queryValue("SELECT @@character_set_server").value_or("");
  EXPECT_TRUE(charset == "utf8" || charset == "utf8mb3") << charset;

  // Fourteen bytes that make eight characters; CHAR_LENGTH counts characters, so "8" shows the
  // column stored the text as utf8 and not as fourteen single-byte characters.
  const std::string name = "Gr\xC3\xBCn\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";  // "Grüné 日本" in UTF-8
  // A positional insert into groups: GroupId 2, ParentGrpId 1, PolicyId 1, the name, then
  // GroupGUID.
  db.exec("INSERT INTO groups VALUES (2, 1, 1, '" + name + "', 'g-2')");
  EXPECT_EQ(db.queryValue("SELECT GroupName FROM groups WHERE GroupId = 2"), name);
  EXPECT_EQ(db.queryValue("SELECT CHAR_LENGTH(GroupName) FROM groups WHERE GroupId = 2"), "8");
}

// Each MySqlTestDatabase gets its own name and empty tables, and its database is gone once the
// object is destroyed. first.exec here runs two statements separated by ";" in one call.
TEST(MySqlFixture, EachDatabaseIsFreshAndDroppedAfterUse) {
  MySqlTestDatabase first;
  first.exec("INSERT INTO policy VALUES (1, 'Default', 'p-1'); INSERT INTO policy VALUES (2, 'Other', 'p-2')");
  std::string secondName;
  {
    MySqlTestDatabase second;
    secondName = second.name();
    EXPECT_NE(secondName, first.name());
    EXPECT_EQ(second.queryValue("SELECT count(*) FROM policy"), "0");
  }
  // After second's scope has ended, information_schema no longer lists its schema.
  EXPECT_EQ(first.queryValue("SELECT count(*) FROM information_schema.schemata WHERE schema_name = " +
                             Quote(secondName)),
            "0");
  EXPECT_EQ(first.queryValue("SELECT count(*) FROM policy"), "2");
}

// query gives std::nullopt for NULL and "" for empty text, gives numbers as text, and returns an
// empty vector when there are no rows.
TEST(MySqlFixture, QueryTellsNullFromEmptyText) {
  MySqlTestDatabase db;
  const std::vector<SqlRow> expected = {{std::nullopt, "", "0"}};
  EXPECT_EQ(db.query("SELECT NULL, '', 0"), expected);
  EXPECT_TRUE(db.query("SELECT 1 FROM policy").empty());
}

TEST(MySqlFixture, FailedStatementThrowsAndLeavesTheConnectionUsable) {
  MySqlTestDatabase db;
  EXPECT_THROW(db.exec("INSERT INTO no_such_table VALUES (1)"), std::runtime_error);
  EXPECT_THROW(db.query("SELECT * FROM no_such_table"), std::runtime_error);
  // The key of policy refuses a second row with the same id.
  db.exec("INSERT INTO policy VALUES (7, 'a', 'g')");
  // The duplicate key is refused with an exception, and the first row keeps its PolicyName "a".
  EXPECT_THROW(db.exec("INSERT INTO policy VALUES (7, 'b', 'h')"), std::runtime_error);
  EXPECT_EQ(db.queryValue("SELECT PolicyName FROM policy WHERE PolicyId = 7"), "a");
}

}  // namespace
