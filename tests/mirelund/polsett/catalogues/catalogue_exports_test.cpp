// The exports that replace a global catalogue: application control (64),
// web categories (65) and the device categories and types (107).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "device_catalogue_data.h"
#include "polsett_fixture.h"
#include "polsett/polsett.h"

namespace {

using catalogue_test::Encoded;
using catalogue_test::SetWideAt;

// SetWideAt writes through the address because the record may be packed. The field is zero-filled
// and the name is cut to one unit less than the field, so a terminator always remains.
GLOBAL_APPCTRL_CATEGORY Category(DWORD dwId, const std::u16string& name) {
  GLOBAL_APPCTRL_CATEGORY category;
  category.CategoryId = dwId;
  SetWideAt(category.CategoryName, sizeof(category.CategoryName), name);
  return category;
}

// The subcategory carries the id of the category it belongs to.
GLOBAL_APPCTRL_SUBCATEGORY SubCategory(DWORD dwCategory, DWORD dwId, const std::u16string& name) {
  GLOBAL_APPCTRL_SUBCATEGORY sub;
  sub.CategoryId = dwCategory;
  sub.SubCategoryId = dwId;
  SetWideAt(sub.SubCategoryName, sizeof(sub.SubCategoryName), name);
  return sub;
}

// The application names both its category and its subcategory, matching the chains built in the
// fixture.
GLOBAL_APPCTRL_APPLICATION Application(DWORD dwCategory, DWORD dwSub, DWORD dwId,
                                       const std::u16string& name) {
  GLOBAL_APPCTRL_APPLICATION app;
  app.CategoryId = dwCategory;
  app.SubCategoryId = dwSub;
  app.ApplicationId = dwId;
  SetWideAt(app.ApplicationName, sizeof(app.ApplicationName), name);
  return app;
}

class CatalogueExportsTest : public polsett_test::PolsettTest {
 protected:
  // The fixture data forms two chains, category 1 → subcategory 10 → application 100 and category
  // 2 → subcategory 20 → application 200. Tests pop, push or replace entries to change the
  // catalogue.
  std::vector<GLOBAL_APPCTRL_CATEGORY> categories_{Category(1, u"Browsers"), Category(2, u"Games")};
  std::vector<GLOBAL_APPCTRL_SUBCATEGORY> subs_{SubCategory(1, 10, u"Web"),
                                                SubCategory(2, 20, u"Arcade")};
  std::vector<GLOBAL_APPCTRL_APPLICATION> apps_{Application(1, 10, 100, u"Firefly"),
                                                Application(2, 20, 200, u"Pong")};

  // All three arrays go in one call with their counts, so each call states the entire catalogue.
  BOOL SetAppCtrl(DWORD* pdwError) {
    return SetGlobalAppCtrlCategory(categories_.data(), static_cast<DWORD>(categories_.size()),
                                    subs_.data(), static_cast<DWORD>(subs_.size()), apps_.data(),
                                    static_cast<DWORD>(apps_.size()), pdwError);
  }

  // Flattens the three tables into one line: c<category>, s<sub>/<category> and
  // a<app>/<sub>/<category>, e.g. "c1 c2 s10/1 s20/2 a100/10/1 a200/20/2". When all tables are
  // empty, group_concat yields NULL, which the empty-arrays test expects as "<null>".
  std::string AppCtrlRows() {
    return Text("select group_concat(x, ' ') from (select 'c' || CategoryId as x from "
                "GlobalCategory union all select 's' || SubCategoryId || '/' || CategoryId from "
                "GlobalSubCategory union all select 'a' || ApplicationId || '/' || SubCategoryId || "
                "'/' || CategoryId from GlobalApplications);");
  }
};

TEST_F(CatalogueExportsTest, AppCtrlCatalogueIsReplacedWhole) {
  // Starting dwError at 99 proves that the 0 checked next was written by the call.
  DWORD dwError = 99;
  ASSERT_TRUE(SetAppCtrl(&dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(AppCtrlRows(), "c1 c2 s10/1 s20/2 a100/10/1 a200/20/2");
  EXPECT_EQ(Text("select ApplicationName from GlobalApplications where ApplicationId=200;"),
            Encoded(u"Pong"));

  // Dropping the second entry of each array and setting again shows that rows absent from the new
  // arrays are removed, not merged. The expected result is "c1 s10/1 a100/10/1".
  categories_.pop_back();
  subs_.pop_back();
  apps_.pop_back();
  ASSERT_TRUE(SetAppCtrl(&dwError)) << dwError;
  EXPECT_EQ(AppCtrlRows(), "c1 s10/1 a100/10/1");
  // The log must name the remaining application together with its subcategory and category ids.
  EXPECT_NE(NewLog().find("AppID (100) SubCatID (10) Category Id (1)"), std::string::npos);
}

TEST_F(CatalogueExportsTest, ThreeEmptyArraysEmptyTheTables) {
  DWORD dwError = 99;
  ASSERT_TRUE(SetAppCtrl(&dwError));
  GLOBAL_APPCTRL_CATEGORY category;
  GLOBAL_APPCTRL_SUBCATEGORY sub;
  GLOBAL_APPCTRL_APPLICATION app;
  // Zero counts with non-null pointers are accepted and empty all three tables. Only null pointers
  // are refused.
  ASSERT_TRUE(SetGlobalAppCtrlCategory(&category, 0, &sub, 0, &app, 0, &dwError)) << dwError;
  EXPECT_EQ(AppCtrlRows(), "<null>");
}

// A name that fills its field without a terminator is read to the field's
// end and no further.
TEST_F(CatalogueExportsTest, NamesStopAtTheirField) {
  // The copy fills the whole name field with 'x' and leaves no terminator. Reserved is then filled
  // with 'y', so a read past the field would show up as extra text in the stored name.
  const std::u16string full(50, u'x');
  std::memcpy(categories_[0].CategoryName, full.data(), sizeof(categories_[0].CategoryName));
  std::memset(categories_[0].Reserved, 'y', sizeof(categories_[0].Reserved));
  DWORD dwError = 99;
  ASSERT_TRUE(SetAppCtrl(&dwError)) << dwError;
  EXPECT_EQ(Text("select CategoryName from GlobalCategory where CategoryId=1;"),
            Encoded(std::u16string(50, u'x')));
}

TEST_F(CatalogueExportsTest, FailedInsertLeavesTheOldCatalogue) {
  DWORD dwError = 99;
  ASSERT_TRUE(SetAppCtrl(&dwError));
  // The trigger aborts only the insert of application 300, so the new catalogue fails part way
  // through.
  Exec("create trigger refuse before insert on GlobalApplications when new.ApplicationId = 300 "
       "begin select raise(abort, 'refused'); end;");
  apps_.push_back(Application(2, 20, 300, u"Tetris"));
  // Renaming category 1 in the same call gives a visible change that must not survive the failure.
  // The old rows and the name "Browsers" remain, dwError is 1, and the log records the SQL
  // failure.
  categories_[0] = Category(1, u"Renamed");
  EXPECT_FALSE(SetAppCtrl(&dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(AppCtrlRows(), "c1 c2 s10/1 s20/2 a100/10/1 a200/20/2");
  EXPECT_EQ(Text("select CategoryName from GlobalCategory where CategoryId=1;"), Encoded(u"Browsers"));
  EXPECT_NE(NewLog().find("SQL operation failed (Error -> "), std::string::npos);
}

TEST_F(CatalogueExportsTest, WebCategoriesAreReplacedWhole) {
  std::vector<GLOBAL_WEB_CATEGORY> vtWeb(2);
  vtWeb[0].CategoryId = 7;
  // The log line checked below holds this name in UTF-8, where é is the two bytes \xc3\xa9.
  SetWideAt(vtWeb[0].CategoryName, sizeof(vtWeb[0].CategoryName), u"News \u00e9");
  SetWideAt(vtWeb[0].Description, sizeof(vtWeb[0].Description), u"Daily papers");
  vtWeb[0].DefaultStatus = 1;
  vtWeb[1].CategoryId = 8;
  SetWideAt(vtWeb[1].CategoryName, sizeof(vtWeb[1].CategoryName), u"Sports");
  DWORD dwError = 99;
  ASSERT_TRUE(SetGlobalWebCategory(vtWeb.data(), 2, &dwError));
  EXPECT_EQ(dwError, 0u);
  // A count of 1 hands over only the first record. The table ends with category 7 alone, as "7:1",
  // together with its description.
  ASSERT_TRUE(SetGlobalWebCategory(vtWeb.data(), 1, &dwError));
  EXPECT_EQ(Text("select group_concat(CategoryId || ':' || DefaultStatus) from GlobalWebCategory;"),
            "7:1");
  EXPECT_EQ(Text("select Description from GlobalWebCategory;"), Encoded(u"Daily papers"));
  EXPECT_NE(NewLog().find("WebCat Name:News \xc3\xa9, ID: 7, Status:1"), std::string::npos);
}

// A device type 18 in the list clears the access points of every policy.
class WiFiRegistrationTest : public polsett_test::PolsettTest,
                             public ::testing::WithParamInterface<bool> {};

// The parameter decides whether a category holding device type 18 is added. The two DcAuthWiFiInfo
// rows must be gone only then (0 rows), and with the parameter false both rows stay (2 rows).
TEST_P(WiFiRegistrationTest, ClearsAccessPointsOnlyWithType18) {
  ASSERT_TRUE(control_test::RegisterDeviceCatalogue());
  Exec("insert into DcAuthWiFiInfo values (2, 'home', 'aa'), (3, 'work', 'bb');");
  std::vector<DC_DEVICE_CATEGORY> vtCatalogue = {
      control_test::DevCategory(3, 0, {control_test::DevType(1, 0, 10)})};
  if (GetParam()) vtCatalogue.push_back(control_test::DevCategory(2, 0, {control_test::DevType(18, 0, 9)}));
  DWORD dwError = 99;
  ASSERT_TRUE(SetGlobalDevCategoryAndDevTypes(&vtCatalogue, &dwError)) << dwError;
  EXPECT_EQ(Count("select count(*) from DcAuthWiFiInfo;"), GetParam() ? 0 : 2);
}

// testing::Bool runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(WithAndWithout, WiFiRegistrationTest, ::testing::Bool());

TEST_F(CatalogueExportsTest, DeviceCatalogueRegistersTwiceWhilePoliciesUseIt) {
  ASSERT_TRUE(control_test::RegisterDeviceCatalogue());
  // Lists every registered device type ordered by id as id:ValidPermissions:category:name. Types
  // 3, 5 and 14 belong to category 1.
  EXPECT_EQ(Text("select group_concat(DevTypeId || ':' || ValidPermissions || ':' || CategoryId "
                 "|| ':' || DevTypeName) from (select * from DcGlobalDevTypes order by DevTypeId);"),
            "1:10:3: ,3:30:1: ,5:50:1: ,14:140:1: ,18:180:2: ");
  // Exactly one DcGlobalMisc row, with EnumDevCount 0 and a MergingTime above the fixed bound.
  EXPECT_EQ(Count("select count(*) from DcGlobalMisc where EnumDevCount=0 and MergingTime > "
                  "1700000000;"),
            1);
  // Policies select categories and types of the catalogue.
  Exec("insert into DcSettings values (2, 1, 1);");
  // Policy 2 selects category 1.
  Exec("insert into DcDevCat values (2, 1, 1);");
  // Policy 2 also selects types 14 and 3, both of which belong to category 1 in the registered
  // catalogue.
  Exec("insert into DcDevTypes values (2, 14, 3), (2, 3, 3);");
  // A second registration must succeed while policy rows point into the catalogue. It must keep
  // one DcGlobalMisc row and leave policy 2's two type rows in place.
  ASSERT_TRUE(control_test::RegisterDeviceCatalogue());
  EXPECT_EQ(Count("select count(*) from DcGlobalMisc;"), 1);
  EXPECT_EQ(Count("select count(*) from DcDevTypes where PolicyId=2;"), 2);
}

// Null arguments are refused before anything is written.
struct NullCase {
  // Used by the name generator as the test name suffix, e.g.
  // Cases/CatalogueNullTest.IsRefused/WebArray.
  const char* pszName;
  // A captureless lambda converted to a function pointer. It gets the error pointer to pass on, or
  // null.
  BOOL (*pfnCall)(DWORD* pdwError);
  bool bWithError;  // pdwError given
};

// These namespace-scope objects give the captureless lambdas non-null arrays, so in each case only
// the argument it names is null.
GLOBAL_APPCTRL_CATEGORY g_category;
GLOBAL_APPCTRL_SUBCATEGORY g_sub;
GLOBAL_APPCTRL_APPLICATION g_app;

class CatalogueNullTest : public polsett_test::PolsettTest,
                          public ::testing::WithParamInterface<NullCase> {};

TEST_P(CatalogueNullTest, IsRefused) {
  DWORD dwError = 99;
  // When bWithError is false the call gets a null error pointer, so dwError must keep its 99.
  EXPECT_FALSE(GetParam().pfnCall(GetParam().bWithError ? &dwError : nullptr));
  // With an error pointer, a refused call must store 1 in it.
  EXPECT_EQ(dwError, GetParam().bWithError ? 1u : 99u);
  // None of the three catalogue tables may exist afterwards, which shows the refusal comes before
  // any table is created.
  EXPECT_FALSE(Db().hasTable("GlobalCategory"));
  EXPECT_FALSE(Db().hasTable("GlobalWebCategory"));
  EXPECT_FALSE(Db().hasTable("DcGlobalMisc"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueNullTest,
    ::testing::Values(
        NullCase{"AppCtrlCategories",
                 [](DWORD* p) -> BOOL { return SetGlobalAppCtrlCategory(nullptr, 0, &g_sub, 0, &g_app, 0, p); },
                 true},
        NullCase{"AppCtrlSubCategories",
                 [](DWORD* p) -> BOOL { return SetGlobalAppCtrlCategory(&g_category, 0, nullptr, 0, &g_app, 0, p); },
                 true},
        NullCase{"AppCtrlApplications",
                 [](DWORD* p) -> BOOL { return SetGlobalAppCtrlCategory(&g_category, 0, &g_sub, 0, nullptr, 0, p); },
                 true},
        NullCase{"AppCtrlError",
                 [](DWORD* p) -> BOOL { return SetGlobalAppCtrlCategory(&g_category, 0, &g_sub, 0, &g_app, 0, p); },
                 false},
        NullCase{"WebArray", [](DWORD* p) -> BOOL { return SetGlobalWebCategory(nullptr, 0, p); }, true},
        NullCase{"WebError",
                 [](DWORD* p) -> BOOL {
                   // The array is non-null with a count of 1, so only the missing error pointer
                   // can cause the refusal.
                   GLOBAL_WEB_CATEGORY web;
                   return SetGlobalWebCategory(&web, 1, p);
                 },
                 false},
        NullCase{"DeviceList", [](DWORD* p) -> BOOL { return SetGlobalDevCategoryAndDevTypes(nullptr, p); }, true},
        NullCase{"DeviceError",
                 [](DWORD* p) -> BOOL {
                   // An empty but non-null list, so the only null argument is the error pointer.
                   const std::vector<DC_DEVICE_CATEGORY> vt;
                   return SetGlobalDevCategoryAndDevTypes(&vt, p);
                 },
                 false}),
    [](const ::testing::TestParamInfo<NullCase>& info) { return std::string(info.param.pszName); });

}  // namespace
