// The DLP settings section through the front door's part: the catalogues
// seeded by the preconfigured policy, the statuses of the seven lists, and
// the reader's table tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dlp_test_data.h"
#include "grppol/schema.h"
#include "polsett/dlp/dlp_section.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"

namespace {

using polsett_test::CDataTree;
using polsett_test::Describe;
using polsett_test::FileType;
using polsett_test::PolicyTable;

DLP_APPLICATION_STATUS App(DWORD dwId, const char* pszName, BYTE byPlatform, BYTE byStatus,
                           std::vector<std::string> vtIds) {
  DLP_APPLICATION_STATUS app;
  app.LocalAppId = dwId;
  app.AppName = pszName;
  app.Platform = byPlatform;
  app.status = byStatus;
  app.vtApplicationId = std::move(vtIds);
  return app;
}

// The preconfigured policy's record, from which the catalogues come.
DLP_SETTINGS Preconfigured() {
  DLP_SETTINGS settings;
  settings.EnableDLP = 1;
  settings.MntrPrinter = 1;
  settings.Action = 3;
  settings.MatchCase = 1;
  DLP_APP_CATEGORY_STATUS browsers;
  browsers.CategoryId = 1;
  browsers.CategoryName = "Browsers";
  browsers.vtApplications = {App(100, "Zeta", 2, 1, {"A", "B"}), App(101, "alpha", 1, 2, {"C"}),
                             App(102, "NoIds", 1, 1, {})};
  DLP_APP_CATEGORY_STATUS mail;
  mail.CategoryId = 2;
  mail.CategoryName = "Mail";
  mail.vtApplications = {App(200, "mailer", 1, 0, {"M"})};
  settings.vtAppCategories = {browsers, mail};
  DLP_CATEGORY_STATUS documents;
  documents.Id = 1;
  documents.Name = "Documents";
  documents.vtFileTypes = {FileType(10, "Word", 1, {"application/msword", "application/rtf"}),
                           FileType(11, "Pdf", 0, {"application/pdf"})};
  DLP_CATEGORY_STATUS custom;
  custom.Id = 5;
  custom.Name = "Custom";
  custom.vtFileTypes = {FileType(500, "Stale", 1, {})};
  settings.vtFileTypeCategories = {documents, custom};
  settings.vtCDataCategories = CDataTree();
  settings.vtDictionaries = polsett_test::DictionaryStatuses();
  return settings;
}

std::string Describe(const std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories) {
  std::string strText;
  for (const DLP_APP_CATEGORY_STATUS& category : vtCategories) {
    if (!strText.empty()) strText += ' ';
    strText += category.CategoryName + ":" + std::to_string(category.status) + "[";
    for (size_t i = 0; i < category.vtApplications.size(); ++i) {
      const DLP_APPLICATION_STATUS& app = category.vtApplications[i];
      strText += (i ? "," : "") + app.AppName + ":" + std::to_string(app.status) + "/p" +
                 std::to_string(app.Platform) + "{";
      for (size_t j = 0; j < app.vtApplicationId.size(); ++j)
        strText += (j ? "," : "") + app.vtApplicationId[j];
      strText += "}";
    }
    strText += "]";
  }
  return strText;
}

class DlpSectionTest : public polsett_test::PolsettTest {
 protected:
  BOOL Write(const DLP_SETTINGS& settings, WORD wPolicyId, DWORD* pdwError) {
    return WriteSection(PolicyTable(POLSETT_TABLE_ID_DLP_SETTINGS), &SetDLPSetting, settings,
                        wPolicyId, pdwError);
  }
  DLP_SETTINGS Read(WORD wPolicyId) {
    DLP_SETTINGS settings;
    DWORD dwError = 99;
    EXPECT_TRUE(ReadSection(&GetDLPSetting, &settings, wPolicyId, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    return settings;
  }
  // Seeds with the preconfigured policy, then fills the lists that only
  // their own exports fill: dictionaries and the administrator's lists.
  void Seed() {
    DWORD dwError = 99;
    ASSERT_TRUE(Write(Preconfigured(), 0, &dwError)) << dwError;
    polsett_test::FillDictionaries(Db());
    Exec("insert into DlpGlobalDomainWhiteList values (1, 'example.com'), (2, NULL), (3, 'x.org');");
    Exec("insert into DlpGlobalAppWhiteList values (1, 'a.exe', 'Alpha', 'id-1', 1), "
         "(2, 'b.exe', 'Beta', 'id-2', 1), (3, 'c.exe', 'Gamma', 'id-3', 1);");
    Exec("insert into DlpGlobalNetShareWhiteList values (1, '\\\\srv\\a', 1), (2, '\\\\srv\\b', 0), "
         "(3, '\\\\srv\\c', NULL);");
    Exec("insert into DlpGlobalCustomFileTypes values (501, 'Mine'), (502, NULL), (503, 'Yours');");
  }
};

TEST_F(DlpSectionTest, PreconfiguredPolicySeedsTheCatalogues) {
  Seed();
  EXPECT_EQ(Text("select group_concat(LocalAppId || ApplicationId, ' ') from (select * from "
                 "DlpGlobalApplications order by LocalAppId, ApplicationId);"),
            "100A 100B 101C 200M");  // an application without identifiers leaves no row
  EXPECT_EQ(Count("select count(*) from DlpGlobalFileTypes where FileTypeId=10;"), 2);
  EXPECT_EQ(Count("select count(*) from DlpGlobalFileTypeCat;"), 2);
  EXPECT_EQ(Count("select count(*) from DlpGlobalCDataSubCat;"), 3);
  // Country 2 is shared by two sub-categories: one row, two map rows.
  EXPECT_EQ(Count("select count(*) from DlpGlobalCDataCountry;"), 2);
  EXPECT_EQ(Count("select count(*) from DlpGlobalCDataCountryMap where CountryId=2;"), 2);

  const DLP_SETTINGS read = Read(0);
  EXPECT_EQ(read.EnableDLP, 1);
  EXPECT_EQ(read.MntrPrinter, 1);
  EXPECT_EQ(read.Action, 3u);
  EXPECT_EQ(read.MatchCase, 1);
  // Applications in case-insensitive name order, one entry a LocalAppId with
  // all its identifiers; the application status is kept as it was, 2 too.
  EXPECT_EQ(Describe(read.vtAppCategories),
            "Browsers:0[alpha:2/p1{C},Zeta:1/p2{A,B}] Mail:0[mailer:0/p1{M}]");
  EXPECT_EQ(Describe(read.vtFileTypeCategories[0].vtFileTypes), "10 Word:1 11 Pdf:0");
  // The stale custom type was not stored; the administrator's list is read.
  EXPECT_EQ(Describe(read.vtFileTypeCategories[1].vtFileTypes), "501 Mine:0 502 :0 503 Yours:0");
  EXPECT_EQ(Describe(read.vtCDataCategories),
            "PII:1[SSN:1(US:1,GB:0),Passport:0(GB:1)] Finance:0[IBAN:1()]");
  EXPECT_EQ(Describe(read.vtDictionaries),
            "1 Finance:1 300 <iban\nswift> 2 Health:0 256 <> 3 Legal:0 1000 <nda>");
  EXPECT_NE(NewLog().find("******* Here in else."), std::string::npos);
}

// Each group is seeded only when its first table is missing; a policy
// other than the preconfigured one fails then, and leaves nothing.
struct SeedCase {
  const char* pszGroup;
  std::vector<DWORD> vtOtherGroups;  // created beforehand, empty
  std::vector<const char*> vtSeeded;
};

class DlpSeedingTest : public DlpSectionTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(DlpSeedingTest, PreconfiguredPolicyOnlySeedsAMissingGroup) {
  const SeedCase& c = GetParam();
  DWORD dwError = 0;
  for (DWORD dwId : c.vtOtherGroups) ASSERT_TRUE(CreateGlobalTable(&Db(), dwId, &dwError));
  EXPECT_FALSE(Write(Preconfigured(), 3, &dwError));
  EXPECT_EQ(dwError, 4u);
  EXPECT_NE(NewLog().find(std::string(c.pszGroup) + " table does not exist. So returning FALSE."),
            std::string::npos);
  for (const char* pszTable : c.vtSeeded) EXPECT_FALSE(Db().hasTable(pszTable)) << pszTable;
  EXPECT_FALSE(Db().hasTable("DlpSettings"));

  ASSERT_TRUE(Write(Preconfigured(), 0, &dwError)) << dwError;
  EXPECT_NE(NewLog().find(std::string(c.pszGroup) +
                          " table does not exist. So creating it (POLICY_ID_PRECONFIG)."),
            std::string::npos);
  for (const char* pszTable : c.vtSeeded) EXPECT_TRUE(Db().hasTable(pszTable)) << pszTable;
  EXPECT_GT(Count(std::string("select count(*) from ") + c.pszGroup + ";"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, DlpSeedingTest,
    ::testing::Values(
        SeedCase{"DlpGlobalAppCat",
                 {65, 66, 68, 69, 70, 71},
                 {"DlpGlobalAppCat", "DlpGlobalApplications", "DlpGlobalAppWhiteList",
                  "DlpGlobalDomainWhiteList", "DlpGlobalCustomFileTypes",
                  "DlpGlobalNetShareWhiteList"}},
        SeedCase{"DlpGlobalFileTypeCat",
                 {63, 64, 88, 89, 92, 93, 68, 69, 70, 71},
                 {"DlpGlobalFileTypeCat", "DlpGlobalFileTypes"}},
        SeedCase{"DlpGlobalCDataCat",
                 {63, 64, 88, 89, 92, 93, 65, 66},
                 {"DlpGlobalCDataCat", "DlpGlobalCDataSubCat", "DlpGlobalCDataCountry",
                  "DlpGlobalCDataCountryMap"}}),
    [](const ::testing::TestParamInfo<SeedCase>& info) { return std::string(info.param.pszGroup); });

TEST_F(DlpSectionTest, PresentButEmptyCatalogueIsNotSeeded) {
  DWORD dwError = 0;
  for (DWORD dwId : {63, 64, 88, 89, 92, 93})
    ASSERT_TRUE(CreateGlobalTable(&Db(), dwId, &dwError)) << dwId;
  ASSERT_TRUE(Write(Preconfigured(), 0, &dwError)) << dwError;
  EXPECT_EQ(Count("select count(*) from DlpGlobalAppCat;"), 0);
  EXPECT_EQ(NewLog().find("DlpGlobalAppCat table does not exist."), std::string::npos);
  EXPECT_TRUE(Read(0).vtAppCategories.empty());
  // The selections are stored all the same, and the other groups seeded.
  EXPECT_EQ(Count("select count(*) from DlpAppSettings where PolicyId=0;"), 3);
  EXPECT_EQ(Count("select count(*) from DlpGlobalFileTypeCat;"), 2);
}

// A policy's statuses, one list a case: entry 0 selected (1), entry 1 with
// status 2, which only the applications keep.
struct StatusCase {
  const char* pszList;
  std::function<BYTE&(DLP_SETTINGS&, size_t)> status;
  BYTE bySecondReadsBack;
};

class DlpStatusTest : public DlpSectionTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(DlpStatusTest, RoundTrip) {
  const StatusCase& c = GetParam();
  Seed();
  DLP_SETTINGS settings = Read(0);
  c.status(settings, 0) = 1;
  c.status(settings, 1) = 2;
  DWORD dwError = 99;
  ASSERT_TRUE(Write(settings, 3, &dwError)) << dwError;
  DLP_SETTINGS read = Read(3);
  EXPECT_EQ(c.status(read, 0), 1);
  EXPECT_EQ(c.status(read, 1), c.bySecondReadsBack);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DlpStatusTest,
    ::testing::Values(
        StatusCase{"Applications",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& {
                     return s.vtAppCategories[0].vtApplications[i].status;
                   },
                   2},
        StatusCase{"FileTypes",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& {
                     return s.vtFileTypeCategories[0].vtFileTypes[i].status;
                   },
                   0},
        StatusCase{"CustomFileTypes",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& {
                     return s.vtFileTypeCategories[1].vtFileTypes[i].status;
                   },
                   0},
        StatusCase{"ConfDataCategories",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& { return s.vtCDataCategories[i].status; },
                   0},
        StatusCase{"ConfDataSubCategories",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& {
                     return s.vtCDataCategories[0].vtSubCategories[i].status;
                   },
                   0},
        StatusCase{"Countries",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& {
                     return s.vtCDataCategories[0].vtSubCategories[0].vtCountries[i].status;
                   },
                   0},
        StatusCase{"Dictionaries",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& { return s.vtDictionaries[i].status; }, 0},
        StatusCase{"Domains",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& { return s.vtDomainWhiteList[i].status; },
                   0},
        StatusCase{"WhiteListApps",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& { return s.vtAppWhiteList[i].status; }, 0},
        StatusCase{"NetShares",
                   [](DLP_SETTINGS& s, size_t i) -> BYTE& { return s.vtNetShareWhiteList[i].status; },
                   0}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.pszList); });

TEST_F(DlpSectionTest, SelectedChildrenOfUnselectedParentsAreStored) {
  Seed();
  EXPECT_EQ(Text("select group_concat(SubCatId) from DlpCDataSubCatSettings where PolicyId=0;"),
            "11,21");
  EXPECT_EQ(Text("select group_concat(SubCatId || ':' || CountryId) from DlpCDataCountrySettings "
                 "where PolicyId=0;"),
            "11:1,12:2");
  EXPECT_EQ(Text("select group_concat(CategoryId) from DlpCDataSettings where PolicyId=0;"), "1");
}

// The statuses and identifiers the reader matches in memory against what a
// look-up of each entry finds, on rows that only a careless match would get
// wrong: another policy's pairs, a country outside the sub-category's map,
// ids that are no integers or lie beyond 32 bits, an identifier of an
// application kept under another category.
TEST_F(DlpSectionTest, InMemoryMatchesEqualOneLookUpPerEntry) {
  Seed();
  DLP_SETTINGS settings = Read(0);
  DWORD dwError = 99;
  ASSERT_TRUE(Write(settings, 3, &dwError)) << dwError;
  // No row selects anything new; most would turn SSN's GB (11:2) on if
  // matched carelessly.
  Exec("insert into DlpCDataCountrySettings values (4, 11, 2), (3, 11, 99), (3, 'x', 2), "
       "(3, 11.5, 2), (3, 4294967307, 2), (3, 11, 4294967298), (3, '11x', 2), (3, 12, 2);");
  Exec("insert into DlpGlobalApplications values (100, 'Zeta', 'D', 2, 2), "
       "('abc', 'Odd', 'E', 2, 1), (4294967396, 'Wide', 'F', 2, 1), (101, 'alpha', 'G', 1, 1);");

  const DLP_SETTINGS read = Read(3);
  int nCountries = 0;
  for (const DLP_CATEGORY_STATUS& category : read.vtCDataCategories) {
    for (const DLP_CATEGORY_STATUS& sub : category.vtSubCategories) {
      for (const DLP_CDATA_COUNTRY_STATUS& country : sub.vtCountries) {
        ++nCountries;
        const int nRows = Count("select count(*) from DlpCDataCountrySettings where PolicyId=3 AND "
                                "SubCatId=" + std::to_string(sub.Id) +
                                " AND CountryId=" + std::to_string(country.CountryId) + ";");
        EXPECT_EQ(country.status, nRows > 0 ? 1 : 0) << sub.Id << ":" << country.CountryId;
      }
    }
  }
  EXPECT_EQ(nCountries, 3);
  int nApps = 0;
  for (const DLP_APP_CATEGORY_STATUS& category : read.vtAppCategories) {
    for (const DLP_APPLICATION_STATUS& app : category.vtApplications) {
      ++nApps;
      std::string strIds;
      for (const std::string& strId : app.vtApplicationId) strIds += (strIds.empty() ? "" : ",") + strId;
      EXPECT_EQ(strIds, Text("select coalesce(group_concat(ApplicationId), '') from (select "
                             "ApplicationId from DlpGlobalApplications where LocalAppId= " +
                             std::to_string(app.LocalAppId) + ");"))
          << app.LocalAppId;
    }
  }
  EXPECT_GE(nApps, 4);
  EXPECT_EQ(Describe(read.vtCDataCategories),
            "PII:1[SSN:1(US:1,GB:0),Passport:0(GB:1)] Finance:0[IBAN:1()]");
  const std::string strApps = Describe(read.vtAppCategories);
  EXPECT_EQ(strApps.rfind("Browsers:0[alpha:2/p1{C,G},Zeta:1/p2{A,B,D}] Mail:0[", 0), 0u) << strApps;
}

// The reader takes each list of the catalogue once and hands it out by
// category; what a category gets must stay what a query of that category
// alone gives, on rows where a careless grouping would differ: names equal
// but for case (ties keep their id order), an entry whose rows disagree, an
// id kept under two categories, a selection row of another category or
// policy, two selection rows of one application, a sub-category's countries
// mapped out of order, and country id 0.
TEST_F(DlpSectionTest, ListsReadOnceGiveEachCategoryWhatItsOwnQueryGives) {
  Seed();
  DWORD dwError = 99;
  ASSERT_TRUE(Write(Read(0), 3, &dwError)) << dwError;
  Exec("insert into DlpGlobalApplications values (104, 'alpha', 'H', 1, 1), "
       "(103, 'ALPHA', 'I', 1, 3), (105, 'beta', 'J', 1, 1), (105, 'Beta2', 'K', 1, 2), "
       "(101, 'omega', 'L', 2, 3), (99, 'Alpha', 'N', 1, 2);");
  Exec("insert into DlpAppSettings values (3, 103, 1, 1), (3, 103, 2, 2), (3, 101, 2, 3), "
       "(4, 104, 1, 1);");
  Exec("insert into DlpGlobalFileTypeCat values (3, 'Archives');");
  Exec("insert into DlpGlobalFileTypes values (12, 'Zip', 'z', 1), (9, 'Aaa', 'a', 1), "
       "(10, 'Word2', 'w', 1), (10, 'Word3', 'w', 3), (11, 'Pdf', 'p', 3);");
  Exec("insert into DlpFileTypeSettings values (3, 11, 3), (3, 12, 3), (4, 9, 1);");
  Exec("insert into DlpGlobalCDataCountry values (3, 'France', 'FR'), (0, 'Nowhere', 'XX');");
  Exec("insert into DlpGlobalCDataCountryMap values (11, 3), (11, 1), (12, 0), (12, 3);");
  Exec("insert into DlpCDataCountrySettings values (3, 11, 3), (3, 12, 0), (4, 12, 3);");

  const DLP_SETTINGS read = Read(3);
  EXPECT_EQ(Describe(read.vtAppCategories),
            "Browsers:0[Alpha:0/p2{N},alpha:2/p1{C,L},ALPHA:1/p3{I},alpha:0/p1{H},beta:0/p1{J,K},"
            "Zeta:1/p2{A,B}] Mail:0[mailer:0/p1{M},omega:2/p3{C,L}]");
  std::string strFileTypes;
  for (const DLP_CATEGORY_STATUS& category : read.vtFileTypeCategories)
    strFileTypes += category.Name + "[" + Describe(category.vtFileTypes) + "] ";
  EXPECT_EQ(strFileTypes,
            "Documents[9 Aaa:0 10 Word:1 11 Pdf:0 12 Zip:0] Archives[10 Word3:0 11 Pdf:1] "
            "Custom[501 Mine:0 502 :0 503 Yours:0] ");
  EXPECT_EQ(Describe(read.vtCDataCategories),
            "PII:1[SSN:1(US:1,GB:0,FR:1),Passport:0(XX:1,GB:1,FR:0)] Finance:0[IBAN:1()]");
}

TEST_F(DlpSectionTest, WhiteListAppsOfOneNameAndPlatformReadAsOne) {
  Seed();
  Exec("insert into DlpGlobalAppWhiteList values (4, 'a2.exe', 'Alpha', 'id-4', 1), "
       "(5, 'a.exe', 'Alpha', 'id-5', 2);");
  const DLP_SETTINGS read = Read(0);
  std::vector<std::string> vtEntries;
  for (const DLP_APP_WHITELIST_STATUS& app : read.vtAppWhiteList) {
    EXPECT_EQ(app.OsPlatformId, 1);  // not read: the constructor's value
    ASSERT_EQ(app.vtApplicationId.size(), 1u);
    vtEntries.push_back(app.ApplicationName);
  }
  EXPECT_EQ(vtEntries, (std::vector<std::string>{"Alpha", "Alpha", "Beta", "Gamma"}));
}

TEST_F(DlpSectionTest, ReadWritesBackTheSameCatalogueSeedingRows) {
  // A read handed back as the preconfigured record of a fresh database
  // seeds the same rows: identifiers "A" and "B" become two rows again.
  Seed();
  DLP_SETTINGS read = Read(0);
  for (DLP_CATEGORY_STATUS& category : read.vtFileTypeCategories)
    for (DLP_FILE_TYPE_STATUS& fileType : category.vtFileTypes) fileType.vtMimeTypes = {"m"};
  SetUp();
  DWORD dwError = 99;
  ASSERT_TRUE(Write(read, 0, &dwError)) << dwError;
  EXPECT_EQ(Text("select group_concat(LocalAppId || ApplicationId, ' ') from (select * from "
                 "DlpGlobalApplications order by LocalAppId, ApplicationId);"),
            "100A 100B 101C 200M");
}

TEST_F(DlpSectionTest, DatabaseWithoutCataloguesReadsEmptyLists) {
  DWORD dwError = 0;
  ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_DLP_SETTINGS, &dwError));
  Exec("insert into DlpSettings values (3, 1,0,0,0,0,0,0,0,0, 0,0,0, 7, 0,0,0,0,0);");
  DLP_SETTINGS settings;
  settings.vtDictionaries.resize(2);
  ASSERT_TRUE(ReadSection(&GetDLPSetting, &settings, 3, &dwError)) << dwError;
  EXPECT_EQ(settings.EnableDLP, 1);
  EXPECT_EQ(settings.Action, 7u);
  EXPECT_TRUE(settings.vtAppCategories.empty());
  EXPECT_TRUE(settings.vtDictionaries.empty());
  EXPECT_TRUE(settings.vtCDataCategories.empty());
  const std::string strLog = NewLog();
  for (const char* pszLine :
       {"TABLE_NAME_DLP_GLOBAL_APP_CAT does not exist.", "TABLE_NAME_DLP_GLOBAL_FILE_TYPE_CAT does not exist.",
        "TABLE_NAME_DLP_DICTIONARY_SETTINGS does not exist.", "TABLE_NAME_DLP_GLOBAL_CDATA_CAT does not exist.",
        "TABLE_NAME_DLP_DOMAIN_WHITELIST_SETTINGS does not exist.",
        "TABLE_NAME_DLP_APP_WHITELIST_SETTINGS does not exist.",
        "TABLE_NAME_DLP_NETWORK_SHARE_WHITELIST_SETTINGS does not exist."})
    EXPECT_NE(strLog.find(pszLine), std::string::npos) << pszLine;
}

TEST_F(DlpSectionTest, ReaderFailures) {
  Seed();
  DLP_SETTINGS settings;
  DWORD dwError = 0;
  EXPECT_FALSE(ReadSection(&GetDLPSetting, &settings, 3, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("Invalid row count (0)."), std::string::npos);

  // An untested table that is missing fails its query.
  Exec("drop table DlpAppSettings;");
  EXPECT_FALSE(ReadSection(&GetDLPSetting, &settings, 0, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_NE(NewLog().find("Query(select LocalAppId,status from DlpAppSettings where PolicyId=0;"),
            std::string::npos);
}

TEST_F(DlpSectionTest, WriterFailureLeavesNothing) {
  Seed();
  // A write that would select no application fails on its categories.
  DLP_SETTINGS settings = Read(0);
  Exec("drop table DlpCDataSettings;");
  Exec("create table DlpCDataSettings (PolicyId integer NOT NULL, CategoryId integer NOT NULL "
       "CHECK (CategoryId > 1));");
  for (DLP_APP_CATEGORY_STATUS& category : settings.vtAppCategories)
    for (DLP_APPLICATION_STATUS& app : category.vtApplications) app.status = 0;
  settings.EnableDLP = 0;
  DWORD dwError = 0;
  EXPECT_FALSE(Write(settings, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("SQL operation failed (Error -> "), std::string::npos);
  // Everything the failed write had done was rolled back.
  EXPECT_EQ(Count("select count(*) from DlpAppSettings where PolicyId=0;"), 3);
  EXPECT_EQ(Count("select EnableDLP from DlpSettings where PolicyId=0;"), 1);
}

// The front door connects the section: the preconfigured policy's write
// seeds, and the read hands out what the section's reader reads.
TEST_F(DlpSectionTest, ThroughTheFrontDoor) {
  const DLP_SETTINGS preconfigured = Preconfigured();
  DWORD dwError = 99;
  ASSERT_TRUE(DBSetPolicySettings(0, SECTION_DLP_SETTINGS, &preconfigured, nullptr, &dwError))
      << dwError;
  const auto pRead = polsett_test::GetSection<DLP_SETTINGS>(0, SECTION_DLP_SETTINGS, &dwError);
  ASSERT_NE(pRead, nullptr) << dwError;
  const DLP_SETTINGS direct = Read(0);
  EXPECT_FALSE(direct.vtCDataCategories.empty());
  EXPECT_EQ(Describe(pRead->vtCDataCategories), Describe(direct.vtCDataCategories));
  EXPECT_EQ(Describe(pRead->vtFileTypeCategories), Describe(direct.vtFileTypeCategories));
  EXPECT_EQ(pRead->vtAppCategories.size(), direct.vtAppCategories.size());
}

}  // namespace
