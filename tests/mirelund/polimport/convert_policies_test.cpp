// The conversion of older export files (ConvertDBForPolicies): a
// "rizuvu.db" with every policy table filled, policies 0, 3 and 5 exported,
// the file rewritten as an older release wrote it and copied twice, as the
// imports copy it, then converted.
#include "polimport/convert_policies.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "catalogue_test_util.h"
#include "export_test_util.h"
#include "polimport/appctrl_maps.h"
#include "polimport/convert_work.h"
#include "older_export.h"
#include "polsett/frame/blob_text.h"

namespace {

namespace fs = std::filesystem;
using export_test::Quoted;

// Policy 0's values of the columns the older layouts lack.
constexpr char kPreConfigWebSec[] =
    "update WebSecSettings set NotifyUser = 1, WebSecReport = 1, ScheduleInternetAccess = 0, "
    "AllowInternetAccessType = 2 where PolicyId = 0;";
constexpr char kPreConfigGeneral[] =
    "update GeneralSettings set SafeModeProtection = 1, ARWBkup = 1, SafeBanking = 1, "
    "SecureBrowse = 0, ChangeTrayIconColorAfter = 7 where PolicyId = 0;";
constexpr char kAppCtrlTables[] =
    "GlobalCategory GlobalSubCategory GlobalApplications AppCtrlCategory AppCtrlSubCategory "
    "AppCtrlApps AppCtrlCustomApps";

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many of the process's open files are this one.
int OpenHandles(const fs::path& file) {
  int nOpen = 0;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(fd.path(), ec);
    if (!ec && target == fs::weakly_canonical(file)) ++nOpen;
  }
  return nOpen;
}

std::vector<std::string> Words(const std::string& strText) {
  std::istringstream in(strText);
  return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
}

class ConvertTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    export_test::SeedPolicyTables(Db());
    Exec("begin;");
    for (const char* pszTable : {"ScanSettings", "WebSecSettings", "GeneralSettings"})
      export_test::InsertIndexedRow(Db(), pszTable, 0);
    Exec(kPreConfigWebSec);
    Exec(kPreConfigGeneral);
    Exec("update ScanExclusion set Path = " + Quoted(EncodeWideText(u"C:\\Data")) + ";");
    Exec("commit;");
    // An apostrophe in the folder's name: the attach statement quotes it.
    folder_ = catalogue_test::TempFolder() / "convert it's";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    ExportTest::TearDown();
  }

  // Policies 0, 3 and 5 exported and rewritten as the layout says; the
  // working copy and the second copy made from the file.
  void MakeOlder(const orvtest::OlderLayout& layout) {
    const std::vector<WORD> vtIds = {0, 3, 5};
    DWORD dwError = 99;
    ASSERT_TRUE(DBExportPoliciesEx(&vtIds, path_, MAX_PATH, &dwError)) << dwError;
    const fs::path file = ExportedPath();
    orvtest::RewriteAsOlder(file, layout);
    fs::copy_file(file, Temp(), fs::copy_options::overwrite_existing);
    fs::copy_file(file, Imp(), fs::copy_options::overwrite_existing);
    fs::remove(file);
  }
  void MakeOlder(const char* pszVersion) { MakeOlder(orvtest::OlderProfile(pszVersion)); }

  fs::path Imp() const { return folder_ / "impFile"; }
  fs::path Temp() const { return folder_ / "tempFile"; }

  BOOL Convert(const char* pszVersion, DWORD* pdwError, BYTE* pbBlob = nullptr) {
    BYTE bBlob = 99;
    return ConvertDBForPolicies(Imp().u16string().c_str(), Temp().u16string().c_str(), &Db(),
                                pszVersion, pbBlob != nullptr ? pbBlob : &bBlob, pdwError);
  }
  void ConvertOk(const char* pszVersion, BYTE* pbBlob = nullptr) {
    DWORD dwError = 99;
    ASSERT_TRUE(Convert(pszVersion, &dwError, pbBlob)) << NewLog();
    ASSERT_EQ(dwError, 0u);
  }

  // Statements and rows of one of the copies, through a connection of the
  // test's own.
  void OnFile(const fs::path& file, const std::string& strSql) {
    CppSQLite3DB db;
    db.open(file.c_str());
    db.runStatement(strSql.c_str());
  }
  // A line a row, its values separated by '|' ("<null>" for NULL).
  static std::string Rows(CppSQLite3DB& db, const std::string& strSql) {
    CppSQLite3Table rows = db.loadTable(strSql.c_str());
    std::string strOut;
    for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
      rows.setRow(nRow);
      for (int nCol = 0; nCol < rows.fieldCount(); ++nCol)
        strOut += (nCol == 0 ? "" : "|") +
                  std::string(rows.fieldIsNull(nCol) ? "<null>" : rows.fieldText(nCol));
      strOut += "\n";
    }
    return strOut;
  }
  std::string Rows(const fs::path& file, const std::string& strSql) {
    CppSQLite3DB db;
    db.open(file.c_str());
    return Rows(db, strSql);
  }
  std::string Rows(const std::string& strSql) { return Rows(Imp(), strSql); }
  std::string AppCtrl(const fs::path& file) {
    std::string strAll;
    for (const std::string& strTable : Words(kAppCtrlTables))
      strAll += strTable + ":\n" + Rows(file, "select * from " + strTable + " order by 1, 2;");
    return strAll;
  }

  fs::path folder_;
};

// --- The maps.

TEST(AppCtrlMaps, SizesAndSpotValues) {
  using namespace appctrl_ids;
  EXPECT_EQ(kCategoryCount, 16u);
  EXPECT_EQ(kSubCategoryCount, 329u);
  EXPECT_EQ(kApplicationCount, 638u);
  struct Spot {
    bool (*pfnLookup)(int64_t, WORD*);
    int64_t llOld;
    bool bKnown;
    WORD wNew;
  };
  const Spot spots[] = {
      {NewCategoryId, 0, true, 0},        {NewCategoryId, 3, true, 4},
      {NewCategoryId, 15, true, 20},      {NewCategoryId, 16, false, 0},
      {NewCategoryId, -1, false, 0},      {NewSubCategoryId, 1, true, 1},
      {NewSubCategoryId, 65, true, 437},  {NewSubCategoryId, 242, true, 117},
      {NewSubCategoryId, 328, true, 803}, {NewSubCategoryId, 329, false, 0},
      {NewApplicationId, 0, true, 0},     {NewApplicationId, 2, true, 5},
      {NewApplicationId, 143, true, 656}, {NewApplicationId, 369, true, 227},
      {NewApplicationId, 636, true, 0},   {NewApplicationId, 637, true, 1250},
      {NewApplicationId, 638, false, 0},
  };
  for (const Spot& spot : spots) {
    SCOPED_TRACE(spot.llOld);
    WORD wNew = 0;
    EXPECT_EQ(spot.pfnLookup(spot.llOld, &wNew), spot.bKnown);
    EXPECT_EQ(wNew, spot.wNew);
  }
}

// No two old ids share a current one (old applications 0 and 636 aside,
// which have none).
TEST(AppCtrlMaps, CurrentIdsAreDistinct) {
  using namespace appctrl_ids;
  struct Map {
    bool (*pfnLookup)(int64_t, WORD*);
    size_t nCount;
    size_t nDistinct;
  };
  for (const Map& map : {Map{NewCategoryId, kCategoryCount, 16},
                         Map{NewSubCategoryId, kSubCategoryCount, 329},
                         Map{NewApplicationId, kApplicationCount, 637}}) {
    std::set<WORD> ids;
    for (size_t nOld = 0; nOld < map.nCount; ++nOld) {
      WORD wNew = 0;
      ASSERT_TRUE(map.pfnLookup(static_cast<int64_t>(nOld), &wNew));
      ids.insert(wNew);
    }
    EXPECT_EQ(ids.size(), map.nDistinct);
  }
}

// A statement text that does not fit is refused, never run cut.
TEST(ConvertStatementText, RefusesATextThatDoesNotFit) {
  convert_policies::StatementText text(40);
  EXPECT_STREQ(text.Format("Insert into %s values ( %d);", "AppCtrlApps", 5),
               "Insert into AppCtrlApps values ( 5);");
  try {
    text.Format("Insert into %s values ( %d, %u, %d);", "AppCtrlCategory", 3, 4u, 1);
    FAIL() << "a cut text was formatted";
  } catch (const convert_policies::ConvertStop& stop) {
    ASSERT_TRUE(stop.dwCode.has_value());
    EXPECT_EQ(*stop.dwCode, 1u);
  }
  EXPECT_EQ(convert_policies::StatementText::kCapacity, 2000u);
}

// --- Application control.

TEST_F(ConvertTest, OlderThan53RenumbersApplicationControl) {
  for (const char* pszVersion : {"5.2", "5.0"}) {
    SCOPED_TRACE(pszVersion);
    MakeOlder(pszVersion);
    ConvertOk(pszVersion);
    // Categories 1 to 15 under their new ids; category 0 left out with its
    // sub-category and application.
    EXPECT_EQ(Rows("select group_concat(CategoryId) from (select CategoryId from GlobalCategory "
                   "order by 1);"),
              "1,2,4,5,7,8,9,10,11,12,14,16,18,19,20\n");
    EXPECT_EQ(Rows("select CategoryName from GlobalCategory where CategoryId = 4;"),
              EncodeWideText(u"Category 3") + "\n");
    EXPECT_EQ(Rows("select SubCategoryId, CategoryId from GlobalSubCategory order by 1;"),
              "1|1\n2|4\n6|4\n803|20\n");
    EXPECT_EQ(Rows("select ApplicationId, SubCategoryId, CategoryId from GlobalApplications "
                   "order by 1;"),
              "3|6|4\n5|2|4\n1250|803|20\n");
    // Policy 3's selections: application 636 gone, the user-added
    // application 3 kept as 3 (the map would make it 4).
    EXPECT_EQ(Rows("select CategoryId, AccessStatus from AppCtrlCategory where PolicyId = 3 "
                   "order by 1;"),
              "4|1\n20|1\n");
    EXPECT_EQ(Rows("select SubCategoryId, CategoryId from AppCtrlSubCategory where PolicyId = 3 "
                   "order by 1;"),
              "2|4\n803|20\n");
    EXPECT_EQ(Rows("select ApplicationId, SubCategoryId, CategoryId, AccessStatus from "
                   "AppCtrlApps where PolicyId = 3 order by 1;"),
              "3|1|1|1\n5|2|4|0\n1250|803|20|0\n");
    // The custom application in today's layout.
    EXPECT_EQ(Rows("select ApplicationId, SubCategoryId, CategoryId, ProcessName, AppType from "
                   "AppCtrlCustomApps;"),
              "3|1|1||2\n");
    EXPECT_EQ(Rows("select ApplicationName from AppCtrlCustomApps;"),
              EncodeWideText(u"Custom tool") + "\n");
  }
}

// "5.3" and later keep their application control as it is, whatever else
// they convert; so does "6.4", which compares above "5.3".
TEST_F(ConvertTest, From53OnApplicationControlIsKept) {
  struct Case {
    const char* pszLayout;
    const char* pszVersion;
  };
  for (const Case& c : {Case{"5.2", "5.3"}, Case{"6.4", "6.4"}, Case{"7.0", "7.0"}}) {
    SCOPED_TRACE(c.pszVersion);
    MakeOlder(c.pszLayout);
    const std::string strBefore = AppCtrl(Imp());
    ConvertOk(c.pszVersion);
    EXPECT_EQ(AppCtrl(Imp()), strBefore);
  }
}

// Ids the maps do not cover count as removed: left out and logged, the
// rest converted. A user-added application needs no map and keeps its id.
TEST_F(ConvertTest, IdsBeyondTheMapsAreLeftOut) {
  MakeOlder("5.0");
  const std::string strName = Quoted(EncodeWideText(u"New"));
  OnFile(Temp(), "insert into GlobalSubCategory values (329, " + strName +
                     ", 3);"
                     "insert into GlobalApplications values (50, " +
                     strName +
                     ", 329, 3);"
                     "insert into GlobalApplications values (638, " +
                     strName +
                     ", 2, 3);"
                     "insert into AppCtrlCategory values (3, 16, 1);"
                     "insert into AppCtrlSubCategory values (3, 329, 3, 1), (3, 5, 16, 1);"
                     "insert into AppCtrlApps values (3, 638, 2, 3, 1), (3, 4, 329, 3, 1), "
                     "(3, 4, 5, 16, 1), (3, 700, 1, 1, 1);"
                     "insert into AppCtrlCustomApps values (8, 329, 1, " +
                     strName + ", " + strName + ", NULL, 0);");
  ConvertOk("5.0");
  EXPECT_EQ(Rows("select SubCategoryId from GlobalSubCategory order by 1;"), "1\n2\n6\n803\n");
  EXPECT_EQ(Rows("select ApplicationId from GlobalApplications order by 1;"), "3\n5\n1250\n");
  EXPECT_EQ(Rows("select CategoryId from AppCtrlCategory where PolicyId = 3 order by 1;"),
            "4\n20\n");
  EXPECT_EQ(Rows("select SubCategoryId from AppCtrlSubCategory where PolicyId = 3 order by 1;"),
            "2\n803\n");
  EXPECT_EQ(Rows("select ApplicationId from AppCtrlApps where PolicyId = 3 order by 1;"),
            "3\n5\n700\n1250\n");
  EXPECT_EQ(Rows("select ApplicationId from AppCtrlCustomApps;"), "3\n");
  const std::string strLog = NewLog();
  for (const char* pszLine :
       {"SubCategory Id:: old = 329 has no 5.3 id.", "App Id:: old = 638 has no 5.3 id.",
        "Category Id:: old = 16 has no 5.3 id."})
    EXPECT_NE(strLog.find(pszLine), std::string::npos) << pszLine;
}

// --- The rebuilt tables.

// Each older layout of GeneralSettings takes the columns it lacks from
// policy 0 of "rizuvu.db" and keeps its own.
TEST_F(ConvertTest, RebuiltTablesTakePolicy0Values) {
  struct Case {
    const char* pszVersion;
    const char* pszGeneral;  // SafeModeProtection to ChangeTrayIconColorAfter of policy 3
    const char* pszScan;     // VirusProtRptSrcOfInfection, BDS, BDSLevel of policy 3
    const char* pszWebSec;   // NotifyUser to AllowInternetAccessType of policy 3
  };
  const Case cases[] = {
      {"5.0", "3|1|1|1|0|7\n", "1|1|2\n", "3|1|1|0|2\n"},  // case (a), scan without BDS
      {"5.2", "3|3|3|1|0|7\n", "1|3|3\n", "3|1|1|0|2\n"},  // case (c), scan with BDS
      {"6.4", "3|3|1|1|0|7\n", "3|3|3\n", "3|3|3|3|3\n"},  // case (b), the rest current
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszVersion);
    MakeOlder(c.pszVersion);
    ConvertOk(c.pszVersion);
    EXPECT_EQ(Rows("select PasswordProtForClient, SafeModeProtection, ARWBkup, SafeBanking, "
                   "SecureBrowse, ChangeTrayIconColorAfter from GeneralSettings where PolicyId "
                   "= 3;"),
              c.pszGeneral);
    EXPECT_EQ(Rows("select VirusProtRptSrcOfInfection, BDS, BDSLevel from ScanSettings where "
                   "PolicyId = 3;"),
              c.pszScan);
    if (std::string(c.pszVersion) != "6.4") {
      EXPECT_EQ(Rows("select BrowsingProt, NotifyUser, WebSecReport, ScheduleInternetAccess, "
                     "AllowInternetAccessType from WebSecSettings where PolicyId = 3;"),
                c.pszWebSec);
    }
    EXPECT_EQ(Rows("select URL, BlockSubdomain from WebSecWebCategoriesExclusion where PolicyId "
                   "= 3;"),
              std::string(c.pszVersion) == "6.4" ? "v3|3\n" : "v3|0\n");
    // Today's layout, every row kept.
    for (const char* pszTable :
         {"GeneralSettings", "ScanSettings", "WebSecSettings", "WebSecWebCategoriesExclusion"}) {
      const std::string strColumns =
          std::string("select group_concat(name) from pragma_table_info('") + pszTable + "');";
      if (std::string(c.pszVersion) != "6.4" || std::string(pszTable) == "GeneralSettings") {
        EXPECT_EQ(Rows(strColumns), Rows(Db(), strColumns)) << pszTable;
      }
      const std::string strCount =
          std::string("select count(*) from ") + pszTable + " where PolicyId in (0, 3, 5);";
      EXPECT_EQ(Rows(strCount), Rows(Db(), strCount)) << pszTable;
    }
  }
}

// --- Texts.

TEST_F(ConvertTest, UpdateUrlsOver255CharactersAreRemovedFromEveryPolicy) {
  MakeOlder("6.4");
  const std::string strLong(256, 'u');
  const std::string strFits(255, 'f');
  for (int nPolicy : {3, 5})
    for (const std::string& strUrl : {strLong, strFits})
      OnFile(Imp(), "insert into UpdateURLs values (" + std::to_string(nPolicy) + ", '" + strUrl +
                        "', 9, 'g', 'n');");
  ConvertOk("6.4");
  EXPECT_EQ(Rows("select count(*) from UpdateURLs where URL = '" + strLong + "';"), "0\n");
  EXPECT_EQ(Rows("select group_concat(PolicyId) from UpdateURLs where URL = '" + strFits + "';"),
            "3,5\n");
  EXPECT_EQ(Rows("select count(*) from UpdateURLs;"), "4\n");
}

TEST_F(ConvertTest, ReportsThePolicyNameFormat) {
  using Format = std::pair<const char*, BYTE>;
  for (const auto& [pszVersion, bBlob] : {Format{"5.0", 0}, Format{"5.2", 1}}) {
    SCOPED_TRACE(pszVersion);
    MakeOlder(pszVersion);
    BYTE bReported = 99;
    ConvertOk(pszVersion, &bReported);
    EXPECT_EQ(bReported, bBlob);
    if (bBlob == 0) {
      EXPECT_EQ(Rows("select PolicyName from policy where PolicyId = 0;"), "PreConfig\n");
    }
  }
}

// Release 5.0's exclusion paths lose a U+00C2 after their first character;
// a path that begins with one keeps every one. Files with names in blob
// form keep their paths.
TEST_F(ConvertTest, StrayMarksLeaveFiveZeroExclusionPaths) {
  const std::u16string wstrMiddle = u"C:\\Da\u00C2ta\u00C2";
  const std::u16string wstrLeading = u"\u00C2C:\\Old\u00C2";
  for (const char* pszVersion : {"5.0", "5.2"}) {
    SCOPED_TRACE(pszVersion);
    MakeOlder(pszVersion);
    OnFile(Imp(), "update ScanExclusion set Path = " + Quoted(EncodeWideText(wstrMiddle)) +
                      " where PolicyId = 3; update ScanExclusion set Path = " +
                      Quoted(EncodeWideText(wstrLeading)) + " where PolicyId = 5;");
    ConvertOk(pszVersion);
    const bool bFiveZero = std::string(pszVersion) == "5.0";
    const std::string strPaths = Rows("select Path from ScanExclusion order by PolicyId;");
    EXPECT_EQ(strPaths, EncodeWideText(bFiveZero ? u"C:\\Data" : wstrMiddle) + "\n" +
                            EncodeWideText(wstrLeading) + "\n");
    EXPECT_EQ(Rows("select PolicyId, IncludeSubFolder, ExcludeFor from ScanExclusion order by 1;"),
              "3|3|3\n5|5|5\n");
  }
}

// The longest path an entry holds (259 units and the terminator) is
// written back whole.
TEST_F(ConvertTest, LongestExclusionPathKeptWhole) {
  MakeOlder("5.0");
  const std::string strPath = EncodeWideText(std::u16string(259, u'p'));
  OnFile(Imp(), "update ScanExclusion set Path = " + Quoted(strPath) + " where PolicyId = 5;");
  ConvertOk("5.0");
  EXPECT_EQ(Rows("select Path from ScanExclusion where PolicyId = 5;"), strPath + "\n");
}

// --- Failures.

TEST_F(ConvertTest, BadArguments) {
  MakeOlder("5.0");
  const std::u16string wstrImp = Imp().u16string();
  const std::u16string wstrTemp = Temp().u16string();
  BYTE bBlob = 0;
  EXPECT_FALSE(
      ConvertDBForPolicies(wstrImp.c_str(), wstrTemp.c_str(), &Db(), "5.0", &bBlob, nullptr));
  struct Case {
    const WCHAR* pwszImp;
    const WCHAR* pwszTemp;
    CppSQLite3DB* pDB;
    const char* pszVersion;
    BYTE* pbBlob;
    DWORD dwError;
  };
  const Case cases[] = {
      {nullptr, wstrTemp.c_str(), &Db(), "5.0", &bBlob, 1},
      {wstrImp.c_str(), nullptr, &Db(), "5.0", &bBlob, 1},
      {wstrImp.c_str(), wstrTemp.c_str(), &Db(), nullptr, &bBlob, 1},
      {wstrImp.c_str(), wstrTemp.c_str(), nullptr, "5.0", &bBlob, 1},
      {wstrImp.c_str(), wstrTemp.c_str(), &Db(), "5.0", nullptr, 1},
  };
  const std::string strBefore = Bytes(Imp());
  for (const Case& c : cases) {
    DWORD dwError = 99;
    EXPECT_FALSE(
        ConvertDBForPolicies(c.pwszImp, c.pwszTemp, c.pDB, c.pszVersion, c.pbBlob, &dwError));
    EXPECT_EQ(dwError, c.dwError);
  }
  EXPECT_TRUE(Bytes(Imp()) == strBefore) << "the working copy changed";
}

// Every failure: FALSE with its code (or the caller's, where the
// conversion sets none), the second copy untouched, the working copy
// closed.
TEST_F(ConvertTest, FailuresStopTheConversion) {
  struct Case {
    const char* pszName;
    const char* pszLayout;
    const char* pszOnImp;     // run on the working copy first
    const char* pszOnTemp;    // run on the second copy first
    const char* pszOnRizuvu;  // run on "rizuvu.db" first (undone after)
    DWORD dwError;            // 77: left as the caller set it
    const char* pszLogged;
  };
  const std::string strLongPath = Quoted(EncodeWideText(std::u16string(260, u'p')));
  const std::string strLongName =
      "update policy set PolicyName = '" + std::string(260, 'P') + "' where PolicyId = 0;";
  const std::string strExclusion =
      "update ScanExclusion set Path = " + strLongPath + " where PolicyId = 5;";
  const Case cases[] = {
      {"no policy 0 web row", "5.2", "", "", "delete from WebSecSettings where PolicyId = 0;", 77,
       "TABLE_NAME_WEBSEC_SETTINGS no record found for preconfig policy."},
      {"no policy 0 general row", "6.4", "", "", "delete from GeneralSettings where PolicyId = 0;",
       77, "TABLE_NAME_GENERAL_SETTINGS no record found for preconfig policy."},
      // A table holding the name of the index the table creator makes.
      {"table not made", "5.2", "create table WebSecWebCategoriesExclusion_PolicyId (x);", "", "",
       77, "CreatePolicySettingTable (POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES_EXCLUSION) failed."},
      {"no policy row", "6.4", "delete from policy;", "", "", 9, "CppSQLite3Exception: "},
      {"name too long", "5.0", strLongName.c_str(), "", "", 1, ""},
      {"exclusion path too long", "5.0", strExclusion.c_str(), "", "", 1,
       "Scan exclusion path of 520 bytes does not fit."},
      {"statement fails", "5.2", "", "drop table AppCtrlCustomApps;", "", 9,
       "SQL_query1: select * from tempdb.AppCtrlCustomApps;"},
      // Rows read one by one into values written back: read cut, they
      // would be written as other values.
      {"a status past its byte", "5.2", "", "update AppCtrlApps set AccessStatus = 4294967297;",
       "", 1, "(AppCtrlApps.AccessStatus) of the file holds a value its field cannot take."},
      {"an exclusion flag past its byte", "5.0",
       "update ScanExclusion set IncludeSubFolder = 257;", "", "", 1,
       "(ScanExclusion.IncludeSubFolder) of the file holds a value its field cannot take."},
      {"a narrow name with a zero byte", "5.0",
       "update policy set PolicyName = PolicyName || char(0) || 'x';", "", "", 1,
       "(policy.PolicyName) of the file holds a value its field cannot take."},
  };
  for (const Case& c : cases) try {
      SCOPED_TRACE(c.pszName);
      MakeOlder(c.pszLayout);
      if (*c.pszOnImp != '\0') OnFile(Imp(), c.pszOnImp);
      if (*c.pszOnTemp != '\0') OnFile(Temp(), c.pszOnTemp);
      if (*c.pszOnRizuvu != '\0') Exec(std::string("begin; ") + c.pszOnRizuvu);
      const std::string strTemp = Bytes(Temp());
      const std::string strAppCtrl = AppCtrl(Imp());
      const std::string strExclusions = Rows("select * from ScanExclusion order by 1;");
      DWORD dwError = 77;
      EXPECT_FALSE(Convert(c.pszLayout, &dwError));
      if (*c.pszOnRizuvu != '\0') Exec("rollback;");
      EXPECT_EQ(dwError, c.dwError);
      EXPECT_NE(NewLog().find(c.pszLogged), std::string::npos) << NewLog();
      EXPECT_TRUE(Bytes(Temp()) == strTemp) << "the second copy changed";
      EXPECT_EQ(OpenHandles(Imp()), 0);
      // The renumbering is one transaction; the exclusions are all read
      // before any is rewritten.
      EXPECT_EQ(AppCtrl(Imp()), strAppCtrl);
      EXPECT_EQ(Rows("select * from ScanExclusion order by 1;"), strExclusions);
    } catch (const CppSQLite3Exception& e) {
      ADD_FAILURE() << c.pszName << ": " << e.message();
    }
}

// The second copy is only read, and the working copy closed after success.
TEST_F(ConvertTest, SecondCopyUnchangedAndWorkingCopyClosed) {
  MakeOlder("5.0");
  const std::string strTemp = Bytes(Temp());
  ConvertOk("5.0");
  EXPECT_TRUE(Bytes(Temp()) == strTemp) << "the second copy changed";
  EXPECT_EQ(OpenHandles(Imp()), 0);
  EXPECT_EQ(OpenHandles(Temp()), 0);
  EXPECT_FALSE(Bytes(Imp()) == strTemp) << "nothing converted";
}

}  // namespace
