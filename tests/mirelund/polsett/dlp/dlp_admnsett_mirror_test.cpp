// The MySQL mirror of the policies that a DLP administrator list change
// renews: their rows and the clients of their groups follow the commit.
#include <gtest/gtest.h>

#include <string>

#include "dlp_lists_test_util.h"
#include "mirror_fixture.h"

namespace {

using namespace dlp_lists_test;

class DlpListMirrorTest : public polsett_test::MirroredPoliciesTest<DlpListsTest> {
 protected:
  // Policy 3 uses the list, policy 4 has it off; both select entry 2.
  void Prepare(DWORD dwKind) {
    Stored(dwKind, 2, "two");
    Dlp(3, dwKind, 1, 1);
    Dlp(4, dwKind, 1, 0);
    Selects(dwKind, 3, 2);
    Selects(dwKind, 4, 2);
  }

  void ExpectOnlyPolicy3Mirrored() {
    EXPECT_EQ(MySql("select GUID from policy where PolicyId = 3;"), Guid(3));
    EXPECT_EQ(MySql("select policy_status from client_master where guid = 'c-sales';"), "1");
    EXPECT_EQ(MySql("select GUID from policy where PolicyId = 4;"), "guid-4");
    EXPECT_EQ(MySql("select policy_status from client_master where guid = 'c-lab';"), "0");
    EXPECT_EQ(NewLog().find("UpdatePolicyMetaDataToMySQL failed"), std::string::npos);
  }

};

TEST_F(DlpListMirrorTest, DeleteMirrorsThePolicyUsingTheEntry) {
  Prepare(kFileTypes);
  DWORD dwError = 99;
  ASSERT_TRUE(Set(DeleteRequest(kFileTypes, "2"), &dwError));
  EXPECT_EQ(dwError, 0u);
  ExpectOnlyPolicy3Mirrored();
}

TEST_F(DlpListMirrorTest, EditMirrorsThePolicyUsingTheEntry) {
  Prepare(kApps);
  DWORD dwError = 99;
  ASSERT_TRUE(Set(Request(kApps, DLP_ADMNSETT_OPERATION_EDIT_DATA, "renamed", 2), &dwError));
  EXPECT_EQ(dwError, 0u);
  ExpectOnlyPolicy3Mirrored();
}

}  // namespace
