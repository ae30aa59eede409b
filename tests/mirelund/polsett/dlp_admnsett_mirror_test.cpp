// The MySQL mirror of the policies that a DLP administrator list change
// renews: their rows and the clients of their groups follow the commit.
#include <gtest/gtest.h>

#include <string>

#include "dlp_lists_test_util.h"
#include "dbconn/dbconn.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"

namespace {

using namespace dlp_lists_test;

class DlpListMirrorTest : public DlpListsTest {
 protected:
  // Each test starts and ends without a MySQL connection pool: it is destroyed here before the
  // settings are stored, and again in TearDown after the test.
  void SetUp() override {
    DlpListsTest::SetUp();
    DestroyMySQLConnectionPool();
    DWORD dwError = 0;
    ASSERT_TRUE(orvtest::StoreMySqlSettings(mysql_, &dwError)) << dwError;
    // Group 7 (client c-sales) belongs to policy 3 and group 8 (client c-lab) to policy 4; both
    // policies start with their own GUIDs and both clients with policy_status 0.
    mysql_.exec("insert into policy values (3, 'policy 3', 'guid-3'), (4, 'policy 4', 'guid-4');");
    mysql_.exec("insert into groups values (7, 1, 3, 'Sales', 'g-7'), (8, 1, 4, 'Lab', 'g-8');");
    mysql_.exec("insert into client_master (guid, GroupId, policy_status, client_status) values "
                "('c-sales', 7, 0, 0), ('c-lab', 8, 0, 0);");
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    DlpListsTest::TearDown();
  }

  // An empty result reads as "<null>", so a missing row still compares as text.
  std::string MySql(const std::string& sql) { return mysql_.queryValue(sql).value_or("<null>"); }

  // Policy 3 uses the list, policy 4 has it off; both select entry 2.
  void Prepare(DWORD dwKind) {
    Stored(dwKind, 2, "two");
    Dlp(3, dwKind, 1, 1);
    Dlp(4, dwKind, 1, 0);
    Selects(dwKind, 3, 2);
    Selects(dwKind, 4, 2);
  }

  // Policy 3 must now carry the GUID held in the local policy table and its client policy_status
  // 1; policy 4, whose list flag is off, keeps guid-4 and its client stays at 0.
  void ExpectOnlyPolicy3Mirrored() {
    EXPECT_EQ(MySql("select GUID from policy where PolicyId = 3;"), Guid(3));
    EXPECT_EQ(MySql("select policy_status from client_master where guid = 'c-sales';"), "1");
    EXPECT_EQ(MySql("select GUID from policy where PolicyId = 4;"), "guid-4");
    EXPECT_EQ(MySql("select policy_status from client_master where guid = 'c-lab';"), "0");
    EXPECT_EQ(NewLog().find("UpdatePolicyMetaDataToMySQL failed"), std::string::npos);
  }

  orvtest::MySqlTestDatabase mysql_;
};

// The delete names entry 2 by its id as text, the form the request's ItemIdList takes.
TEST_F(DlpListMirrorTest, DeleteMirrorsThePolicyUsingTheEntry) {
  Prepare(kFileTypes);
  DWORD dwError = 99;
  ASSERT_TRUE(Set(DeleteRequest(kFileTypes, "2"), &dwError));
  EXPECT_EQ(dwError, 0u);
  ExpectOnlyPolicy3Mirrored();
}

// The edit targets entry 2 through ItemId and renames it, with the identifier and file name
// derived from the new name.
TEST_F(DlpListMirrorTest, EditMirrorsThePolicyUsingTheEntry) {
  Prepare(kApps);
  DWORD dwError = 99;
  ASSERT_TRUE(Set(Request(kApps, DLP_ADMNSETT_OPERATION_EDIT_DATA, "renamed", 2), &dwError));
  EXPECT_EQ(dwError, 0u);
  ExpectOnlyPolicy3Mirrored();
}

}  // namespace
