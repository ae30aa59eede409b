// The sections of web security, update, general settings, patch management
// and the five schedules, each through the front door's part: written,
// read back, written again over one main row; refused without a main row;
// rolled back whole when a write fails half-way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grppol/schema.h"
#include "polsett/sections/general_section.h"
#include "polsett/sections/patch_section.h"
#include "polsett/sections/schedule_sections.h"
#include "polsett/sections/update_section.h"
#include "polsett/sections/websec_section.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// The exclusion filters of the front door: one list stands for the section.
BOOL SetBrowsPhishOnly(CppSQLite3DB* pDB, const std::vector<std::string>* pvtUrls, WORD wPolicyId,
                       DWORD* pdwError) {
  // Only the browsing and phishing list is written, with an empty site list. The first flag goes
  // with the URL list and the second with the site list, so 1, 0 selects the URLs alone.
  const std::vector<RESTRICTED_WEBSITES> vtNone;
  return SetWebSecurityExclusions(&vtNone, pvtUrls, pDB, wPolicyId, 1, 0, pdwError);
}
BOOL GetBrowsPhishOnly(std::vector<std::string>* pvtUrls, WORD wPolicyId, DWORD* pdwError) {
  // The site list read here is discarded.
  std::vector<RESTRICTED_WEBSITES> vtScratch;
  return GetWebSecurityExclusions(pvtUrls, pdwError, wPolicyId, 1, 0, &vtScratch);
}
BOOL SetWebCatOnly(CppSQLite3DB* pDB, const std::vector<RESTRICTED_WEBSITES>* pvtSites,
                   WORD wPolicyId, DWORD* pdwError) {
  const std::vector<std::string> vtNone;
  return SetWebSecurityExclusions(pvtSites, &vtNone, pDB, wPolicyId, 0, 1, pdwError);
}
BOOL GetWebCatOnly(std::vector<RESTRICTED_WEBSITES>* pvtSites, WORD wPolicyId, DWORD* pdwError) {
  std::vector<std::string> vtScratch;
  return GetWebSecurityExclusions(&vtScratch, pdwError, wPolicyId, 0, 1, pvtSites);
}
BOOL SetBothExclusions(CppSQLite3DB* pDB, const WEBSECURITY_SETTINGS* p, WORD wPolicyId,
                       DWORD* pdwError) {
  return SetWebSecurityExclusions(&p->vtWebCatExclusions, &p->vtBrowsPhishExclURLs, pDB, wPolicyId,
                                  1, 1, pdwError);
}

std::vector<std::string> BrowsPhishSample(int nSeed) {
  return WebSample(nSeed).vtBrowsPhishExclURLs;
}
// A copy of the first entry is added with the first character of its URL changed to 'X'. Two
// entries that differ only in their URL must then both survive. front() needs the sample list to
// be non-empty.
std::vector<RESTRICTED_WEBSITES> WebCatSample(int nSeed) {
  std::vector<RESTRICTED_WEBSITES> vt = WebSample(nSeed).vtWebCatExclusions;
  vt.push_back(vt.front());
  vt.back().URL[0] = 'X';
  return vt;
}

// One reader and writer pair, its record type erased.
struct SectionCase {
  std::string strName;
  std::string strMainTable;
  std::function<void(WORD)> prepare;             // rows another section must hold first
  std::function<BOOL(WORD, int, DWORD*)> write;  // the sample of a seed
  std::function<BOOL(WORD, int, DWORD*)> read;   // and expects that sample
};

class PolsettSectionsTest : public PolsettTest {
 protected:
  // The web-category catalogue is made before each test. The web sections read their categories
  // from it (see the last test).
  void SetUp() override {
    PolsettTest::SetUp();
    MakeWebCatalogue(Db());
  }

  // The typed writer and reader are wrapped in lambdas that capture by value, so the case outlives
  // this call. The writer writes the sample of a seed, and the reader compares what it reads
  // against the sample of the same seed.
  template <typename R>
  SectionCase Case(const char* pszName, DWORD dwMainTableId, const char* pszMainTable,
                   BOOL (*pfnWrite)(CppSQLite3DB*, const R*, WORD, DWORD*),
                   BOOL (*pfnRead)(R*, WORD, DWORD*), R (*pfnSample)(int),
                   std::function<void(WORD)> prepare = nullptr) {
    SectionCase c;
    c.strName = pszName;
    c.strMainTable = pszMainTable;
    // A no-op stands in for a missing prepare step, so callers can always call it.
    c.prepare = prepare ? prepare : [](WORD) {};
    c.write = [=](WORD wPolicyId, int nSeed, DWORD* pdwError) {
      return WriteSection(PolicyTable(dwMainTableId), pfnWrite, pfnSample(nSeed), wPolicyId,
                          pdwError);
    };
    c.read = [=](WORD wPolicyId, int nSeed, DWORD* pdwError) {
      R record;
      const BOOL bOk = ReadSection(pfnRead, &record, wPolicyId, pdwError);
      if (bOk) {
        // The record is compared only when the read succeeds. A failed read is reported by the
        // caller through the returned value.
        EXPECT_TRUE(record == pfnSample(nSeed)) << pszName << " seed " << nSeed;
      }
      return bOk;
    };
    return c;
  }

  // The returned step writes seed 1 of another case. The exclusion lists and the patch schedule
  // use it so that they find the WebSecSettings or pm_settings row they need.
  std::function<void(WORD)> Writes(const SectionCase& c) {
    return [this, c](WORD wPolicyId) {
      DWORD dwError = 0;
      ASSERT_TRUE(c.write(wPolicyId, 1, &dwError)) << c.strName << "\n" << NewLog();
    };
  }

  // The list is built anew on each call, and its order matters: index 3 is taken as the update
  // case below.
  std::vector<SectionCase> Sections() {
    const SectionCase web = Case("web security", POLSETT_TABLE_ID_WEBSEC_SETTINGS, "WebSecSettings",
                                 &SetWebSecuritySetting, &GetWebSecuritySetting, &WebSample);
    const SectionCase patch =
        Case("patch management", POLSETT_TABLE_ID_PM_SETTINGS, "pm_settings",
             &SetPatchManagementSetting, &GetPatchManagementSetting, &PatchSample);
    return {
        web,
        Case("browsing/phishing exclusions", POLSETT_TABLE_ID_WEBSEC_SETTINGS, "WebSecSettings",
             &SetBrowsPhishOnly, &GetBrowsPhishOnly, &BrowsPhishSample, Writes(web)),
        Case("web-category exclusions", POLSETT_TABLE_ID_WEBSEC_SETTINGS, "WebSecSettings",
             &SetWebCatOnly, &GetWebCatOnly, &WebCatSample, Writes(web)),
        Case("update", POLSETT_TABLE_ID_UPDATE_SETTINGS, "UpdateSettings", &SetUpdateSetting,
             &GetUpdateSetting, &UpdateSample),
        Case("general", POLSETT_TABLE_ID_GENERAL_SETTINGS, "GeneralSettings", &SetGeneralSetting,
             &GetGeneralSetting, &GeneralSample),
        patch,
        Case("client scan", POLSETT_TABLE_ID_SCHEDULE_SCAN_SETTINGS, "ScheduleScanSettings",
             &SetScheduleClientScanSetting, &GetScheduleClientScanSetting, &ClientScanSample),
        Case("application scan", POLSETT_TABLE_ID_SCHEDULE_APP_SCAN_SETTINGS,
             "ScheduleAppScanSettings", &SetScheduleAppScanSetting, &GetScheduleAppScanSetting,
             &AppScanSample),
        Case("tune-up", POLSETT_TABLE_ID_SCHEDULE_TUNEUP_SETTINGS, "ScheduleTuneupSettings",
             &SetScheduleTuneupSetting, &GetScheduleTuneupSetting, &TuneupSample),
        Case("vulnerability scan", POLSETT_TABLE_ID_SCHEDULE_VULSCAN_SETTINGS,
             "ScheduleVulScanSettings", &SetScheduleVulScanSetting, &GetScheduleVulScanSetting,
             &VulScanSample),
        Case("patch schedule", POLSETT_TABLE_ID_SCHEDULE_PM_SETTINGS, "schedule_pm_Settings",
             &SetSchedulePatchManagementSetting, &GetSchedulePatchManagementSetting,
             &PatchScheduleSample, Writes(patch)),
    };
  }

  int Rows(const std::string& strTable, WORD wPolicyId) {
    return Count("select count(*) from " + strTable +
                 " where PolicyId=" + std::to_string(wPolicyId) + ";");
  }
};

// For policy 3, seed 2 inserts and seed 1 updates. Each section must end with exactly one main
// row.
TEST_F(PolsettSectionsTest, EverySectionRoundTripsOverOneMainRow) {
  for (const SectionCase& c : Sections()) {
    c.prepare(3);
    for (int nSeed : {2, 1}) {  // an insert, then an update
      DWORD dwError = 77;
      ASSERT_TRUE(c.write(3, nSeed, &dwError)) << c.strName << "\n" << NewLog();
      EXPECT_EQ(dwError, 0u) << c.strName;
      dwError = 77;
      ASSERT_TRUE(c.read(3, nSeed, &dwError)) << c.strName << "\n" << NewLog();
      EXPECT_EQ(dwError, 0u) << c.strName;
    }
    EXPECT_EQ(Rows(c.strMainTable, 3), 1) << c.strName;
  }
  // Another policy's rows are its own.
  const SectionCase update = Sections()[3];
  DWORD dwError = 0;
  ASSERT_TRUE(update.write(4, 0, &dwError));
  EXPECT_TRUE(update.read(3, 1, &dwError)) << NewLog();
}

// Each section is written for policy 2 and read for policy 5, which has no main row. The read must
// fail with error 1 and log a row count of 0. The exclusion cases are skipped.
TEST_F(PolsettSectionsTest, PolicyWithoutMainRowIsRefused) {
  for (const SectionCase& c : Sections()) {
    c.prepare(2);
    DWORD dwError = 0;
    ASSERT_TRUE(c.write(2, 1, &dwError)) << c.strName << "\n" << NewLog();
    if (c.strName.find("exclusions") != std::string::npos) continue;  // lists only
    const size_t nLogStart = NewLog().size();
    dwError = 77;
    EXPECT_FALSE(c.read(5, 1, &dwError)) << c.strName;
    EXPECT_EQ(dwError, 1u) << c.strName;
    EXPECT_NE(NewLog().find("Invalid row count (0).", nLogStart), std::string::npos) << c.strName;
  }
}

// A write that fails after some of its rows leaves none of them: the
// section is written whole or not at all.
TEST_F(PolsettSectionsTest, WriteFailingHalfWayLeavesNothing) {
  // Each case holds the write, the table whose trigger refuses inserts, and the tables that must
  // end with no rows for the policy.
  struct Case {
    const char* pszName;
    WORD wPolicyId;
    std::function<BOOL(DWORD*)> write;
    const char* pszRefusingTable;
    std::vector<std::string> vtTablesLeftEmpty;
  };
  const WEBSECURITY_SETTINGS web = WebSample(1);
  const UPDATE_SETTINGS update = UpdateSample(2);
  // The web security write is refused at the internet-access URL table, after its main row and
  // other lists. The two-list write for policy 7 is refused at the web-category exclusions, after
  // the browsing list. The update write is refused at UpdateURLs, after UpdateSettings.
  const Case cases[] = {
      {"web security",
       6,
       [&](DWORD* pdw) {
         return WriteSection(PolicyTable(POLSETT_TABLE_ID_WEBSEC_SETTINGS), &SetWebSecuritySetting,
                             web, 6, pdw);
       },
       "WebSecInternetAccessUrlExclusion",
       {"WebSecSettings", "WebSecWebCategories", "WebSecBrowsPhishUrlExclusion",
        "WebSecWebCategoriesExclusion", "WebSecRestrictedSites",
        "WebSecInternetAccessTimeSettings"}},
      {"both exclusion lists",
       7,
       [&](DWORD* pdw) {
         return WriteSection(PolicyTable(POLSETT_TABLE_ID_WEBSEC_SETTINGS), &SetBothExclusions, web,
                             7, pdw);
       },
       "WebSecWebCategoriesExclusion",
       {"WebSecBrowsPhishUrlExclusion"}},
      {"update",
       6,
       [&](DWORD* pdw) {
         return WriteSection(PolicyTable(POLSETT_TABLE_ID_UPDATE_SETTINGS), &SetUpdateSetting,
                             update, 6, pdw);
       },
       "UpdateURLs",
       {"UpdateSettings"}},
  };
  DWORD dwError = 0;
  // Every table with an id from WEBSEC_SETTINGS through UPDATE_URLS is created, plus the
  // internet-access URL exclusion table.
  for (DWORD dwId = POLSETT_TABLE_ID_WEBSEC_SETTINGS; dwId <= POLSETT_TABLE_ID_UPDATE_URLS; ++dwId)
    ASSERT_TRUE(CreatePolicySettingTable(&Db(), dwId, &dwError));
  ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_URL_EXCLUSION,
                                       &dwError));
  // Policy 7 gets its main row first, since the two-list write needs one.
  Exec("insert into WebSecSettings values (7, 0, 0, 0, 0, 0, 0, 0, 1);");
  for (const Case& c : cases) {
    // The RAISE(ABORT) makes the insert fail, and its message must then show up in the log.
    Exec(std::string("create trigger Refuse before insert on ") + c.pszRefusingTable +
         " begin select RAISE(ABORT, 'row refused'); end;");
    const size_t nLogStart = NewLog().size();
    dwError = 77;
    EXPECT_FALSE(c.write(&dwError)) << c.pszName;
    EXPECT_EQ(dwError, 1u) << c.pszName;
    EXPECT_NE(NewLog().find("row refused", nLogStart), std::string::npos) << c.pszName;
    for (const std::string& strTable : c.vtTablesLeftEmpty)
      EXPECT_EQ(Rows(strTable, c.wPolicyId), 0) << c.pszName << " " << strTable;
    // The trigger is dropped so that the next case refuses only its own table.
    Exec("drop trigger Refuse;");
  }
}

// List tables a writer finds missing are created (without a delete) and
// filled; a present but empty one reads as an empty list.
TEST_F(PolsettSectionsTest, MissingListTablesAreCreatedAndEmptyOnesReadEmpty) {
  // Policy 8 is written on a fresh database, where none of the list tables exist yet.
  DWORD dwError = 0;
  ASSERT_TRUE(WriteSection(PolicyTable(POLSETT_TABLE_ID_WEBSEC_SETTINGS), &SetWebSecuritySetting,
                           WebSample(3), 8, &dwError))
      << NewLog();
  const std::string strLog = NewLog();
  for (const char* pszTable :
       {"WebSecWebCategories", "WebSecBrowsPhishUrlExclusion", "WebSecWebCategoriesExclusion",
        "WebSecRestrictedSites", "WebSecInternetAccessUrlExclusion"})
    EXPECT_NE(strLog.find(std::string(pszTable) + " table does not exist. So creating it."),
              std::string::npos)
        << pszTable;
  // The access times are created without the line.
  EXPECT_EQ(strLog.find("WebSecInternetAccessTimeSettings table does not exist"),
            std::string::npos);
  // No delete statement is logged, so the tables the writer created were not cleared first.
  EXPECT_EQ(strLog.find("delete from"), std::string::npos);
  WEBSECURITY_SETTINGS read;
  ASSERT_TRUE(ReadSection(&GetWebSecuritySetting, &read, 8, &dwError)) << NewLog();
  EXPECT_TRUE(read == WebSample(3));

  // Policy 9 has its main row and empty list tables.
  Exec("insert into WebSecSettings values (9, 1, 1, 1, 1, 1, 1, 0, 1);");
  WEBSECURITY_SETTINGS empty;
  ASSERT_TRUE(ReadSection(&GetWebSecuritySetting, &empty, 9, &dwError)) << NewLog();
  EXPECT_TRUE(empty.vtBrowsPhishExclURLs.empty());
  EXPECT_TRUE(empty.vtWebCatExclusions.empty());
  EXPECT_TRUE(empty.vtRestrictedSites.empty());
  EXPECT_TRUE(empty.stInternetAccess.vtAccessTimes.empty());
  EXPECT_TRUE(empty.stInternetAccess.vtInternetAccessExclURLs.empty());
  // The categories come from the catalogue made in SetUp, not from the list tables.
  EXPECT_EQ(empty.vtWebCategories.size(), 3u);  // the catalogue, with its defaults
}

}  // namespace
