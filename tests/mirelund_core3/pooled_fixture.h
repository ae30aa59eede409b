// Tests of exports that take pooled MySQL connections: every test gets its
// own MariaDB database, stored as the library's connection settings in the
// private installation that core2_env.h sets up, and a pool made afresh.
#ifndef MIRELUND_CORE3_POOLED_FIXTURE_H
#define MIRELUND_CORE3_POOLED_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>

#include "core2_env.h"
#include "dbconn.h"
#include "msqlpool.h"
#include "mysql_test_db.h"

namespace core3_test {

using core2_test::ServerEnvironment;

class PooledMySqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DestroyMySQLConnectionPool();
    ServerEnvironment::ClearConfig();
    MYSQL_SETTINGS settings;
    settings.port = db_.port();
    std::strncpy(settings.user, db_.user().c_str(), sizeof(settings.user) - 1);
    std::strncpy(settings.password, db_.password().c_str(), sizeof(settings.password) - 1);
    std::strncpy(settings.server, db_.host().c_str(), sizeof(settings.server) - 1);
    std::strncpy(settings.database, db_.name().c_str(), sizeof(settings.database) - 1);
    DWORD dwError = 0;
    ASSERT_TRUE(DBSetMySqlSettings(&settings, &dwError)) << dwError;
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    ServerEnvironment::ClearConfig();
  }

  orvtest::MySqlTestDatabase db_;
};

}  // namespace core3_test

#endif
