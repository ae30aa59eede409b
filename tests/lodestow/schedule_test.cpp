// "scheduleSettings": golden settings of the five schedules and the fixed
// one, the weekday and priority recodes, the four built-in rules byte for
// byte, keywords split at line feeds, and entity references in paths.
#include <gtest/gtest.h>

#include "lodestow_policy/sections.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::BuiltSection;
using lodestow_test::Compact;
using lodestow_test::RunBuilder;

// Fills every common schedule field with a distinct value. SchdDate 15, ValidityMins 120 and the
// year 2024 match no key in Head's expected text.
SCHD_COMMON_SETTINGS Common(BYTE frequency, BYTE weekday) {
  SCHD_COMMON_SETTINGS common;
  common.ScheduleScan = 1;
  common.SchdFrequency = frequency;
  common.SchdWeekday = weekday;
  common.SchdDate = 15;
  common.SchdStartHrs = 22;
  common.SchdStartMin = 30;
  common.SchdRepeatScan = 1;
  common.SchdRepeatHrs = 4;
  common.SchdRepeatDays = 2;
  common.OfflineNotification = 1;
  common.SkipOption = 3;
  common.ValidityMins = 120;
  common.SystemTime.wYear = 2024;
  return common;
}

// Fixture with one record per schedule kind. Build hands all six to GetAllScheduleSettingInJson at
// once, so every output holds all sections, and a test need only fill the ones it checks.
class ScheduleSection : public ::testing::Test {
 protected:
  BuiltSection Build() {
    return RunBuilder([&](JsonWriter& w) {
      return GetAllScheduleSettingInJson(&dlp_, w, &client_, &tuneup_, &appScan_, &vulScan_,
                                         &patch_);
    });
  }
  lodestow_test::ToolLogFile log_;
  SCHD_DLP_SCAN_SETTINGS dlp_;
  SCHD_CLIENTSCAN_SETTINGS client_;
  SCHD_TUNEUP_SETTINGS tuneup_;
  SCHD_APPCTRL_SETTINGS appScan_;
  SCHD_VULSCAN_SETTINGS vulScan_;
  SCHD_PATCH_MANAGEMENT_SETTINGS patch_;
};

// "shscn" and "shcfg" of Common() with the frequency and weekday bit given.
std::string Head(int frequency, int weekdayBit) {
  return R"("shscn": 1, "shcfg": {"freq": )" + std::to_string(frequency) +
         R"(, "wkdy": )" + std::to_string(weekdayBit) +
         R"(, "shr": 22, "smin": 30, "rptsc": 1, "rpthr": 4, "rtiim": 3, "rptwks": 2})";
}

// A weekday stored as a day number is expected as one bit, 1 << day: client 3 gives 8, DLP 6 gives
// 64, app control 1 gives 2, and the out-of-range 9 falls back to 1. Tune-up and vulnerability
// scan are expected with frequency 2 even where Common stored 1.
TEST_F(ScheduleSection, GoldenSettings) {
  client_.SchdCommon = Common(1, 3);
  client_.ScanType = 1;
  client_.ScanMode = 2;
  client_.ScanFileType = 3;
  client_.ScanPackedFile = 4;
  client_.ScanMailbox = 5;
  client_.ScanArchiveFile = 6;
  client_.ScanArchiveLevel = 7;
  client_.ActionOnVirusFound = 8;
  client_.ArchiveActionOnVirusFound = 9;
  client_.ScanAntiMalware = 10;
  client_.AntiMalwareAction = 11;
  // ScanPriority 2 is expected as "scpr" 1, as the recode table below also requires.
  client_.ScanPriority = 2;
  client_.BootTimeScan = 13;
  client_.BootTimeScanMode = 14;
  tuneup_.SchdCommon = Common(1, 0);
  tuneup_.TuneupType = 7;
  dlp_.SchdCommon = Common(3, 6);
  dlp_.ScanMode = 2;
  dlp_.ScanPriority = 3;
  DLP_FILE_TYPE_STATUS type;
  type.FileTypeId = 20;
  // "ftp" has no key for FileTypeName, so this text must not appear.
  type.FileTypeName = "never written";
  type.status = 1;
  type.vtMimeTypes = {"application/pdf"};
  dlp_.vtFileTypes = {type};
  DLP_CATEGORY_STATUS sub;
  sub.Id = 204;  // no built-in rule
  sub.status = 1;
  // The country name likewise has no expected key.
  sub.vtCountries = {DLP_CDATA_COUNTRY_STATUS{7, "never written", "DE", 0}};
  DLP_CATEGORY_STATUS category;
  category.Id = 3;
  category.vtSubCategories = {sub};
  dlp_.vtCDataCategories = {category};
  dlp_.MatchWholeWord = 1;
  dlp_.MatchCase = 0;
  // Only the first dictionary is expected under "uddset"; the second, whose last field is 0, is
  // left out. The first one's keywords are split at the line feed.
  dlp_.vtDictionaries = {DLP_DICTIONARY_STATUS{1, "Geheim", "project x\nsecret", 2, 1},
                         DLP_DICTIONARY_STATUS{2, "off", "y", 1, 0}};
  // Entity references are expected decoded: "&amp;" becomes "&", and "&lt;" and "&gt;" become "<"
  // and ">". Exclusions become plain strings, while scan paths become objects whose "sbfldr" comes
  // from the first field.
  dlp_.vtExclusions = {DLP_SCAN_PATH{0, "C:\\A&amp;B"}};
  dlp_.vtScanPaths = {DLP_SCAN_PATH{1, "\\\\srv\\&lt;x&gt;"}};
  appScan_.SchdCommon = Common(2, 1);
  appScan_.ScanType = 5;
  appScan_.ScanPriority = 1;
  vulScan_.SchdCommon = Common(1, 9);
  vulScan_.VulScanType = 6;
  vulScan_.ScanPriority = 0;
  // "ast" does not follow patch_. Its schedule is fixed at frequency 2, weekday bit 2, 00:00 and
  // "trkch" 2, although patch_ holds Common(1, 1).
  patch_.enable_pms = 1;
  patch_.SchdCommon = Common(1, 1);
  EXPECT_EQ(Build().Settings(), Compact(R"({
      "cset": {)" + Head(1, 8) + R"(, "stp": 2, "scpr": 1, "scnm": 1, "sftp": 3, "spf": 4,
               "smbx": 5, "sacf": 6, "sacl": 7, "atnvir": 8, "acatnvir": 9, "scam": 10,
               "amac": 11, "btsn": 13, "btsnm": 14},
      "tset": {)" + Head(2, 1) + R"(, "tty": 7},
      "dar": {)" + Head(3, 64) + R"(, "scnset": {"smd": 2, "scpr": 2,
          "ftset": [{"ftp": {"isnv": 0, "ftid": 20, "mtp": ["application/pdf"]}, "sts": 1}],
          "cnfct": [{"isnv": 0, "ctid": 3, "subcat": [{"isnv": 0, "sctid": 204, "sts": 1,
                     "cntry": [{"cntid": 7, "cntcd": "DE", "sts": 1}]}]}],
          "uddset": [{"dict": {"dnm": "Geheim", "dictNameLower": "", "desc": "",
                               "cont": ["project x", "secret"]}, "sts": 1}],
          "mtchw": 1, "mtchc": 0,
          "excl": ["C:\\A&B"],
          "scpth": [{"path": "\\\\srv\\<x>", "sbfldr": 1}]}},
      "ast": {"shscn": 1, "shcfg": {"freq": 2, "wkdy": 2, "shr": 0, "smin": 0, "rptsc": 0,
                                    "rpthr": 1, "rtiim": 1, "rptwks": 1}, "trkch": 2},
      "appctl": {)" + Head(2, 2) + R"(, "sctyp": 5, "scpr": 3},
      "vsset": {)" + Head(2, 1) + R"(, "stp": 6, "scpr": 3, "sev": 3}})"));
}

// Weekdays 0 to 6 map to 1 << day, and anything larger maps to 1. Priority 2 maps to 1, 3 maps to
// 2, and every other stored value maps to 3. Both fields take the same byte in each case, so one
// build checks both.
TEST_F(ScheduleSection, WeekdayAndPriorityRecodes) {
  const struct {
    BYTE stored;
    int weekdayBit;
    int priorityCode;
  } kCases[] = {{0, 1, 3}, {1, 2, 3}, {2, 4, 1}, {3, 8, 2}, {4, 16, 3},
                {5, 32, 3}, {6, 64, 3}, {7, 1, 3}, {9, 1, 3}, {255, 1, 3}};
  for (const auto& c : kCases) {
    client_.SchdCommon.SchdWeekday = c.stored;
    client_.ScanPriority = c.stored;
    const BuiltSection built = Build();
    EXPECT_EQ(built.At("/settings/cset/shcfg/wkdy"), std::to_string(c.weekdayBit))
        << "weekday " << int(c.stored);
    EXPECT_EQ(built.At("/settings/cset/scpr"), std::to_string(c.priorityCode))
        << "priority " << int(c.stored);
  }
}

// Subcategories 200 to 203 carry a built-in rule text, written for each country as the "regex"
// value. 199 and 204, on either side of that range, carry none, so At is expected to report
// "<missing>".
TEST_F(ScheduleSection, BuiltInRulesByteForByte) {
  const struct {
    DWORD subCatId;
    const char* regex;
  } kRules[] = {
      {200, R"j({"addChk":"1","len":"512","chtp":"1","thrt":"Drug_Enforcement_Agency_(DEA)",)j"
            R"j("sctnm":"Drug Enforcement Agency (DEA)",)j"
            R"j("rgx":"[A-HJ-MPR-UX]\\s*[A-Z9]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]",)j"
            R"j("loc1":"Quarnel.dll","loc2":"fnValidateDEA"})j"},
      {201, R"j({"addChk":"1","len":"512","chtp":"1","thrt":"Australia_Tax_File_Number",)j"
            R"j("sctnm":"Australia Tax File Number",)j"
            R"j("rgx":"[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]?",)j"
            R"j("loc1":"Quarnel.dll","loc2":"fnValidateTFN"})j"},
      {202, R"j({"addChk":"1","len":"512","chtp":"1","thrt":"Australian_Business_Number",)j"
            R"j("sctnm":"Australian Business Number",)j"
            R"j("rgx":"[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]",)j"
            R"j("loc1":"Quarnel.dll","loc2":"fnValidateABN"})j"},
      {203, R"j({"addChk":"1","len":"512","chtp":"1","thrt":"Australia_Medical_Account_Number",)j"
            R"j("sctnm":"Australia Medical Account Number",)j"
            R"j("rgx":"[2-6]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\s*[\\d]\\/*\\-*\\s*[\\d][\\d]?",)j"
            R"j("loc1":"Quarnel.dll","loc2":"fnValidateAMA"})j"},
      {199, "<missing>"},
      {204, "<missing>"},
  };
  DLP_CATEGORY_STATUS category;
  for (const auto& rule : kRules) {
    DLP_CATEGORY_STATUS sub;
    sub.Id = rule.subCatId;
    sub.status = 2;
    // The US country is expected with "sts" 0, matching its stored last field, and for 200 to 203
    // it still receives the rule.
    sub.vtCountries = {DLP_CDATA_COUNTRY_STATUS{1, "", "AU", 1},
                       DLP_CDATA_COUNTRY_STATUS{2, "", "US", 0}};
    category.vtSubCategories.push_back(sub);
  }
  dlp_.vtCDataCategories = {category};
  const BuiltSection built = Build();
  for (size_t i = 0; i < std::size(kRules); ++i) {
    const std::string sub = "/settings/dar/scnset/cnfct/0/subcat/" + std::to_string(i);
    for (const char* country : {"/cntry/0", "/cntry/1"}) {
      // The compact text escapes each backslash of the rule: the JSON holds
      // exactly the stored characters.
      EXPECT_EQ(built.At(sub + country + "/regex"), kRules[i].regex)
          << "SubCatId " << kRules[i].subCatId;
    }
    // Compares the whole country object: the regex key follows "sts", and it appears only for the
    // first four rules.
    const std::string head = R"({"cntid":2,"cntcd":"US","sts":0)";
    EXPECT_EQ(built.At(sub + "/cntry/1"),
              i < 4 ? head + ",\"regex\":" + kRules[i].regex + "}" : head + "}")
        << "the rule follows the country's status";
  }
}

TEST_F(ScheduleSection, DictionaryKeywordsAreSplitAtLineFeeds) {
  // Splitting happens at "\n" alone, so the blank inside "credit card" stays. Text with no line
  // feed becomes one element, and empty text becomes an empty array.
  dlp_.vtDictionaries = {DLP_DICTIONARY_STATUS{1, "one a line", "credit card\nIBAN", 2, 1},
                         DLP_DICTIONARY_STATUS{2, "no blanks", "alpha", 1, 1},
                         DLP_DICTIONARY_STATUS{3, "empty", "", 0, 1}};
  const BuiltSection built = Build();
  EXPECT_EQ(built.At("/settings/dar/scnset/uddset/0/dict/cont"), R"(["credit card","IBAN"])");
  EXPECT_EQ(built.At("/settings/dar/scnset/uddset/1/dict/cont"), R"(["alpha"])");
  EXPECT_EQ(built.At("/settings/dar/scnset/uddset/2/dict/cont"), "[]");
}

TEST_F(ScheduleSection, FixedScheduleAndWeeklyFrequencies) {
  // Built before any change, so the untouched fixture's "ast" serves as the reference.
  const BuiltSection defaults = Build();
  // Frequencies 5 and 6 are both expected as 2 for tune-up and vulnerability scan, as 1 was in the
  // golden test.
  tuneup_.SchdCommon = Common(5, 4);
  vulScan_.SchdCommon = Common(6, 4);
  patch_.enable_pms = 1;
  patch_.severity = 4;
  const BuiltSection changed = Build();
  EXPECT_EQ(changed.At("/settings/ast"), defaults.At("/settings/ast"));
  EXPECT_EQ(changed.At("/settings/tset/shcfg/freq"), "2");
  EXPECT_EQ(changed.At("/settings/vsset/shcfg/freq"), "2");
  EXPECT_EQ(changed.At("/settings/vsset/shcfg/rptwks"), "2");
  // Even with enable_pms and severity set, the text "pm" must not occur anywhere in the settings.
  EXPECT_EQ(changed.Settings().find("pm"), std::string::npos) << "nothing of patch management";
}

}  // namespace
