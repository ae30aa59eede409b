/*
 * Gives each test object its own MariaDB database on the fixture's server, through the MySQL C
 * API. Connection details come from a key=value file. create() connects, drops any leftover of the
 * object's unique name, creates and selects the database and loads every schema file in name
 * order, and drops the database again if any of those steps throws. runStatement serves exec and
 * the schema load, while query copies rows out as optional strings. All failures throw
 * std::runtime_error through Fail.
 */
#include "mysql_test_db.h"

#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "sql_script.h"
#include "test_paths.h"

namespace orvtest {
namespace {

constexpr const char* kConfigVariable = "ORV_TEST_MYSQL_CNF";

[[noreturn]] void Fail(const std::string& message) {
  throw std::runtime_error("MySQL test database: " + message);
}

// Strips spaces, tabs and line ends from both ends, so "  3306\r" gives "3306"; all-blank text
// becomes empty.
std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// Accepts only text that is wholly a decimal number from 1 to 65535: "3306" passes, while "", "0",
// "70000" and "3306x" throw with the file's name.
unsigned ParsePort(const std::string& text, const std::string& file) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value == 0 || value > 65535) {
    Fail("invalid port \"" + text + "\" in " + file);
  }
  return static_cast<unsigned>(value);
}

// mysql_library_init runs once per process; if it throws, call_once leaves the flag unset, so the
// next database tries again.
void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (mysql_library_init(0, nullptr, nullptr) != 0) Fail("mysql_library_init failed");
  });
}

// The process id plus a per-process counter keeps names apart both between parallel test programs
// and within one: process 4711 makes orvt_4711_0, then orvt_4711_1.
std::string UniqueDatabaseName() {
  static std::atomic<unsigned> counter{0};
  return "orvt_" + std::to_string(static_cast<long>(getpid())) + "_" +
         std::to_string(counter.fetch_add(1));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ResultDeleter {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultDeleter>;

}  // namespace

MySqlServerInfo ReadMySqlServerInfo() {
  const char* file = std::getenv(kConfigVariable);
  if (file == nullptr || *file == '\0') {
    Fail(std::string(kConfigVariable) +
         " is not set: run this test through ctest, whose fixture \"mysql\" starts the server");
  }
  return ReadMySqlServerInfo(std::filesystem::path(file));
}

MySqlServerInfo ReadMySqlServerInfo(const std::filesystem::path& path) {
  const std::string file = path.string();
  std::ifstream in(path);
  if (!in) Fail("cannot read " + file + " (did the fixture's setup test run?)");

  MySqlServerInfo info;
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    // Blank is tested first, so line[0] is never read on an empty line; lines starting with # or
    // lacking = are skipped, unknown keys are ignored and a repeated key keeps its last value.
    if (Trim(line).empty() || line[0] == '#' || equals == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (key == "host") info.host = value;
    else if (key == "port") info.port = ParsePort(value, file);
    else if (key == "socket") info.socket = value;
    else if (key == "user") info.user = value;
    else if (key == "password") info.password = value;
    else if (key == "database") info.database = value;
  }
  // ParsePort never stores 0, so a port of 0 here means there was no port line; socket, password
  // and database may be absent.
  if (info.host.empty() || info.port == 0 || info.user.empty()) {
    Fail(file + " lacks host, port or user");
  }
  return info;
}

std::vector<std::filesystem::path> MySqlSchemaFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(orvtest::MySqlSchemaDir(), error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".sql") files.push_back(entry.path());
  }
  if (error) Fail(std::string("cannot list ") + orvtest::MySqlSchemaDir() + ": " + error.message());
  // Byte order of the names, as the fixture script loads them.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    // Names compare byte by byte, so 10_b.sql comes before 9_a.sql and upper case before lower
    // case.
    return a.filename().string() < b.filename().string();
  });
  return files;
}

MySqlTestDatabase::MySqlTestDatabase() : server_(ReadMySqlServerInfo()), name_(UniqueDatabaseName()) {
  create();
}

MySqlTestDatabase::MySqlTestDatabase(const std::filesystem::path& connectionFile)
    : server_(ReadMySqlServerInfo(connectionFile)), name_(UniqueDatabaseName()) {
  create();
}

void MySqlTestDatabase::create() {
  InitLibraryOnce();
  connection_ = mysql_init(nullptr);
  if (connection_ == nullptr) Fail("mysql_init failed");
  unsigned timeout = 30;
  mysql_options(connection_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(connection_, MYSQL_SET_CHARSET_NAME, "utf8");
  // No database is named because the test database does not exist yet; it is selected once
  // created. server_.socket is not passed.
  if (mysql_real_connect(connection_, server_.host.c_str(), server_.user.c_str(),
                         server_.password.c_str(), nullptr, server_.port, nullptr, 0) == nullptr) {
    const std::string message = mysql_error(connection_);
    mysql_close(connection_);
    connection_ = nullptr;
    Fail("cannot connect to " + server_.host + ":" + std::to_string(server_.port) + ": " + message);
  }
  try {
    // The name carries this process's id: a leftover of that name belongs to
    // a process that is gone.
    runStatement("DROP DATABASE IF EXISTS `" + name_ + "`");
    runStatement("CREATE DATABASE `" + name_ + "` CHARACTER SET utf8 COLLATE utf8_general_ci");
    if (mysql_select_db(connection_, name_.c_str()) != 0) Fail("cannot use " + name_ + ": " + mysql_error(connection_));
    loadSchema();
  } catch (...) {
    mysql_query(connection_, ("DROP DATABASE IF EXISTS `" + name_ + "`").c_str());
    mysql_close(connection_);
    connection_ = nullptr;
    throw;
  }
}

MySqlTestDatabase::~MySqlTestDatabase() {
  if (connection_ == nullptr) return;
  // A destructor must not throw; a database left behind dies with the
  // fixture's server.
  mysql_query(connection_, ("DROP DATABASE IF EXISTS `" + name_ + "`").c_str());
  mysql_close(connection_);
}

void MySqlTestDatabase::loadSchema() {
  const auto files = MySqlSchemaFiles();
  if (files.empty()) Fail(std::string("no schema files in ") + orvtest::MySqlSchemaDir());
  for (const auto& file : files) {
    for (const auto& statement : SplitSqlScript(ReadFile(file))) {
      try {
        runStatement(statement);
      } catch (const std::runtime_error& error) {
        Fail("loading " + file.filename().string() + ": " + error.what());
      }
    }
  }
}

void MySqlTestDatabase::runStatement(const std::string& statement) {
  if (mysql_real_query(connection_, statement.data(), statement.size()) != 0) {
    Fail(std::string(mysql_error(connection_)) + " in: " + statement);
  }
  ResultPtr result(mysql_store_result(connection_));
  // A null result with no fields means the statement had no result set, as for INSERT; with
  // fields, reading the rows failed. Rows that were read are discarded.
  if (!result && mysql_field_count(connection_) != 0) Fail(std::string(mysql_error(connection_)) + " in: " + statement);
  drainResults(statement);
}

// A CALL can return further result sets; the connection takes no new
// statement before all of them are read.
void MySqlTestDatabase::drainResults(const std::string& statement) {
  int status;
  // mysql_next_result gives 0 while another set is ready, -1 when none is left and more than 0 on
  // an error; each set is stored and freed at once, and one that cannot be stored ends the loop.
  while ((status = mysql_next_result(connection_)) == 0) {
    ResultPtr result(mysql_store_result(connection_));
    if (!result && mysql_field_count(connection_) != 0) break;
  }
  if (status > 0 || mysql_errno(connection_) != 0) {
    Fail(std::string(mysql_error(connection_)) + " in: " + statement);
  }
}

void MySqlTestDatabase::exec(const std::string& sql) {
  // Statements run in order, and the first failure throws with the earlier ones already applied.
  for (const auto& statement : SplitSqlScript(sql)) runStatement(statement);
}

std::vector<SqlRow> MySqlTestDatabase::query(const std::string& sql) {
  if (mysql_real_query(connection_, sql.data(), sql.size()) != 0) {
    Fail(std::string(mysql_error(connection_)) + " in: " + sql);
  }
  ResultPtr result(mysql_store_result(connection_));
  if (!result) {
    if (mysql_field_count(connection_) != 0) Fail(std::string(mysql_error(connection_)) + " in: " + sql);
    // A statement without a result set, such as UPDATE, is an error here rather than an empty
    // result.
    Fail("statement returned no rows: " + sql);
  }
  const unsigned columns = mysql_num_fields(result.get());
  std::vector<SqlRow> rows;
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    // Lengths are used instead of NUL ends, so a value holding NUL bytes keeps its full length;
    // SQL NULL becomes nullopt, while an empty string stays empty.
    const unsigned long* lengths = mysql_fetch_lengths(result.get());
    SqlRow values;
    values.reserve(columns);
    for (unsigned i = 0; i < columns; ++i) {
      if (row[i] == nullptr) values.emplace_back(std::nullopt);
      else values.emplace_back(std::string(row[i], lengths[i]));
    }
    rows.push_back(std::move(values));
  }
  // The rows are already copied, and the set is freed before any further result sets are read.
  result.reset();
  drainResults(sql);
  return rows;
}

std::optional<std::string> MySqlTestDatabase::queryValue(const std::string& sql) {
  const auto rows = query(sql);
  // A first value that is SQL NULL comes back as nullopt; only a missing row throws.
  if (rows.empty() || rows.front().empty()) Fail("no row from: " + sql);
  return rows.front().front();
}

std::string MySqlTestDatabase::quote(const std::string& text) {
  // mysql_real_escape_string needs room for every byte escaped plus a terminator, 2n+1 bytes: text
  // of 4 bytes gets a 9-byte buffer, which is then cut to the length the function returns.
  std::string escaped(text.size() * 2 + 1, '\0');
  escaped.resize(mysql_real_escape_string(connection_, &escaped[0], text.data(), text.size()));
  return "'" + escaped + "'";
}

}  // namespace orvtest
