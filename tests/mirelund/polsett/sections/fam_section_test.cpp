// The file activity monitor section through the front door's part: the
// catalogue seeded by the preconfigured policy, custom extensions shared
// and purged, and the reader's order and empty tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grppol/schema.h"
#include "polsett/sections/fam_section.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"

namespace {

using polsett_test::PolicyTable;

FAM_EXTENSION Extension(DWORD dwId, const char* pszName, BYTE byDrives) {
  FAM_EXTENSION extension;
  extension.ExtensionId = dwId;
  extension.ExtensionName = pszName;
  extension.SelectedDrives = byDrives;
  return extension;
}

FAM_CATEGORY Category(DWORD dwId, const char* pszName, std::vector<FAM_EXTENSION> vtExtensions) {
  FAM_CATEGORY category;
  category.CategoryId = dwId;
  category.CategoryName = pszName;
  category.vtExtensions = std::move(vtExtensions);
  return category;
}

// The preconfigured policy's record: the custom category stands first in
// the catalogue, and its extension is the policy's own.
FAM_SETTINGS Preconfigured() {
  FAM_SETTINGS settings;
  settings.FileActMonitor = 1;
  settings.SelectedDrives = 7;
  settings.MntrAllFiles = 1;
  settings.vtCategories = {
      Category(0, "Custom", {Extension(30, ".own", 1)}),
      Category(1, "Documents", {Extension(10, ".doc", 3), Extension(11, ".xls", 0)}),
      Category(2, "Images", {Extension(20, ".png", 2)}),
  };
  settings.vtExclusionPaths = {"C:\\Windows", "D:\\Temp"};
  return settings;
}

// A policy's record with the predefined categories unselected and its own
// custom extensions.
FAM_SETTINGS WithCustom(std::vector<FAM_EXTENSION> vtCustom) {
  FAM_SETTINGS settings;
  settings.vtCategories = {Category(1, "Documents", {Extension(10, ".doc", 0)}),
                           Category(0, "Custom", std::move(vtCustom))};
  return settings;
}

// "Documents[10 .doc:3,11 .xls:0] Custom[12 .own:1]"
std::string Describe(const std::vector<FAM_CATEGORY>& vtCategories) {
  std::string strText;
  for (const FAM_CATEGORY& category : vtCategories) {
    if (!strText.empty()) strText += ' ';
    strText += category.CategoryName + "[";
    for (size_t i = 0; i < category.vtExtensions.size(); ++i) {
      const FAM_EXTENSION& e = category.vtExtensions[i];
      strText += (i ? "," : "") + std::to_string(e.ExtensionId) + " " + e.ExtensionName + ":" +
                 std::to_string(e.SelectedDrives);
    }
    strText += "]";
  }
  return strText;
}

class FamSectionTest : public polsett_test::PolsettTest {
 protected:
  BOOL Write(const FAM_SETTINGS& settings, WORD wPolicyId, DWORD* pdwError) {
    return WriteSection(PolicyTable(POLSETT_TABLE_ID_FAM_SETTINGS), &SetFAMSettings, settings,
                        wPolicyId, pdwError);
  }
  FAM_SETTINGS Read(WORD wPolicyId) {
    FAM_SETTINGS settings;
    DWORD dwError = 99;
    EXPECT_TRUE(ReadSection(&GetFAMSettings, &settings, wPolicyId, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    return settings;
  }
  void Seed() {
    DWORD dwError = 99;
    ASSERT_TRUE(Write(Preconfigured(), 0, &dwError)) << dwError;
  }
  int CustomIdOf(const std::string& strName) {
    return Count("select ExtensionId from FAMAllExtensions where ExtensionName='" + strName + "';");
  }
};

TEST_F(FamSectionTest, PolicyBeforeSeedingFailsAndLeavesNothing) {
  DWORD dwError = 0;
  EXPECT_FALSE(Write(Preconfigured(), 3, &dwError));
  EXPECT_EQ(dwError, 4u);
  // The front door's rollback takes even the main table it made.
  EXPECT_FALSE(Db().hasTable("FAMSettings"));
  EXPECT_FALSE(Db().hasTable("FAMCategories"));
  EXPECT_NE(NewLog().find("FAMCategories table does not exist. So returning FALSE."),
            std::string::npos);
}

TEST_F(FamSectionTest, PreconfiguredPolicySeedsTheCatalogueAndReadsItBack) {
  Seed();
  EXPECT_EQ(Count("select count(*) from FAMCategories;"), 3);
  EXPECT_EQ(Text("select group_concat(ExtensionId || ExtensionName, ' ') from (select * from "
                 "FAMAllExtensions order by ExtensionId);"),
            "10.doc 11.xls 20.png 30.own");
  // Drives are stored only where they are not 0.
  EXPECT_EQ(Text("select group_concat(ExtensionId || ':' || SelectedDrives, ' ') from (select * "
                 "from FAMExtensionStatus where PolicyId=0 order by ExtensionId);"),
            "10:3 20:2 30:1");

  FAM_SETTINGS stale;
  stale.vtCategories.resize(2);
  stale.vtExclusionPaths = {"old"};
  DWORD dwError = 99;
  ASSERT_TRUE(ReadSection(&GetFAMSettings, &stale, 0, &dwError)) << dwError;
  EXPECT_EQ(Describe(stale.vtCategories),
            "Documents[10 .doc:3,11 .xls:0] Images[20 .png:2] Custom[30 .own:1]");
  EXPECT_EQ(stale.vtExclusionPaths, (std::vector<std::string>{"C:\\Windows", "D:\\Temp"}));
  EXPECT_EQ(stale.FileActMonitor, 1);
  EXPECT_EQ(stale.SelectedDrives, 7);
  EXPECT_EQ(stale.MntrAllFiles, 1);
}

TEST_F(FamSectionTest, EmptyCategoryListSeedsAnEmptyCatalogue) {
  DWORD dwError = 99;
  ASSERT_TRUE(Write(FAM_SETTINGS(), 0, &dwError)) << dwError;
  EXPECT_EQ(Count("select count(*) from FAMCategories;"), 0);
  EXPECT_TRUE(Read(0).vtCategories.empty());
  // The catalogue exists now, so other policies may write.
  EXPECT_TRUE(Write(FAM_SETTINGS(), 3, &dwError)) << dwError;
}

TEST_F(FamSectionTest, CustomExtensionNamedLikeAPredefinedOneTakesItsId) {
  Seed();
  DWORD dwError = 99;
  ASSERT_TRUE(Write(WithCustom({Extension(0, ".XLS", 5)}), 3, &dwError)) << dwError;
  EXPECT_EQ(Count("select count(*) from FAMAllExtensions;"), 4);
  EXPECT_EQ(Count("select ExtensionId from FAMCstmExtForPolicy where PolicyId=3;"), 11);
  EXPECT_EQ(Describe(Read(3).vtCategories),
            "Documents[10 .doc:0,11 .xls:5] Images[20 .png:0] Custom[11 .xls:5]");
}

TEST_F(FamSectionTest, CustomExtensionIsSharedAndLeavesWithItsLastUser) {
  Seed();
  DWORD dwError = 99;
  ASSERT_TRUE(Write(WithCustom({Extension(0, ".zzz", 1)}), 3, &dwError)) << dwError;
  ASSERT_TRUE(Write(WithCustom({Extension(0, ".ZZZ", 2)}), 4, &dwError)) << dwError;
  const int nId = CustomIdOf(".zzz");
  EXPECT_EQ(nId, 31);  // the catalogue's maximum plus one
  EXPECT_EQ(Count("select count(*) from FAMCstmExtForPolicy where ExtensionId=31;"), 2);

  ASSERT_TRUE(Write(WithCustom({}), 3, &dwError)) << dwError;
  EXPECT_EQ(CustomIdOf(".zzz"), nId);  // policy 4 still uses it
  ASSERT_TRUE(Write(WithCustom({}), 4, &dwError)) << dwError;
  EXPECT_EQ(Count("select count(*) from FAMAllExtensions where ExtensionName='.zzz';"), 0);
  EXPECT_EQ(Describe(Read(4).vtCategories), "Documents[10 .doc:0,11 .xls:0] Images[20 .png:0] Custom[]");
}

// The reader matches the catalogue, the custom list and the statuses in
// memory; what it gives is what the joins of one category each gave: the
// first status row of a repeated id (the row their grouped subquery kept),
// the custom ids once each in id order, from any category, ids the
// catalogue lacks left out, and a category without extensions empty.
TEST_F(FamSectionTest, ReadsWhatThePerCategoryJoinsGave) {
  Seed();
  Exec("insert into FAMCategories (CategoryId,CategoryName) values (5, 'Empty');"
       "delete from FAMExtensionStatus where PolicyId=0;"
       "insert into FAMExtensionStatus (PolicyId,ExtensionId,SelectedDrives) values "
       "(0, 20, 6), (0, 10, 4), (0, 20, 2), (0, 10, 3), (0, 99, 1);"
       "delete from FAMCstmExtForPolicy where PolicyId=0;"
       "insert into FAMCstmExtForPolicy (PolicyId,ExtensionId) values "
       "(0, 30), (0, 20), (0, 77), (0, 30);");
  const std::string strJoin =
      "select group_concat(ExtensionId || ':' || ifnull(SelectedDrives, 0), ',') from (select "
      "famAllExt.ExtensionId as ExtensionId,ExtensionName,SelectedDrives from (select * from "
      "FAMAllExtensions where %s) as famAllExt left join (select * from FAMExtensionStatus where "
      "PolicyId =0 group by ExtensionId) as famExtPol on famAllExt.ExtensionId = "
      "famExtPol.ExtensionId);";
  const auto Join = [&](const std::string& strWhere) {
    std::string strSql = strJoin;
    return Text(strSql.replace(strSql.find("%s"), 2, strWhere));
  };
  EXPECT_EQ(Join("CategoryId=1"), "10:4,11:0");
  EXPECT_EQ(Join("CategoryId=2"), "20:6");
  EXPECT_EQ(Join("ExtensionId IN (select ExtensionId from FAMCstmExtForPolicy where PolicyId=0)"),
            "20:6,30:0");

  EXPECT_EQ(Describe(Read(0).vtCategories),
            "Documents[10 .doc:4,11 .xls:0] Images[20 .png:6] Empty[] Custom[20 .png:6,30 .own:0]");
  EXPECT_NE(NewLog().find("No extension found for category id = 5 & policy id = 0."),
            std::string::npos);
}

TEST_F(FamSectionTest, ReadsWithoutExclusionPathTable) {
  Seed();
  Exec("drop table FAMExclusionPath;");
  const FAM_SETTINGS settings = Read(0);
  EXPECT_TRUE(settings.vtExclusionPaths.empty());
  EXPECT_EQ(settings.vtCategories.size(), 3u);
  EXPECT_NE(NewLog().find("Table TABLE_NAME_FAM_EXCLUSION_PATH does not exists"), std::string::npos);
}

TEST_F(FamSectionTest, NoFreeIdForACustomExtensionFailsWith12) {
  Seed();
  // Every id a 16-bit column can give is taken.
  Exec("insert into FAMAllExtensions with recursive n(i) as (select 1 union all select i + 1 from "
       "n where i < 65535) select 1, i, 'x' || i from n where i not in (10, 11, 20, 30);");
  DWORD dwError = 0;
  EXPECT_FALSE(Write(WithCustom({Extension(0, ".new", 1)}), 3, &dwError));
  EXPECT_EQ(dwError, 12u);
  EXPECT_NE(NewLog().find("GetNextValueForColumn() failed (Error -> 12)"), std::string::npos);
  EXPECT_EQ(Count("select count(*) from FAMSettings where PolicyId=3;"), 0);
}

TEST_F(FamSectionTest, ReaderFailureIsReportedWithTheStatement) {
  Seed();
  Exec("drop table FAMExtensionStatus;");
  FAM_SETTINGS settings;
  DWORD dwError = 0;
  EXPECT_FALSE(ReadSection(&GetFAMSettings, &settings, 0, &dwError));
  EXPECT_EQ(dwError, 9u);
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("Query (select ExtensionId,SelectedDrives from FAMExtensionStatus"),
            std::string::npos);
  EXPECT_NE(strLog.find("Query failed (Error -> "), std::string::npos);
}

// The front door connects the section: the preconfigured policy's write
// seeds, and the read hands out what the section's reader reads.
TEST_F(FamSectionTest, ThroughTheFrontDoor) {
  const FAM_SETTINGS preconfigured = Preconfigured();
  DWORD dwError = 99;
  ASSERT_TRUE(DBSetPolicySettings(0, SECTION_FAM_SETTINGS, &preconfigured, nullptr, &dwError))
      << dwError;
  const auto pRead = polsett_test::GetSection<FAM_SETTINGS>(0, SECTION_FAM_SETTINGS, &dwError);
  ASSERT_NE(pRead, nullptr) << dwError;
  EXPECT_EQ(Describe(pRead->vtCategories),
            "Documents[10 .doc:3,11 .xls:0] Images[20 .png:2] Custom[30 .own:1]");
  EXPECT_EQ(pRead->vtExclusionPaths, preconfigured.vtExclusionPaths);
}

}  // namespace
