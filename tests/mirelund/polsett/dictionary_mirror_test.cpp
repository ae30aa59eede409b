// The MySQL mirror of the policies a dictionary change renews: their rows
// and the clients of their groups follow the commit.
#include <gtest/gtest.h>

#include <string>

#include "dictionary_test_util.h"
#include "dbconn/dbconn.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"

namespace {

using dictionary_test::Dict;

// Adds a MySQL test database to the dictionary fixture. It holds policies 3 and 4, group 7 (policy
// 3) and group 8 (policy 4), and client c-sales in group 7 and c-lab in group 8, both with
// policy_status 0. A test can then see which policy row and which client a commit changed.
class DictionaryMirrorTest : public dictionary_test::DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    // The connection pool is dropped here and again in TearDown, so no test starts with a pool
    // built for another test's settings.
    DestroyMySQLConnectionPool();
    DWORD dwError = 0;
    // An ASSERT in SetUp ends the setup, and the test body does not run; the stored error code is
    // printed with the failure.
    ASSERT_TRUE(orvtest::StoreMySqlSettings(mysql_, &dwError)) << dwError;
    mysql_.exec("insert into policy values (3, 'policy 3', 'guid-3'), (4, 'policy 4', 'guid-4');");
    mysql_.exec("insert into groups values (7, 1, 3, 'Sales', 'g-7'), (8, 1, 4, 'Lab', 'g-8');");
    mysql_.exec("insert into client_master (guid, GroupId, policy_status, client_status) values "
                "('c-sales', 7, 0, 0), ('c-lab', 8, 0, 0);");
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    DictionaryTest::TearDown();
  }

  // A query that gives no value returns "<null>", so a missing row or a NULL compares as text and
  // does not fail the test.
  std::string MySql(const std::string& sql) { return mysql_.queryValue(sql).value_or("<null>"); }

  orvtest::MySqlTestDatabase mysql_;
};

// Policy 3 has DLP and dictionary monitoring on; policy 4 has DLP on but monitoring off. Both
// select dictionary 5, so re-adding dictionary 5 should mirror only policy 3: its GUID matches the
// renewed SQLite one and c-sales gets status 1, while "guid-4" and c-lab's 0 stay.
TEST_F(DictionaryMirrorTest, UpdateMirrorsTheRenewedPolicyAndItsClients) {
  StoredDictionary(5, "Finance");
  DlpSettings(3, 1, 1);
  DlpSettings(4, 1, 0);
  Selects("DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS, 3, 5);
  Selects("DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS, 4, 5);
  DWORD dwError = 0;
  ASSERT_TRUE(Add(Dict(5, "Finance", "iban", 1), &dwError));
  // The add succeeds but still reports 14, so the test checks the code together with the TRUE.
  EXPECT_EQ(dwError, 14u);
  EXPECT_EQ(MySql("select GUID from policy where PolicyId = 3;"), Guid(3));
  EXPECT_EQ(MySql("select policy_status from client_master where guid = 'c-sales';"), "1");
  EXPECT_EQ(MySql("select GUID from policy where PolicyId = 4;"), "guid-4");
  EXPECT_EQ(MySql("select policy_status from client_master where guid = 'c-lab';"), "0");
  EXPECT_EQ(NewLog().find("UpdatePolicyMetaDataToMySQL failed"), std::string::npos);
}

// Here the selection is in the scheduled-scan dictionary table, and policy 4 has the scan set to
// 1. Deleting dictionary 5 must therefore mirror policy 4 and its client c-lab, and leave policy
// 3's "guid-3".
TEST_F(DictionaryMirrorTest, DeleteMirrorsTheScheduledScanPolicy) {
  StoredDictionary(5, "Finance");
  ScheduledScan(4, 1);
  Selects("DlpSchdDictionarySettings", POLSETT_TABLE_ID_DLP_SCHD_DICTIONARY_SETTINGS, 4, 5);
  DWORD dwError = 0;
  ASSERT_TRUE(DlpDeleteDictionary(5, &dwError));
  EXPECT_EQ(MySql("select GUID from policy where PolicyId = 4;"), Guid(4));
  EXPECT_EQ(MySql("select policy_status from client_master where guid = 'c-lab';"), "1");
  EXPECT_EQ(MySql("select GUID from policy where PolicyId = 3;"), "guid-3");
}

}  // namespace
