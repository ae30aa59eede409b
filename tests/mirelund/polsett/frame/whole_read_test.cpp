// Section 1: every section of a policy read into one ALL_POLICY_SETTINGS,
// with the IDS/IPS detectors hung into section 5 and every application-
// control category expanded into its tree; a failure anywhere leaves the
// caller's pointer alone and frees what was read (LeakSanitizer watches).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/internal.h"
#include "polsett/exports/front_door.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

class WholeReadTest : public polsett_test::PolsettTest {};

TEST_F(WholeReadTest, FailedSectionTwoLeavesTheCallersPointerAlone) {
  DWORD dwError = 0;
  const SCAN_SETTINGS scan = ScanSample(2);
  ASSERT_TRUE(DBSetPolicySettings(4, SECTION_SCAN_SETTINGS, &scan, nullptr, &dwError));
  // pvData points at dwError only as a marker: the failed read must leave the caller's pointer
  // exactly as it was.
  void* pvData = &dwError;
  dwError = 77;
  // Policy 4 has scan settings and policy 3 has none, so section 2, the first section read, fails
  // at once.
  EXPECT_FALSE(DBGetPolicySettings(3, SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(pvData, &dwError);
  EXPECT_NE(NewLog().find("SECTION_ALL_SETTINGS == icSettingID."), std::string::npos);
  EXPECT_NE(NewLog().find("GetPolicySettingsFromDB for SECTION_SCAN_SETTINGS failed."),
            std::string::npos);
}

// Sections 2 to 4 read, then section 5, which the policy lacks, stops the
// read; the three records read go (a leak would fail the program).
TEST_F(WholeReadTest, FirstMissingSectionStopsTheReadAndFreesTheRest) {
  // Sections 2 to 4 exist for policy 3, so the read gets past them before it fails.
  DWORD dwError = 0;
  const SCAN_SETTINGS scan = ScanSample(3);
  const EMAIL_SETTINGS email = EmailSample(3);
  const EXTERNALDRIVESDEVICES_SETTINGS drives = DrivesSample(3);
  ASSERT_TRUE(DBSetPolicySettings(3, SECTION_SCAN_SETTINGS, &scan, nullptr, &dwError));
  ASSERT_TRUE(DBSetPolicySettings(3, SECTION_EMAIL_SETTINGS, &email, nullptr, &dwError));
  ASSERT_TRUE(
      DBSetPolicySettings(3, SECTION_EXTERNALDRIVESDEVICES_SETTINGS, &drives, nullptr, &dwError));
  void* pvData = nullptr;
  POLICY_SETTINGS_FILTER filter;  // ignored by section 1
  filter.byIdsIpsPart = 1;
  EXPECT_FALSE(DBGetPolicySettings(3, SECTION_ALL_SETTINGS, &pvData, &filter, &dwError));
  EXPECT_EQ(dwError, 11u);  // no IDSIPSSettings table
  EXPECT_EQ(pvData, nullptr);
  EXPECT_NE(NewLog().find("GetPolicySettingsFromDB for SECTION_IDSIPS_SETTINGS failed."),
            std::string::npos);
}

// --- The whole read over the library's table with every section connected
// to stubs, and sections 5 and 8 to parts of this test.

enum class Failing { Nothing, PortScan, DDoS, Category, Section21 };
// Names the one stub that fails; every other stub succeeds. The last test resets it so later tests
// see no failure.
Failing g_eFailing = Failing::Nothing;
// '1' or '0' a stubbed section read: whether it ran in a transaction of
// the shared connection.
std::string g_strInTransaction;

// The chosen stub returns FALSE with error 42 and every other one TRUE with 0, so an error of 42
// at the caller shows that the failing stub's code was passed up unchanged.
BOOL Outcome(Failing eHere, DWORD* pdwError) {
  *pdwError = g_eFailing == eHere ? 42 : 0;
  return g_eFailing == eHere ? FALSE : TRUE;
}

// Adds one character per call, so the string records the order of the stubbed section reads and
// whether each ran in a transaction.
BOOL ReadAnySection(void*, WORD, const POLICY_SETTINGS_FILTER&, DWORD* pdwError) {
  g_strInTransaction += g_RizUvuDB.inTransaction() ? '1' : '0';
  *pdwError = 0;
  return TRUE;
}

BOOL ReadLastSection(void*, WORD, const POLICY_SETTINGS_FILTER&, DWORD* pdwError) {
  return Outcome(Failing::Section21, pdwError);
}

// The record is filled before the outcome is known, so a failing call still leaves a record with a
// list that must be freed.
BOOL ReadPortScan(IDSIPS_PORTSCAN_SETTINGS* p, WORD, DWORD* pdwError) {
  p->PortScanLevel = 1;
  p->vtExclusionIP.emplace_back();
  return Outcome(Failing::PortScan, pdwError);
}

BOOL ReadDDoS(IDSIPS_DDOS_SETTINGS* p, WORD, DWORD* pdwError) {
  p->DDoSLevel = 2;
  p->vtExclusionPort.emplace_back();
  return Outcome(Failing::DDoS, pdwError);
}

BOOL ReadCategories(APPLICATION_CONTROL_SETTINGS* p, WORD, DWORD* pdwError) {
  // The order 4, 9, 2 is not sorted, so the test can see that the read keeps the order it was
  // given.
  for (DWORD dwId : {4u, 9u, 2u}) {
    p->vtCategories.emplace_back();
    p->vtCategories.back().dwId = dwId;
  }
  *pdwError = 0;
  return TRUE;
}

// One category's tree: a sub-category numbered after the category, with
// one application.
BOOL ReadCategoryTree(APPCTRL_CATEGORY_STATUS* p, WORD, const POLICY_SETTINGS_FILTER& filter,
                      DWORD* pdwError) {
  p->dwId = filter.dwAppCtrlCategoryId;
  p->vtSubCategories.emplace_back();
  // The sub-category id is ten times the category id, for example 9 gives 90.
  p->vtSubCategories.back().dwId = filter.dwAppCtrlCategoryId * 10;
  p->vtSubCategories.back().vtApplications.emplace_back();
  // Only category 9 can fail. It is second in the list, so the log reports loop count 1.
  if (filter.dwAppCtrlCategoryId == 9) return Outcome(Failing::Category, pdwError);
  *pdwError = 0;
  return TRUE;
}

// The whole read never writes. These only fill the write slot that each connection needs.
template <typename R>
BOOL WriteNothing(CppSQLite3DB*, const R*, WORD, DWORD*) {
  return FALSE;
}
template <typename R>
BOOL WriteNothingFiltered(CppSQLite3DB*, const R*, WORD, const POLICY_SETTINGS_FILTER&, DWORD*) {
  return FALSE;
}

const polsett::SectionPart kPortScan =
    POLSETT_PART(IDSIPS_PORTSCAN_SETTINGS)
        .POLSETT_CONNECT(ReadPortScan, WriteNothing<IDSIPS_PORTSCAN_SETTINGS>)
        .Get();
const polsett::SectionPart kDDoS =
    POLSETT_PART(IDSIPS_DDOS_SETTINGS)
        .POLSETT_CONNECT(ReadDDoS, WriteNothing<IDSIPS_DDOS_SETTINGS>)
        .Get();
const polsett::SectionPart kCategory =
    POLSETT_PART(APPCTRL_CATEGORY_STATUS)
        .POLSETT_CONNECT(ReadCategoryTree, WriteNothingFiltered<APPCTRL_CATEGORY_STATUS>)
        .Get();

const polsett::SectionPart* IdsIpsPart(const POLICY_SETTINGS_FILTER& filter) {
  // Any value other than 1 gives the DDoS part.
  return filter.byIdsIpsPart == 1 ? &kPortScan : &kDDoS;
}
const polsett::SectionPart* AppCtrlPart(const POLICY_SETTINGS_FILTER&) { return &kCategory; }

// Copies the library's section table and points every row's whole read at ReadAnySection. The rows
// start at section 2, so section n sits at index n - 2. Section 5 gets the detector parts, section
// 8 gets the category reader with its tree part, and section 21 gets a stub that can fail.
std::vector<polsett::SectionFacts> StubbedTable() {
  std::vector<polsett::SectionFacts> rows(polsett::Sections().begin(), polsett::Sections().end());
  for (polsett::SectionFacts& facts : rows) {
    facts.whole.test = polsett::MainTest();
    facts.whole.pfnRead = &ReadAnySection;
    facts.whole.pszReader = "ReadAnySection";
  }
  rows[SECTION_IDSIPS_SETTINGS - 2].pfnFiltered = &IdsIpsPart;
  rows[SECTION_APPLICATIONCONTROL_SETTINGS - 2].whole.pfnRead = polsett::AsReader<&ReadCategories>;
  rows[SECTION_APPLICATIONCONTROL_SETTINGS - 2].pfnFiltered = &AppCtrlPart;
  rows[SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS - 2].whole.pfnRead = &ReadLastSection;
  return rows;
}

TEST_F(WholeReadTest, DetectorsAreHungInAndCategoriesExpanded) {
  const std::vector<polsett::SectionFacts> rows = StubbedTable();
  const polsett::SectionTable table(rows.data(), rows.size());
  g_eFailing = Failing::Nothing;
  DWORD dwError = 77;
  ALL_POLICY_SETTINGS* pAll = nullptr;
  // The fields are the table, the log position, policy 3 and the error slot.
  ASSERT_TRUE(polsett::ReadWholePolicy({table, DBLOG_HERE, 3, &dwError}, &pAll)) << NewLog();
  ASSERT_NE(pAll, nullptr);
  // No slot of the record is left null.
  for (const polsett::SectionFacts& facts : table)
    EXPECT_NE(facts.pfnGetSlot(*pAll), nullptr) << facts.pszName;
  // The packed record holds its detector pointers unaligned: read them by
  // value.
  const IDSIPS_PORTSCAN_SETTINGS* pPortScan = pAll->pIdsIpsSettings->pPortScanSettings;
  const IDSIPS_DDOS_SETTINGS* pDDoS = pAll->pIdsIpsSettings->pDDoSSettings;
  ASSERT_NE(pPortScan, nullptr);
  ASSERT_NE(pDDoS, nullptr);
  EXPECT_EQ(pPortScan->PortScanLevel, 1);
  EXPECT_EQ(pDDoS->DDoSLevel, 2);
  const std::vector<APPCTRL_CATEGORY_STATUS>& vtCategories = pAll->pAppCtrlSettings->vtCategories;
  ASSERT_EQ(vtCategories.size(), 3u);
  // The categories keep the reader's order, and their sub-category ids are 40, 90 and 20.
  const DWORD adwOrder[] = {4, 9, 2};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(vtCategories[i].dwId, adwOrder[i]);
    ASSERT_EQ(vtCategories[i].vtSubCategories.size(), 1u);
    EXPECT_EQ(vtCategories[i].vtSubCategories[0].dwId, adwOrder[i] * 10);
  }
  EXPECT_NE(NewLog().find("Loop count (1) Calling GetPolicySettingsFromDB for "
                          "SECTION_APPLICATIONCONTROL_SETTINGS category (9)"),
            std::string::npos);
  // The library's free knows the hung-in detectors.
  void* pvData = pAll;
  EXPECT_TRUE(DBFreePolicySettings(SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError));
  EXPECT_EQ(pvData, nullptr);
}

// Sections 2 to 7, 9 and 11 to 20 (8 and 21 read through stubs of their
// own) run in a read transaction; the update section (10), whose reader
// asks MySQL, outside it; none is left open.
TEST_F(WholeReadTest, SectionsThatStayInSqliteRunInAReadTransaction) {
  DWORD dwError = 0;
  // Opens the shared connection, so inTransaction reports on a live database.
  ASSERT_TRUE(OpenDatabase(&dwError));
  const std::vector<polsett::SectionFacts> rows = StubbedTable();
  const polsett::SectionTable table(rows.data(), rows.size());
  g_eFailing = Failing::Nothing;
  g_strInTransaction.clear();
  ALL_POLICY_SETTINGS* pAll = nullptr;
  ASSERT_TRUE(polsett::ReadWholePolicy({table, DBLOG_HERE, 3, &dwError}, &pAll)) << NewLog();
  // ReadAnySection runs for 18 sections: sections 2 to 7 and 9 give seven 1s, section 10 gives 0,
  // and sections 11 to 20 give ten 1s. Sections 8 and 21 use other stubs.
  EXPECT_EQ(g_strInTransaction, "1111111" "0" "1111111111");
  // No transaction is left open after the read.
  EXPECT_FALSE(g_RizUvuDB.inTransaction());
  void* pvData = pAll;
  EXPECT_TRUE(DBFreePolicySettings(SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError));
}

TEST_F(WholeReadTest, FailureInAnAdditionFreesEverythingRead) {
  const std::vector<polsett::SectionFacts> rows = StubbedTable();
  const polsett::SectionTable table(rows.data(), rows.size());
  struct Case {
    Failing eFailing;
    const char* pszLine;
  };
  const Case cases[] = {
      {Failing::PortScan, "GetPolicySettingsFromDB for SECTION_IDSIPS_SETTINGS Portscan failed."},
      {Failing::DDoS, "GetPolicySettingsFromDB for SECTION_IDSIPS_SETTINGS DDoS failed."},
      {Failing::Category,
       "Loop count (1) Calling GetPolicySettingsFromDB for "
       "SECTION_APPLICATIONCONTROL_SETTINGS category (9) failed."},
      {Failing::Section21,
       "GetPolicySettingsFromDB for SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS "
       "failed."},
  };
  for (const Case& c : cases) {
    g_eFailing = c.eFailing;
    // Only log text written after this point is searched, so an earlier case's line cannot satisfy
    // this case.
    const size_t nStart = NewLog().size();
    DWORD dwError = 77;
    ALL_POLICY_SETTINGS* pAll = nullptr;
    EXPECT_FALSE(polsett::ReadWholePolicy({table, DBLOG_HERE, 3, &dwError}, &pAll));
    // On any failure the out pointer stays null; everything read so far is freed, and
    // LeakSanitizer watches that.
    EXPECT_EQ(pAll, nullptr);
    EXPECT_EQ(dwError, 42u) << c.pszLine;
    EXPECT_NE(NewLog().substr(nStart).find(c.pszLine), std::string::npos) << c.pszLine;
  }
  // Resets the failure switch so tests that run later in this process see no failing stub.
  g_eFailing = Failing::Nothing;
}

}  // namespace
