// The MariaDB side of the tests whose catalogue changes renew policies:
// policies 3 and 4 stored in MySQL ("guid-3", "guid-4"), each the policy
// of a group with one client ("c-sales" in group 7, "c-lab" in group 8),
// over the SQLite fixture Base.
#ifndef MIRELUND_POLSETT_TEST_MIRROR_FIXTURE_H
#define MIRELUND_POLSETT_TEST_MIRROR_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "dbconn/dbconn.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "msqlpool/pool_pointer.h"

namespace polsett_test {

template <class Base>
class MirroredPoliciesTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    DestroyMySQLConnectionPool();
    DWORD dwError = 0;
    ASSERT_TRUE(orvtest::StoreMySqlSettings(mysql_, &dwError)) << dwError;
    mysql_.exec("insert into policy values (3, 'policy 3', 'guid-3'), (4, 'policy 4', 'guid-4');");
    mysql_.exec("insert into groups values (7, 1, 3, 'Sales', 'g-7'), (8, 1, 4, 'Lab', 'g-8');");
    mysql_.exec("insert into client_master (guid, GroupId, policy_status, client_status) values "
                "('c-sales', 7, 0, 0), ('c-lab', 8, 0, 0);");
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    Base::TearDown();
  }

  std::string MySql(const std::string& sql) { return mysql_.queryValue(sql).value_or("<null>"); }

  orvtest::MySqlTestDatabase mysql_;
};

}  // namespace polsett_test

#endif
