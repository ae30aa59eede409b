// Group exports against the fixture's MariaDB (master) and "rizuvu.db"
// (mirror): id allocation, insert, change with the parent-loop refusal,
// subtree deletion moving clients, and the reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "grppol_fixture.h"

namespace grppol_test {
namespace {

using GroupTest = GrpPolTest;

// For each case the table is cut back to the fixed groups 0 and 1, the listed id ranges are
// filled, and DBGetNewGroupId must hand out the lowest free id from 2 upward. For example, with
// groups 2, 3 and 5 present the answer is 4, and with no added groups it is 2. The case with 2 to
// 65534 taken is expected to fail with code 13, the same as the fully filled range.
TEST_F(GroupTest, NewIdIsTheFirstGapFromTwo) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> ranges;
    bool ok;
    DWORD expected;
  };
  const Case cases[] = {
      {"groups 0, 1, 2, 3, 5", {{2, 3}, {5, 5}}, true, 4},
      {"only the fixed groups", {}, true, 2},
      {"2 to 65534, 65535 free", {{2, 65534}}, false, 13},
      {"2 to 65535", {{2, 65535}}, false, 13},
  };
  for (const Case& c : cases) {
    // Runs before every case so ranges from an earlier case never leak into the next one.
    db_.exec("delete from groups where GroupId >= 2");
    for (auto range : c.ranges) {
      // Each pair is an inclusive range inserted as root children with policy 1; the recursion
      // limit is raised so that one statement can generate up to 65534 ids.
      db_.exec("set max_recursive_iterations = 100000; insert into groups (GroupId, ParentGrpId, "
               "PolicyId) select n, 0, 1 from (with "
               "recursive s(n) as (select " + std::to_string(range.first) +
               " union all select n + 1 from s where n < " + std::to_string(range.second) +
               ") select n from s) as ids");
    }
    WORD wId = 0;
    // Starts at 77 so the test can see that success writes 0 into the error.
    DWORD dwError = 77;
    EXPECT_EQ(DBGetNewGroupId(&wId, &dwError), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(wId, c.expected) << c.what;
      EXPECT_EQ(dwError, 0u) << c.what;
    } else {
      EXPECT_EQ(dwError, c.expected) << c.what;
    }
  }
}

TEST_F(GroupTest, DeletedIdIsHandedOutAgain) {
  // The names come out as "g2" to "g5", since u'0' + wId gives the digit.
  for (WORD wId : {2, 3, 4, 5}) InsertGroup(wId, 0, 1, u"g" + std::u16string(1, u'0' + wId));
  DWORD dwError = 0;
  // Deleting 4 out of 2 to 5 reopens the first gap at 4, so the next id must reuse it rather than
  // take 6.
  ASSERT_TRUE(DBDeleteGroup(4, &dwError));
  WORD wId = 0;
  ASSERT_TRUE(DBGetNewGroupId(&wId, &dwError));
  EXPECT_EQ(wId, 4);
}

TEST_F(GroupTest, InsertWritesMySqlWithANewGuidAndMirrorsIt) {
  // Uses an id well above the small fixed ones and a name with a non-ASCII letter, so both the id
  // and the encoding are carried through.
  ACGROUP_INFO group = MakeGroup(40000, 0, 1, u"Vertrieb \u00D6sterreich");
  std::strcpy(group.GroupGUID, "ignored");
  DWORD dwError = 77;
  ASSERT_TRUE(DBInsertGroup(&group, &dwError));
  EXPECT_EQ(dwError, 0u);
  auto rows = db_.query("select ParentGrpId, PolicyId, GroupName, GroupGUID from groups where "
                        "GroupId = 40000");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "0");
  EXPECT_EQ(rows[0][1], "1");
  // MySQL holds the name as UTF-8, so U+00D6 appears as the two bytes C3 96.
  EXPECT_EQ(rows[0][2], "Vertrieb \xC3\x96sterreich");
  EXPECT_EQ(rows[0][3]->size(), 36u);
  // The mirror row must carry the very GUID MySQL got, and its name must decode back to the
  // original UTF-16.
  EXPECT_EQ(SqliteText("select GroupGUID from groups where GroupId=40000"), *rows[0][3]);
  EXPECT_EQ(StoredGroupName(40000), u"Vertrieb \u00D6sterreich");
  EXPECT_STREQ(group.GroupGUID, "ignored");
}

// The tree of the deletion tests:
//   0 root (policy 1)
//   +- 1 default (policy 1)
//   +- 10 (policy 2)
//      +- 11 (policy 1)
//      |  +- 12 (policy 2)
//      +- 13 (policy 2)
//   +- 20 (policy 1)
class GroupTreeTest : public GrpPolTest {
 protected:
  // Each group of the tree gets one client "c<id>" with policy_status 0. Group 11 and group 20
  // each get a clntsync row, and group 12 and group 20 each get a group_info row keyed by the
  // group's GUID. Only the rows of deleted groups should disappear.
  void SetUp() override {
    GrpPolTest::SetUp();
    InsertPolicy(2, u"Two");
    InsertGroup(10, 0, 2, u"ten");
    InsertGroup(11, 10, 1, u"eleven");
    InsertGroup(12, 11, 2, u"twelve");
    InsertGroup(13, 10, 2, u"thirteen");
    InsertGroup(20, 0, 1, u"twenty");
    for (int nGroup : {1, 10, 11, 12, 13, 20}) AddClient("c" + std::to_string(nGroup), nGroup, 0);
    db_.exec("insert into clntsync (guid, GroupId) values ('s11', 11), ('s20', 20)");
    db_.exec("insert into group_info (GroupGUID, ga_guid) select GroupGUID, 'ga' from groups "
             "where GroupId IN (12, 20)");
  }
};

// Deleting 10 removes 10, 11, 12 and 13, and all their clients land in the default group 1, which
// uses policy 1. policy_status becomes 1 only where the client's old policy differs: c10, c12 and
// c13 came from policy 2, while c11 was already on policy 1 and stays 0. The mirror keeps 0, 1 and
// 20. 's20' and group 20's group_info row survive, giving counts of 1.
TEST_F(GroupTreeTest, DeletingASubtreeMovesItsClientsAndMarksOnlyChangedPolicies) {
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteGroup(10, &dwError));
  EXPECT_EQ(dwError, 0u);
  struct Expect {
    const char* guid;
    const char* group;
    const char* status;
  };
  const Expect expected[] = {
      {"c1", "1", "0"},  {"c10", "1", "1"}, {"c11", "1", "0"},
      {"c12", "1", "1"}, {"c13", "1", "1"}, {"c20", "20", "0"},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(ClientValue(e.guid, "GroupId"), e.group) << e.guid;
    EXPECT_EQ(ClientValue(e.guid, "policy_status"), e.status) << e.guid;
  }
  EXPECT_EQ(MySqlCount("select count(*) from groups where GroupId IN (10,11,12,13)"), 0);
  EXPECT_EQ(SqliteCount("select count(*) from groups where GroupId IN (10,11,12,13)"), 0);
  EXPECT_EQ(SqliteCount("select count(*) from groups"), 3);
  EXPECT_EQ(MySqlCount("select count(*) from clntsync"), 1);
  EXPECT_EQ(MySqlCount("select count(*) from group_info"), 1);
}

// Deleting 11 sends the subtree's clients to 11's parent 10 (policy 2), not to the default group.
// c11 changes policy 1 to 2 and is marked, while c12 was already on policy 2 and is not.
TEST_F(GroupTreeTest, NestedGroupClientsMoveToItsParent) {
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteGroup(11, &dwError));
  EXPECT_EQ(ClientValue("c11", "GroupId"), "10");
  EXPECT_EQ(ClientValue("c11", "policy_status"), "1");
  EXPECT_EQ(ClientValue("c12", "GroupId"), "10");
  EXPECT_EQ(ClientValue("c12", "policy_status"), "0");
  EXPECT_EQ(MySqlCount("select count(*) from groups where GroupId IN (10,13)"), 2);
}

TEST_F(GroupTreeTest, RootAndDefaultGroupsAreRefused) {
  for (WORD wId : {0, 1}) {
    DWORD dwError = 77;
    // Both fixed groups fail with code 1 and nothing changes: 7 groups remain in each store (0, 1,
    // 10, 11, 12, 13, 20).
    EXPECT_FALSE(DBDeleteGroup(wId, &dwError));
    EXPECT_EQ(dwError, 1u);
  }
  EXPECT_EQ(MySqlCount("select count(*) from groups"), 7);
  EXPECT_EQ(SqliteCount("select count(*) from groups"), 7);
  EXPECT_EQ(ClientValue("c1", "GroupId"), "1");
}

// Group 77 exists only in the mirror and in client and clntsync rows, not in MySQL groups.
// Deletion still succeeds: it moves the stray client to group 1 with status 0, drops the clntsync
// row and the mirror row, and leaves the seven MySQL groups alone.
TEST_F(GroupTreeTest, MissingGroupDeletionMovesLeftoverClientsOnly) {
  AddClient("stray", 77, 0);
  db_.exec("insert into clntsync (guid, GroupId) values ('s77', 77)");
  AddMirrorGroupRow(77, 0, 1, u"stale", "stale-guid");
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteGroup(77, &dwError));
  EXPECT_EQ(ClientValue("stray", "GroupId"), "1");
  EXPECT_EQ(ClientValue("stray", "policy_status"), "0");
  EXPECT_EQ(MySqlCount("select count(*) from clntsync where GroupId=77"), 0);
  EXPECT_EQ(SqliteCount("select count(*) from groups where GroupId=77"), 0);
  EXPECT_EQ(MySqlCount("select count(*) from groups"), 7);
}

TEST_F(GroupTreeTest, ParentInsideTheOwnSubtreeIsRefused) {
  struct Case {
    WORD group;
    WORD parent;
    bool ok;
  };
  // Cases run in order against a shared tree, so the refused ones come first while the tree is
  // intact. Moving a group under itself or any descendant (10 under 12, 11 under 12) is refused.
  // 12 under 13 is a move into another branch, and it changes the tree seen by the later cases.
  const Case cases[] = {
      {10, 10, false}, {10, 12, false}, {10, 11, false}, {11, 12, false},
      {12, 13, true},  {11, 0, true},   {0, 0, true},
  };
  for (const Case& c : cases) {
    ACGROUP_INFO values;
    DWORD dwError = 77;
    // Reading the full record first means only ParentID differs from what is stored.
    ASSERT_TRUE(DBGetGroupDetails(c.group, &values, &dwError));
    const std::string parentBefore =
        *db_.queryValue("select ParentGrpId from groups where GroupId=" + std::to_string(c.group));
    values.ParentID = c.parent;
    EXPECT_EQ(DBSetGroupById(c.group, &values, &dwError), c.ok) << c.group << "->" << c.parent;
    const std::string parentAfter =
        *db_.queryValue("select ParentGrpId from groups where GroupId=" + std::to_string(c.group));
    if (c.ok) {
      EXPECT_EQ(dwError, 0u);
      EXPECT_EQ(parentAfter, std::to_string(c.parent));
      EXPECT_EQ(SqliteText("select ParentGrpId from groups where GroupId=" +
                           std::to_string(c.group)),
                std::to_string(c.parent));
    } else {
      EXPECT_EQ(dwError, 1u);
      // A refused change must leave the stored parent exactly as it was, not partly written.
      EXPECT_EQ(parentAfter, parentBefore);
    }
  }
}

TEST_F(GroupTreeTest, PolicyChangeMarksOnlyThatGroupsClients) {
  // The record's own GroupID is 0, and the row that gets renamed is 11, the id passed as the
  // argument.
  ACGROUP_INFO values = MakeGroup(0, 0, 2, u"eleven renamed");
  values.ParentID = 10;
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetGroupById(11, &values, &dwError));  // policy 1 -> 2
  // Only clients directly in group 11 are marked; c12 sits in child group 12, which keeps its own
  // policy 2, and is untouched.
  EXPECT_EQ(ClientValue("c11", "policy_status"), "1");
  EXPECT_EQ(ClientValue("c12", "policy_status"), "0");
  EXPECT_EQ(ClientValue("c10", "policy_status"), "0");
  EXPECT_EQ(MySqlValue("select GroupName from groups where GroupId=11"), "eleven renamed");
  EXPECT_EQ(StoredGroupName(11), u"eleven renamed");
  EXPECT_EQ(SqliteText("select PolicyId from groups where GroupId=11"), "2");

  // Clears every mark so the second call can be checked for marking nobody when the policy stays
  // 2.
  db_.exec("update client_master set policy_status=0");
  values = MakeGroup(0, 10, 2, u"same policy");
  ASSERT_TRUE(DBSetGroupById(13, &values, &dwError));
  EXPECT_EQ(MySqlCount("select count(*) from client_master where policy_status != 0"), 0);
}

TEST_F(GroupTreeTest, ReadsFillTheWholeRecord) {
  // The acsync row makes SyncStatus 1, and the UTF-8 policy name checks the decoding to UTF-16.
  db_.exec("insert into acsync (GroupId) values (10)");
  db_.exec("update policy set PolicyName='Zw\xC3\xB6lf' where PolicyId=2");
  ACGROUP_INFO group;
  // Filling with 0xCC makes any field the read leaves unset show up as garbage.
  std::memset(&group, 0xCC, sizeof(group));
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetGroupDetails(10, &group, &dwError));
  EXPECT_EQ(group.GroupID, 10);
  EXPECT_EQ(group.ParentID, 0);
  EXPECT_EQ(group.PolicyID, 2);
  EXPECT_EQ(WideText(group.GroupName, 256), u"ten");
  EXPECT_EQ(WideText(group.PolicyName, 256), u"Zw\u00F6lf");
  // Counts only direct children, 11 and 13, not grandchild 12.
  EXPECT_EQ(group.SubGroups, 2);
  EXPECT_EQ(group.SyncStatus, 1);
  const std::string guid = group.GroupGUID;
  // The bytes after the GUID's terminator, up to index 39, must all be zero, so the read clears
  // the whole field instead of leaving 0xCC.
  EXPECT_EQ(std::string(group.GroupGUID + guid.size() + 1, 39 - guid.size()),
            std::string(39 - guid.size(), '\0'));

  ACGROUP_INFO byGuid;
  ASSERT_TRUE(DBGetGroupDetailsByGroupGUID(guid.c_str(), &byGuid, &dwError));
  // The two reads must agree on every byte of the record.
  EXPECT_EQ(std::memcmp(&byGuid, &group, sizeof(group)), 0);
  // A GUID holding quotes finds no group and fails with 11, the same code as the unknown id 99.
  EXPECT_FALSE(DBGetGroupDetailsByGroupGUID("x' or '1'='1", &byGuid, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_FALSE(DBGetGroupDetails(99, &byGuid, &dwError));
  EXPECT_EQ(dwError, 11u);

  // A name that does not fit comes back empty; a policy without a mirror
  // row gives an empty policy name.
  db_.exec("update groups set GroupName=REPEAT('n', 300), PolicyId=42 where GroupId=20");
  // Reuses the record filled for group 10, so the empty strings show that both fields are
  // overwritten.
  ASSERT_TRUE(DBGetGroupDetails(20, &group, &dwError));
  EXPECT_EQ(WideText(group.GroupName, 256), u"");
  EXPECT_EQ(WideText(group.PolicyName, 256), u"");
}

// A set ignores order and duplicates, so the checks depend only on which ids came back.
std::set<WORD> IdsOf(const ACGROUP_INFO* groups, DWORD count) {
  std::set<WORD> ids;
  for (DWORD i = 0; i < count; ++i) ids.insert(groups[i].GroupID);
  return ids;
}

TEST_F(GroupTreeTest, ArrayReads) {
  // Putting the root on policy 2 shows that lookups by policy leave out group 0.
  db_.exec("update groups set PolicyId=2 where GroupId=0");
  ACGROUP_INFO* groups = nullptr;
  DWORD count = 0;
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetGroupsByPolicyId(2, &groups, &count, &dwError));
  EXPECT_EQ(IdsOf(groups, count), std::set<WORD>({10, 12, 13}));
  EXPECT_TRUE(DBFreeGroupArray(&groups));

  ACGROUP_LIMITED_INFO* limited = nullptr;
  ASSERT_TRUE(DBGetLimitedGroupsInfoByPolicyId(2, &limited, &count, &dwError));
  ASSERT_EQ(count, 3u);
  for (DWORD i = 0; i < count; ++i) {
    if (limited[i].GroupID == 12) {
      EXPECT_EQ(limited[i].ParentGrpID, 11);
      EXPECT_EQ(WideText(limited[i].GroupName, 256), u"twelve");
    }
  }
  EXPECT_TRUE(DBFreeLimitedGroupsInfoArray(&limited));

  // With recursion on, the whole tree below 0 is returned; with 0 only direct children, so 10
  // gives 11 and 13.
  ASSERT_TRUE(DBGetSubGroupsForGroup(0, 1, &groups, &count, &dwError));
  EXPECT_EQ(IdsOf(groups, count), std::set<WORD>({1, 10, 11, 12, 13, 20}));
  DBFreeGroupArray(&groups);
  ASSERT_TRUE(DBGetSubGroupsForGroup(10, 0, &groups, &count, &dwError));
  EXPECT_EQ(IdsOf(groups, count), std::set<WORD>({11, 13}));
  DBFreeGroupArray(&groups);

  // A non-null pointer going in proves a failed call resets it to nullptr and count to 0; group 12
  // has no subgroups, and that counts as failure 11.
  groups = reinterpret_cast<ACGROUP_INFO*>(1);
  EXPECT_FALSE(DBGetSubGroupsForGroup(12, 1, &groups, &count, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(groups, nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(DBGetGroupsByPolicyId(42, &groups, &count, &dwError));
  EXPECT_EQ(dwError, 11u);

  std::vector<WORD> ids = {12, 99, 10};
  // Pre-sized to 5 and ending at 2 entries, so the output is replaced, and the unknown id 99 is
  // skipped.
  std::vector<ACGROUP_BASIC_INFO> basic(5);
  ASSERT_TRUE(GetGroupDetailsByGroupIDs(&ids, &basic, &dwError));
  ASSERT_EQ(basic.size(), 2u);
  for (const ACGROUP_BASIC_INFO& b : basic) {
    if (b.GroupID == 12) {
      EXPECT_EQ(b.ParentID, 11);
      EXPECT_EQ(b.PolicyID, 2);
      EXPECT_EQ(WideText(b.GroupName, 256), u"twelve");
    }
  }
}

TEST_F(GroupTest, NullArgumentsAreRefused) {
  ACGROUP_INFO group = MakeGroup(5, 0, 1, u"x");
  ACGROUP_INFO* groups = nullptr;
  ACGROUP_LIMITED_INFO* limited = nullptr;
  DWORD count = 0;
  std::vector<WORD> ids = {1};
  std::vector<ACGROUP_BASIC_INFO> basic;
  struct Case {
    const char* what;
    std::function<bool(DWORD*)> call;
  };
  const Case cases[] = {
      {"DBGetNewGroupId", [&](DWORD* e) { return DBGetNewGroupId(nullptr, e); }},
      {"DBInsertGroup", [&](DWORD* e) { return DBInsertGroup(nullptr, e); }},
      {"DBSetGroupById", [&](DWORD* e) { return DBSetGroupById(5, nullptr, e); }},
      {"DBGetGroupsByPolicyId", [&](DWORD* e) { return DBGetGroupsByPolicyId(1, nullptr, &count, e); }},
      {"DBGetGroupsByPolicyId count", [&](DWORD* e) { return DBGetGroupsByPolicyId(1, &groups, nullptr, e); }},
      {"DBGetLimitedGroupsInfoByPolicyId", [&](DWORD* e) { return DBGetLimitedGroupsInfoByPolicyId(1, &limited, nullptr, e); }},
      {"DBGetGroupDetails", [&](DWORD* e) { return DBGetGroupDetails(1, nullptr, e); }},
      {"DBGetGroupDetailsByGroupGUID", [&](DWORD* e) { return DBGetGroupDetailsByGroupGUID(nullptr, &group, e); }},
      {"DBGetSubGroupsForGroup", [&](DWORD* e) { return DBGetSubGroupsForGroup(0, 1, nullptr, &count, e); }},
      {"GetGroupDetailsByGroupIDs", [&](DWORD* e) { return GetGroupDetailsByGroupIDs(&ids, nullptr, e); }},
  };
  // Each call with a null argument must fail with code 1, and must also fail when the error
  // pointer itself is null.
  for (const Case& c : cases) {
    DWORD dwError = 77;
    EXPECT_FALSE(c.call(&dwError)) << c.what;
    EXPECT_EQ(dwError, 1u) << c.what;
    EXPECT_FALSE(c.call(nullptr)) << c.what;
  }
  DWORD dwError = 77;
  // Unlike the calls above, these two return true with null or reused arguments and leave the
  // error at 77.
  EXPECT_TRUE(DBGetGroupId(nullptr, nullptr, &dwError));
  EXPECT_TRUE(DBSetGroupByName(&group, &group, &dwError));
  EXPECT_EQ(dwError, 77u);
  EXPECT_FALSE(DBGetGroupId(&group, &group, nullptr));
  EXPECT_FALSE(DBDeleteGroup(5, nullptr));
  EXPECT_FALSE(DBFreeGroupArray(nullptr));
  EXPECT_FALSE(DBFreeLimitedGroupsInfoArray(nullptr));
  // Only groups 0 and 1 remain, so none of the calls above stored anything.
  EXPECT_EQ(MySqlCount("select count(*) from groups"), 2);
}

}  // namespace
}  // namespace grppol_test
