// The fixture of the tests on pooled MySQL connections: a private server
// installation, a fresh MySQL database per test stored as the connection
// settings, no pool at the start and end of each test.
#ifndef MIRELUND_TEST_MYSQL_CORE_FIXTURE_H
#define MIRELUND_TEST_MYSQL_CORE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "installation_env.h"
#include "dbconn/dbconn.h"
#include "msqlpool/pool.h"
#include "mysql_test_db.h"
#include "msqlpool/pool_pointer.h"
#include "msqlpool/msqlpool.h"

namespace mirelund_test {

inline void SetPoolLimit(unsigned limit) {
  WriteText(ServerEnvironment::Config() / "acasadv.ini",
            "[ADMIN_CONSOLE_ADV_SECTION]\r\nmax_mysql_mirelund_cnt=" + std::to_string(limit) +
                "\r\n");
}

inline MYSQL_SETTINGS SettingsFor(const orvtest::MySqlTestDatabase& db) {
  MYSQL_SETTINGS settings;
  settings.port = db.port();
  std::strncpy(settings.user, db.user().c_str(), sizeof(settings.user) - 1);
  std::strncpy(settings.password, db.password().c_str(), sizeof(settings.password) - 1);
  std::strncpy(settings.server, db.host().c_str(), sizeof(settings.server) - 1);
  std::strncpy(settings.database, db.name().c_str(), sizeof(settings.database) - 1);
  return settings;
}

// Every test starts without a pool, with empty SQLite files and its own
// MySQL database stored as the connection settings.
class MySqlCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DestroyMySQLConnectionPool();
    ServerEnvironment::ClearConfig();
    SetPoolLimit(4);
    MYSQL_SETTINGS settings = SettingsFor(db_);
    DWORD dwError = 0;
    ASSERT_TRUE(DBSetMySqlSettings(&settings, &dwError));
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    ServerEnvironment::ClearConfig();
  }

  CMySQLConnectionPool* Pool() {
    if (g_pMySQLConPool.load() == nullptr)
      g_pMySQLConPool.store(CMySQLConnectionPool::GetInstance());
    return g_pMySQLConPool.load();
  }

  orvtest::MySqlTestDatabase db_;
};

}  // namespace mirelund_test

#endif
