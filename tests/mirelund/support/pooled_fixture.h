// Tests of exports that take pooled MySQL connections: every test gets its
// own MariaDB database, stored as the library's connection settings in the
// private installation that installation_env.h sets up, and a pool made afresh.
#ifndef MIRELUND_TEST_POOLED_FIXTURE_H
#define MIRELUND_TEST_POOLED_FIXTURE_H

#include <gtest/gtest.h>

#include "installation_env.h"
#include "dbconn/dbconn.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "msqlpool/pool_pointer.h"

namespace mirelund_test {

using mirelund_test::ServerEnvironment;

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

}  // namespace mirelund_test

#endif
