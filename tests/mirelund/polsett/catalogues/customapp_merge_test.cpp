// The custom-application catalogue of an export file merged into the live
// one, with the file's selections renumbered, as the policy import runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "customapp_test_util.h"
#include "grppol/schema.h"
#include "internal/dbhandles.h"
#include "polsett/catalogues/customapp.h"
#include "shared/dbscope.h"
#include "polsett/polsett.h"

namespace {

using catalogue_test::Encoded;
using catalogue_test::Wide;
using customapp_test::App;
using customapp_test::Sig;

class CustomAppMergeTest : public customapp_test::CustomAppTest {
 protected:
  void SetUp() override {
    CustomAppTest::SetUp();
    path_ = catalogue_test::TempFolder() / "merge-import.db";
    ResetFile();
  }
  // An empty export file: the catalogue tables and the selections (their
  // policy's settings row is not part of the merge).
  void ResetFile() {
    file_.close();
    std::filesystem::remove(path_);
    file_.open(path_.c_str());
    DWORD dwError = 0;
    for (DWORD dwTable : {POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS,
                          POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS_SIGNATURE})
      ASSERT_TRUE(CreatePolicySettingTable(&file_, dwTable, &dwError));
    file_.runStatement("create table AppCtrlApps (PolicyId integer NOT NULL,ApplicationId integer "
                       "NOT NULL,SubCategoryId integer NOT NULL,CategoryId integer NOT NULL,"
                       "AccessStatus integer NOT NULL);");
  }
  void TearDown() override {
    file_.close();
    std::filesystem::remove(path_);
    CustomAppTest::TearDown();
  }

  void FileApp(DWORD dwId, const std::u16string& name, DWORD dwCategory,
               std::vector<BYTE> vtSignatureSeeds = {}) {
    file_.runStatement(("insert into AppCtrlCustomApps values (" + std::to_string(dwId) + ", 1, " +
                        std::to_string(dwCategory) + ", '" + Encoded(name) + "', '', NULL, 0, '', " +
                        (vtSignatureSeeds.empty() ? "1" : "2") + ");")
                           .c_str());
    for (BYTE bySeed : vtSignatureSeeds) {
      const CUSTOM_APP_SIGNATURE sig = Sig(bySeed);
      file_.runStatement(("insert into AppCtrlCustomAppsSignature values (" + std::to_string(dwId) +
                          ", '" + polsett::EncodeByteField(sig.Signature) + "', '" +
                          polsett::EncodeByteField(sig.Version) + "');")
                             .c_str());
    }
  }
  void Selection(DWORD dwPolicy, DWORD dwApp, DWORD dwCategory) {
    file_.runStatement(("insert into AppCtrlApps values (" + std::to_string(dwPolicy) + ", " +
                        std::to_string(dwApp) + ", 1, " + std::to_string(dwCategory) + ", 1);")
                           .c_str());
  }
  void DropFileSelections() { file_.runStatement("drop table AppCtrlApps;"); }
  // "ApplicationId,CategoryId" of the policy's one selection.
  std::string SelectionOf(DWORD dwPolicy) {
    CppSQLite3Table t = file_.loadTable(
        ("select ApplicationId || ',' || CategoryId from AppCtrlApps where PolicyId = " +
         std::to_string(dwPolicy) + ";")
            .c_str());
    if (t.numRows() != 1) return "<" + std::to_string(t.numRows()) + " rows>";
    return t.fieldText(0);
  }
  void LiveApp(DWORD dwId, const std::u16string& name, DWORD dwCategory) {
    MakeTablesOnce();
    Exec("insert into AppCtrlCustomApps values (" + std::to_string(dwId) + ", 1, " +
         std::to_string(dwCategory) + ", '" + Encoded(name) + "', '', NULL, 0, '', 1);");
  }

  // The import's order: the file's catalogue read on its own handle, the
  // file attached to a live connection, one transaction around the merge.
  // bReversed hands the catalogue over in reverse table order.
  BOOL Merge(DWORD* pdwError, bool bReversed = false) {
    std::vector<CUSTOMIZED_APPLICATION> apps;
    if (!GetGlobalCustomAppCtrlData(&file_, &apps, pdwError)) return FALSE;
    if (bReversed) std::reverse(apps.begin(), apps.end());
    dbscope::CSqliteFile live;
    if (!live.Open(DB_TYPE_RIZUVU, pdwError)) return FALSE;
    CppSQLite3FormatBuffer sql;
    live.get()->runStatement(sql.format("attach database %Q as ImportedDB;", path_.c_str()));
    BOOL bMerged = FALSE;
    {
      dbscope::CSqliteTransaction transaction(live.get());
      bMerged = AddCustomApplicationEx(live.get(), &apps, "ImportedDB", pdwError);
      if (bMerged) transaction.Commit();
    }
    live.get()->runStatement("detach ImportedDB;");
    return bMerged;
  }

 private:
  void MakeTablesOnce() {
    if (!Db().hasTable("AppCtrlCustomApps")) MakeTables();
  }

  std::filesystem::path path_;
  CppSQLite3DB file_;
};

struct AppRow {
  DWORD dwId;
  const char16_t* pwszName;
  DWORD dwCategory;
};

// Live and file catalogues, the file's selection of policy 3 (application,
// category 5), and where the merge leaves that selection.
struct MergeCase {
  const char* pszName;
  std::vector<AppRow> vtLive;
  std::vector<AppRow> vtFile;
  DWORD dwSelected;
  int nLiveAppsAfter;
  const char* pszSelectionAfter;
};

TEST_F(CustomAppMergeTest, SelectionsFollowTheLiveApplications) {
  const MergeCase cases[] = {
      {"known by name: nothing added, renumbered", {{1, u"Alpha", 5}, {2, u"Beta", 5}},
       {{7, u"Alpha", 5}, {8, u"Beta", 5}}, 8, 2, "2,5"},
      {"known under another category: the live id and category", {{1, u"Alpha", 9}},
       {{7, u"Alpha", 5}}, 7, 1, "1,9"},
      {"a name in another case is a new application", {{1, u"Alpha", 5}},
       {{1, u"ALPHA", 5}}, 1, 2, "2,5"},
      {"an empty catalogue changes nothing", {{1, u"Alpha", 5}}, {}, 1, 1, "1,5"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    ResetFile();
    Exec("drop table if exists AppCtrlCustomAppsSignature; drop table if exists AppCtrlCustomApps;");
    for (const AppRow& row : c.vtLive) LiveApp(row.dwId, row.pwszName, row.dwCategory);
    for (const AppRow& row : c.vtFile) FileApp(row.dwId, row.pwszName, row.dwCategory);
    Selection(3, c.dwSelected, 5);
    DWORD dwError = 99;
    ASSERT_TRUE(Merge(&dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Count("select count(*) from AppCtrlCustomApps;"), c.nLiveAppsAfter);
    EXPECT_EQ(SelectionOf(3), c.pszSelectionAfter);
  }
}

TEST_F(CustomAppMergeTest, NewApplicationsKeepSelectionsAndSignaturesAcrossCrossingIds) {
  LiveApp(1, u"Live", 5);
  // Merged in the order "First new", "Second new", they get 2 and then 3:
  // each new id is the other's old one.
  FileApp(3, u"First new", 5, {1, 2});
  FileApp(2, u"Second new", 5, {3, 4});
  Selection(3, 3, 5);
  Selection(4, 2, 5);
  DWORD dwError = 0;
  ASSERT_TRUE(Merge(&dwError, true)) << dwError;
  const std::vector<CUSTOMIZED_APPLICATION> apps = Catalogue();
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[1].ApplicationId, 2u);
  EXPECT_EQ(Wide(apps[1].ApplicationName), u"First new");
  EXPECT_EQ(apps[2].ApplicationId, 3u);
  EXPECT_EQ(Wide(apps[2].ApplicationName), u"Second new");
  ASSERT_EQ(apps[1].vtSignatures.size(), 2u);
  EXPECT_EQ(apps[1].vtSignatures[1].Signature[0], 2);
  ASSERT_EQ(apps[2].vtSignatures.size(), 2u);
  EXPECT_EQ(apps[2].vtSignatures[0].Signature[0], 3);
  EXPECT_EQ(SelectionOf(3), "2,5");
  EXPECT_EQ(SelectionOf(4), "3,5");
}

TEST_F(CustomAppMergeTest, FailedMergeIsRolledBack) {
  FileApp(7, u"Alpha", 5, {1});
  Selection(3, 7, 5);
  // No live catalogue yet; the merge makes it, then a selection table the
  // file lacks fails it.
  DropFileSelections();
  DWORD dwError = 0;
  EXPECT_FALSE(Merge(&dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(Db().hasTable("AppCtrlCustomApps"));
  EXPECT_NE(NewLog().find("Query: Update ImportedDB.AppCtrlApps"), std::string::npos);
}

}  // namespace
