// "updateSettings", "internetSettings", "miscellaneousSettings" and
// "fileActivityMonitorSettings": golden settings, the passwords enciphered
// under the installation's ExportKey (and never logged), and the sorting of
// monitored extensions onto removable and local drives.
#include <gtest/gtest.h>

#include <common/cipher.h>
#include <common/cipherkey.h>

#include "lodestow_policy/sections.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::BuiltSection;
using lodestow_test::Compact;
using lodestow_test::RunBuilder;
using lodestow_test::SetWide;

// UpdateMode 4 comes out as "mod": 1, so the builder recodes that field rather than copying it,
// while UpdateRepeatHr 65535 passes through unchanged.
TEST(UpdateSection, GoldenSettingsWithoutUpdateManagers) {
  lodestow_test::ToolLogFile log;
  UPDATE_SETTINGS update;
  update.AutomaticUpdate = 1;
  update.UpdateNotifyWindow = 2;
  update.UpdateFrequency = 3;
  update.UpdateStartTimeHr = 23;
  update.UpdateStartTimeMin = 59;
  update.UpdateRepeatHr = 65535;
  update.UpdateMode = 4;
  // Two default-constructed URL entries still give an empty "ums" array in the expectation below.
  update.vtUpdateURLs.resize(2);
  // The settings are compared as text, so the key order in the expected JSON must be the order in
  // which the builder writes the keys.
  EXPECT_EQ(
      RunBuilder([&](JsonWriter& w) { return GetUpdateSettingInJson(w, &update); }).Settings(),
      Compact(R"({"updt": 1, "ntfy": 2, "freq": 3, "hh": 23, "mm": 59, "rep": 65535,
                  "mod": 1, "ums": []})"));
}

const char kTestKey[] = "site0key0tool00";

// The passwords of the internet and general sections under a test key.
class PasswordSections : public ::testing::Test {
 protected:
  // By the time this body runs, the members are already built in declaration order: folder_, then
  // ini_ inside it, then env_ pointing ORV_CIPHER_KEYS_ENV at that path. Only the file itself is
  // written here, so ini_ must stay declared after folder_ and env_ after ini_.
  PasswordSections() {
    orvtest::WriteText(ini_, std::string("[Cipher]\nExportKey=") + kTestKey + "\n");
  }

  // Builder output is JSON value text, so a string keeps its quotes and "\"abc\"" becomes "abc"
  // before deciphering. A failed decipher is reported with the quoted text, and plain is returned
  // as it stands.
  std::string Decipher(const std::string& quoted) {
    const std::string cipher = quoted.substr(1, quoted.size() - 2);
    std::string plain;
    EXPECT_TRUE(DecryptDataWithKey(cipher.c_str(), kTestKey, plain, nullptr)) << quoted;
    return plain;
  }
  BuiltSection Internet(const INTERNET_SETTINGS& proxy) {
    return RunBuilder([&](JsonWriter& w) { return GetInternetSettingInJson(&proxy, w); });
  }
  BuiltSection General(const GENERAL_SETTINGS& general) {
    return RunBuilder([&](JsonWriter& w) { return GetGeneralSettingInJson(&general, w); });
  }
  // No line of the log holds the key or the text.
  void ExpectNotLogged(const std::string& text) {
    // The tool log is UTF-16, so it is converted to UTF-8 before being searched for the narrow
    // text and the key.
    const std::string log = plat::ToUtf8(orvtest::ReadUtf16Text(log_.Path()));
    EXPECT_EQ(log.find(text), std::string::npos) << text;
    EXPECT_EQ(log.find(kTestKey), std::string::npos);
  }

  lodestow_test::ToolLogFile log_;
  orvtest::TempFolder folder_{"lodestow-key"};
  const orvtest::fs::path ini_ = folder_.Path() / "orvcipher.ini";
  orvtest::ScopedEnv env_{ORV_CIPHER_KEYS_ENV, ini_.string()};
};

TEST_F(PasswordSections, InternetGoldenSettings) {
  INTERNET_SETTINGS proxy;
  proxy.ProxyStatus = 1;
  proxy.ProxyType = 3;
  SetWide(proxy.ProxyServer, u"proxy.example");
  proxy.ProxyPort = 3128;
  SetWide(proxy.UserName, u"J\u00fcrgen");
  SetWide(proxy.Password, u"Gr\u00fcn s3cret!");
  proxy.AddAsException = 1;
  const BuiltSection built = Internet(proxy);
  const std::string pwd = built.At("/settings/pwd");
  // The password was stored as UTF-16 but deciphers to UTF-8 bytes, so the cipher text is that of
  // the UTF-8 form.
  EXPECT_EQ(Decipher(pwd), "Gr\xC3\xBCn s3cret!");
  // The cipher text is spliced in from the output itself, so this checks the place of "pwd" and
  // every other field; AddAsException has no key in the result.
  EXPECT_EQ(built.Settings(), Compact(R"({"pwd": )" + pwd + R"(, "pxyprt": 3128,
      "pxyser": "proxy.example", "pxyst": 1, "pxytyp": 3, "unm": "J\u00fcrgen"})"));
  // A second build gives the same cipher text, so enciphering one password under one key is
  // deterministic.
  EXPECT_EQ(Internet(proxy).At("/settings/pwd"), pwd) << "one password, one text";
  ExpectNotLogged("s3cret");
}

TEST_F(PasswordSections, GeneralGoldenSettings) {
  GENERAL_SETTINGS general;
  general.PasswordProtForClient = 1;
  SetWide(general.Password, u"client-pw");
  general.SelfProtection = 2;
  general.NewsAlert = 3;
  general.SafeModeProtection = 4;
  general.ARWBkup = 5;
  general.SafeBanking = 6;
  general.SecureBrowse = 7;
  general.ChangeTrayIconColorAfter = 30;
  const BuiltSection built = General(general);
  const std::string pwd = built.At("/settings/pwd");
  EXPECT_EQ(Decipher(pwd), "client-pw");
  // The "snmp" and "bkupsett" objects are fed by no field set in this test; the builder writes
  // them as they stand here.
  EXPECT_EQ(built.Settings(), Compact(R"({"pwdprt": 1, "pwd": )" + pwd + R"(,
      "slfprt": 2, "nwsalt": 3, "sfmd": 4, "bkp": 5,
      "snmp": {"ipaddr": "", "mdls": [{"mid": 1, "evts": [{"evtid": 1, "ntt": 0}]}]},
      "bkupsett": {"bkploctyp": 0, "newpth": "", "nwkpth": "", "bkpunm": "", "bkppwd": "",
        "bkpdeflst": [
          {"typ": "FT1", "ext": ["txt"]},
          {"typ": "FT2", "ext": ["eml"]},
          {"typ": "FT3", "ext": ["doc", "docx", "xls", "xlsx", "ppt", "pptx", "pdf", "wps",
                                 "wpt", "rtf", "et", "docm", "xlsm", "pptm", "ett", "dpt",
                                 "dps", "ods", "odp", "odg", "odt"]},
          {"typ": "FT4", "ext": ["tcp", "900", "tsf", "001", "247", "500", "989", "tsm"]}],
        "bkpcustlst": [], "bkpcustexcl": []},
      "safebnk": 6, "secbrws": 7, "vdbval": 30})"));
  ExpectNotLogged("client-pw");
}

TEST_F(PasswordSections, EmptyAndFullPasswords) {
  EXPECT_EQ(Internet(INTERNET_SETTINGS{}).At("/settings/pwd"), "\"\"");
  EXPECT_EQ(General(GENERAL_SETTINGS{}).At("/settings/pwd"), "\"\"");
  // Twenty characters fill the field without a terminator.
  GENERAL_SETTINGS general;
  // Exactly the field's size is copied from the twenty-one-unit literal, so the terminating zero
  // is left out.
  std::memcpy(general.Password, u"abcdefghij0123456789", sizeof(general.Password));
  general.SelfProtection = 9;
  const BuiltSection built = General(general);
  // All twenty characters come back and nothing after them, so the read stops at the field's end;
  // slfprt still reads 9.
  EXPECT_EQ(Decipher(built.At("/settings/pwd")), "abcdefghij0123456789");
  EXPECT_EQ(built.At("/settings/slfprt"), "9");
}

// Each pair is an extension's name and its SelectedDrives bits. CategoryName is set only to show
// it never reaches the output.
FAM_CATEGORY FamCategory(DWORD id, std::vector<std::pair<const char*, BYTE>> extensions) {
  FAM_CATEGORY category;
  category.CategoryId = id;
  category.CategoryName = "never written";
  for (const auto& extension : extensions) {
    FAM_EXTENSION ext;
    ext.ExtensionName = extension.first;
    ext.SelectedDrives = extension.second;
    category.vtExtensions.push_back(ext);
  }
  return category;
}

class FamSection : public ::testing::Test {
 protected:
  BuiltSection Build() {
    return RunBuilder([&](JsonWriter& w) { return GetFamSettingInJson(&fam_, w); });
  }
  lodestow_test::ToolLogFile log_;
  FAM_SETTINGS fam_;
};

TEST_F(FamSection, GoldenSettings) {
  fam_.FileActMonitor = 1;
  fam_.SelectedDrives = 5;
  fam_.EvtForRemovableDrives = 5;  // copy and delete
  fam_.EvtForLocalDrives = 2;      // extension change
  fam_.EvtForNetworkDrives = 7;
  // In category 3, extensions with bit 1 (doc 5, xls 1) go to the removable list and those with
  // bit 4 (doc 5, pdf 4) to the local one. txt with 2 is on neither, the empty name is dropped,
  // and the empty category 4 yields nothing.
  fam_.vtCategories = {FamCategory(3, {{"doc", 5}, {"xls", 1}, {"", 5}, {"pdf", 4}, {"txt", 2}}),
                       FamCategory(4, {}),
                       FamCategory(0, {{"own", 5}, {"mine", 4}})};
  fam_.vtExclusionPaths = {"C:\\Temp", "D:\\Build"};
  // Category 3 fills "dfileext" and category 0 fills "cfileext". The exclusion paths go to
  // "cfldrpth", and EvtForNetworkDrives has no place among the two drive entries.
  EXPECT_EQ(Build().Settings(), Compact(R"({"famst": 1,
      "drvlst": [
        {"sts": 1, "drvty": "REMOVABLE", "copy": 1, "del": 1, "extchg": 0, "inhrtgbl": 1,
         "dfileext": ["doc", "xls"], "cfileext": ["own"]},
        {"sts": 1, "drvty": "LOCAL", "copy": 0, "del": 0, "extchg": 1, "inhrtgbl": 1,
         "dfileext": ["doc", "pdf"], "cfileext": ["own", "mine"]}],
      "inhrtgblpth": 1, "dfldrpth": [], "cfldrpth": ["C:\\Temp", "D:\\Build"]})"));
  // Only categories with extensions are logged.
  EXPECT_EQ(log_.Messages(u"GetFamSettingInJson"),
            (std::vector<std::u16string>{u"Start", u"Creating Json of FAM Settings.",
                                         u"dwFileCategoryID: 3", u"dwFileCategoryID: 0",
                                         u"After creating Json of FAM Settings.", u"Exit."}));
}

TEST_F(FamSection, SelectedDrivesAndEventBits) {
  // Each case spells the four keys of a drive entry as digits. Bit 1 of SelectedDrives gives
  // removable "sts" and bit 4 gives local "sts". The event bits give copy (1), extchg (2) and del
  // (4); 0xF8 sets none of them, so those keys read 0. With "sts" 0 the event keys are still
  // written, as "0111" for selection 2 shows.
  const struct {
    BYTE selected, removableEvents, localEvents;
    const char* removable;  // "sts", "copy", "del", "extchg"
    const char* local;
  } kCases[] = {{5, 0, 0, "1000", "1000"}, {2, 7, 7, "0111", "0111"},
                {1, 1, 4, "1100", "0010"}, {4, 2, 1, "0001", "1100"},
                {0xFF, 0xF8, 0xF8, "1000", "1000"}};
  for (const auto& c : kCases) {
    fam_.SelectedDrives = c.selected;
    fam_.EvtForRemovableDrives = c.removableEvents;
    fam_.EvtForLocalDrives = c.localEvents;
    const BuiltSection built = Build();
    for (int drive = 0; drive < 2; ++drive) {
      std::string bits;
      for (const char* key : {"sts", "copy", "del", "extchg"})
        bits += built.At("/settings/drvlst/" + std::to_string(drive) + "/" + key);
      EXPECT_EQ(bits, drive == 0 ? c.removable : c.local)
          << "drive " << drive << " SelectedDrives " << int(c.selected);
    }
  }
}

}  // namespace
