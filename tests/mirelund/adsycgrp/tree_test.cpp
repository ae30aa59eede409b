// The container tree mirrored below a bound group (export 157): groups
// created once, matched by name without regard to case, the whole run
// rolled back on any refusal, the new groups mirrored into "rizuvu.db", and
// long chains and deep trees walked without deep recursion.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>

#include "wrappers/CppSQLite3.h"
#include "adsync_fixture.h"
#include "installation_env.h"
#include "internal/internal.h"

namespace adsync_test {
namespace {

// The caller's tree: nodes that stay where they are while the test runs.
class Tree {
 public:
  AD_OBJECT_INFO* Node(const std::u16string& name) {
    nodes_.emplace_back();
    AD_OBJECT_INFO* pNode = &nodes_.back();
    std::memset(pNode, 0, sizeof(*pNode));
    SetWide(pNode->ContainerData, name);
    return pNode;
  }
  // A node with a chain of sub-containers.
  AD_OBJECT_INFO* Node(const std::u16string& name,
                       std::initializer_list<AD_OBJECT_INFO*> children) {
    AD_OBJECT_INFO* pNode = Node(name);
    pNode->pChild = Chain(children);
    return pNode;
  }
  static AD_OBJECT_INFO* Chain(std::initializer_list<AD_OBJECT_INFO*> nodes) {
    AD_OBJECT_INFO* pPrevious = nullptr;
    for (AD_OBJECT_INFO* pNode : nodes) {
      if (pPrevious != nullptr) pPrevious->pSibling = pNode;
      pPrevious = pNode;
    }
    return nodes.size() == 0 ? nullptr : *nodes.begin();
  }

 private:
  std::deque<AD_OBJECT_INFO> nodes_;
};

class TreeSyncTest : public AdSyncTest {
 protected:
  void SetUp() override {
    AdSyncTest::SetUp();
    AddGroup(5, 0, 7, "Bound");
    AddGroup(6, 0, 1, "Beside");
    // The mirror as a new installation has it: the default rows only.
    CppSQLite3DB sqlite;
    DWORD dwError = 0;
    ASSERT_TRUE(OpenDatabase(&sqlite, DB_TYPE_RIZUVU, &dwError)) << dwError;
    // The bound group's policy, which the mirrored groups refer to.
    sqlite.runStatement(
        "insert into policy (PolicyId, ExFlags, PolicyName, GUID, RpPolicyInfo, CpPolicyInfo) "
        "values (7, 0, 'p7', 'guid-p7', '', '');");
    CloseDatabase(&sqlite);
  }

  bool Sync(AD_OBJECT_INFO* pFirst, WORD wGroupId, DWORD* pdwError) {
    return DBSyncGroupWithADSyncObjectList(pFirst, wGroupId, pdwError);
  }
  void SyncOk(AD_OBJECT_INFO* pFirst, WORD wGroupId = 5) {
    DWORD dwError = 77;
    ASSERT_TRUE(Sync(pFirst, wGroupId, &dwError)) << LogTail();
    EXPECT_EQ(dwError, 0u);
  }
  std::string LogTail() {
    const std::string log = LogSinceStart();
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  }
  // The names of a group's sub-groups, sorted.
  std::string Children(const std::string& parentName) {
    return Value(
        "select coalesce(group_concat(c.GroupName order by c.GroupName separator ','), '') from "
        "groups c join groups p on c.ParentGrpId = p.GroupId where p.GroupName = '" +
        parentName + "' and c.GroupId != 0");
  }
  int GroupCount() { return Count("select count(*) from groups"); }
  // The group ids of the mirror in "rizuvu.db".
  std::string MirroredIds() {
    CppSQLite3DB sqlite;
    sqlite.open((mirelund_test::ServerEnvironment::Config() / "rizuvu.db").c_str());
    CppSQLite3Table tbl = sqlite.loadTable("select GroupId from groups order by GroupId;");
    std::string ids;
    for (int i = 0; i < tbl.numRows(); ++i) {
      tbl.setRow(i);
      ids += std::string(ids.empty() ? "" : ",") + tbl.fieldText(0);
    }
    return ids;
  }
  std::string MySqlIdsAbove(int nId) {
    return Value(
        "select coalesce(group_concat(GroupId order by GroupId), '') from groups where "
        "GroupId > " +
        std::to_string(nId) + " and GroupId not in (5, 6)");
  }
};

TEST_F(TreeSyncTest, CreatesTheTreeOnceWithTheBoundGroupsPolicy) {
  Tree tree;
  AD_OBJECT_INFO* pFirst = Tree::Chain(
      {tree.Node(u"Sales", {tree.Node(u"East"), tree.Node(u"West", {tree.Node(u"Sub")})}),
       tree.Node(u"HR")});
  SyncOk(pFirst);
  EXPECT_EQ(Children("Bound"), "HR,Sales");
  EXPECT_EQ(Children("Sales"), "East,West");
  EXPECT_EQ(Children("West"), "Sub");
  EXPECT_EQ(Children("HR"), "");
  EXPECT_EQ(Count("select count(*) from groups where GroupId not in (0, 1, 5, 6) and PolicyId = 7"),
            5);
  // Every new group is in the mirror with its MySQL GUID.
  const std::string newIds = MySqlIdsAbove(1);
  const std::string mirrored = MirroredIds();
  for (const auto& row : db_.query("select GroupId from groups where GroupId not in (0,1,5,6)"))
    EXPECT_NE(("," + mirrored + ",").find("," + row[0].value_or("") + ","), std::string::npos)
        << row[0].value_or("");

  const int nGroups = GroupCount();
  SyncOk(pFirst);
  EXPECT_EQ(GroupCount(), nGroups);
  EXPECT_EQ(MySqlIdsAbove(1), newIds);
}

TEST_F(TreeSyncTest, ExistingGroupsAreMatchedWithoutRegardToCase) {
  AddGroup(50, 5, 3, "SALES");
  AddGroup(51, 5, 3, "hr");
  AddGroup(52, 5, 3, "Old name");
  Tree tree;
  SyncOk(Tree::Chain({tree.Node(u"Sales", {tree.Node(u"East")}),
                      tree.Node(u"Legal", {tree.Node(u"Contracts")}), tree.Node(u"HR"),
                      tree.Node(u"New name")}));
  // Nothing renamed, moved or deleted; the new containers under their
  // parents, with the bound group's policy.
  EXPECT_EQ(Children("Bound"), "hr,Legal,New name,Old name,SALES");
  EXPECT_EQ(Children("SALES"), "East");
  EXPECT_EQ(Children("Legal"), "Contracts");
  EXPECT_EQ(Value("select PolicyId from groups where GroupName='East'"), "7");
  EXPECT_EQ(GroupCount(), 4 + 3 + 4);
}

// The database holds names equal that differ in accents or trailing blanks
// too: such a container maps to the existing group, and the rest of the
// tree is created below it.
TEST_F(TreeSyncTest, ExistingGroupsAreMatchedAsTheDatabaseComparesNames) {
  AddGroup(50, 5, 3, "R\xC3\xA9sum\xC3\xA9");
  AddGroup(51, 5, 3, "Team ");
  Tree tree;
  AD_OBJECT_INFO* pFirst =
      Tree::Chain({tree.Node(u"Resume", {tree.Node(u"Drafts")}),
                   tree.Node(u"Team", {tree.Node(u"Leads")}), tree.Node(u"TEAM  ")});
  SyncOk(pFirst);
  EXPECT_EQ(Value("select ParentGrpId from groups where GroupName='Drafts'"), "50");
  EXPECT_EQ(Value("select ParentGrpId from groups where GroupName='Leads'"), "51");
  EXPECT_EQ(GroupCount(), 4 + 2 + 2);
  SyncOk(pFirst);
  EXPECT_EQ(GroupCount(), 4 + 2 + 2);
}

// Sibling containers whose names the database holds equal (letter case, a
// trailing blank) share the one group it sees, with their sub-containers
// under it; a second run changes nothing.
TEST_F(TreeSyncTest, SiblingsOfTheSameNameShareOneGroup) {
  AddGroup(50, 5, 7, "Existing");
  struct Case {
    const char* pszLabel;
    std::function<AD_OBJECT_INFO*(Tree&)> build;
    const char* pszParent;
    const char* pszChildren;
    int nNewGroups;
  };
  const Case cases[] = {
      {"case, under a new parent",
       [](Tree& t) {
         return Tree::Chain(
             {t.Node(u"A"), t.Node(u"Fresh", {t.Node(u"Twin"), t.Node(u"X"), t.Node(u"twin")})});
       },
       "Fresh", "Twin,X", 4},
      {"case, beside an existing group",
       [](Tree& t) {
         return Tree::Chain({t.Node(u"Existing"), t.Node(u"New"), t.Node(u"NEW")});
       },
       "Bound", "A,Existing,Fresh,New", 1},
      {"trailing blank",
       [](Tree& t) { return Tree::Chain({t.Node(u"Team"), t.Node(u"Team ")}); }, "Bound",
       "A,Existing,Fresh,New,Team", 1},
      {"sub-containers of both under the one group",
       [](Tree& t) {
         return Tree::Chain({t.Node(u"Sales", {t.Node(u"East")}),
                             t.Node(u"SALES ", {t.Node(u"west"), t.Node(u"EAST")})});
       },
       "Sales", "East,west", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszLabel);
    Tree tree;
    AD_OBJECT_INFO* pFirst = c.build(tree);
    const int nBefore = GroupCount();
    SyncOk(pFirst);
    EXPECT_EQ(GroupCount(), nBefore + c.nNewGroups);
    EXPECT_EQ(Children(c.pszParent), c.pszChildren);
    SyncOk(pFirst);
    EXPECT_EQ(GroupCount(), nBefore + c.nNewGroups);
  }
}

TEST_F(TreeSyncTest, UnknownBoundGroupGivesTheDefaultPolicy) {
  Tree tree;
  SyncOk(tree.Node(u"Orphan"), 77);
  EXPECT_EQ(Value("select concat(ParentGrpId, '/', PolicyId) from groups where GroupName='Orphan'"),
            "77/1");
}

TEST_F(TreeSyncTest, RootAndDefaultGroupsCantBeBound) {
  Tree tree;
  for (WORD wGroupId : {0, 1}) {
    DWORD dwError = 0;
    EXPECT_FALSE(Sync(tree.Node(u"X"), wGroupId, &dwError));
    EXPECT_EQ(dwError, 1u);
  }
  DWORD dwError = 0;
  EXPECT_FALSE(Sync(nullptr, 5, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(Sync(tree.Node(u"X"), 5, nullptr));
  EXPECT_EQ(GroupCount(), 4);
}

// Any refusal inside the walk rolls the whole run back: none of the groups
// created before it stays, and nothing is mirrored.
struct RefusalCase {
  const char* label;
  std::function<AD_OBJECT_INFO*(Tree&)> build;
  const char* message;
};

class RefusalTest : public TreeSyncTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RollsTheWholeRunBack) {
  AddGroup(50, 5, 7, "Existing");
  const std::string mirrorBefore = MirroredIds();
  Tree tree;
  DWORD dwError = 0;
  EXPECT_FALSE(Sync(GetParam().build(tree), 5, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(GroupCount(), 5);
  EXPECT_EQ(MirroredIds(), mirrorBefore);
  EXPECT_NE(LogSinceStart().find(GetParam().message), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        RefusalCase{"RootName",
                    [](Tree& t) {
                      return Tree::Chain({t.Node(u"A"), t.Node(u"B", {t.Node(u"rOOT")})});
                    },
                    "Invalid group name."},
        RefusalCase{"DefaultName",
                    [](Tree& t) {
                      return Tree::Chain({t.Node(u"A"), t.Node(u"DEFAULT")});
                    },
                    "Invalid group name."},
        RefusalCase{"EmptyName",
                    [](Tree& t) {
                      return Tree::Chain({t.Node(u"A"), t.Node(u"")});
                    },
                    "Invalid group name."},
        // A name MySQL's "utf8" can't store.
        RefusalCase{"CharacterOutsideTheBasicPlane",
                    [](Tree& t) {
                      return Tree::Chain({t.Node(u"A"), t.Node(u"Smile \U0001F600")});
                    },
                    "Invalid group name."},
        // A name the group name field can't hold whole.
        RefusalCase{"NameOf256Characters",
                    [](Tree& t) {
                      return Tree::Chain({t.Node(u"A"), t.Node(std::u16string(256, u'n'))});
                    },
                    "Invalid group name."},
        RefusalCase{"ChainThatLoops",
                    [](Tree& t) {
                      AD_OBJECT_INFO* pFirst = Tree::Chain({t.Node(u"A"), t.Node(u"B")});
                      pFirst->pSibling->pSibling = pFirst;
                      return pFirst;
                    },
                    "loops back"},
        RefusalCase{"ExistingChainThatLoops",
                    [](Tree& t) {
                      AD_OBJECT_INFO* pFirst = t.Node(u"Existing");
                      pFirst->pSibling = pFirst;
                      return pFirst;
                    },
                    "loops back"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.label; });

TEST_F(TreeSyncTest, Name255CharactersIsTaken) {
  Tree tree;
  SyncOk(tree.Node(std::u16string(255, u'n')));
  EXPECT_EQ(Count("select count(*) from groups where char_length(GroupName) = 255"), 1);
}

// Runs f on a thread whose stack is far too small for one nested call a
// container.
void RunOnSmallStack(const std::function<void()>& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto trampoline = [](void* pv) -> void* {
    (*static_cast<const std::function<void()>*>(pv))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_F(TreeSyncTest, LongChainsAndDeepTreesOnASmallStack) {
  const int kSiblings = 3000;
  const int kDepth = 1000;
  Tree tree;
  AD_OBJECT_INFO* pFirst = tree.Node(u"Wide");
  AD_OBJECT_INFO* pPrevious = nullptr;
  for (int i = 0; i < kSiblings; ++i) {
    AD_OBJECT_INFO* pNode = tree.Node(u"S" + plat::ToU16(std::to_string(i)));
    if (pPrevious == nullptr)
      pFirst->pChild = pNode;
    else
      pPrevious->pSibling = pNode;
    pPrevious = pNode;
  }
  AD_OBJECT_INFO* pDeep = tree.Node(u"Deep");
  pFirst->pSibling = pDeep;
  for (int i = 0; i < kDepth; ++i) {
    pDeep->pChild = tree.Node(u"D" + plat::ToU16(std::to_string(i)));
    pDeep = pDeep->pChild;
  }
  bool bResult = false;
  DWORD dwError = 77;
  RunOnSmallStack([&] { bResult = Sync(pFirst, 5, &dwError); });
  ASSERT_TRUE(bResult);
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(GroupCount(), 4 + 2 + kSiblings + kDepth);
  EXPECT_EQ(Value("select ParentGrpId = (select GroupId from groups where GroupName='D998') from "
                  "groups where GroupName='D999'"),
            "1");

  // The second run matches all of it, again on the small stack.
  RunOnSmallStack([&] { bResult = Sync(pFirst, 5, &dwError); });
  ASSERT_TRUE(bResult);
  EXPECT_EQ(GroupCount(), 4 + 2 + kSiblings + kDepth);
}

}  // namespace
}  // namespace adsync_test
