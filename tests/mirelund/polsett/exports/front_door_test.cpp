// The settings front door through its exports: every connected section
// written, read back and rewritten, the ids it refuses, the main-table
// test, all-or-nothing writes, concurrent writers, and the filters that
// select nothing (on a table of sections connected here to stubs).
#include "polsett/exports/front_door.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// Whether the policy's section reads back as the sample of the seed.
bool ReadsBack(const SectionSample& section, WORD wPolicyId, int nSeed, DWORD* pdwError) {
  void* pvData = nullptr;
  if (!DBGetPolicySettings(wPolicyId, section.dwId, &pvData, nullptr, pdwError)) return false;
  const bool bEqual = section.equals(pvData, nSeed);
  DWORD dwError = 0;
  DBFreePolicySettings(section.dwId, &pvData, nullptr, &dwError);
  return bEqual;
}

// Ids that name no section, and sections whose reader and writer are not
// connected yet.
const DWORD kRefused[] = {0, SECTION_ALL_SETTINGS, 22, 0xFFFFFFFFu};

class FrontDoorTest : public polsett_test::PolsettTest {};

TEST_F(FrontDoorTest, EveryConnectedSectionRoundTripsOverOneMainRow) {
  MakeWebCatalogue(Db());
  for (const SectionSample& c : ConnectedSections()) {
    if (c.dwId == SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS) {
      const PATCH_MANAGEMENT_SETTINGS patch = PatchSample(1);
      DWORD dwError = 0;
      for (WORD wPolicy : {WORD{4}, WORD{5}})
        ASSERT_TRUE(DBSetPolicySettings(wPolicy, SECTION_PATCH_MANAGEMENT_SETTINGS, &patch, nullptr,
                                        &dwError));
    }
    for (int nSeed : {2, 3, 0}) {
      DWORD dwError = 77;
      ASSERT_TRUE(c.write(4, nSeed, &dwError)) << c.dwId << "\n" << NewLog();
      EXPECT_EQ(dwError, 0u);
      dwError = 77;
      EXPECT_TRUE(ReadsBack(c, 4, nSeed, &dwError)) << c.dwId << " seed " << nSeed;
      EXPECT_EQ(dwError, 0u);
      EXPECT_EQ(Count(std::string("select count(*) from ") + c.pszMainTable), 1) << c.dwId;
    }
    // Another policy's section is its own.
    DWORD dwError = 0;
    ASSERT_TRUE(c.write(5, 1, &dwError));
    EXPECT_TRUE(ReadsBack(c, 4, 0, &dwError)) << c.dwId;
    EXPECT_TRUE(ReadsBack(c, 5, 1, &dwError)) << c.dwId;
  }
}

TEST_F(FrontDoorTest, IdsThatAreNoConnectedSectionAreRefusedWithOne) {
  const SCAN_SETTINGS record = ScanSample(1);
  for (DWORD dwId : kRefused) {
    DWORD dwError = 77;
    EXPECT_FALSE(DBSetPolicySettings(3, dwId, &record, nullptr, &dwError)) << dwId;
    EXPECT_EQ(dwError, 1u) << dwId;
    if (dwId == SECTION_ALL_SETTINGS) continue;  // reads every section
    void* pvData = &dwError;
    dwError = 77;
    EXPECT_FALSE(DBGetPolicySettings(3, dwId, &pvData, nullptr, &dwError)) << dwId;
    EXPECT_EQ(dwError, 1u) << dwId;
    EXPECT_EQ(pvData, nullptr) << dwId;
  }
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("Invalid section Id. failed."), std::string::npos);
  EXPECT_NE(strLog.find("SetPolicySettingsToDB failed."), std::string::npos);
  EXPECT_NE(strLog.find("GetPolicySettingsFromDB failed."), std::string::npos);
  // Nothing was written, not even a table.
  EXPECT_EQ(Count("select count(*) from sqlite_master where name like '%Settings';"), 0);
}

TEST_F(FrontDoorTest, NullArgumentsAreRefused) {
  const SCAN_SETTINGS record;
  void* pvData = nullptr;
  DWORD dwError = 77;
  EXPECT_FALSE(DBSetPolicySettings(3, SECTION_SCAN_SETTINGS, nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBSetPolicySettings(3, SECTION_SCAN_SETTINGS, &record, nullptr, nullptr));
  dwError = 77;
  EXPECT_FALSE(DBGetPolicySettings(3, SECTION_SCAN_SETTINGS, nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBGetPolicySettings(3, SECTION_SCAN_SETTINGS, &pvData, nullptr, nullptr));
  EXPECT_NE(NewLog().find("NULL parameters received."), std::string::npos);
  EXPECT_NE(NewLog().find("NULL == pdwError."), std::string::npos);
}

// The main table decides before any record is made: missing or empty gives
// 11; rows of other policies only let the reader find none for this one.
TEST_F(FrontDoorTest, MainTableTestRunsBeforeTheReader) {
  struct Case {
    const char* pszSetup;
    DWORD dwError;
    const char* pszLine;
  };
  const Case cases[] = {
      {"", 11, "IsTableExists failed."},
      {"create table ScanSettings (PolicyId integer);", 11, "IsTableExists failed."},
      {"insert into ScanSettings (PolicyId) values (4);", 1, "Invalid row count (0)."},
  };
  for (const Case& c : cases) {
    Exec(c.pszSetup);
    void* pvData = &pvData;
    DWORD dwError = 77;
    const size_t nStart = NewLog().size();
    EXPECT_FALSE(DBGetPolicySettings(3, SECTION_SCAN_SETTINGS, &pvData, nullptr, &dwError));
    EXPECT_EQ(dwError, c.dwError) << c.pszSetup;
    EXPECT_EQ(pvData, nullptr);
    const std::string strLog = NewLog().substr(nStart);
    EXPECT_NE(strLog.find(c.pszLine), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("GetScanSetting failed.") != std::string::npos, c.dwError == 1);
  }
}

TEST_F(FrontDoorTest, PolicyWithoutPolicyRowIsRefusedAndNothingStays) {
  const SCAN_SETTINGS record = ScanSample(2);
  DWORD dwError = 77;
  EXPECT_FALSE(DBSetPolicySettings(50, SECTION_SCAN_SETTINGS, &record, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("FOREIGN KEY constraint failed"), std::string::npos);
  // The table made for the write went with the rollback.
  EXPECT_EQ(Count("select count(*) from sqlite_master where name='ScanSettings';"), 0);
}

TEST_F(FrontDoorTest, RefusedListRowRollsTheWholeSectionBack) {
  DWORD dwError = 0;
  const SCAN_SETTINGS first = ScanSample(2);
  ASSERT_TRUE(DBSetPolicySettings(3, SECTION_SCAN_SETTINGS, &first, nullptr, &dwError));
  Exec("create trigger RefuseExclusion before insert on ScanExclusion when NEW.Path = '" +
       polsett_test::EncodedText(u"C:\\Daten\\\u00fcber\\31") +
       "' begin select RAISE(ABORT, 'exclusion refused'); end;");
  const SCAN_SETTINGS second = ScanSample(3);
  dwError = 77;
  EXPECT_FALSE(DBSetPolicySettings(3, SECTION_SCAN_SETTINGS, &second, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("exclusion refused"), std::string::npos);
  EXPECT_NE(NewLog().find("SetScanSetting failed."), std::string::npos);
  const auto pRead = GetSection<SCAN_SETTINGS>(3, SECTION_SCAN_SETTINGS, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_TRUE(*pRead == first);
}

TEST_F(FrontDoorTest, TwoThreadsWritingTwoPoliciesBothSucceed) {
  const auto writeRounds = [](WORD wPolicy, BOOL* pbAll) {
    *pbAll = TRUE;
    for (int nSeed = 1; nSeed <= 6; ++nSeed) {
      const EMAIL_SETTINGS record = EmailSample(nSeed + wPolicy);
      DWORD dwError = 77;
      if (!DBSetPolicySettings(wPolicy, SECTION_EMAIL_SETTINGS, &record, nullptr, &dwError) ||
          dwError != 0)
        *pbAll = FALSE;
    }
  };
  BOOL bFirst = FALSE;
  BOOL bSecond = FALSE;
  std::thread first(writeRounds, WORD{6}, &bFirst);
  std::thread second(writeRounds, WORD{7}, &bSecond);
  first.join();
  second.join();
  EXPECT_TRUE(bFirst);
  EXPECT_TRUE(bSecond);
  DWORD dwError = 0;
  for (WORD wPolicy : {WORD{6}, WORD{7}}) {
    const auto pRead = GetSection<EMAIL_SETTINGS>(wPolicy, SECTION_EMAIL_SETTINGS, &dwError);
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(*pRead == EmailSample(6 + wPolicy));
  }
}

// Section 7's filters read and write one exclusion list alone, the reads
// without the main table's test; a filter that selects neither list does
// nothing.
TEST_F(FrontDoorTest, WebSecurityExclusionListsAlone) {
  POLICY_SETTINGS_FILTER browsPhish;
  browsPhish.byBrowsPhishExclusions = 1;
  browsPhish.byWebCatExclusions = 1;  // not looked at
  POLICY_SETTINGS_FILTER webCat;
  webCat.byWebCatExclusions = 1;
  POLICY_SETTINGS_FILTER neither;
  DWORD dwError = 77;
  // No main row anywhere: the lists read as empty where the whole section
  // is refused.
  const auto pNone =
      GetSection<std::vector<std::string>>(3, SECTION_WEBSECURITY_SETTINGS, &dwError, &browsPhish);
  ASSERT_NE(pNone, nullptr) << NewLog();
  EXPECT_TRUE(pNone->empty());
  EXPECT_EQ(GetSection<WEBSECURITY_SETTINGS>(3, SECTION_WEBSECURITY_SETTINGS, &dwError), nullptr);
  EXPECT_EQ(dwError, 11u);
  // The lists replace those of the whole section written first.
  MakeWebCatalogue(Db());
  const WEBSECURITY_SETTINGS whole = WebSample(1);
  ASSERT_TRUE(DBSetPolicySettings(3, SECTION_WEBSECURITY_SETTINGS, &whole, nullptr, &dwError));
  const WEBSECURITY_SETTINGS sample = WebSample(2);
  dwError = 77;
  ASSERT_TRUE(DBSetPolicySettings(3, SECTION_WEBSECURITY_SETTINGS, &sample.vtBrowsPhishExclURLs,
                                  &browsPhish, &dwError))
      << NewLog();
  EXPECT_EQ(dwError, 0u);
  ASSERT_TRUE(DBSetPolicySettings(3, SECTION_WEBSECURITY_SETTINGS, &sample.vtWebCatExclusions,
                                  &webCat, &dwError));
  const auto pURLs =
      GetSection<std::vector<std::string>>(3, SECTION_WEBSECURITY_SETTINGS, &dwError, &browsPhish);
  ASSERT_NE(pURLs, nullptr) << NewLog();
  EXPECT_EQ(*pURLs, sample.vtBrowsPhishExclURLs);
  const auto pSites = GetSection<std::vector<RESTRICTED_WEBSITES>>(3, SECTION_WEBSECURITY_SETTINGS,
                                                                   &dwError, &webCat);
  ASSERT_NE(pSites, nullptr);
  EXPECT_EQ(*pSites, sample.vtWebCatExclusions);
  // Neither list: TRUE with nothing read or written.
  const std::vector<std::string> other = {"other.example"};
  dwError = 77;
  EXPECT_TRUE(DBSetPolicySettings(3, SECTION_WEBSECURITY_SETTINGS, &other, &neither, &dwError));
  EXPECT_EQ(dwError, 0u);
  void* pvData = &pvData;
  EXPECT_TRUE(DBGetPolicySettings(3, SECTION_WEBSECURITY_SETTINGS, &pvData, &neither, &dwError));
  EXPECT_EQ(pvData, nullptr);
  const auto pKept =
      GetSection<std::vector<std::string>>(3, SECTION_WEBSECURITY_SETTINGS, &dwError, &browsPhish);
  ASSERT_NE(pKept, nullptr);
  EXPECT_EQ(*pKept, sample.vtBrowsPhishExclURLs);
}

// --- Filters, on the library's table with sections 5, 7 and 9 connected to
// stubs that count their calls.

int g_nStubCalls = 0;

BOOL StubRead(void*, WORD, const POLICY_SETTINGS_FILTER&, DWORD* pdwError) {
  ++g_nStubCalls;
  *pdwError = 0;
  return TRUE;
}

BOOL StubWrite(CppSQLite3DB*, const void*, WORD, const POLICY_SETTINGS_FILTER&, DWORD* pdwError) {
  ++g_nStubCalls;
  *pdwError = 0;
  return TRUE;
}

std::vector<polsett::SectionFacts> StubbedSections(std::initializer_list<DWORD> ids) {
  std::vector<polsett::SectionFacts> rows(polsett::Sections().begin(), polsett::Sections().end());
  for (polsett::SectionFacts& facts : rows) {
    for (DWORD dwId : ids) {
      if (facts.dwId != dwId) continue;
      facts.whole.pfnRead = &StubRead;
      facts.whole.pfnWrite = &StubWrite;
    }
  }
  return rows;
}

TEST_F(FrontDoorTest, FiltersThatSelectNothingSucceedWithoutARecord) {
  const std::vector<polsett::SectionFacts> rows = StubbedSections({5, 7, 9});
  const polsett::SectionTable table(rows.data(), rows.size());
  DWORD dwError = 0;
  Exec("create table IDSIPSSettings (PolicyId integer);");
  Exec("insert into IDSIPSSettings values (8);");
  struct Case {
    DWORD dwId;
    POLICY_SETTINGS_FILTER filter;
  };
  POLICY_SETTINGS_FILTER idsIpsOther;
  idsIpsOther.byIdsIpsPart = 3;
  POLICY_SETTINGS_FILTER webSecNeither;
  webSecNeither.byCustomApps = 1;  // looked at by section 8 only
  POLICY_SETTINGS_FILTER devCtrlAny;
  devCtrlAny.byIdsIpsPart = 1;
  const Case cases[] = {{5, idsIpsOther}, {7, webSecNeither}, {9, devCtrlAny}};
  for (const Case& c : cases) {
    void* pvData = &pvData;
    dwError = 77;
    EXPECT_TRUE(polsett::GetPolicySettingsFromDB(table, 3, c.dwId, &pvData, &c.filter, &dwError))
        << c.dwId << NewLog();
    EXPECT_EQ(pvData, nullptr);
    EXPECT_EQ(dwError, 0u);
    dwError = 77;
    const int nRecord = 0;
    EXPECT_TRUE(
        polsett::SetPolicySettingsToDB(table, &dwError, &nRecord, &Db(), 3, c.dwId, &c.filter));
    EXPECT_EQ(dwError, 0u);
  }
  EXPECT_EQ(g_nStubCalls, 0);
  // Section 9 with a filter made no table; the others made their sections'.
  EXPECT_EQ(Count("select count(*) from sqlite_master where name='DcSettings';"), 0);
  EXPECT_EQ(Count("select count(*) from sqlite_master where name='WebSecSettings';"), 1);
  // The IDS/IPS test still runs: without a row of any policy it refuses.
  Exec("delete from IDSIPSSettings;");
  void* pvData = nullptr;
  EXPECT_FALSE(polsett::GetPolicySettingsFromDB(table, 3, 5, &pvData, &cases[0].filter, &dwError));
  EXPECT_EQ(dwError, 11u);
}

}  // namespace
