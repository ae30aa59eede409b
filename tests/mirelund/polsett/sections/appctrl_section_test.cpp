// Section 8, application control: the category list, one category's tree
// with the custom applications as sub-category 1, and the status writers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "customapp_test_util.h"
#include "grppol/schema.h"
#include "installation_env.h"
#include "polsett/sections/appctrl_section.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"

namespace {

using catalogue_test::SetWideAt;
using catalogue_test::WideAt;
using mirelund_test::ServerEnvironment;
using polsett_test::PolicyTable;

// Every read and write in these tests uses policy 2.
constexpr WORD kPolicy = 2;

// Narrows each UTF-16 unit to one char, which keeps only ASCII names intact; these tests use it
// only on ASCII names.
std::string Utf8(const std::u16string& wstrText) { return std::string(wstrText.begin(), wstrText.end()); }

// "Name:status" of each node, a node's children in brackets.
std::string Describe(const APPCTRL_SUBCATEGORY_STATUS& sub) {
  // Example: sub-category 20 "Players" with status 1 and two applications gives "20
  // Players:1[Aplayer:0,Zplayer:1]"; a sub-category with no applications gives empty brackets.
  std::string strText = std::to_string(sub.dwId) + " " + Utf8(WideAt(sub.wszName, sizeof(sub.wszName))) + ":" +
                        std::to_string(sub.AccessStatus) + "[";
  for (size_t i = 0; i < sub.vtApplications.size(); ++i) {
    const APPCTRL_APPLICATION_STATUS& app = sub.vtApplications[i];
    strText += (i ? "," : "") + Utf8(WideAt(app.wszName, sizeof(app.wszName))) + ":" + std::to_string(app.AccessStatus);
  }
  return strText + "]";
}

// Category id, name and status, then each sub-category after a space; a category with no
// sub-categories ends right after its status.
std::string Describe(const APPCTRL_CATEGORY_STATUS& category) {
  std::string strText = std::to_string(category.dwId) + " " + Utf8(WideAt(category.wszName, sizeof(category.wszName))) + ":" +
                        std::to_string(category.AccessStatus);
  for (const APPCTRL_SUBCATEGORY_STATUS& sub : category.vtSubCategories) strText += " " + Describe(sub);
  return strText;
}

class AppCtrlSectionTest : public customapp_test::CustomAppTest {
 protected:
  void SetUp() override {
    // Fills the global catalogue with three categories, four sub-categories and four applications
    // before each test.
    CustomAppTest::SetUp();
    // Category 1 sorts first by name; sub-category 1 of the catalogue must
    // never show.
    const GLOBAL_APPCTRL_CATEGORY categories[] = {Category(1, u"Aardvark"), Category(2, u"Media"),
                                                  Category(3, u"Games")};
    const GLOBAL_APPCTRL_SUBCATEGORY subs[] = {Sub(2, 20, u"Players"), Sub(2, 21, u"Editors"),
                                               Sub(2, 1, u"Catalogue One"), Sub(3, 30, u"Arcade")};
    // Zplayer is listed before Aplayer so that the name order of the tree shows.
    const GLOBAL_APPCTRL_APPLICATION apps[] = {App(2, 20, 200, u"Zplayer"), App(2, 20, 201, u"Aplayer"),
                                               App(2, 21, 210, u"Cutter"), App(3, 30, 300, u"Pong")};
    DWORD dwError = 0;
    // The counts 3, 4 and 4 must match the array lengths.
    ASSERT_TRUE(SetGlobalAppCtrlCategory(categories, 3, subs, 4, apps, 4, &dwError)) << dwError;
  }

  // CustomNameTest overwrites or deletes the resource library, so each test puts the standard one
  // back before the base teardown.
  void TearDown() override {
    orvtest::WriteText(ServerEnvironment::Root() / "dorwin.dll", mirelund_test::DorwinStrings(true));
    CustomAppTest::TearDown();
  }

  // sizeof gives SetWideAt the field's size in bytes.
  static GLOBAL_APPCTRL_CATEGORY Category(DWORD dwId, const std::u16string& name) {
    GLOBAL_APPCTRL_CATEGORY c;
    c.CategoryId = dwId;
    SetWideAt(c.CategoryName, sizeof(c.CategoryName), name);
    return c;
  }
  static GLOBAL_APPCTRL_SUBCATEGORY Sub(DWORD dwCategory, DWORD dwId, const std::u16string& name) {
    GLOBAL_APPCTRL_SUBCATEGORY s;
    s.CategoryId = dwCategory;
    s.SubCategoryId = dwId;
    SetWideAt(s.SubCategoryName, sizeof(s.SubCategoryName), name);
    return s;
  }
  static GLOBAL_APPCTRL_APPLICATION App(DWORD dwCategory, DWORD dwSub, DWORD dwId,
                                        const std::u16string& name) {
    GLOBAL_APPCTRL_APPLICATION a;
    a.CategoryId = dwCategory;
    a.SubCategoryId = dwSub;
    a.ApplicationId = dwId;
    SetWideAt(a.ApplicationName, sizeof(a.ApplicationName), name);
    return a;
  }

  // Adds one custom application under dwCategory; it shows in that category's tree as part of
  // sub-category 1.
  void AddCustom(const std::u16string& name, DWORD dwCategory) {
    const CUSTOMIZED_APPLICATION app = customapp_test::App(name, 1, u"x.exe", dwCategory);
    DWORD dwError = 0;
    ASSERT_TRUE(AddCustomApplication(&app, &dwError)) << dwError;
  }

  // Stores the record through WriteSection and SetAppCtrlSetting into the app-control settings
  // table for kPolicy.
  BOOL Write(const APPLICATION_CONTROL_SETTINGS& settings, DWORD* pdwError) {
    return WriteSection(PolicyTable(POLSETT_TABLE_ID_APPCTRL_SETTINGS), &SetAppCtrlSetting, settings,
                        kPolicy, pdwError);
  }

  APPLICATION_CONTROL_SETTINGS ReadList() {
    APPLICATION_CONTROL_SETTINGS settings;
    // 99 is preset so that a reader which leaves the error untouched shows in the failure message.
    DWORD dwError = 99;
    EXPECT_TRUE(ReadSection(&GetAppCtrlSetting, &settings, kPolicy, &dwError)) << dwError;
    return settings;
  }

  APPCTRL_CATEGORY_STATUS ReadTree(DWORD dwCategory) {
    APPCTRL_CATEGORY_STATUS category;
    DWORD dwError = 99;
    EXPECT_TRUE(GetAppCtrlCategorySettings(&category, kPolicy, dwCategory, &dwError)) << dwError;
    // On success the tree reader is expected to reset the error to 0.
    EXPECT_EQ(dwError, 0u);
    return category;
  }

  // Policy 2 with its switches and no statuses.
  void WriteSwitches() {
    APPLICATION_CONTROL_SETTINGS settings;
    settings.BlockUnauthApps = 1;
    DWORD dwError = 99;
    ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  }
};

// The list keeps name order for the other categories but puts category 1 last, even though it
// sorts first.
TEST_F(AppCtrlSectionTest, CategoriesComeByNameWithCategoryOneLast) {
  // By their stored names, category 1 comes first.
  ASSERT_EQ(Text("select group_concat(CategoryId) from (select CategoryId from GlobalCategory "
                 "order by CategoryName ASC);"),
            "1,3,2");
  WriteSwitches();
  const APPLICATION_CONTROL_SETTINGS settings = ReadList();
  EXPECT_EQ(settings.BlockUnauthApps, 1);
  std::string strList;
  for (const APPCTRL_CATEGORY_STATUS& category : settings.vtCategories) strList += Describe(category) + ";";
  // Games comes before Media by name, and Aardvark (id 1) comes last; every status reads 0 because
  // only the switches were written.
  EXPECT_EQ(strList, "3 Games:0;2 Media:0;1 Aardvark:0;");
}

TEST_F(AppCtrlSectionTest, NoCatalogueReadsAnEmptyList) {
  WriteSwitches();
  // With all three catalogue tables gone, the list read still succeeds but is empty, and the log
  // reports the missing table.
  Exec("drop table GlobalApplications;");
  Exec("drop table GlobalSubCategory;");
  Exec("drop table GlobalCategory;");
  EXPECT_TRUE(ReadList().vtCategories.empty());
  EXPECT_NE(NewLog().find("Table does not exists"), std::string::npos);
}

TEST_F(AppCtrlSectionTest, TreeReadsUnstoredStatusesAsZeroAndRoundTrips) {
  WriteSwitches();
  AddCustom(u"Mine", 2);
  APPCTRL_CATEGORY_STATUS tree = ReadTree(2);
  // Sub-categories come by name (Editors before Players), and so do applications. Catalogue
  // sub-category 1 is hidden, and the custom applications come last as sub-category 1 under the
  // default name.
  EXPECT_EQ(Describe(tree),
            "2 Media:0 21 Editors:0[Cutter:0] 20 Players:0[Aplayer:0,Zplayer:0] "
            "1 User Added Applications:0[Mine:0]");

  // Index 1 is Players and its application 1 is Zplayer; index 2 is the custom sub-category
  // holding Mine.
  tree.AccessStatus = 2;
  tree.vtSubCategories[1].AccessStatus = 1;
  tree.vtSubCategories[1].vtApplications[1].AccessStatus = 1;
  tree.vtSubCategories[2].AccessStatus = 1;
  tree.vtSubCategories[2].vtApplications[0].AccessStatus = 1;
  APPLICATION_CONTROL_SETTINGS settings;
  settings.BlockUnauthApps = 1;
  settings.vtCategories = {tree};
  DWORD dwError = 99;
  ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  // Editors and its application stay 0 because they were not changed.
  EXPECT_EQ(Describe(ReadTree(2)),
            "2 Media:2 21 Editors:0[Cutter:0] 20 Players:1[Aplayer:0,Zplayer:1] "
            "1 User Added Applications:1[Mine:1]");
  // Index 1 of the list is Media; the list carries only the category status and no sub-categories.
  EXPECT_EQ(Describe(ReadList().vtCategories[1]), "2 Media:2");

  // The same record again changes statuses in place and adds no rows.
  const int nRows = Count("select (select count(*) from AppCtrlCategory) + (select count(*) from "
                          "AppCtrlSubCategory) + (select count(*) from AppCtrlApps);");
  ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  EXPECT_EQ(Count("select (select count(*) from AppCtrlCategory) + (select count(*) from "
                  "AppCtrlSubCategory) + (select count(*) from AppCtrlApps);"),
            nRows);
}

// Writing a record that lists only category 2 leaves the stored statuses of category 3 as they
// were.
TEST_F(AppCtrlSectionTest, WriteWithoutACategoryKeepsItsStatuses) {
  WriteSwitches();
  APPCTRL_CATEGORY_STATUS games = ReadTree(3);
  games.AccessStatus = 1;
  games.vtSubCategories[0].vtApplications[0].AccessStatus = 1;
  APPLICATION_CONTROL_SETTINGS settings;
  settings.vtCategories = {games};
  DWORD dwError = 99;
  ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  // The second write lists only the unchanged tree of category 2.
  settings.vtCategories = {ReadTree(2)};
  ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  EXPECT_EQ(Describe(ReadTree(3)), "3 Games:1 30 Arcade:0[Pong:1]");
}

// SetAppCtrlCategorySettings for category 3 stores the sub-category and application statuses but
// leaves the category status at 0.
TEST_F(AppCtrlSectionTest, CategoryWriterStoresOneTree) {
  WriteSwitches();
  APPCTRL_CATEGORY_STATUS games = ReadTree(3);
  games.AccessStatus = 1;  // not the tree writer's to store
  games.vtSubCategories[0].AccessStatus = 1;
  DWORD dwError = 99;
  ASSERT_TRUE(WriteSection(PolicyTable(POLSETT_TABLE_ID_APPCTRL_SETTINGS),
                           +[](CppSQLite3DB* pDB, const APPCTRL_CATEGORY_STATUS* p, WORD w, DWORD* pdw) {
                             return SetAppCtrlCategorySettings(pDB, p, w, 3, pdw);
                           },
                           games, kPolicy, &dwError))
      << dwError;
  EXPECT_EQ(Describe(ReadTree(3)), "3 Games:0 30 Arcade:1[Pong:0]");
}

// A 49-unit name at category, sub-category and application level reads back whole at all three
// levels.
TEST_F(AppCtrlSectionTest, NameOf49CharactersReadsWhole) {
  const std::u16string name(49, u'n');
  const GLOBAL_APPCTRL_CATEGORY categories[] = {Category(4, name)};
  const GLOBAL_APPCTRL_SUBCATEGORY subs[] = {Sub(4, 40, name)};
  const GLOBAL_APPCTRL_APPLICATION apps[] = {App(4, 40, 400, name)};
  DWORD dwError = 0;
  ASSERT_TRUE(SetGlobalAppCtrlCategory(categories, 1, subs, 1, apps, 1, &dwError));
  WriteSwitches();
  const APPCTRL_CATEGORY_STATUS tree = ReadTree(4);
  EXPECT_EQ(WideAt(tree.wszName, sizeof(tree.wszName)), name);
  EXPECT_EQ(WideAt(tree.vtSubCategories.at(0).wszName, 100), name);
  EXPECT_EQ(WideAt(tree.vtSubCategories.at(0).vtApplications.at(0).wszName, 100), name);
}

// The custom sub-category's name: string 140 of the resource library, or
// the default name without the string or without the library.
struct NameCase {
  const char* pszName;
  // pszLibrary is written as the text of the library file when it is not null.
  const char* pszLibrary;  // null: no library
  const char16_t* pwszExpected;
};

// Runs the AppCtrlSectionTest fixture once for each NameCase.
class CustomNameTest : public AppCtrlSectionTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CustomNameTest, NamesTheCustomSubCategory) {
  const std::filesystem::path library = ServerEnvironment::Root() / "dorwin.dll";
  // Each case either overwrites the library with its text or removes the file; TearDown restores
  // it.
  if (GetParam().pszLibrary != nullptr) {
    orvtest::WriteText(library, GetParam().pszLibrary);
  } else {
    std::filesystem::remove(library);
  }
  WriteSwitches();
  AddCustom(u"Mine", 3);
  const APPCTRL_CATEGORY_STATUS tree = ReadTree(3);
  // Games has its catalogue sub-category Arcade plus the custom one, which comes last with id 1.
  ASSERT_EQ(tree.vtSubCategories.size(), 2u);
  EXPECT_EQ(tree.vtSubCategories[1].dwId, 1u);
  EXPECT_EQ(WideAt(tree.vtSubCategories[1].wszName, 100), GetParam().pwszExpected);
}

// The first case has string 140, the second has a library with only another string, and the third
// has no file; the last two fall back to the default name. The generator names each case by its
// pszName.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomNameTest,
    ::testing::Values(NameCase{"WithString", "ORV-STRINGTABLE 1\n140 Own Apps\n", u"Own Apps"},
                      NameCase{"WithoutString", "ORV-STRINGTABLE 1\n3038 Root\n", u"User Added Applications"},
                      NameCase{"WithoutLibrary", nullptr, u"User Added Applications"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.pszName); });

TEST_F(AppCtrlSectionTest, TreeFailures) {
  WriteSwitches();
  APPCTRL_CATEGORY_STATUS category;
  DWORD dwError = 99;
  // Category 9 is not in the catalogue, so the read fails with error 1 and logs a zero row count.
  EXPECT_FALSE(GetAppCtrlCategorySettings(&category, kPolicy, 9, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("Invalid row count (0)."), std::string::npos);
  Exec("drop table GlobalApplications;");
  Exec("drop table GlobalSubCategory;");
  // Without the global sub-category and application tables, the read of category 2 fails and logs
  // the missing table.
  EXPECT_FALSE(GetAppCtrlCategorySettings(&category, kPolicy, 2, &dwError));
  EXPECT_NE(NewLog().find("GlobalSubCategory Table Does not Exists "), std::string::npos);
  // Category 1 needs no catalogue sub-categories... but its query does.
  Exec("drop table AppCtrlCategory;");
  EXPECT_FALSE(GetAppCtrlCategorySettings(&category, kPolicy, 1, &dwError));
  // With its status table gone, the read of category 1 fails with error 9, not the not-found code
  // 1.
  EXPECT_EQ(dwError, 9u);
}

// Through the front door: the category list without a filter, one
// category's tree by its filter, the custom-application catalogue by the
// other.
TEST_F(AppCtrlSectionTest, ThroughTheFrontDoorWithAndWithoutFilters) {
  WriteSwitches();
  AddCustom(u"Mine", 2);
  DWORD dwError = 99;
  // Without a filter the front door returns the category list, whose entries carry no
  // sub-categories even where a custom application exists.
  const auto pList = polsett_test::GetSection<APPLICATION_CONTROL_SETTINGS>(
      kPolicy, SECTION_APPLICATIONCONTROL_SETTINGS, &dwError);
  ASSERT_NE(pList, nullptr) << dwError;
  EXPECT_EQ(pList->BlockUnauthApps, 1);
  ASSERT_EQ(pList->vtCategories.size(), 3u);
  EXPECT_TRUE(pList->vtCategories[1].vtSubCategories.empty());

  // dwAppCtrlCategoryId selects one category's tree, the same one ReadTree returns.
  POLICY_SETTINGS_FILTER category;
  category.dwAppCtrlCategoryId = 2;
  const auto pTree = polsett_test::GetSection<APPCTRL_CATEGORY_STATUS>(
      kPolicy, SECTION_APPLICATIONCONTROL_SETTINGS, &dwError, &category);
  ASSERT_NE(pTree, nullptr) << dwError;
  EXPECT_EQ(Describe(*pTree), Describe(ReadTree(2)));

  // byCustomApps selects the custom-application catalogue instead, which holds the one application
  // added above.
  POLICY_SETTINGS_FILTER custom;
  custom.byCustomApps = 1;
  const auto pApps = polsett_test::GetSection<std::vector<CUSTOMIZED_APPLICATION>>(
      kPolicy, SECTION_APPLICATIONCONTROL_SETTINGS, &dwError, &custom);
  ASSERT_NE(pApps, nullptr) << dwError;
  ASSERT_EQ(pApps->size(), 1u);
  EXPECT_EQ(WideAt((*pApps)[0].ApplicationName, sizeof((*pApps)[0].ApplicationName)), u"Mine");

  // A write through the category filter stores that tree.
  APPCTRL_CATEGORY_STATUS tree = ReadTree(2);
  tree.vtSubCategories[0].AccessStatus = 1;
  // With the category filter, DBSetPolicySettings stores the tree record, as the read-back of
  // sub-category 0 shows.
  ASSERT_TRUE(DBSetPolicySettings(kPolicy, SECTION_APPLICATIONCONTROL_SETTINGS, &tree, &category,
                                  &dwError))
      << dwError;
  EXPECT_EQ(ReadTree(2).vtSubCategories[0].AccessStatus, 1);
}

}  // namespace
