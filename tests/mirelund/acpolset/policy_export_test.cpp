// The policy export: exactly the chosen policies' rows, the catalogues
// whole, the update managers from MySQL (none here: no server is set up).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "export_test_util.h"

namespace {

namespace fs = std::filesystem;
using export_test::Dump;
using export_test::ExportFile;

// The tables a policy export carries whole; every other one but
// alt_update_manager and WebSecURLIP takes the chosen policies' rows.
const std::set<std::string> kWholeTables = {
    "FirewallDefaultException", "FirewallDefaultICMP",    "GlobalWebCategory",
    "AppCtrlCustomApps",        "AppCtrlCustomAppsSignature", "GlobalCategory",
    "GlobalSubCategory",        "GlobalApplications",     "DcGlobalDevCat",
    "DcGlobalDevTypes",         "DcGlobalDevices",        "FAMCategories",
    "FAMAllExtensions",         "DlpGlobalAppCat",        "DlpGlobalApplications",
    "DlpGlobalFileTypeCat",     "DlpGlobalFileTypes",     "DlpGlobalDictionary",
    "DlpGlobalCDataCat",        "DlpGlobalCDataSubCat",   "DlpGlobalCDataCountry",
    "DlpGlobalCDataCountryMap", "DlpGlobalAppWhiteList",  "DlpGlobalDomainWhiteList",
    "DlpGlobalCustomFileTypes", "DlpGlobalNetShareWhiteList", "DlpScanGlobalFileTypes",
};

// The tables copied only when the live file has them.
const char* const kIfPresent[] = {"AppCtrlCustomAppsSignature", "AppCtrlCustomApps",
                                  "AppCtrlApps", "AppCtrlSubCategory", "DcDevExceptions"};

// Fixture for the export tests: each test works on a live database seeded with policy rows and
// exports into path_, then reads the written file back through ExportFile.
class PolicyExportTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // Seeding follows the base SetUp, so every test exports from the same seeded live rows.
    export_test::SeedPolicyTables(Db());
  }

  // The live rows a table of an export of policies 3 and 5 must hold.
  std::string Expected(const std::string& strTable) {
    // Expected as empty: a dump of a table with no rows is the empty string, unlike the one-row
    // marker dump "1|7.4|\n".
    if (strTable == "alt_update_manager") return "";
    // WebSecURLIP rows carry no PolicyId; they belong to the chosen policies only through the
    // URLID of their WebSecRestrictedSites rows.
    if (strTable == "WebSecURLIP")
      return Dump(Db(), "select * from WebSecURLIP where URLID in (select URLID from "
                        "WebSecRestrictedSites where PolicyId in (3, 5));");
    // Catalogue tables are expected in full, whatever policies were chosen.
    if (kWholeTables.count(strTable) != 0) return Dump(Db(), "select * from " + strTable + ";");
    // The in-list is fixed at (3, 5) although ids_ also holds a second 5 and 99, so the export
    // must ignore the duplicate and the unknown id.
    return Dump(Db(), "select * from " + strTable + " where PolicyId in (3, 5);");
  }

  // Policy 5 is listed twice and 99 is not seeded; the export must give the same rows as for {3,
  // 5}.
  std::vector<WORD> ids_ = {3, 5, 5, 99};
};

TEST_F(PolicyExportTest, CarriesExactlyTheChosenPoliciesAndTheCatalogues) {
  // Preset to 99, so reading 0 afterwards shows the call itself cleared the code.
  DWORD dwError = 99;
  ASSERT_TRUE(DBExportPoliciesEx(&ids_, path_, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 0u);
  // rfind with position 0 only matches at the start, so this checks that the file name begins with
  // "exp".
  EXPECT_EQ(ExportedPath().filename().string().rfind("exp", 0), 0u);
  ExportFile file(path_);
  EXPECT_EQ(file.Type(), 1);
  EXPECT_EQ(file.Dump("ORVExportDB"), "1|7.4|\n");
  const std::vector<std::string> vtTables = export_test::TableNames(file.Db());
  // 91 tables: 90 copied tables plus the ORVExportDB marker, which the loop below skips.
  EXPECT_EQ(vtTables.size(), 91u);  // the policy table set and the marker
  for (const std::string& strTable : vtTables) {
    if (strTable == "ORVExportDB") continue;
    SCOPED_TRACE(strTable);
    EXPECT_EQ(file.Dump(strTable), Expected(strTable));
    // alt_update_manager is the one table allowed to be empty; every other table must hold rows,
    // so two empty dumps cannot pass the comparison above.
    if (strTable != "alt_update_manager") {
      EXPECT_GT(file.Count(strTable), 0);
    }
  }
  EXPECT_EQ(file.Count("policy"), 2);
  EXPECT_EQ(file.Count("ScanSettings"), 2);
  EXPECT_EQ(file.Count("WebSecURLIP"), 2);
  EXPECT_EQ(file.Count("DlpGlobalDictionary"), 9);
  // Without MySQL the update managers are only missed, not fatal.
  EXPECT_NE(NewLog().find("GetUMBasicInfoList failed (Error: "), std::string::npos);
  // foreign_key_check returns one row per broken reference, so zero rows means every reference in
  // the file resolves.
  EXPECT_TRUE(file.Db().loadTable("PRAGMA foreign_key_check;").numRows() == 0);
}

TEST_F(PolicyExportTest, TablesMissingFromTheLiveFileStayEmpty) {
  // Dropped from the live file before exporting, so the export finds none of these tables there.
  for (const char* pszTable : kIfPresent) Exec(std::string("drop table ") + pszTable + ";");
  DWORD dwError = 99;
  ASSERT_TRUE(DBExportPoliciesEx(&ids_, path_, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 0u);
  ExportFile file(path_);
  for (const char* pszTable : kIfPresent) EXPECT_EQ(file.Count(pszTable), 0) << pszTable;
  // Tables outside kIfPresent are still copied with their rows.
  EXPECT_EQ(file.Count("AppCtrlCategory"), 2);
  EXPECT_EQ(file.Count("DcDevTypes"), 2);
}

TEST_F(PolicyExportTest, BothOrdinalsWriteTheSameFile) {
  DWORD dwError = 99;
  ASSERT_TRUE(DBExportPolicies(&ids_, path_, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 0u);
  ExportFile older(path_);
  ASSERT_TRUE(DBExportPoliciesEx(&ids_, path_, MAX_PATH, &dwError));
  ExportFile newer(path_);
  // Each export creates a new file, so both stay open side by side for comparison.
  EXPECT_NE(older.Path(), newer.Path());
  const std::vector<std::string> vtTables = export_test::TableNames(older.Db());
  ASSERT_EQ(vtTables, export_test::TableNames(newer.Db()));
  for (const std::string& strTable : vtTables)
    EXPECT_EQ(older.Dump(strTable), newer.Dump(strTable)) << strTable;
  // Compares the stored CREATE statements as well as the rows, so the two files must have the same
  // schema.
  EXPECT_EQ(Dump(older.Db(), "select sql from sqlite_master order by name;"),
            Dump(newer.Db(), "select sql from sqlite_master order by name;"));
}

// The files carry the policies' enciphered passwords: only their owner may
// read them, whatever the umask of the process.
TEST_F(PolicyExportTest, FilesAreOwnerOnly) {
  // Pairs a name for the failure message with one export call behind a common signature.
  const struct {
    const char* pszName;
    std::function<bool(DWORD*)> exportTo;
  } cases[] = {
      {"policies",
       [&](DWORD* pdwError) { return DBExportPoliciesEx(&ids_, path_, MAX_PATH, pdwError); }},
      {"groups and policies",
       [&](DWORD* pdwError) {
         return DBExportGroupsAndPolicies(path_, MAX_PATH, 2, pdwError, 1);
       }},
  };
  for (const auto& c : cases) {
    DWORD dwError = 99;
    // Umask 022 would still let group and others read; a mode of 0600 then shows the export sets
    // its own permissions.
    const mode_t before = umask(022);
    const bool bExported = c.exportTo(&dwError);
    // The umask is restored before the assert, so a failing case does not leave the process with a
    // changed umask.
    umask(before);
    ASSERT_TRUE(bExported) << c.pszName << " " << dwError;
    EXPECT_EQ(fs::status(ExportedPath()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write)
        << c.pszName;
  }
}

TEST_F(PolicyExportTest, DefaultPoliciesAreExportedWhenListed) {
  // Policy ids 0 and 1 are exported like any other policy when they are listed.
  const std::vector<WORD> vtDefaults = {0, 1};
  DWORD dwError = 99;
  ASSERT_TRUE(DBExportPoliciesEx(&vtDefaults, path_, MAX_PATH, &dwError));
  ExportFile file(path_);
  EXPECT_EQ(Dump(file.Db(), "select PolicyId from policy order by PolicyId;"), "0|\n1|\n");
  EXPECT_EQ(file.Count("ScanSettings"), 1);  // policy 1's; policy 0 has none here
}

TEST_F(PolicyExportTest, FailingCopyLeavesNoFile) {
  // The extra column in the live FAMSettings makes the export's copy of that table fail partway
  // through.
  Exec("alter table FAMSettings add column Extra integer;");
  // Counted before the export, so a partial file left under another "exp" name would show up as a
  // difference.
  const int nBefore = export_test::FilesWithPrefix("exp");
  // Starts at 0, so the 1 checked below must have been written by the failing call.
  DWORD dwError = 0;
  EXPECT_FALSE(DBExportPoliciesEx(&ids_, path_, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(fs::exists(ExportedPath()));
  EXPECT_EQ(export_test::FilesWithPrefix("exp"), nBefore);
  EXPECT_NE(NewLog().find("Export failed (Error -> "), std::string::npos);
}

}  // namespace
