// Group id lists on a caller's handle: pre-order walks that never list the
// root and stop where a parent chain loops.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "grppol_fixture.h"
#include "grppol/id_lists.h"

namespace grppol_test {
namespace {

using Ids = std::vector<WORD>;

// 0 root, children 1, 10, 20; 10 has 11 (with 12 below it) and 13; 20 has
// 21. Groups 10 and 11 are synchronised.
class GroupIdsTest : public GrpPolTest {
 protected:
  // Groups are written straight into MySQL with policies 2 and 3. The pooled handle is opened only
  // after the base SetUp has built the pool.
  void SetUp() override {
    GrpPolTest::SetUp();
    db_.exec("insert into groups values (10, 0, 2, 'a', 'g10'), (11, 10, 2, 'b', 'g11'), "
             "(12, 11, 3, 'c', 'g12'), (13, 10, 2, 'd', 'g13'), (20, 0, 3, 'e', 'g20'), "
             "(21, 20, 2, 'f', 'g21')");
    db_.exec("insert into acsync (GroupId) values (10), (11)");
    handle_.emplace();
    ASSERT_TRUE(handle_->ok());
  }
  // The handle is closed before the base TearDown destroys the pool.
  void TearDown() override {
    handle_.reset();
    GrpPolTest::TearDown();
  }
  CppMySqlDB* Handle() { return handle_->get(); }
  std::optional<PooledHandle> handle_;
};

TEST_F(GroupIdsTest, SubGroupsInPreOrderWithoutTheRoot) {
  struct Case {
    WORD group;
    BYTE recursive;
    Ids expected;
  };
  const Case cases[] = {
      {0, 1, {1, 10, 11, 12, 13, 20, 21}},
      {0, 0, {1, 10, 20}},
      {10, 1, {11, 12, 13}},
      {10, 2, {11, 13}},
      {12, 1, {}},
  };
  for (const Case& c : cases) {
    // Seeding 99 checks that results are appended after existing entries.
    Ids ids = {99};
    EXPECT_TRUE(GetSubGroupsIDsForGroup(Handle(), c.group, ids, c.recursive));
    Ids expected = {99};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(ids, expected) << c.group << "/" << int(c.recursive);
  }
}

TEST_F(GroupIdsTest, ALoopingParentChainEndsTheWalk) {
  // Makes 10's parent 12, closing the loop 10 to 11 to 12 to 10. From 11 the walk lists 12, then
  // 10 under 12, then 13, and never returns to 11.
  db_.exec("update groups set ParentGrpId=12 where GroupId=10");
  Ids ids;
  EXPECT_TRUE(GetSubGroupsIDsForGroup(Handle(), 10, ids, 1));
  EXPECT_EQ(ids, Ids({11, 12, 13}));
  ids.clear();
  EXPECT_TRUE(GetSubGroupsIDsForGroup(Handle(), 11, ids, 1));
  EXPECT_EQ(ids, Ids({12, 10, 13}));
}

TEST_F(GroupIdsTest, GroupsOfAPolicyAndSynchronisedGroups) {
  Ids ids;
  EXPECT_TRUE(GetGroupsIDsForPolicy(Handle(), ids, 2));
  EXPECT_EQ(ids, Ids({10, 11, 13, 21}));
  ids.clear();
  EXPECT_TRUE(GetGroupsIDsForPolicy(Handle(), ids, 42));
  EXPECT_TRUE(ids.empty());

  EXPECT_TRUE(GetSyncGroupsIDs(Handle(), ids, 0));
  EXPECT_EQ(ids, Ids({10, 11}));
  ids.clear();
  EXPECT_TRUE(GetSyncGroupsIDs(Handle(), ids, 1));
  // With flag 1 each synchronised group is followed by its subgroups, so 11 and 12 appear twice.
  EXPECT_EQ(ids, Ids({10, 11, 12, 13, 11, 12}));
}

// Dropping acsync makes the query fail: the call returns false and the list keeps its earlier
// content.
TEST_F(GroupIdsTest, QueryFailureIsReported) {
  db_.exec("drop table acsync");
  Ids ids = {5};
  EXPECT_FALSE(GetSyncGroupsIDs(Handle(), ids, 1));
  EXPECT_EQ(ids, Ids({5}));
}

}  // namespace
}  // namespace grppol_test
