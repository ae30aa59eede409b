// The DLP scan settings exports: the catalogues whole, with the on-demand
// rows (SettType 1) or one policy's scheduled-scan rows.
#include <gtest/gtest.h>

#include <string>

#include "acpolset/acpolset.h"
#include "export_test_util.h"
#include "grppol/schema.h"

namespace {

namespace fs = std::filesystem;
using export_test::Dump;
using export_test::ExportFile;

// The six global catalogue tables; each gets rows 1 to 3, and both exports must copy them whole,
// unfiltered.
const char* const kCatalogues[] = {"DlpGlobalDictionary",   "DlpGlobalCDataCat",
                                   "DlpGlobalCDataSubCat",  "DlpGlobalCDataCountry",
                                   "DlpGlobalCDataCountryMap", "DlpScanGlobalFileTypes"};
// The on-demand tables, also seeded with rows 1 to 3. InsertIndexedRow sets every integer column
// of row n to n, so the export's SettType = 1 filter should keep only row 1 of each table.
const char* const kOnDemand[] = {"DlpODSettings", "DlpODStringIDs", "DlpODSettingIDs",
                                 "DlpODCDataCountrySettings"};
// The scheduled-scan tables are seeded only for policies 2 and 4, so a policy such as 99 has no
// rows in any of them.
const char* const kSchedule[] = {"ScheduleDlpScanSettings",    "DlpSchdScanPath",
                                 "DlpSchdExclusions",          "DlpSchdFileTypeSettings",
                                 "DlpSchdDictionarySettings",  "DlpSchdCDataSubCatSettings",
                                 "DlpSchdCDataCountrySettings"};

// Before each test, the live database gets the DLP catalogue, on-demand and scheduled-scan tables
// with known rows, so that an export file can be compared with the same query run on the live
// database.
class DlpExportTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    DWORD dwError = 0;
    // The loop makes every table whose id lies between the first and last constant. This relies on
    // the ids in that range being consecutive.
    for (DWORD dwId = GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY;
         dwId <= GLOBAL_TABLE_ID_DLP_SCAN_GLOBAL_FILE_TYPES; ++dwId)
      ASSERT_TRUE(CreateGlobalTable(&Db(), dwId, &dwError));
    for (DWORD dwId = POLSETT_TABLE_ID_DLP_OD_SETTINGS;
         dwId <= POLSETT_TABLE_ID_DLP_SCHD_CDATA_COUNTRY_SETTINGS; ++dwId)
      ASSERT_TRUE(CreatePolicySettingTable(&Db(), dwId, &dwError));
    for (int n = 1; n <= 3; ++n) {
      for (const char* pszTable : kCatalogues) export_test::InsertIndexedRow(Db(), pszTable, n);
      for (const char* pszTable : kOnDemand) export_test::InsertIndexedRow(Db(), pszTable, n);
    }
    // PolicyId is an integer column, so row n carries PolicyId n: policies 2 and 4 each own
    // exactly one row per scheduled-scan table.
    for (int nPolicy : {2, 4})
      for (const char* pszTable : kSchedule) export_test::InsertIndexedRow(Db(), pszTable, nPolicy);
  }

  // The file's dump must equal the live database's full dump of each catalogue, and the count of 3
  // shows that no rows were lost or added.
  void ExpectCatalogues(ExportFile& file) {
    for (const char* pszTable : kCatalogues) {
      EXPECT_EQ(file.Count(pszTable), 3) << pszTable;
      EXPECT_EQ(file.Dump(pszTable), Dump(Db(), std::string("select * from ") + pszTable + ";"));
    }
  }
};

TEST_F(DlpExportTest, OnDemandTakesOnlyItsOwnSettings) {
  // Starting at 99 shows that the export itself wrote the 0.
  DWORD dwError = 99;
  ASSERT_TRUE(DBExportDLPOnDemandSettings(path_, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 0u);
  ExportFile file(path_);
  EXPECT_EQ(file.Type(), 6);
  ExpectCatalogues(file);
  for (const char* pszTable : kOnDemand) {
    SCOPED_TRACE(pszTable);
    EXPECT_EQ(file.Dump(pszTable),
              Dump(Db(), std::string("select * from ") + pszTable + " where SettType = 1;"));
    EXPECT_EQ(file.Count(pszTable), 1);
  }
  // The 11 tables are the 6 catalogues, the 4 on-demand tables and ORVExportDB, which Type reads.
  // Any extra table in the export would break this count.
  EXPECT_EQ(export_test::TableNames(file.Db()).size(), 11u);
}

// The scheduled-scan export of a policy with rows and of one unknown.
TEST_F(DlpExportTest, ScheduleTakesThePolicysRows) {
  // Policy 2 has rows; policy 99 has none, so its export must still make every table, but leave
  // each one empty.
  for (WORD wPolicyId : {WORD{2}, WORD{99}}) {
    SCOPED_TRACE(wPolicyId);
    DWORD dwError = 99;
    ASSERT_TRUE(DBExportDLPScheduleSettings(wPolicyId, path_, MAX_PATH, &dwError));
    EXPECT_EQ(dwError, 0u);
    ExportFile file(path_);
    EXPECT_EQ(file.Type(), 7);
    ExpectCatalogues(file);
    const std::string strWhere = " where PolicyId = " + std::to_string(wPolicyId) + ";";
    EXPECT_EQ(file.Dump("policy"), Dump(Db(), "select * from policy" + strWhere));
    // The fixture's policies run from 0 to 9, so the file has one policy row for 2 and none for
    // 99.
    EXPECT_EQ(file.Count("policy"), wPolicyId == 2 ? 1 : 0);
    for (const char* pszTable : kSchedule) {
      EXPECT_EQ(file.Dump(pszTable), Dump(Db(), std::string("select * from ") + pszTable + strWhere))
          << pszTable;
      EXPECT_EQ(file.Count(pszTable), wPolicyId == 2 ? 1 : 0) << pszTable;
    }
    // The 15 tables are the 6 catalogues, the 7 scheduled-scan tables, policy and ORVExportDB.
    EXPECT_EQ(export_test::TableNames(file.Db()).size(), 15u);
  }
}

// Both exports must fail with error 1 and leave no file behind. The test counts "exp" files before
// and after, so a temporary file left elsewhere would also be caught.
TEST_F(DlpExportTest, FailingCopyLeavesNoFile) {
  // The extra column changes the live DlpGlobalCDataCountry from the layout the export expects, so
  // copying that catalogue fails.
  Exec("alter table DlpGlobalCDataCountry add column Extra integer;");
  const int nBefore = export_test::FilesWithPrefix("exp");
  DWORD dwError = 0;
  EXPECT_FALSE(DBExportDLPOnDemandSettings(path_, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(fs::exists(ExportedPath()));
  dwError = 0;
  EXPECT_FALSE(DBExportDLPScheduleSettings(2, path_, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(fs::exists(ExportedPath()));
  EXPECT_EQ(export_test::FilesWithPrefix("exp"), nBefore);
  EXPECT_NE(NewLog().find("Export failed (Error -> "), std::string::npos);
}

}  // namespace
