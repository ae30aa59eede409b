// The MySQL mirror of the policies a dictionary change renews: their rows
// and the clients of their groups follow the commit.
#include <gtest/gtest.h>

#include <string>

#include "dictionary_test_util.h"
#include "mirror_fixture.h"

namespace {

using dictionary_test::Dict;

using DictionaryMirrorTest = polsett_test::MirroredPoliciesTest<dictionary_test::DictionaryTest>;

// The dictionary update gives policy 3 a new GUID, and the MySQL mirror receives it. Policy 3's
// client is set to status 1, while policy 4 and its client keep the values they started with.
TEST_F(DictionaryMirrorTest, UpdateMirrorsTheRenewedPolicyAndItsClients) {
  StoredDictionary(5, "Finance");
  DlpSettings(3, 1, 1);
  DlpSettings(4, 1, 0);
  Selects("DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS, 3, 5);
  Selects("DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS, 4, 5);
  DWORD dwError = 0;
  ASSERT_TRUE(Add(Dict(5, "Finance", "iban", 1), &dwError));
  // A successful update reports 14, not 0.
  EXPECT_EQ(dwError, 14u);
  EXPECT_EQ(MySql("select GUID from policy where PolicyId = 3;"), Guid(3));
  EXPECT_EQ(MySql("select policy_status from client_master where guid = 'c-sales';"), "1");
  EXPECT_EQ(MySql("select GUID from policy where PolicyId = 4;"), "guid-4");
  EXPECT_EQ(MySql("select policy_status from client_master where guid = 'c-lab';"), "0");
  // With a server present, no mirror failure is logged.
  EXPECT_EQ(NewLog().find("UpdatePolicyMetaDataToMySQL failed"), std::string::npos);
}

// Deleting a dictionary that a scheduled-scan policy selects mirrors that policy and its client.
// Policy 3 stays untouched.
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
