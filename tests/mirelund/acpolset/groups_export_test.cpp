// The groups-and-policies export: the group tree below the root without the
// groups on policy 0, with the policies they use (mode 1) or every policy
// but 0.
#include <gtest/gtest.h>

#include <string>

#include "acpolset/acpolset.h"
#include "catalogue_test_util.h"
#include "export_test_util.h"

namespace {

namespace fs = std::filesystem;
using export_test::Dump;
using export_test::ExportFile;
using export_test::Quoted;

// Fixture whose database gets the seeded policy tables, then groups 2 to 4, so the tree holds
// group 3 on policy 0 and group 4 below it on policy 5.
class GroupsExportTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    export_test::SeedPolicyTables(Db());
    // Groups 0 (root) and 1 come on policy 1 with the database; 3 sits on
    // policy 0, and 4 below it.
    AddGroup(2, 1, 3);
    AddGroup(3, 0, 0);
    AddGroup(4, 3, 5);
  }

  // Adds one group row named "group " plus the id's digit, which stays a single digit only for ids
  // 0 to 9, with GUID "guid-g" plus the id.
  void AddGroup(int nId, int nParent, int nPolicy) {
    export_test::InsertIndexedRow(
        Db(), "groups", nId,
        {{"ParentGrpId", std::to_string(nParent)},
         {"PolicyId", std::to_string(nPolicy)},
         {"GroupName", Quoted(catalogue_test::Encoded(u"group " + std::u16string(1, static_cast<char16_t>(u'0' + nId))))},
         {"GroupGUID", Quoted("guid-g" + std::to_string(nId))}});
  }
};

// One export and what its file holds.
struct GroupsCase {
  const char* pszName;
  // Export mode: in the cases below, 1 takes only the policies the exported groups use, while 0
  // and 2 take every policy but 0.
  DWORD dwMode;
  // 1 runs the copy in one transaction, 0 runs it statement by statement.
  BYTE byTransaction;
  const char* pszPolicies;  // PolicyId of the file's policy table, a line each
};

TEST_F(GroupsExportTest, ModesChooseTheirPolicies) {
  // Mode 1 gives policies 1, 3 and 5, used by groups 1, 2 and 4; group 3 and its policy 0 stay
  // out. Modes 0 and 2 give all nine.
  const GroupsCase cases[] = {
      {"mode 1, in a transaction", 1, 1, "1|\n3|\n5|\n"},
      {"mode 1, statement by statement", 1, 0, "1|\n3|\n5|\n"},
      {"every policy", 2, 1, "1|\n2|\n3|\n4|\n5|\n6|\n7|\n8|\n9|\n"},
      {"every policy, statement by statement", 0, 0, "1|\n2|\n3|\n4|\n5|\n6|\n7|\n8|\n9|\n"},
  };
  for (const GroupsCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Starts at 99, so the check below proves the call wrote 0.
    DWORD dwError = 99;
    ASSERT_TRUE(DBExportGroupsAndPolicies(path_, MAX_PATH, c.dwMode, &dwError, c.byTransaction));
    EXPECT_EQ(dwError, 0u);
    ExportFile file(path_);
    EXPECT_EQ(file.Type(), 4);
    EXPECT_EQ(Dump(file.Db(), "select PolicyId from policy order by PolicyId;"), c.pszPolicies);
    // Group 4 keeps the parent that stayed behind.
    EXPECT_EQ(Dump(file.Db(), "select GroupId, ParentGrpId, PolicyId from groups order by GroupId;"),
              "1|0|1|\n2|1|3|\n4|3|5|\n");
    // The exported group rows equal the live ones column for column, with root 0 and group 3
    // absent.
    EXPECT_EQ(file.Dump("groups"), Dump(Db(), "select * from groups where GroupId in (1, 2, 4);"));
    // ScanSettings carries rows for exactly the exported policies.
    EXPECT_EQ(Dump(file.Db(), "select distinct PolicyId from ScanSettings order by PolicyId;"),
              c.pszPolicies);
    EXPECT_EQ(file.Count("DcAuthWiFiInfo"), 0);  // carried empty
    // DcDevTypes has as many rows as the policy table: 3 in mode 1 and 9 otherwise.
    EXPECT_EQ(file.Count("DcDevTypes"), file.Count("policy"));
    // This global list goes over whole, 9 rows, in every mode.
    EXPECT_EQ(file.Count("DlpGlobalAppWhiteList"), 9);
    EXPECT_EQ(file.Db().loadTable("PRAGMA foreign_key_check;").numRows(), 0);
    EXPECT_EQ(export_test::TableNames(file.Db()).size(), 92u);
  }
}

TEST_F(GroupsExportTest, OnlyGroupsOnPolicyZeroGiveNothingToExport) {
  // Only root 0 keeps a nonzero policy, so mode 1 finds no group to take.
  Exec("update groups set PolicyId = 0 where GroupId != 0;");
  // Counting the exp files before and after shows the failed export leaves no stray file behind.
  const int nBefore = export_test::FilesWithPrefix("exp");
  DWORD dwError = 0;
  EXPECT_FALSE(DBExportGroupsAndPolicies(path_, MAX_PATH, 1, &dwError, 1));
  EXPECT_EQ(dwError, 11u);
  EXPECT_FALSE(fs::exists(ExportedPath()));
  EXPECT_EQ(export_test::FilesWithPrefix("exp"), nBefore);
  EXPECT_NE(NewLog().find("no group or policy to export."), std::string::npos);
  // Any other mode still has the policies.
  ASSERT_TRUE(DBExportGroupsAndPolicies(path_, MAX_PATH, 2, &dwError, 1));
  ExportFile file(path_);
  // No group is exported, yet the policy table still holds nine rows.
  EXPECT_EQ(file.Count("groups"), 0);
  EXPECT_EQ(file.Count("policy"), 9);
}

TEST_F(GroupsExportTest, FailingCopyLeavesNoFile) {
  // An extra column on the live ScanSettings makes the copy into the file throw in both
  // transaction modes.
  Exec("alter table ScanSettings add column Extra integer;");
  for (BYTE byTransaction : {BYTE{1}, BYTE{0}}) {
    SCOPED_TRACE(static_cast<int>(byTransaction));
    const int nBefore = export_test::FilesWithPrefix("exp");
    // The log length before the call lets the search below look only at this round's text.
    const size_t nLog = NewLog().size();
    DWORD dwError = 0;
    EXPECT_FALSE(DBExportGroupsAndPolicies(path_, MAX_PATH, 1, &dwError, byTransaction));
    EXPECT_EQ(dwError, 1u);
    EXPECT_FALSE(fs::exists(ExportedPath()));
    EXPECT_EQ(export_test::FilesWithPrefix("exp"), nBefore);
    EXPECT_NE(NewLog().find("CppSQLite3Exception: ", nLog), std::string::npos);
  }
}

}  // namespace
