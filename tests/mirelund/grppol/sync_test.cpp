// The reconciliation of both mirrors, the policy status counts and the
// policy GUID change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grppol_fixture.h"
#include "internal/internal.h"
#include "grppol/policy.h"

namespace grppol_test {
namespace {

using SyncTest = GrpPolTest;

// Policies: 5 only in "rizuvu.db", 6 only in MySQL, 7 in both with other
// values. Groups: 20 only in "rizuvu.db", 21 only in MySQL, 22 in both.
TEST_F(SyncTest, BothMirrorsFollowTheirMasters) {
  AddPolicyRow(5, u"F\u00FCnf", "guid-5");
  AddPolicyRow(7, u"Seven", "guid-7");
  db_.exec("insert into policy values (6, 'six', 'guid-6'), (7, 'old', 'old')");
  AddMirrorGroupRow(20, 0, 1, u"only sqlite", "g20");
  AddMirrorGroupRow(22, 0, 1, u"old name", "g22-sqlite");
  AddGroup(21, 0, 5, "only mysql \xC3\xA4", "g21");
  AddGroup(22, 21, 7, "new name", "g22-mysql");

  DWORD dwError = 77;
  ASSERT_TRUE(DBSyncGroupsAndPolicies(&dwError));
  EXPECT_EQ(dwError, 0u);

  auto policies = db_.query("select PolicyId, PolicyName, GUID from policy order by PolicyId");
  ASSERT_EQ(policies.size(), 4u);  // 0, 1, 5, 7
  EXPECT_EQ(policies[2][0], "5");
  EXPECT_EQ(policies[2][1], "F\xC3\xBCnf");
  EXPECT_EQ(policies[2][2], "guid-5");
  EXPECT_EQ(policies[3][0], "7");
  EXPECT_EQ(policies[3][1], "Seven");
  EXPECT_EQ(policies[3][2], "guid-7");

  EXPECT_EQ(SqliteCount("select count(*) from groups"), 4);  // 0, 1, 21, 22
  EXPECT_EQ(SqliteCount("select count(*) from groups where GroupId=20"), 0);
  EXPECT_EQ(StoredGroupName(21), u"only mysql \u00E4");
  EXPECT_EQ(SqliteText("select GroupGUID from groups where GroupId=21"), "g21");
  EXPECT_EQ(StoredGroupName(22), u"new name");
  EXPECT_EQ(SqliteText("select ParentGrpId||'/'||PolicyId||'/'||GroupGUID from groups where "
                       "GroupId=22"),
            "21/7/g22-sqlite");

  // The group read gives the policy name as it arrived.
  ACGROUP_INFO group;
  ASSERT_TRUE(DBGetGroupDetails(21, &group, &dwError));
  EXPECT_EQ(WideText(group.PolicyName, 256), u"F\u00FCnf");
}

// A policy row without a name (as older files may hold) is neither
// inserted into MySQL nor deleted there, and gets an empty name there.
TEST_F(SyncTest, PolicyWithoutNameIsKept) {
  Sqlite().runStatement(
      "create table policy_copy (PolicyId integer PRIMARY KEY NOT NULL, ExFlags integer, "
      "PolicyName blob, OldPolicyName blob, GUID varchar NOT NULL, RpPolicyInfo blob NOT NULL, "
      "CpPolicyInfo blob NOT NULL, PolicyDescription blob);"
      "insert into policy_copy select * from policy; drop table policy;"
      "alter table policy_copy rename to policy;"
      "insert into policy values (8, 0, NULL, NULL, 'guid-8', 'x', 'x', NULL);"
      "insert into policy values (9, 0, NULL, NULL, 'guid-9', 'x', 'x', NULL);");
  db_.exec("insert into policy values (9, 'nine', 'old')");
  DWORD dwError = 77;
  ASSERT_TRUE(DBSyncGroupsAndPolicies(&dwError));
  EXPECT_EQ(MySqlCount("select count(*) from policy where PolicyId=8"), 0);
  EXPECT_EQ(MySqlValue("select concat(PolicyName, '/', GUID) from policy where PolicyId=9"),
            "/guid-9");
}

// Rows one side can't take (a policy name MySQL can't store, a group whose
// policy "rizuvu.db" doesn't have) are left as the mirror has them, and
// every other row is still repaired.
TEST_F(SyncTest, RowsTheMirrorCantTakeAreLeftAndTheRestSynced) {
  AddPolicyRow(5, u"five", "guid-5");
  AddPolicyRow(6, u"Smile \U0001F600", "guid-6");
  AddPolicyRow(7, u"seven", "guid-7");
  db_.exec("insert into policy values (7, 'old seven', 'old'), (8, 'only mysql', 'g8')");
  AddMirrorGroupRow(20, 0, 1, u"only sqlite", "g20");
  AddMirrorGroupRow(21, 0, 1, u"kept", "g21-sqlite");
  AddGroup(21, 0, 42, "dangling", "g21");
  AddGroup(22, 0, 7, "fine", "g22");
  AddGroup(23, 0, 42, "dangling too", "g23");
  DWORD dwError = 77;
  ASSERT_TRUE(DBSyncGroupsAndPolicies(&dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(MySqlValue("select group_concat(PolicyId, ':', PolicyName order by PolicyId) from "
                       "policy"),
            "0:PreConfig,1:Default,5:five,7:seven");
  EXPECT_EQ(SqliteCount("select count(*) from groups where GroupId in (20, 23)"), 0);
  EXPECT_EQ(StoredGroupName(21), u"kept");
  EXPECT_EQ(StoredGroupName(22), u"fine");
}

// Any other failure still fails the whole pass.
TEST_F(SyncTest, FailureLeavesBothStoresAsTheyWere) {
  AddPolicyRow(5, u"five", "guid-5");
  AddMirrorGroupRow(20, 0, 1, u"only sqlite", "g20");
  AddGroup(21, 0, 1, "refused", "g21");
  Sqlite().runStatement(
      "create trigger refuse before insert on groups when new.GroupId = 21 "
      "begin select raise(abort, 'refused'); end;");
  DWORD dwError = 77;
  EXPECT_FALSE(DBSyncGroupsAndPolicies(&dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(MySqlCount("select count(*) from policy where PolicyId=5"), 0);
  EXPECT_EQ(SqliteCount("select count(*) from groups where GroupId=20"), 1);
  EXPECT_FALSE(DBSyncGroupsAndPolicies(nullptr));
}

TEST_F(SyncTest, StatusCountsLeaveDeletedClientsOut) {
  InsertPolicy(5, u"five");
  AddGroup(30, 0, 5, "a", "g30");
  AddGroup(31, 0, 5, "b", "g31");
  AddClient("c1", 30, 1);
  AddClient("c2", 31, 1);
  AddClient("c3", 30, 4);
  AddClient("c4", 31, 2);
  AddClient("c5", 30, 3, 8);
  AddClient("c6", 1, 3);
  POLICY_STATUS_COUNT counts = {7, 7, 7};
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetPolicyStatusCount(5, &counts, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(counts.dwStatus1And4Count, 3u);
  EXPECT_EQ(counts.dwStatus2Count, 1u);
  EXPECT_EQ(counts.dwStatus3Count, 0u);

  counts = {7, 7, 7};
  ASSERT_TRUE(DBGetPolicyStatusCount(42, &counts, &dwError));
  EXPECT_EQ(counts.dwStatus1And4Count + counts.dwStatus2Count + counts.dwStatus3Count, 0u);
  EXPECT_FALSE(DBGetPolicyStatusCount(5, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBGetPolicyStatusCount(5, &counts, nullptr));
}

TEST_F(SyncTest, GuidChange) {
  InsertPolicy(5, u"five");
  AddGroup(30, 0, 5, "a", "g30");
  AddClient("c1", 30, 0);
  AddClient("c2", 1, 0);
  const std::string before = SqliteText("select GUID from policy where PolicyId=5");

  DWORD dwError = 77;
  ASSERT_TRUE(DBChangePolicyGUID(5, &dwError));
  EXPECT_EQ(dwError, 0u);
  const std::string first = SqliteText("select GUID from policy where PolicyId=5");
  ASSERT_TRUE(DBChangePolicyGUID(5, &dwError));
  const std::string second = SqliteText("select GUID from policy where PolicyId=5");
  EXPECT_EQ(first.size(), 36u);
  EXPECT_NE(first, before);
  EXPECT_NE(second, first);
  EXPECT_EQ(MySqlValue("select GUID from policy where PolicyId=5"), second);
  EXPECT_EQ(ClientValue("c1", "policy_status"), "1");
  EXPECT_EQ(ClientValue("c2", "policy_status"), "0");

  // On the caller's handle: a missing row changes nothing and succeeds; a
  // file without a policy table is refused.
  EXPECT_TRUE(ChangePolicyGUID(&Sqlite(), 99, &dwError));
  EXPECT_EQ(dwError, 0u);
  CppSQLite3DB empty;
  empty.open(":memory:");
  EXPECT_FALSE(ChangePolicyGUID(&empty, 5, &dwError));
  EXPECT_EQ(dwError, 4u);
  EXPECT_FALSE(ChangePolicyGUID(nullptr, 5, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBChangePolicyGUID(5, nullptr));

  // A failed mirror is reported, the new GUID stays committed.
  db_.exec("drop table client_master");
  EXPECT_FALSE(DBChangePolicyGUID(5, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(SqliteText("select GUID from policy where PolicyId=5"), second);
}

}  // namespace
}  // namespace grppol_test
