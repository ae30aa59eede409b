// A fresh MariaDB database for one test, on the private server that the CTest
// fixture "mysql" starts (see cmake/MariaDBFixture.cmake).
//
//   orvtest::MySqlTestDatabase db;           // new database, schema loaded
//   db.exec("insert into groups values (2, 1, 1, 'Sales', 'g-2')");
//   auto rows = db.query("select GroupName from groups where GroupId = 2");
//
// The server's address comes from the key=value file named by the environment
// variable ORV_TEST_MYSQL_CNF; every failure throws std::runtime_error with a
// message that says what went wrong, which fails the running test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct st_mysql;

namespace orvtest {

// Connection details published by the fixture.
struct MySqlServerInfo {
  std::string host;
  unsigned port = 0;
  std::string socket;
  std::string user;
  std::string password;
  std::string database;  // the fixture's own database, holding the schema
};

// Reads the file named by ORV_TEST_MYSQL_CNF.
MySqlServerInfo ReadMySqlServerInfo();
// Reads the given connection file (a second server's, for tests that need
// two).
MySqlServerInfo ReadMySqlServerInfo(const std::filesystem::path& file);

// The files of the schema folder that every database gets, in load order.
std::vector<std::filesystem::path> MySqlSchemaFiles();

// One row of a result: a value per column, std::nullopt for SQL NULL.
using SqlRow = std::vector<std::optional<std::string>>;

class MySqlTestDatabase {
 public:
  // Creates a uniquely named database and loads every schema file into it.
  MySqlTestDatabase();
  // The same on the server of the given connection file.
  explicit MySqlTestDatabase(const std::filesystem::path& connectionFile);
  // Drops the database.
  ~MySqlTestDatabase();

  MySqlTestDatabase(const MySqlTestDatabase&) = delete;
  MySqlTestDatabase& operator=(const MySqlTestDatabase&) = delete;

  const std::string& host() const { return server_.host; }
  unsigned port() const { return server_.port; }
  const std::string& socket() const { return server_.socket; }
  const std::string& user() const { return server_.user; }
  const std::string& password() const { return server_.password; }
  // Name of this test's database.
  const std::string& name() const { return name_; }

  // Runs statements that return no rows (several may be given, separated by
  // ";"; DELIMITER lines are understood).
  void exec(const std::string& sql);
  // Runs one statement and returns its rows, every value as text.
  std::vector<SqlRow> query(const std::string& sql);
  // The first column of the first row; throws when there is no row.
  std::optional<std::string> queryValue(const std::string& sql);
  // text as a quoted SQL literal, escaped for the server's SQL mode (with
  // or without backslash escapes).
  std::string quote(const std::string& text);

 private:
  void runStatement(const std::string& statement);
  void drainResults(const std::string& statement);
  void loadSchema();
  void create();

  MySqlServerInfo server_;
  std::string name_;
  st_mysql* connection_ = nullptr;
};

}  // namespace orvtest
