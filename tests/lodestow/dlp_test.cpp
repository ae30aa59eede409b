// "dataLossPreventionSettings": golden settings, the application-id prefix
// of platform 3, custom file types, the country rule, the gating of the
// dictionaries and white lists by their switches, and keywords split at
// line feeds over the whole text.
#include <gtest/gtest.h>

#include "lodestow_policy/sections.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::BuiltSection;
using lodestow_test::Compact;
using lodestow_test::RunBuilder;

// AppName is set to a text the expected JSON never contains, which shows that the name is not
// written.
DLP_APPLICATION_STATUS App(DWORD id, BYTE platform, BYTE status, std::vector<std::string> ids) {
  DLP_APPLICATION_STATUS app;
  app.LocalAppId = id;
  app.AppName = "never written";
  app.Platform = platform;
  app.status = status;
  app.vtApplicationId = std::move(ids);
  return app;
}

// In category 5 the expected JSON writes ftid 0 and the name as ftpn. In other categories the id
// is kept and the name is left out.
DLP_FILE_TYPE_STATUS FileType(DWORD id, const char* name, BYTE status,
                              std::vector<std::string> mime) {
  DLP_FILE_TYPE_STATUS type;
  type.FileTypeId = id;
  type.FileTypeName = name;
  type.status = status;
  type.vtMimeTypes = std::move(mime);
  return type;
}

DLP_CATEGORY_STATUS FileTypeCategory(DWORD id, std::vector<DLP_FILE_TYPE_STATUS> types) {
  DLP_CATEGORY_STATUS category;
  category.Id = id;
  category.vtFileTypes = std::move(types);
  return category;
}

// Countries are numbered from 1 and coded "C1", "C2" and so on, in the order their statuses are
// given. CountryName never appears in the output.
DLP_CATEGORY_STATUS SubCategory(DWORD id, BYTE status, std::vector<BYTE> countryStatuses) {
  DLP_CATEGORY_STATUS sub;
  sub.Id = id;
  sub.status = status;
  DWORD countryId = 1;
  for (BYTE countryStatus : countryStatuses) {
    DLP_CDATA_COUNTRY_STATUS country;
    country.CountryId = countryId;
    country.CountryName = "never written";
    country.CountryCode = "C" + std::to_string(countryId++);
    country.status = countryStatus;
    sub.vtCountries.push_back(country);
  }
  return sub;
}

DLP_CATEGORY_STATUS CDataCategory(DWORD id, std::vector<DLP_CATEGORY_STATUS> subs) {
  DLP_CATEGORY_STATUS category;
  category.Id = id;
  category.vtSubCategories = std::move(subs);
  return category;
}

DLP_DICTIONARY_STATUS Dictionary(const char* name, const std::string& keywords, BYTE status) {
  DLP_DICTIONARY_STATUS dictionary;
  dictionary.DictionaryId = 1;
  dictionary.DictionaryName = name;
  dictionary.Keywords = keywords;
  dictionary.status = status;
  return dictionary;
}

DLP_APP_WHITELIST_STATUS WhiteApp(const char* file, std::vector<std::string> ids, BYTE status) {
  DLP_APP_WHITELIST_STATUS app;
  app.Application = file;
  app.vtApplicationId = std::move(ids);
  app.ApplicationName = std::string("Name of ") + file;
  app.status = status;
  return app;
}

DLP_NETSHARE_WHITELIST_STATUS Share(const char* path, BYTE subfolders, BYTE status) {
  DLP_NETSHARE_WHITELIST_STATUS share;
  share.folder_path = path;
  share.subfolder_flag = subfolders;
  share.status = status;
  return share;
}

class DlpSection : public ::testing::Test {
 protected:
  // Runs GetDlpSettingInJson over dlp_. Each test fills dlp_ first, and can Build again after
  // changing it.
  BuiltSection Build() {
    return RunBuilder([&](JsonWriter& w) { return GetDlpSettingInJson(&dlp_, w); });
  }
  lodestow_test::ToolLogFile log_;
  DLP_SETTINGS dlp_;
};

// Every switch is set to 1. Clipboard 5, whole-word 6 and case 7 pass through unchanged as mcpbd,
// dmww and dmc. Action 2147483648 comes out as -2147483648, and fclsprmt and ocr are written as 0.
TEST_F(DlpSection, GoldenSettings) {
  for (BYTE DLP_SETTINGS::*on :
       {&DLP_SETTINGS::EnableDLP, &DLP_SETTINGS::DisablePrintScreen,
        &DLP_SETTINGS::MntrRemovableDrives, &DLP_SETTINGS::MntrNetworkShare,
        &DLP_SETTINGS::MntrApplication, &DLP_SETTINGS::MntrFileTypes, &DLP_SETTINGS::MntrConfData,
        &DLP_SETTINGS::MntrDictionary, &DLP_SETTINGS::EnablePrompt,
        &DLP_SETTINGS::EnableDomainWhiteList, &DLP_SETTINGS::EnableAppWhiteList,
        &DLP_SETTINGS::MntrPrinter, &DLP_SETTINGS::EnableNetShareWhiteList,
        &DLP_SETTINGS::EnableEmailScanOverSSL})
    dlp_.*on = 1;
  dlp_.MntrClipboard = 5;
  dlp_.Action = 2147483648u;
  dlp_.MatchWholeWord = 6;
  dlp_.MatchCase = 7;
  DLP_APP_CATEGORY_STATUS apps;
  apps.CategoryId = 4;
  apps.vtApplications = {App(40, 3, 0, {"^com.example.app", "plain.id"}),
                         App(41, 1, 1, {"^com.example.app"})};
  dlp_.vtAppCategories = {apps};
  dlp_.vtFileTypeCategories = {
      FileTypeCategory(2, {FileType(20, "never written", 1, {"application/pdf"})}),
      FileTypeCategory(5, {FileType(50, "Bauplan", 0, {})})};
  // Sub-category status 2 keeps each country's own status, [0, 1].
  dlp_.vtCDataCategories = {CDataCategory(9, {SubCategory(91, 2, {0, 1})})};
  // Only the status-1 dictionary is written. Its keywords are split at line feeds, and the
  // trailing feed adds no empty entry.
  dlp_.vtDictionaries = {Dictionary("Finanzen", "IBAN\ncredit card\n", 1),
                         Dictionary("not selected", "x", 0)};
  // Entries with status 0 are dropped from all three white lists. The application entry keeps only
  // its first id.
  dlp_.vtDomainWhiteList = {{1, "example.com", 1}, {2, "example.net", 0}};
  dlp_.vtNetShareWhiteList = {Share("\\\\srv\\share", 1, 1), Share("\\\\srv\\other", 0, 0)};
  dlp_.vtAppWhiteList = {WhiteApp("tool.exe", {"id-1", "id-2"}, 1),
                         WhiteApp("other.exe", {"id-3"}, 0)};
  EXPECT_EQ(Build().Settings(), Compact(R"({
      "msett": {"dlp": 1, "dprtsc": 1, "mrmdrv": 1, "mntwsr": 1, "mcpbd": 5, "mapp": 1,
                "mftp": 1, "mcfd": 1, "mdict": 1, "dmww": 6, "dmc": 7, "prmt": 1, "edmn": 1,
                "eappw": 1, "entwsr": 1, "mpact": 1, "esos": 1, "act": -2147483648,
                "fclsprmt": 0, "ocr": 0},
      "appct": [{"apcat": {"isnv": 0, "ctid": 4},
                 "apps": [{"app": {"isnv": 0, "lapid": 40, "ptfm": 3,
                                   "apids": [{"ptfm": 3, "apid": "com.example.app"},
                                             {"ptfm": 3, "apid": "plain.id"}]},
                           "sts": 0},
                          {"app": {"isnv": 0, "lapid": 41, "ptfm": 1,
                                   "apids": [{"ptfm": 1, "apid": "^com.example.app"}]},
                           "sts": 1}]}],
      "ftpct": [{"ftcat": {"isnv": 0, "ctid": 2},
                 "ftyps": [{"ftyp": {"isnv": 0, "ftid": 20, "mtp": ["application/pdf"]},
                            "sts": 1}]},
                {"ftcat": {"isnv": 0, "ctid": 5},
                 "ftyps": [{"ftyp": {"isnv": 0, "ftid": 0, "ftpn": "Bauplan", "mtp": []},
                            "sts": 0}]}],
      "cfct": [{"isnv": 0, "ctid": 9,
                "subcat": [{"isnv": 0, "sctid": 91, "sts": 2,
                            "cntry": [{"cntid": 1, "cntcd": "C1", "sts": 0},
                                      {"cntid": 2, "cntcd": "C2", "sts": 1}]}]}],
      "dict": [{"dict": {"dnm": "Finanzen", "dictNameLower": "", "desc": "",
                         "cont": ["IBAN", "credit card"]},
                "sts": 1}],
      "dmns": ["example.com"],
      "ntwksr": [{"path": "\\\\srv\\share", "sbfldr": 1}],
      "appw": [{"apid": "id-1", "apnm": "Name of tool.exe", "app": "tool.exe"}]})"));
}

// The cases show that for platform 3 a leading '^', '~' or 'X' is dropped while an id starting
// with 'c' is written whole. A '^' later in the id stays, and platforms 1 and 2 keep every id as
// stored.
TEST_F(DlpSection, ApplicationIdsOfPlatform3LoseTheirPrefix) {
  const struct {
    BYTE platform;
    const char* stored;
    const char* written;
  } kCases[] = {{3, "^com.example.app", "com.example.app"},
                {3, "~com.example.app", "com.example.app"},
                {3, "Xcom.example^app", "com.example^app"},  // the first character goes
                {3, "com.example.app", "com.example.app"},
                {1, "^com.example.app", "^com.example.app"},
                {2, "~id", "~id"}};
  DLP_APP_CATEGORY_STATUS category;
  for (const auto& c : kCases) category.vtApplications.push_back(App(1, c.platform, 1, {c.stored}));
  dlp_.vtAppCategories = {category};
  const BuiltSection built = Build();
  // At takes a JSON pointer and returns the value's text, with quotes around strings.
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(built.At("/settings/appct/0/apps/" + std::to_string(i) + "/app/apids/0/apid"),
              '"' + std::string(kCases[i].written) + '"')
        << "platform " << int(kCases[i].platform) << ' ' << kCases[i].stored;
}

// Under a selected sub-category (status 1), if no country has status 1, every country is written
// as 1. If any country has status 1, each keeps its own status, and status 2 does not count as
// selected. Sub-categories with status 0 or 2 always keep the countries' own statuses. One
// "bCheckAtleastOneSelected:1" line is logged per status-1 country, and only under a selected
// sub-category.
TEST_F(DlpSection, CountryRule) {
  const struct {
    const char* name;
    BYTE subStatus;
    std::vector<BYTE> countries;
    const char* written;
    size_t selectedLines;
  } kCases[] = {
      {"selected, no country selected: all", 1, {0, 0, 0}, "[1,1,1]", 0},
      {"selected, one country selected: their own", 1, {0, 1, 0}, "[0,1,0]", 1},
      {"selected, two selected", 1, {1, 1, 0}, "[1,1,0]", 2},
      {"selected, status 2 is not selected", 1, {2, 0}, "[1,1]", 0},
      {"partly: their own", 2, {0, 0}, "[0,0]", 0},
      {"not selected: their own", 0, {0, 1}, "[0,1]", 0},
  };
  for (const auto& c : kCases) {
    // Lines are counted from a log fixture created for this case alone.
    lodestow_test::ToolLogFile log;
    dlp_.vtCDataCategories = {CDataCategory(1, {SubCategory(2, c.subStatus, c.countries)})};
    const BuiltSection built = Build();
    std::string written = "[";
    for (size_t i = 0; i < c.countries.size(); ++i)
      written += (i ? "," : "") +
                 built.At("/settings/cfct/0/subcat/0/cntry/" + std::to_string(i) + "/sts");
    EXPECT_EQ(written + "]", c.written) << c.name;
    const auto lines = log.Messages(u"GetDlpSettingInJson");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"bCheckAtleastOneSelected:1"),
              static_cast<long>(c.selectedLines))
        << c.name;
  }
}

// Switch values 0 and 2 both leave all four lists empty, so only 1 enables them. Even with
// dictionaries on, the status-0 dictionary is left out, and At reports its slot as "<missing>".
TEST_F(DlpSection, SwitchesGateTheDictionariesAndWhiteLists) {
  dlp_.vtDictionaries = {Dictionary("selected", "a", 1), Dictionary("other", "b", 0)};
  dlp_.vtDomainWhiteList = {{1, "example.com", 1}};
  dlp_.vtNetShareWhiteList = {Share("\\\\srv\\s", 0, 1)};
  dlp_.vtAppWhiteList = {WhiteApp("tool.exe", {"id"}, 1)};
  for (BYTE off : {0, 2}) {
    dlp_.MntrDictionary = dlp_.EnableDomainWhiteList = off;
    dlp_.EnableNetShareWhiteList = dlp_.EnableAppWhiteList = off;
    const BuiltSection built = Build();
    for (const char* key : {"dict", "dmns", "ntwksr", "appw"})
      EXPECT_EQ(built.At(std::string("/settings/") + key), "[]") << key << " switch " << int(off);
  }
  dlp_.MntrDictionary = 1;
  const BuiltSection built = Build();
  EXPECT_EQ(built.At("/settings/dict/0/dict/dnm"), "\"selected\"");
  EXPECT_EQ(built.At("/settings/dict/1"), "<missing>");
}

// Forty keywords, with an empty line after every seventh one. The final line feed is popped, so
// the text does not end in one; key word 39 is followed by a single feed. Empty lines must vanish
// and blanks inside keywords must stay.
TEST_F(DlpSection, KeywordsAreTheWholeTextSplitAtLineFeeds) {
  dlp_.MntrDictionary = 1;
  // Past the first 259 bytes, and keywords holding blanks.
  std::string keywords;
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    expected.push_back("key word " + std::to_string(i));
    keywords += expected.back() + (i % 7 == 0 ? "\n\n" : "\n");
  }
  keywords.pop_back();
  ASSERT_GT(keywords.size(), 259u);
  dlp_.vtDictionaries = {Dictionary("long", keywords, 1), Dictionary("empty", "", 1),
                         Dictionary("one a line", "alpha\nbeta", 1)};
  const BuiltSection built = Build();
  std::string cont = "[";
  // Builds the expected array, putting a comma before every element but the first, which is
  // detected once cont is longer than "[".
  for (const std::string& keyword : expected)
    cont += (cont.size() > 1 ? ",\"" : "\"") + keyword + '"';
  EXPECT_EQ(built.At("/settings/dict/0/dict/cont"), cont + "]");
  EXPECT_EQ(built.At("/settings/dict/1/dict/cont"), "[]");
  EXPECT_EQ(built.At("/settings/dict/2/dict/cont"), R"(["alpha","beta"])");
}

// An application with no ids is still written, with apid "".
TEST_F(DlpSection, WhiteListedApplicationWithoutIdGetsAnEmptyId) {
  dlp_.EnableAppWhiteList = 1;
  dlp_.vtAppWhiteList = {WhiteApp("noid.exe", {}, 1)};
  EXPECT_EQ(Build().At("/settings/appw"),
            Compact(R"([{"apid": "", "apnm": "Name of noid.exe", "app": "noid.exe"}])"));
}

}  // namespace
