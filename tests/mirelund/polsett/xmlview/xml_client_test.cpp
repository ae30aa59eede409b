// The internet, general, update and patch-management renderers of the XML
// view. This program has no MySQL server: the patch server's name cannot be
// read.
#include <gtest/gtest.h>

#include <string>

#include "polsett/xmlview/xml_renderers.h"
#include "polsett_fixture.h"
#include "xml_render_util.h"

namespace {

using namespace polsett_test;

// The base internet record: proxy on with type 1, a port above the signed 32-bit maximum of
// 2147483647, and a user name and password holding characters that must be escaped. RunCases
// copies it for each case before the case's change.
INTERNET_SETTINGS Proxy() {
  INTERNET_SETTINGS s;
  s.ProxyStatus = 1;
  s.ProxyType = 1;
  SET_WIDE(s.ProxyServer, "proxy.example");
  // The first case expects value="4000000000", so the renderer must write the port unsigned and
  // whole. A signed conversion would show a negative number.
  s.ProxyPort = 4000000000u;
  // The "&" must come out as "&amp;" in the UserName attribute, or the parser in Rendered rejects
  // the document.
  SET_WIDE(s.UserName, "R&D user");
  SET_WIDE(s.Password, "SuperSecret1");
  return s;
}

TEST(XmlInternetTest, Cases) {
  // Wraps GetInternetSettingInXML, which takes a pointer, in the (record, out) form that RunCases
  // calls.
  const auto render = [](const INTERNET_SETTINGS& s, std::string* p) {
    return GetInternetSettingInXML(&s, p);
  };
  // The first case matches the whole InternetSettings element as one string, so a reordered or
  // extra element fails it. The password text must not appear anywhere in the output. Type 3 is
  // expected as "SOCKS v5". With ProxyStatus 0, EnableProxy becomes an empty open/close pair and
  // the server name disappears.
  RunCases<INTERNET_SETTINGS>(
      Proxy(), render,
      {{"proxy on, the password never shown",
        [](INTERNET_SETTINGS&) {},
        {"<InternetSettings key=\"Internet Settings\">"
         "<EnableProxy key=\"Enable Proxy Settings\" value=\"on\">"
         "<ProxyType key=\"Proxy Type\" value=\"HTTP Proxy\"/>"
         "<ProxyServer key=\"Proxy Server\" value=\"proxy.example\"/>"
         "<Port key=\"Port\" value=\"4000000000\"/>"
         "<UserName key=\"User Name\" value=\"R&amp;D user\"/></EnableProxy></InternetSettings>"},
        {"SuperSecret1"}},
       {"SOCKS types",
        [](INTERNET_SETTINGS& s) { s.ProxyType = 3; },
        {"<ProxyType key=\"Proxy Type\" value=\"SOCKS v5\"/>"},
        {}},
       {"proxy off leaves its group empty",
        [](INTERNET_SETTINGS& s) { s.ProxyStatus = 0; },
        {"<EnableProxy key=\"Enable Proxy Settings\" value=\"off\"></EnableProxy>"},
        {"proxy.example"}}});
}

// The whole output is compared exactly, so every field left unset must render as "off".
TEST(XmlGeneralTest, PasswordNeverShownAndSafeModeAlwaysWritten) {
  GENERAL_SETTINGS s;
  // The password holds "&", so it cannot appear in either raw or escaped form without breaking the
  // exact match. SafeModeProtection is still written inside ClientSettingsAccess while that switch
  // is off.
  SET_WIDE(s.Password, "Client&Pass");
  s.SafeModeProtection = 1;
  s.ARWBkup = 1;
  const std::string strXml =
      Rendered([&](std::string* p) { return GetGeneralSettingInXML(&s, p); });
  EXPECT_EQ(strXml,
            "<GeneralSettings key=\"General Settings\">"
            "<ClientSettingsAccess key=\"Authorize access to client settings\" value=\"off\">"
            "<SafeModeProtection key=\"Enable Safe Mode protection\" value=\"on\"/>"
            "</ClientSettingsAccess><SelfProtection key=\"Enable Self Protection\" value=\"off\"/>"
            "<NewsAlerts key=\"Enable News Alert\" value=\"off\"/>"
            "<ARWBkup key=\"Enable Antiransomware Backup\" value=\"on\"/></GeneralSettings>");
}

// The base update record: automatic update at hour 14 repeating every 3 hours, mode 4 (rendered as
// "Update Server"), and one update manager whose URL holds "&".
UPDATE_SETTINGS Update() {
  UPDATE_SETTINGS s;
  s.AutomaticUpdate = 1;
  // UpdateStartTimeMin is left unset and the time is expected as "14:0", so minutes are written
  // without zero padding.
  s.UpdateStartTimeHr = 14;
  s.UpdateRepeatHr = 3;
  s.UpdateMode = 4;
  UM_BASIC_INFO um;
  um.strUrl = "http://um.example/?a=1&b=2";
  s.vtUpdateURLs = {um};
  return s;
}

TEST(XmlUpdateTest, Cases) {
  const auto render = [](const UPDATE_SETTINGS& s, std::string* p) {
    return GetUpdateSettingInXML(&s, p);
  };
  // Modes 3 and 1 write no UpdateServers element even though the base list holds one URL. Mode 4
  // with a cleared list still writes an empty UpdateServers pair. With automatic update off, the
  // schedule disappears but UpdateMode still follows.
  RunCases<UPDATE_SETTINGS>(
      Update(), render,
      {{"schedule and update managers",
        [](UPDATE_SETTINGS&) {},
        {"<AtomaticUpdate key=\"Automatic Update\" value=\"on\">"
         "<DisplayAlertMessage key=\"Show update notification window\" value=\"off\"/>"
         "<Frequency key=\"Frequency\" value=\"As per schedule\"/>"
         "<UpdateSchedule key=\"Update Schedule\"><StartTime key=\"Start time\" value=\"14:0\"/>"
         "<Repeat key=\"Repeat after\" value=\"3\"/></UpdateSchedule></AtomaticUpdate>"
         "<UpdateMode key=\"Update Mode\" value=\"Update Server\"/>"
         "<UpdateServers key=\"Update Servers\"><UpdateServer key=\"Server\" "
         "value=\"http://um.example/?a=1&amp;b=2\"/></UpdateServers></UpdateSettings>"},
        {}},
       {"9:5 and automatic frequency",
        [](UPDATE_SETTINGS& s) {
          // Hour 9 and minute 5 are expected as "9:5", with neither padded.
          s.UpdateStartTimeHr = 9;
          s.UpdateStartTimeMin = 5;
          // UpdateFrequency 1 gives "Automatic", where the base record gave "As per schedule".
          s.UpdateFrequency = 1;
        },
        {"<Frequency key=\"Frequency\" value=\"Automatic\"/>", "value=\"9:5\""},
        {}},
       {"automatic update off",
        [](UPDATE_SETTINGS& s) { s.AutomaticUpdate = 0; },
        {"<AtomaticUpdate key=\"Automatic Update\" value=\"off\"></AtomaticUpdate>"
         "<UpdateMode key=\"Update Mode\""},
        {}},
       {"the server itself has no list",
        [](UPDATE_SETTINGS& s) { s.UpdateMode = 3; },
        {"<UpdateMode key=\"Update Mode\" value=\"Wardline Server\"/></UpdateSettings>"},
        {"UpdateServers"}},
       {"internet",
        [](UPDATE_SETTINGS& s) { s.UpdateMode = 1; },
        {"<UpdateMode key=\"Update Mode\" value=\"Internet\"/></UpdateSettings>"},
        {"UpdateServers"}},
       {"an empty list of update managers",
        [](UPDATE_SETTINGS& s) { s.vtUpdateURLs.clear(); },
        {"<UpdateServers key=\"Update Servers\"></UpdateServers>"},
        {}}});
}

// In a private installation without MySQL settings.
class XmlPatchTest : public PolsettTest {};

// Without a MySQL server the name of an enabled patch server cannot be
// read: a database failure fails the renderer; disabled reads nothing.
TEST_F(XmlPatchTest, NameReadOnlyWhenEnabled) {
  // With enable_pms unset, the switch is written as off with nothing inside and rendering
  // succeeds. The guid is therefore never looked up.
  PATCH_MANAGEMENT_SETTINGS s;
  s.pm_server_guid = "{no-server-here}";
  EXPECT_EQ(Rendered([&](std::string* p) { return GetPatchManagementSettingInXML(&s, p); }),
            "<PatchServer key=\"Patch Server\"><EnablePatchServer key=\"Patch Server\" "
            "value=\"off\"></EnablePatchServer></PatchServer>");
  // Once enabled, the name must be read by guid. Without a server the renderer returns false and
  // logs that guid.
  s.enable_pms = 1;
  std::string strXml;
  EXPECT_FALSE(GetPatchManagementSettingInXML(&s, &strXml));
  EXPECT_NE(
      NewLog().find("GetPatchServerNameByGUID failed for PM GUID: {no-server-here}, Error : "),
      std::string::npos);
  // A null record is refused and logged separately from the lookup failure.
  EXPECT_FALSE(GetPatchManagementSettingInXML(nullptr, &strXml));
  EXPECT_NE(NewLog().find("NULL == pPMSett."), std::string::npos);
}

// An empty guid is no database failure: the name shows empty.
TEST_F(XmlPatchTest, EmptyGuidRendersEmptyName) {
  PATCH_MANAGEMENT_SETTINGS s;
  s.enable_pms = 1;
  // Written as "on" in its own element after SelectedPatchServer. That element's value is empty
  // here, yet rendering succeeds, unlike the unknown guid above.
  s.use_ms_pmserver_for_roaming = 1;
  EXPECT_EQ(Rendered([&](std::string* p) { return GetPatchManagementSettingInXML(&s, p); }),
            "<PatchServer key=\"Patch Server\"><EnablePatchServer key=\"Patch Server\" "
            "value=\"on\"><SelectedPatchServer key=\"Selected Patch Server\" value=\"\"/>"
            "<UseMicrosoftPatchServer key=\"Use Microsoft patch server for roaming endpoints to "
            "scan missing patches and installing them\" value=\"on\"/></EnablePatchServer>"
            "</PatchServer>");
}

}  // namespace
