// Tests of exports that take pooled MySQL connections: every test gets its
// own MariaDB database, stored as the library's connection settings in the
// private installation that core2_env.h sets up, and a pool made afresh.
#ifndef MIRELUND_CORE3_POOLED_FIXTURE_H
#define MIRELUND_CORE3_POOLED_FIXTURE_H

#include <gtest/gtest.h>

#include "core2_env.h"
#include "dbconn.h"
#include "msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"

namespace core3_test {

using core2_test::ServerEnvironment;

class PooledMySqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DestroyMySQLConnectionPool();
    ServerEnvironment::ClearConfig();
    DWORD dwError = 0;
    ASSERT_TRUE(orvtest::StoreMySqlSettings(db_, &dwError)) << dwError;
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    ServerEnvironment::ClearConfig();
  }

  orvtest::MySqlTestDatabase db_;
};

}  // namespace core3_test

#endif
