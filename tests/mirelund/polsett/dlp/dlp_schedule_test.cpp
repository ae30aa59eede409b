// The scheduled DLP scan section through the front door's part: the common
// schedule part, the policy's paths and selections, and the catalogues the
// preconfigured policy seeds.
#include <gtest/gtest.h>

#include <string>

#include "dlp_test_data.h"
#include "grppol/schema.h"
#include "polsett/dlp/dlp_schedule.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using polsett_test::Describe;
using polsett_test::ScanPath;
using polsett_test::PolicyTable;

// A sample for the schedule section: common part sample 1, scan paths of kinds 1 and 7, one
// exclusion, and the shared DLP samples.
SCHD_DLP_SCAN_SETTINGS Settings() {
  SCHD_DLP_SCAN_SETTINGS settings;
  settings.SchdCommon = polsett_test::CommonSample(1);
  settings.ScanMode = 2;
  settings.MatchWholeWord = 1;
  settings.MatchCase = 1;
  settings.ScanPriority = 3;
  settings.vtScanPaths = {ScanPath(1, "C:\\data"), ScanPath(7, "E:\\")};
  settings.vtExclusions = {ScanPath(0, "C:\\data\\tmp")};
  settings.vtFileTypes = polsett_test::ScanFileTypes();
  settings.vtCDataCategories = polsett_test::CDataTree();
  settings.vtDictionaries = polsett_test::DictionaryStatuses();
  return settings;
}

class DlpScheduleTest : public polsett_test::PolsettTest {
 protected:
  BOOL Write(const SCHD_DLP_SCAN_SETTINGS& settings, WORD wPolicyId, DWORD* pdwError) {
    // The section's policy table and setter are handed to the base WriteSection.
    return WriteSection(PolicyTable(POLSETT_TABLE_ID_SCHEDULE_DLPSCAN_SETTINGS),
                        &SetScheduleDlpScanSetting, settings, wPolicyId, pdwError);
  }
  SCHD_DLP_SCAN_SETTINGS Read(WORD wPolicyId) {
    SCHD_DLP_SCAN_SETTINGS settings;
    DWORD dwError = 99;
    // dwError starts at 99, so a success that never writes it fails the check against 0.
    EXPECT_TRUE(ReadSection(&GetScheduleDlpScanSetting, &settings, wPolicyId, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    return settings;
  }
  void Seed() {
    DWORD dwError = 99;
    // Policy 0 is the preconfigured one; only its write seeds the catalogues.
    ASSERT_TRUE(Write(Settings(), 0, &dwError)) << dwError;
  }
};

TEST_F(DlpScheduleTest, PreconfiguredPolicyRoundTrip) {
  Seed();
  // One catalogue row a MIME type: "Word" has three.
  EXPECT_EQ(Count("select count(*) from DlpScanGlobalFileTypes where FileTypeId=31;"), 3);
  EXPECT_EQ(Count("select count(*) from DlpGlobalDictionary;"), 0);
  // Country selections are stored as SubCatId:CountryId for policy 0.
  EXPECT_EQ(Text("select group_concat(SubCatId || ':' || CountryId) from "
                 "DlpSchdCDataCountrySettings where PolicyId=0;"),
            "11:1,12:2");
  // The dictionary catalogue is filled after the seed so the read can resolve the statuses.
  polsett_test::FillDictionaries(Db());

  const SCHD_DLP_SCAN_SETTINGS read = Read(0);
  EXPECT_TRUE(polsett_test::SameBytes(read.SchdCommon, polsett_test::CommonSample(1)));
  EXPECT_EQ(read.ScanMode, 2);
  EXPECT_EQ(read.MatchWholeWord, 1);
  EXPECT_EQ(read.MatchCase, 1);
  EXPECT_EQ(read.ScanPriority, 3);
  EXPECT_EQ(Describe(read.vtScanPaths), "1:C:\\data 7:E:\\");
  EXPECT_EQ(Describe(read.vtExclusions), "0:C:\\data\\tmp");
  EXPECT_EQ(Describe(read.vtFileTypes), "31 Word:1 32 Pdf:0 33 Text:0");
  EXPECT_EQ(Describe(read.vtCDataCategories),
            "PII:0[SSN:1(US:1,GB:0),Passport:0(GB:1)] Finance:0[IBAN:1()]");
  EXPECT_EQ(Describe(read.vtDictionaries),
            "1 Finance:1 300 <iban\nswift> 2 Health:0 256 <> 3 Legal:0 1000 <nda>");
}

TEST_F(DlpScheduleTest, OtherPolicyOnAFreshDatabaseGives4) {
  DWORD dwError = 0;
  // Without the catalogue, policy 4 fails with code 4.
  EXPECT_FALSE(Write(Settings(), 4, &dwError));
  EXPECT_EQ(dwError, 4u);
  EXPECT_NE(NewLog().find("DlpScanGlobalFileTypes table does not exist. So returning FALSE."),
            std::string::npos);
  // Unlike the on-demand set, this write leaves no table behind.
  EXPECT_FALSE(Db().hasTable("ScheduleDlpScanSettings"));
  EXPECT_FALSE(Db().hasTable("DlpSchdScanPath"));
}

TEST_F(DlpScheduleTest, RewriteReplacesThePolicysRows) {
  Seed();
  SCHD_DLP_SCAN_SETTINGS settings = Settings();
  DWORD dwError = 99;
  ASSERT_TRUE(Write(settings, 4, &dwError)) << dwError;
  // The second write has no scan paths and its only selected file type turned to status 0.
  settings.vtScanPaths.clear();
  settings.vtFileTypes[0].status = 0;
  ASSERT_TRUE(Write(settings, 4, &dwError)) << dwError;
  // One settings row, no paths and no file type rows for policy 4, since status 0 types are not
  // stored. Policy 0's rows are untouched.
  EXPECT_EQ(Count("select count(*) from ScheduleDlpScanSettings where PolicyId=4;"), 1);
  EXPECT_EQ(Count("select count(*) from DlpSchdScanPath where PolicyId=4;"), 0);
  EXPECT_EQ(Count("select count(*) from DlpSchdFileTypeSettings where PolicyId=4;"), 0);
  EXPECT_EQ(Count("select count(*) from DlpSchdScanPath where PolicyId=0;"), 2);
  const SCHD_DLP_SCAN_SETTINGS read = Read(4);
  EXPECT_TRUE(read.vtScanPaths.empty());
  EXPECT_EQ(Describe(read.vtExclusions), "0:C:\\data\\tmp");
}

TEST_F(DlpScheduleTest, ReaderSkipsATestedTableAndFailsOnAnUntestedOne) {
  Seed();
  Exec("drop table DlpSchdScanPath;");
  const SCHD_DLP_SCAN_SETTINGS read = Read(0);
  EXPECT_TRUE(read.vtScanPaths.empty());
  EXPECT_EQ(read.vtExclusions.size(), 1u);
  EXPECT_NE(NewLog().find("TABLE_NAME_DLP_SCHD_SCAN_PATH does not exist."), std::string::npos);

  // The reader does not check this table for existence, so its query fails with code 9.
  Exec("drop table DlpSchdFileTypeSettings;");
  SCHD_DLP_SCAN_SETTINGS settings;
  DWORD dwError = 0;
  EXPECT_FALSE(ReadSection(&GetScheduleDlpScanSetting, &settings, 0, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_NE(NewLog().find("Query(select FileTypeId,FileTypeName, status from"), std::string::npos);
}

// The front door connects the section: the preconfigured policy's write
// seeds, and the read hands out what the section's reader reads.
TEST_F(DlpScheduleTest, ThroughTheFrontDoor) {
  const SCHD_DLP_SCAN_SETTINGS settings = Settings();
  DWORD dwError = 99;
  // The front door takes the policy id, section and record; the argument passed as nullptr is
  // unused here.
  ASSERT_TRUE(DBSetPolicySettings(0, SECTION_SCHD_DLPSCAN_SETTINGS, &settings, nullptr, &dwError))
      << dwError;
  const auto pRead =
      polsett_test::GetSection<SCHD_DLP_SCAN_SETTINGS>(0, SECTION_SCHD_DLPSCAN_SETTINGS, &dwError);
  ASSERT_NE(pRead, nullptr) << dwError;
  EXPECT_TRUE(polsett_test::SameBytes(pRead->SchdCommon, polsett_test::CommonSample(1)));
  EXPECT_EQ(Describe(pRead->vtScanPaths), "1:C:\\data 7:E:\\");
  // The front door and the section reader give the same category tree.
  EXPECT_EQ(Describe(pRead->vtCDataCategories), Describe(Read(0).vtCDataCategories));
}

}  // namespace
