// The surroundings of the update-manager and group-administrator tests: one
// private server installation for the whole program (the configuration
// library keeps the root folder for the life of the process, and the
// library keeps "rizuvu.db" open once opened), and a fresh MariaDB
// database per test stored as the library's MySQL settings.
#ifndef MIRELUND_ORVALTUM_TEST_ENV_H
#define MIRELUND_ORVALTUM_TEST_ENV_H

#include <gtest/gtest.h>
#include <platform/win32.h>

#include <memory>
#include <string>

#include "dbconn/dbconn.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "orv_test_env.h"
#include "system_time.h"
#include "msqlpool/pool_pointer.h"

namespace orvaltum_test {

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    installation_ = std::make_unique<orvtest::ServerInstallation>("mirelund_orvaltum");
    orvtest::WriteText(installation_->Root() / "dorwin.dll",
                       "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n3167 Inbound\n"
                       "3168 Outbound\n");
    orvtest::WriteText(installation_->Config() / "acasadv.ini",
                       "[ADMIN_CONSOLE_ADV_SECTION]\r\nmax_mysql_mirelund_cnt=4\r\n");
    ASSERT_TRUE(installation_->NameRoot());
    root_ = installation_->Root();
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    installation_.reset();
  }
  static const std::filesystem::path& Root() { return root_; }

 private:
  std::unique_ptr<orvtest::ServerInstallation> installation_;
  static inline std::filesystem::path root_;
};

using orvtest::Time;

// A fresh MySQL database for every test; the pool is made anew so that it
// connects to it.
class MySqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DestroyMySQLConnectionPool();
    DWORD dwError = 0;
    ASSERT_TRUE(orvtest::StoreMySqlSettings(db_, &dwError)) << dwError;
  }
  void TearDown() override { DestroyMySQLConnectionPool(); }

  std::string Value(const std::string& sql) { return db_.queryValue(sql).value_or("<NULL>"); }
  int Count(const std::string& sql) { return std::stoi(Value(sql)); }

  orvtest::MySqlTestDatabase db_;
};

}  // namespace orvaltum_test

#endif
