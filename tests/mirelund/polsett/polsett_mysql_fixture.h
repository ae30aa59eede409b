// The policy-settings tests that need the fixture's MariaDB: besides the
// fresh "rizuvu.db" of PolsettTest, a fresh MariaDB database for each test,
// stored as the database core's MySQL connection settings, and no pool left
// behind. Header only, for programs that link orv_test_mysql.
#ifndef MIRELUND_POLSETT_TEST_MYSQL_FIXTURE_H
#define MIRELUND_POLSETT_TEST_MYSQL_FIXTURE_H

#include <gtest/gtest.h>

#include "dbconn/dbconn.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "polsett_fixture.h"
#include "msqlpool/pool_pointer.h"

namespace polsett_test {

class PolsettMySqlTest : public PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    DestroyMySQLConnectionPool();  // so that the pool connects anew
    DWORD dwError = 0;
    ASSERT_TRUE(orvtest::StoreMySqlSettings(mysql_, &dwError)) << dwError;
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    PolsettTest::TearDown();
  }

  orvtest::MySqlTestDatabase mysql_;
};

}  // namespace polsett_test

#endif
