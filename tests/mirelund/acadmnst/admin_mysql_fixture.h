// The surroundings of the tests of the MySQL-side administrator settings:
// one private server installation and one event log at every level for the
// program, and a fresh MariaDB database per test stored as the library's
// connection settings.
#ifndef MIRELUND_ACADMNST_ADMIN_MYSQL_FIXTURE_H
#define MIRELUND_ACADMNST_ADMIN_MYSQL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "log_env.h"
#include "mysql_core_fixture.h"
#include "msqlpool/pool_pointer.h"

namespace acadmnst_test {

class AdminMySqlTest : public mirelund_test::MySqlCoreTest {
 protected:
  // The first value of a query's first row, "<NULL>" for SQL NULL.
  std::string Value(const std::string& sql) { return db_.queryValue(sql).value_or("<NULL>"); }
  int64_t Number(const std::string& sql) { return std::stoll(Value(sql)); }

  // Leaves no connection settings and no pool behind, so that any call that
  // takes a connection fails.
  static void ForgetServer() {
    DestroyMySQLConnectionPool();
    mirelund_test::ServerEnvironment::ClearConfig();
  }

  static std::string Log() { return log_test::LogEnvironment::Text(); }
  // How often text stands in the log so far.
  static size_t LogCount(const std::string& text) {
    const std::string log = Log();
    size_t nCount = 0;
    for (size_t n = log.find(text); n != std::string::npos; n = log.find(text, n + 1)) ++nCount;
    return nCount;
  }
  // The line of every open that tried to reach the server and failed.
  static constexpr const char* kConnectFailed = "ThreadSafeConnectToMySQLDB failed.";
};

}  // namespace acadmnst_test

#endif
