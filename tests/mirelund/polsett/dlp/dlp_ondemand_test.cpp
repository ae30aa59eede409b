// The DLP on-demand scan settings exports (121 to 123), each on a
// connection of its own: the catalogue seeded by setting type 0, the
// SettingID lists, and the argument and failure paths.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dlp_test_data.h"
#include "grppol/schema.h"
#include "polsett_fixture.h"
#include "polsett/polsett.h"

namespace {

using polsett_test::Describe;
using polsett_test::ScanPath;

// A sample with two scan paths, one exclusion, and the shared file type, category and dictionary
// samples, used by most of the tests.
DLP_OD_SETTINGS Settings() {
  DLP_OD_SETTINGS settings;
  settings.ScanMode = 2;
  settings.MatchWholeWord = 1;
  settings.MatchCase = 1;
  settings.ScanPriority = 3;
  settings.vtScanPaths = {ScanPath(1, "C:\\data"), ScanPath(0, "D:\\")};
  settings.vtExclusions = {ScanPath(2, "C:\\data\\tmp")};
  settings.vtFileTypes = polsett_test::ScanFileTypes();
  settings.vtCDataCategories = polsett_test::CDataTree();
  settings.vtDictionaries = polsett_test::DictionaryStatuses();
  return settings;
}

struct FreeSettings {
  // Each free is checked to succeed; unique_ptr calls this only for a non-null pointer.
  void operator()(DLP_OD_SETTINGS* p) const { EXPECT_TRUE(DBFreeDLPOnDemandSetting(p)); }
};
using SettingsPtr = std::unique_ptr<DLP_OD_SETTINGS, FreeSettings>;

class DlpOnDemandTest : public polsett_test::PolsettTest {
 protected:
  void Set(const DLP_OD_SETTINGS& settings, BYTE byType) {
    // dwError starts at 99, so a success that never writes it fails the check against 0.
    DWORD dwError = 99;
    ASSERT_TRUE(DBSetDLPOnDemandSetting(&settings, byType, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
  }
  SettingsPtr Get(BYTE byType) {
    DLP_OD_SETTINGS* pSettings = nullptr;
    DWORD dwError = 99;
    // The caller owns the result through SettingsPtr. On failure the pointer stays null and
    // nothing is freed.
    EXPECT_TRUE(DBGetDLPOnDemandSetting(&pSettings, byType, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    return SettingsPtr(pSettings);
  }
  // A failed get leaves the caller's pointer as it was.
  DWORD GetFails(BYTE byType) {
    // The sentinel is only compared, never dereferenced.
    DLP_OD_SETTINGS* pSentinel = reinterpret_cast<DLP_OD_SETTINGS*>(0x1234);
    DLP_OD_SETTINGS* pSettings = pSentinel;
    DWORD dwError = 0;
    EXPECT_FALSE(DBGetDLPOnDemandSetting(&pSettings, byType, &dwError));
    EXPECT_EQ(pSettings, pSentinel);
    return dwError;
  }
};

TEST_F(DlpOnDemandTest, NoStoredSettingsGive11) {
  // Code 11 both with no table here and with an empty table below.
  EXPECT_EQ(GetFails(0), 11u);  // no table
  DWORD dwError = 0;
  ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_DLP_OD_SETTINGS, &dwError));
  EXPECT_EQ(GetFails(0), 11u);  // an empty one
  EXPECT_NE(NewLog().find("IsTableExists failed."), std::string::npos);
}

TEST_F(DlpOnDemandTest, TypeWithoutRowGives1) {
  Set(Settings(), 0);
  // A default record stored as type 1 gives that type a row, so only type 2 lacks one.
  Set(DLP_OD_SETTINGS(), 1);
  EXPECT_EQ(GetFails(2), 1u);
  EXPECT_NE(NewLog().find("Invalid row count (0)."), std::string::npos);
}

TEST_F(DlpOnDemandTest, Type0SeedsAFreshDatabaseAndReadsBack) {
  Set(Settings(), 0);
  // One catalogue row a MIME type; the dictionary catalogue is made empty.
  EXPECT_EQ(Count("select count(*) from DlpScanGlobalFileTypes;"), 5);
  EXPECT_EQ(Count("select count(*) from DlpGlobalCDataCountry;"), 2);
  EXPECT_EQ(Count("select count(*) from DlpGlobalCDataCountryMap;"), 3);
  EXPECT_EQ(Count("select count(*) from DlpGlobalDictionary;"), 0);
  // The selected setting ids are stored as SettingID:Value rows, one a selected value.
  EXPECT_EQ(Text("select group_concat(SettingID || ':' || Value) from DlpODSettingIDs;"),
            "3:31,4:1,5:11,5:21");
  // The dictionary catalogue is filled only after the set, and the read resolves the dictionary
  // statuses against it.
  polsett_test::FillDictionaries(Db());

  SettingsPtr pRead = Get(0);
  ASSERT_TRUE(pRead);
  EXPECT_EQ(pRead->ScanMode, 2);
  EXPECT_EQ(pRead->MatchWholeWord, 1);
  EXPECT_EQ(pRead->MatchCase, 1);
  EXPECT_EQ(pRead->ScanPriority, 3);
  EXPECT_EQ(Describe(pRead->vtScanPaths), "1:C:\\data 0:D:\\");
  EXPECT_EQ(Describe(pRead->vtExclusions), "2:C:\\data\\tmp");
  // Grouped by file type, without MIME types; status 2 was not stored.
  EXPECT_EQ(Describe(pRead->vtFileTypes), "31 Word:1 32 Pdf:0 33 Text:0");
  // Category statuses are not kept; children of unselected parents are.
  EXPECT_EQ(Describe(pRead->vtCDataCategories),
            "PII:0[SSN:1(US:1,GB:0),Passport:0(GB:1)] Finance:0[IBAN:1()]");
  EXPECT_EQ(Describe(pRead->vtDictionaries),
            "1 Finance:1 300 <iban\nswift> 2 Health:0 256 <> 3 Legal:0 1000 <nda>");
}

TEST_F(DlpOnDemandTest, OtherTypeOnAFreshDatabaseGives4AndNoRows) {
  DWORD dwError = 0;
  const DLP_OD_SETTINGS settings = Settings();
  // Only type 0 seeds the catalogue, so type 2 on a fresh database fails with code 4.
  EXPECT_FALSE(DBSetDLPOnDemandSetting(&settings, 2, &dwError));
  EXPECT_EQ(dwError, 4u);
  EXPECT_NE(NewLog().find("DlpScanGlobalFileTypes table does not exist. So returning FALSE."),
            std::string::npos);
  // Made before the transaction, the settings table stays, without rows.
  EXPECT_EQ(Count("select count(*) from DlpODSettings;"), 0);
  EXPECT_FALSE(Db().hasTable("DlpODStringIDs"));
  EXPECT_FALSE(Db().hasTable("DlpScanGlobalFileTypes"));
}

TEST_F(DlpOnDemandTest, UnknownSettingIdIsIgnoredThenDeletedByTheNextSet) {
  Set(Settings(), 0);
  Set(Settings(), 1);
  // A row with SettingID 7 is added by hand under type 1; the reader below leaves it out of every
  // list.
  Exec("insert into DlpODStringIDs values (1, 7, 'E:\\other', 1);");
  SettingsPtr pRead = Get(1);
  ASSERT_TRUE(pRead);
  EXPECT_EQ(Describe(pRead->vtScanPaths), "1:C:\\data 0:D:\\");
  Set(Settings(), 1);
  EXPECT_EQ(Count("select count(*) from DlpODStringIDs where SettingID=7;"), 0);
  // A set of type 1 replaces all its rows, so the stray row goes and three come back: the two scan
  // paths and the exclusion.
  EXPECT_EQ(Count("select count(*) from DlpODStringIDs where SettType=1;"), 3);
}

TEST_F(DlpOnDemandTest, GetMakesAMissingSelectionTable) {
  Set(Settings(), 0);
  Exec("drop table DlpODSettingIDs;");
  SettingsPtr pRead = Get(0);
  ASSERT_TRUE(pRead);
  // With the selection table gone, every file type reads status 0 and the table is made again.
  EXPECT_EQ(Describe(pRead->vtFileTypes), "31 Word:0 32 Pdf:0 33 Text:0");
  EXPECT_TRUE(Db().hasTable("DlpODSettingIDs"));
  EXPECT_NE(NewLog().find("TABLE_NAME_DLP_OD_SETTING_IDS does not exist. so creating for ref."),
            std::string::npos);
}

TEST_F(DlpOnDemandTest, FailedSetLeavesTheStoredSettings) {
  Set(Settings(), 0);
  Exec("drop table DlpODCDataCountrySettings;");
  // The replacement table refuses any CountryId of 2 or more, so the set fails partway after
  // earlier writes.
  Exec("create table DlpODCDataCountrySettings (SettType integer NOT NULL, SubCatId integer NOT "
       "NULL, CountryId integer NOT NULL CHECK (CountryId < 2));");
  DLP_OD_SETTINGS settings = Settings();
  settings.ScanMode = 9;
  settings.vtScanPaths.clear();
  DWORD dwError = 0;
  EXPECT_FALSE(DBSetDLPOnDemandSetting(&settings, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("SQL operation failed (Error -> "), std::string::npos);
  // Count reads the first integer, here the stored ScanMode: still 2, not the 9 of the failed set.
  EXPECT_EQ(Count("select ScanMode from DlpODSettings where SettType=0;"), 2);
  // Both stored rows with SettingID 1 survive the failed set with its empty path list, so the
  // failed set's writes were undone.
  EXPECT_EQ(Count("select count(*) from DlpODStringIDs where SettingID=1;"), 2);
}

// Null arguments, one export call a case: its result, code (when there is
// one to read) and line.
struct NullCase {
  const char* pszName;
  std::function<bool(DWORD*)> call;
  // Whether the call gets &dwError or nullptr. dwError is the code expected in the first case.
  bool bPassError;
  DWORD dwError;
  const char* pszLine;
};

class DlpOnDemandNullTest : public DlpOnDemandTest, public ::testing::WithParamInterface<NullCase> {};

TEST_P(DlpOnDemandNullTest, IsRefused) {
  const NullCase& c = GetParam();
  // The 77 preset shows the code untouched when no pointer is passed.
  DWORD dwError = 77;
  EXPECT_FALSE(c.call(c.bPassError ? &dwError : nullptr));
  EXPECT_EQ(dwError, c.bPassError ? c.dwError : 77u);
  EXPECT_NE(NewLog().find(c.pszLine), std::string::npos);
}

// Each case runs as a test named by pszName.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DlpOnDemandNullTest,
    ::testing::Values(
        NullCase{"GetWithoutErrorPointer",
                 [](DWORD* pdw) {
                   DLP_OD_SETTINGS* p = nullptr;
                   return DBGetDLPOnDemandSetting(&p, 0, pdw);
                 },
                 false, 0, "NULL == pdwError."},
        NullCase{"GetWithoutOutPointer",
                 [](DWORD* pdw) { return DBGetDLPOnDemandSetting(nullptr, 0, pdw); }, true, 1,
                 "NULL parameters received."},
        NullCase{"SetWithoutErrorPointer",
                 [](DWORD* pdw) {
                   const DLP_OD_SETTINGS settings;
                   return DBSetDLPOnDemandSetting(&settings, 0, pdw);
                 },
                 false, 0, "NULL == pdwError."},
        NullCase{"SetWithoutRecord",
                 [](DWORD* pdw) { return DBSetDLPOnDemandSetting(nullptr, 0, pdw); }, true, 1,
                 "NULL parameters received."},
        NullCase{"FreeOfNull", [](DWORD*) { return DBFreeDLPOnDemandSetting(nullptr); }, false, 0,
                 "NULL parameter received."}),
    [](const ::testing::TestParamInfo<NullCase>& info) { return std::string(info.param.pszName); });

}  // namespace
