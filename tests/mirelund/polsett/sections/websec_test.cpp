// The web security section: category access against the catalogue,
// restricted sites and their addresses, URL exclusions, and the failures
// of its reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grppol/schema.h"
#include "polsett/sections/websec_section.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

RESTRICTED_WEBSITES Site(const std::string& strUrl, std::vector<DWORD> vtAddresses = {}) {
  RESTRICTED_WEBSITES site;
  strUrl.copy(site.URL, sizeof(site.URL) - 1);
  site.vtIPAddresses = std::move(vtAddresses);
  return site;
}

class PolsettWebTest : public PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    MakeWebCatalogue(Db());
  }
  void Write(const WEBSECURITY_SETTINGS& s, WORD wPolicyId) {
    DWORD dwError = 77;
    ASSERT_TRUE(WriteSection(PolicyTable(POLSETT_TABLE_ID_WEBSEC_SETTINGS), &SetWebSecuritySetting,
                             s, wPolicyId, &dwError))
        << NewLog();
    EXPECT_EQ(dwError, 0u);
  }
  WEBSECURITY_SETTINGS Read(WORD wPolicyId) {
    WEBSECURITY_SETTINGS s;
    DWORD dwError = 77;
    EXPECT_TRUE(ReadSection(&GetWebSecuritySetting, &s, wPolicyId, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
    return s;
  }
  // The log line that holds the text ("" when none does).
  std::string LineWith(const std::string& strText) {
    const std::string strLog = NewLog();
    const size_t nAt = strLog.find(strText);
    if (nAt == std::string::npos) return "";
    const size_t nStart = strLog.rfind('\n', nAt);
    return strLog.substr(nStart + 1, strLog.find('\n', nAt) - nStart - 1);
  }
};

TEST_F(PolsettWebTest, CategoriesTakeTheDefaultUntilThePolicyHasItsOwn) {
  WEBSECURITY_SETTINGS s;
  s.vtWebCategories = {CatalogueCategory(0, 2)};  // the policy's own for category 1 only
  Write(s, 2);
  const std::vector<WEBSEC_WEB_CATEGORY> vtExpected = {
      CatalogueCategory(0, 2), CatalogueCategory(1, 0), CatalogueCategory(2, 2)};
  EXPECT_EQ(Read(2).vtWebCategories, vtExpected);
  // Another policy without rows reads the defaults, and so does a category
  // added to the catalogue later.
  Write(WEBSECURITY_SETTINGS(), 3);
  Exec("insert into GlobalWebCategory values (4, '', '', 3);");
  const std::vector<WEBSEC_WEB_CATEGORY> vtRead = Read(3).vtWebCategories;
  ASSERT_EQ(vtRead.size(), 4u);
  EXPECT_EQ(vtRead[0], CatalogueCategory(0, 1));
  EXPECT_EQ(vtRead[2], CatalogueCategory(2, 2));
  EXPECT_EQ(+vtRead[3].CategoryId, 4u);
  EXPECT_EQ(+vtRead[3].CategoryAccess, 3);
  EXPECT_EQ(Count("select count(*) from WebSecWebCategories where PolicyId=3;"), 0);
}

// IPv4 addresses are stored as the number of their 32-bit value in a real
// column, and come back unchanged.
TEST_F(PolsettWebTest, AddressesKeepTheirValueThroughTheRealColumn) {
  WEBSECURITY_SETTINGS s;
  s.vtRestrictedSites = {Site("a.example", {0xC0A80101u, 0xFFFFFFFFu, 0u, 1u})};
  Write(s, 2);
  EXPECT_EQ(Text("select IPAddress from WebSecURLIP where IPAddress > 4000000000;"),
            "4294967295.0");
  EXPECT_NE(LineWith("insert into WebSecURLIP (URLID,IPAddress ) values (1, 3232235777);"), "");
  EXPECT_EQ(Read(2).vtRestrictedSites, s.vtRestrictedSites);
}

// Each site's addresses hang on its own row, whatever URL another site has.
TEST_F(PolsettWebTest, TwoSitesWithOneUrlKeepTheirOwnAddresses) {
  WEBSECURITY_SETTINGS s;
  s.vtRestrictedSites = {Site("dup.example", {1, 2}), Site("dup.example", {3}),
                         Site("other.example")};
  s.vtRestrictedSites[1].BlockSubdomain = 1;
  Write(s, 2);
  Write(s, 2);  // rewritten: the old rows and their addresses go
  EXPECT_EQ(Read(2).vtRestrictedSites, s.vtRestrictedSites);
  EXPECT_EQ(Count("select count(*) from WebSecURLIP;"), 3);
  EXPECT_EQ(Count("select count(*) from WebSecRestrictedSites;"), 3);
}

// A category-exclusion URL too long for its field: the whole-section reader
// passes over the row, the exclusion reader cuts it.
TEST_F(PolsettWebTest, OverlongCategoryExclusionUrls) {
  Write(WEBSECURITY_SETTINGS(), 2);
  const std::string strFits(1023, 'f');
  const std::string strTooLong(1024, 'l');
  for (const std::string& strUrl : {std::string("short.example"), strFits, strTooLong})
    Exec("insert into WebSecWebCategoriesExclusion values (2, '" + strUrl + "', 1);");

  const std::vector<RESTRICTED_WEBSITES> vtWhole = Read(2).vtWebCatExclusions;
  ASSERT_EQ(vtWhole.size(), 2u);
  EXPECT_STREQ(vtWhole[0].URL, "short.example");
  EXPECT_EQ(vtWhole[1].URL, strFits);
  EXPECT_EQ(vtWhole[1].BlockSubdomain, 1);
  EXPECT_NE(LineWith("StringCchCopyA failed."), "");
  EXPECT_NE(LineWith("Web Cat URL (short.example) (1)."), "");

  std::vector<std::string> vtScratch;
  std::vector<RESTRICTED_WEBSITES> vtOnly;
  DWORD dwError = 77;
  ASSERT_TRUE(GetWebSecurityExclusions(&vtScratch, &dwError, 2, 0, 1, &vtOnly)) << NewLog();
  ASSERT_EQ(vtOnly.size(), 3u);
  EXPECT_EQ(vtOnly[2].URL, std::string(1023, 'l'));
  EXPECT_NE(LineWith("Web category exclusion row count (3)."), "");
  EXPECT_NE(LineWith("Value of column URL cut to fit its field (1024 to 1023 bytes)."), "");
}

TEST_F(PolsettWebTest, ExclusionFlagsChooseTheLists) {
  Write(WebSample(1), 2);
  std::vector<std::string> vtUrls = {"kept"};
  std::vector<RESTRICTED_WEBSITES> vtSites;
  DWORD dwError = 77;
  // Neither flag: nothing read, nothing written.
  ASSERT_TRUE(GetWebSecurityExclusions(&vtUrls, &dwError, 2, 0, 0, &vtSites));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(vtUrls, std::vector<std::string>{"kept"});
  EXPECT_TRUE(vtSites.empty());
  const std::vector<std::string> vtNoUrls;
  const std::vector<RESTRICTED_WEBSITES> vtNoSites;
  CppSQLite3DB& db = Db();
  ASSERT_TRUE(SetWebSecurityExclusions(&vtNoSites, &vtNoUrls, &db, 2, 0, 0, &dwError));
  EXPECT_EQ(Read(2), WebSample(1));
  // The browsing list alone; its table's row count is logged.
  ASSERT_TRUE(SetWebSecurityExclusions(&vtNoSites, &vtNoUrls, &db, 2, 1, 0, &dwError));
  EXPECT_TRUE(Read(2).vtBrowsPhishExclURLs.empty());
  EXPECT_EQ(Read(2).vtWebCatExclusions, WebSample(1).vtWebCatExclusions);
  vtUrls.clear();
  ASSERT_TRUE(GetWebSecurityExclusions(&vtUrls, &dwError, 2, 1, 0, &vtSites));
  EXPECT_TRUE(vtUrls.empty());
  EXPECT_NE(LineWith("Browsing and phishing exclusion url row count (0)."), "");
}

TEST_F(PolsettWebTest, ReaderFailures) {
  Write(WebSample(1), 2);
  // No catalogue: the category query fails.
  Exec("drop table GlobalWebCategory;");
  WEBSECURITY_SETTINGS s;
  DWORD dwError = 77;
  EXPECT_FALSE(ReadSection(&GetWebSecuritySetting, &s, 2, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_NE(LineWith("CppSQLite3Exception: ").find("[ERROR]"), std::string::npos);
  EXPECT_NE(LineWith("Query: select CategoryId,CategoryName").find("[DEBUG]"), std::string::npos);

  // No table of the policy's category access: it is made, and this read
  // fails; the next one succeeds.
  MakeWebCatalogue(Db());
  Exec("drop table WebSecWebCategories;");
  dwError = 77;
  EXPECT_FALSE(ReadSection(&GetWebSecuritySetting, &s, 2, &dwError));
  EXPECT_EQ(dwError, 0u);  // as the creation left it
  EXPECT_NE(LineWith("Table(WebSecWebCategories) does not exists.").find("[ERROR]"),
            std::string::npos);
  EXPECT_TRUE(Db().hasTable("WebSecWebCategories"));
  WEBSECURITY_SETTINGS expected = WebSample(1);
  expected.vtWebCategories = {CatalogueCategory(0, 1), CatalogueCategory(1, 0),
                              CatalogueCategory(2, 2)};
  EXPECT_EQ(Read(2), expected);
}

}  // namespace
