// Synchronised computers and the remote-install decision (exports 270-273,
// 281, 282): the computer's own selection first, the nearest bound group's
// flag second, walking up the group tree to that group.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adsync_fixture.h"

namespace adsync_test {
namespace {

AD_COMPUTER_INFO MakeComputer(const std::u16string& name, BYTE bSelected) {
  AD_COMPUTER_INFO computer;
  std::memset(&computer, 0, sizeof(computer));
  SetWide(computer.ComputerName, name);
  // The path embeds the name, so a quote in the name also shows up in the path.
  SetWide(computer.ComputerPath, u"CN=" + name + u",OU=Sales,DC=corp");
  computer.IsSelForInstall = bSelected;
  return computer;
}

// Tree:  0 root > 5 bound (auto 1) > 8 > 9 > 10
//        0 root > 30 bound (auto 0)
//        0 root > 21 (no binding);  1 default > 20
// Computers of 5: PC-SEL0 (0), PC-SEL1 (1), PC'Q (1); of 30: PC-SEL1 (1).
class ComputersTest : public AdSyncTest {
 protected:
  void SetUp() override {
    AdSyncTest::SetUp();
    AddGroup(5, 0, 1, "Bound");
    AddGroup(8, 5, 1, "L1");
    AddGroup(9, 8, 1, "L2");
    AddGroup(10, 9, 1, "L3");
    AddGroup(30, 0, 1, "Manual");
    AddGroup(21, 0, 1, "Plain");
    AddGroup(20, 1, 1, "UnderDefault");
    db_.exec(
        "insert into acsync (GroupId, AdsPath, SyncInterval, IsInstallClientAuto) values "
        "(5, 'LDAP://OU=Sales''s', 10, 1), (30, 'LDAP://OU=Manual', 10, 0)");
    AddComputers(
        5, {MakeComputer(u"PC-SEL0", 0), MakeComputer(u"PC-SEL1", 1), MakeComputer(u"PC'Q", 1)});
    AddComputers(30, {MakeComputer(u"PC-SEL1", 1)});
  }

  // The vector is taken by value and the pointers refer into it, so they stay valid only during
  // this call.
  void AddComputers(WORD wGroupId, std::vector<AD_COMPUTER_INFO> computers) {
    std::vector<AD_COMPUTER_INFO*> pointers;
    for (AD_COMPUTER_INFO& computer : computers) pointers.push_back(&computer);
    DWORD dwError = 77;
    ASSERT_TRUE(DBAddSyncComputers(wGroupId, &pointers, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
};

TEST_F(ComputersTest, ComputersAreStoredInColumnOrder) {
  EXPECT_EQ(Count("select count(*) from adsynclient where GroupID=5"), 3);
  const auto rows = db_.query(
      "select GroupID, computer_name, computer_path, IsSelForInstall from adsynclient where "
      "computer_name='PC''Q'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].value_or(""), "5");
  // The quoted name and its path come back with a single quote.
  EXPECT_EQ(rows[0][2].value_or(""), "CN=PC'Q,OU=Sales,DC=corp");
  EXPECT_EQ(rows[0][3].value_or(""), "1");
}

struct DecisionCase {
  const char* label;
  std::u16string computer;
  WORD wGroupId;
  bool bResult;
  DWORD dwError;
  BYTE bDecision;  // read only when bResult
};

class DecisionTest : public ComputersTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTest, Decides) {
  const DecisionCase& c = GetParam();
  // Both outputs start at 77. The decision is checked only on success, so a failure may leave it
  // as it is.
  BYTE bDecision = 77;
  DWORD dwError = 77;
  EXPECT_EQ(DBIsApplicableToInstallClient(c.computer.c_str(), c.wGroupId, &bDecision, &dwError),
            c.bResult);
  EXPECT_EQ(dwError, c.dwError);
  if (c.bResult) {
    EXPECT_EQ(bDecision, c.bDecision);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, DecisionTest,
    ::testing::Values(
        // The computer's own row wins over the group's flag.
        DecisionCase{"OwnRowZeroWins", u"PC-SEL0", 5, true, 0, 0},
        DecisionCase{"OwnRowOne", u"PC-SEL1", 5, true, 0, 1},
        DecisionCase{"OwnRowCaseOfNameIgnored", u"pc-sel0", 5, true, 0, 0},
        DecisionCase{"QuotedName", u"PC'Q", 5, true, 0, 1},
        DecisionCase{"OwnRowOneOverFlagZero", u"PC-SEL1", 30, true, 0, 1},
        // Not listed: the group's flag decides.
        DecisionCase{"FlagOne", u"PC-NEW", 5, true, 0, 1},
        DecisionCase{"FlagZero", u"PC-NEW", 30, true, 0, 0},
        // Three levels below the bound group: its rows and flag decide.
        DecisionCase{"ThreeLevelsUpOwnRow", u"PC-SEL0", 10, true, 0, 0},
        DecisionCase{"ThreeLevelsUpFlag", u"PC-NEW", 10, true, 0, 1},
        // No binding on the way to the root or the default group.
        DecisionCase{"UnderDefaultGroup", u"PC-NEW", 20, false, 1, 0},
        DecisionCase{"UnderRootUnbound", u"PC-NEW", 21, false, 1, 0},
        DecisionCase{"GroupWithoutRow", u"PC-NEW", 999, false, 1, 0},
        // 64 narrow bytes fit; 65 do not.
        DecisionCase{"Name64Bytes", std::u16string(64, u'n'), 5, true, 0, 1},
        DecisionCase{"Name65Bytes", std::u16string(65, u'n'), 5, false, 1, 0},
        DecisionCase{"Name65BytesUtf8", std::u16string(32, u'\u00e9') + u"x", 5, false, 1, 0}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.label; });

TEST_F(ComputersTest, FlagByAdsPath) {
  BYTE bFlag = 77;
  DWORD dwError = 77;
  // The path is matched as literal text, quote included.
  ASSERT_TRUE(DBGetSyncedGroupFlag(u"LDAP://OU=Sales's", &bFlag, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(bFlag, 1);
  ASSERT_TRUE(DBGetSyncedGroupFlag(u"LDAP://OU=Manual", &bFlag, &dwError));
  EXPECT_EQ(bFlag, 0);
  // A path that would match any row if pasted into a condition finds nothing and gives 11.
  EXPECT_FALSE(DBGetSyncedGroupFlag(u"LDAP://OU=Sales' OR ''='", &bFlag, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_FALSE(DBGetSyncedGroupFlag(u"", &bFlag, &dwError));
  EXPECT_EQ(dwError, 1u);
  // Reset so that the 1 below comes from this call and not from the empty-path call.
  dwError = 0;
  // A path of 1024 characters is rejected as a parameter error.
  EXPECT_FALSE(DBGetSyncedGroupFlag(std::u16string(1024, u'p').c_str(), &bFlag, &dwError));
  EXPECT_EQ(dwError, 1u);
}

TEST_F(ComputersTest, DeletingAGroupsComputers) {
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteExistingSyncClients(5, &dwError));
  EXPECT_EQ(dwError, 0u);
  // Only group 30's computer is left.
  EXPECT_EQ(Value("select group_concat(GroupID) from adsynclient"), "30");
  // Without its rows the group's flag decides.
  BYTE bDecision = 77;
  ASSERT_TRUE(DBIsApplicableToInstallClient(u"PC-SEL0", 5, &bDecision, &dwError));
  // PC-SEL0 had its own row of 0. Without that row, group 5's flag of 1 decides.
  EXPECT_EQ(bDecision, 1);
}

// A list is stored whole or not at all.
TEST_F(ComputersTest, FailedInsertStoresNoneOfTheList) {
  db_.exec(
      "DELIMITER //\n"
      "CREATE TRIGGER adsynclient_refuse BEFORE INSERT ON adsynclient FOR EACH ROW BEGIN "
      "IF NEW.computer_name = 'BAD' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; "
      "END IF; END//\n"
      "DELIMITER ;\n");
  AD_COMPUTER_INFO good = MakeComputer(u"GOOD", 1);
  AD_COMPUTER_INFO bad = MakeComputer(u"BAD", 1);
  std::vector<AD_COMPUTER_INFO*> list = {&good, &bad};
  DWORD dwError = 0;
  EXPECT_FALSE(DBAddSyncComputers(8, &list, &dwError));
  // The failed insert reports 6, and no row for group 8 remains.
  EXPECT_EQ(dwError, 6u);
  EXPECT_EQ(Count("select count(*) from adsynclient where GroupID=8"), 0);
}

TEST_F(ComputersTest, AddParameterErrors) {
  std::vector<AD_COMPUTER_INFO*> empty;
  AD_COMPUTER_INFO computer = MakeComputer(u"X", 1);
  std::vector<AD_COMPUTER_INFO*> withNull = {&computer, nullptr};
  const struct {
    std::vector<AD_COMPUTER_INFO*>* list;
  } kLists[] = {{nullptr}, {&empty}, {&withNull}};
  for (const auto& c : kLists) {
    DWORD dwError = 0;
    EXPECT_FALSE(DBAddSyncComputers(8, c.list, &dwError));
    EXPECT_EQ(dwError, 1u);
  }
  // With no error pointer the call only returns false.
  EXPECT_FALSE(DBAddSyncComputers(8, &withNull, nullptr));
  EXPECT_EQ(Count("select count(*) from adsynclient where GroupID=8"), 0);
}

TEST_F(ComputersTest, SynchronisedGroupOfEveryListedGroup) {
  std::set<WORD> groups = {5, 9, 10, 30};
  std::map<WORD, WORD>* pMap = nullptr;
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetParentSyncedGroupOfRmInstlClients(&groups, &pMap, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_NE(pMap, nullptr);
  // Each group maps to its nearest bound ancestor, or to itself when it is bound: 9 and 10 map to
  // 5.
  const std::map<WORD, WORD> expected = {{5, 5}, {9, 5}, {10, 5}, {30, 30}};
  EXPECT_EQ(*pMap, expected);
  EXPECT_TRUE(DBFreeParentSyncedGroupOfRmInstlClients(pMap));

  std::set<WORD> withUnbound = {5, 20};
  // Group 20 has no bound ancestor, so the whole call fails with 1 and resets the map pointer to
  // null.
  EXPECT_FALSE(DBGetParentSyncedGroupOfRmInstlClients(&withUnbound, &pMap, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(pMap, nullptr);
  // Freeing a null map succeeds.
  EXPECT_TRUE(DBFreeParentSyncedGroupOfRmInstlClients(nullptr));
}

// A parent chain that loops (never written by the library) ends the walk.
TEST_F(ComputersTest, LoopingParentChainEndsTheWalk) {
  // 40 and 41 are each other's parent and neither is bound.
  AddGroup(40, 41, 1, "A");
  AddGroup(41, 40, 1, "B");
  BYTE bDecision = 0;
  DWORD dwError = 0;
  // The walk stops with error 1 instead of running forever.
  EXPECT_FALSE(DBIsApplicableToInstallClient(u"PC", 40, &bDecision, &dwError));
  EXPECT_EQ(dwError, 1u);
}

}  // namespace
}  // namespace adsync_test
