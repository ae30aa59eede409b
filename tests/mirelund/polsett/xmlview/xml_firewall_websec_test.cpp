// The IDS/IPS, firewall, web security and application control renderers of
// the XML view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "polsett/xmlview/xml_renderers.h"
#include "xml_check.h"
#include "xml_render_util.h"

namespace {

using namespace polsett_test;

TEST(XmlIdsIpsTest, EveryElementAlwaysWritten) {
  IDSIPS_SETTINGS s;
  s.IDSIPSStatus = 1;
  // 255 is still written under BlockAttackerIP while that switch is off, and every unset field
  // renders off in the exact match.
  s.BlockDuration = 255;
  s.NotificationForAttack = 1;
  EXPECT_EQ(
      Rendered([&](std::string* p) { return GetIDSIPSSettingInXML(&s, p); }),
      "<IDSIPSSettings key=\"IDS/IPS\"><IDSIPSProtection key=\"Enable IDS/IPS\" value=\"on\"/>"
      "<DetectPortScanningAttack key=\"Detect Port Scanning Attack\" value=\"off\"/>"
      "<DetectDDOS key=\"Detect DDOS\" value=\"off\"/>"
      "<ActionOnAttackDetected key=\"Action to be performed when an attack is detected\">"
      "<BlockAttackerIP key=\"Block attacker IP\" value=\"off\">"
      "<BlockTime key=\"Block IP for (in minutes)\" value=\"255\"/></BlockAttackerIP>"
      "<DisconnectEndpoint key=\"Disconnect endpoint from network (only in case of DDOS and port "
      "scan attack)\" value=\"off\"/>"
      "<DisplayAlertMessage key=\"Display alert message when attack is detected\" value=\"on\"/>"
      "</ActionOnAttackDetected></IDSIPSSettings>");
}

// Builds one exception from a name, a status, a protocol number and an action.
FIREWALL_EXCEPTION Rule(const char* pszName, BYTE byStatus, BYTE byProtocol, BYTE byAction) {
  FIREWALL_EXCEPTION e;
  SET_WIDE(e.ExceptionName, pszName);
  e.ExceptionStatus = byStatus;
  e.Protocol = byProtocol;
  e.Action = byAction;
  return e;
}

TEST(XmlFirewallTest, Cases) {
  FIREWALL_SETTINGS base;
  base.FirewallStatus = 1;
  // The expected text maps protocol 1 and 2 to "ICMP", 6 to "TCP" and 17 to "UDP", and action 1 to
  // "Allow" and 0 to "Deny". Protocol 1 alone gets "N/A" as its action. "Disabled" has status 0
  // and must not appear.
  base.vtExceptions = {Rule("Ping <in>", 1, 1, 1), Rule("GRE", 1, 2, 1),
                       Rule("Web & mail", 1, 6, 0), Rule("Disabled", 0, 17, 1),
                       Rule("DNS", 1, 17, 1)};
  const auto render = [](const FIREWALL_SETTINGS& s, std::string* p) {
    return GetFirewallSettingInXML(&s, p);
  };
  // With the firewall off, only its switch is written: no exceptions, level or other switches.
  RunCases<FIREWALL_SETTINGS>(
      base, render,
      {{"firewall off holds only its switch",
        [](FIREWALL_SETTINGS& s) { s.FirewallStatus = 0; },
        {"<FirewallSettings key=\"Firewall\"><Firewall key=\"Firewall\" value=\"off\"/>"
         "</FirewallSettings>"},
        {"Exceptions"}},
       {"enabled rules in list order, ICMP without an action",
        [](FIREWALL_SETTINGS&) {},
        {"<Exceptions key=\"Exceptions\">"
         "<Exception key=\"ExceptionName\" value=\"Ping &lt;in&gt;\">"
         "<Protocol key=\"Protocol\" value=\"ICMP\"/><Action key=\"Action\" value=\"N/A\"/>"
         "</Exception>"
         "<Exception key=\"ExceptionName\" value=\"GRE\">"
         "<Protocol key=\"Protocol\" value=\"ICMP\"/><Action key=\"Action\" value=\"Allow\"/>"
         "</Exception>"
         "<Exception key=\"ExceptionName\" value=\"Web &amp; mail\">"
         "<Protocol key=\"Protocol\" value=\"TCP\"/><Action key=\"Action\" value=\"Deny\"/>"
         "</Exception>"
         "<Exception key=\"ExceptionName\" value=\"DNS\">"
         "<Protocol key=\"Protocol\" value=\"UDP\"/><Action key=\"Action\" value=\"Allow\"/>"
         "</Exception></Exceptions>"},
        {"Disabled"}},
       {"only disabled rules give an empty group",
        [](FIREWALL_SETTINGS& s) {
          // When every rule is disabled, Exceptions remains as an empty pair.
          for (FIREWALL_EXCEPTION& e : s.vtExceptions) e.ExceptionStatus = 0;
        },
        {"<Exceptions key=\"Exceptions\"></Exceptions>"},
        {}},
       {"level 7 is low, the switches follow it",
        [](FIREWALL_SETTINGS& s) {
          // Level 7, outside 0 to 3, renders the same Low text as level 3 does in
          // LevelTextsDecode. The TAB comes out as "&#9;" and "&" as "&amp;".
          s.FirewallLevel = 7;
          // MonitorWiFi 1 renders on, while the unset alert and report switches render off.
          s.MonitorWiFi = 1;
        },
        {"<FirewallLevel key=\"Level\" value=\"Low&#9;(Allow all Inbound &amp; Outbound "
         "connections "
         "excluding exception)\"/><MonitorWifi key=\"Monitor Wi-Fi Networks\" value=\"on\"/>"
         "<DisplayAlertMessage key=\"Display alert message when firewall violation occurs\" "
         "value=\"off\"/><Reports key=\"Firewall reports\" value=\"off\"/>"},
        {}}});
}

// The level texts come back from the parser with their TAB and "&".
TEST(XmlFirewallTest, LevelTextsDecode) {
  // Indexed by level, 0 to 3.
  const char* const apszLevels[] = {
      "Block All\t(Block all Inbound & Outbound connections)",
      "High\t(Block all Inbound & Outbound connections excluding exception)",
      "Medium\t(Block all Inbound & allow all Outbound connections excluding exception)",
      "Low\t(Allow all Inbound & Outbound connections excluding exception)"};
  for (BYTE byLevel = 0; byLevel < 4; ++byLevel) {
    FIREWALL_SETTINGS s;
    s.FirewallStatus = 1;
    s.FirewallLevel = byLevel;
    const xmltest::XmlDoc doc(
        Rendered([&](std::string* p) { return GetFirewallSettingInXML(&s, p); }));
    // Comparing against a one-element vector also expects a single FirewallLevel match.
    EXPECT_EQ(doc.Attrs("//FirewallLevel", "value"), std::vector<std::string>{apszLevels[byLevel]});
  }
}

// The base web record: one allowed and one blocked category, one site with "&" and "%" in its URL,
// and three access slots whose days are 0, 8 and 7.
WEBSECURITY_SETTINGS Web() {
  WEBSECURITY_SETTINGS s;
  s.RestrictCategory = 1;
  s.RestrictWebsites = 1;
  WEBSEC_WEB_CATEGORY blocked;
  SET_WIDE(blocked.CategoryName, "Gambling & \"Games\"");
  WEBSEC_WEB_CATEGORY allowed;
  allowed.CategoryAccess = 1;
  SET_WIDE(allowed.CategoryName, "News");
  // Only the category whose CategoryAccess is not 1 is listed, so "News" must not appear.
  s.vtWebCategories = {allowed, blocked};
  RESTRICTED_WEBSITES site;
  // The expected text escapes "%" as "&#37;" in addition to "&".
  strcpy(site.URL, "http://a.example/?x=1&y=%20");
  site.BlockSubdomain = 1;
  s.vtRestrictedSites = {site};
  s.stInternetAccess.ScheduleInternetAccess = 1;
  s.stInternetAccess.AllowInternetAccessType = 2;
  // Each slot is {day, start hour, start minute, end hour, end minute}. Days 0 and 8 render "All
  // Days" and 7 renders "Saturday". The first slot's start is written as "9" alone, without its 30
  // minutes.
  s.stInternetAccess.vtAccessTimes = {{0, 9, 30, 17, 0}, {8, 10, 0, 11, 0}, {7, 0, 0, 23, 59}};
  return s;
}

TEST(XmlWebSecurityTest, Cases) {
  const auto render = [](const WEBSECURITY_SETTINGS& s, std::string* p) {
    // All three trailing flags are 1, so every group is written. AllFlagsZero shows what remains
    // when all are 0.
    return GetWebSecuritySettingInXML(&s, p, 1, 1, 1);
  };
  RunCases<WEBSECURITY_SETTINGS>(
      Web(), render,
      {{"blocked categories only, sites with their subdomain switch",
        [](WEBSECURITY_SETTINGS&) {},
        {"<Categories><Category key=\"Category\" value=\"Gambling &amp; &quot;Games&quot;\">"
         "</Category></Categories>",
         "<URLs key=\"URLs\"><URL key=\"URL\" value=\"http://a.example/?x=1&amp;y=&#37;20\">"
         "<BlockSubdomain key=\"Block Subdomain\" value=\"on\"/></URL></URLs>"},
        {"News"}},
       {"every category allowed gives an empty group",
        [](WEBSECURITY_SETTINGS& s) {
          // Once every category is allowed, Categories remains as an empty pair.
          for (WEBSEC_WEB_CATEGORY& c : s.vtWebCategories) c.CategoryAccess = 1;
        },
        {"<Categories></Categories>"},
        {}},
       {"days outside 1 to 7 are all days, hours in decimal",
        [](WEBSECURITY_SETTINGS&) {},
        {"<InernetAccessType key=\"Inernet Access Type\" value=\"Restrict internet access\">"
         "<ListOfSchedules key=\"Time slots exempted from restriction\">"
         "<TimeInterval key=\"Day\" value=\"All Days\"><StartTime key=\"Start Time (Hrs)\" "
         "value=\"9\"/><EndTime key=\"End Time (Hrs)\" value=\"17\"/></TimeInterval>"
         "<TimeInterval key=\"Day\" value=\"All Days\">",
         "<TimeInterval key=\"Day\" value=\"Saturday\">"},
        {}},
       {"always allow has no list",
        [](WEBSECURITY_SETTINGS& s) { s.stInternetAccess.AllowInternetAccessType = 1; },
        {"<InernetAccessType key=\"Inernet Access Type\" value=\"Always allow access to the "
         "internet\"></InernetAccessType>"},
        {"ListOfSchedules"}},
       {"type 0 restricts without a list",
        [](WEBSECURITY_SETTINGS& s) { s.stInternetAccess.AllowInternetAccessType = 0; },
        {"value=\"Restrict internet access\"></InernetAccessType>"},
        {"ListOfSchedules"}},
       {"restrictions off",
        [](WEBSECURITY_SETTINGS& s) {
          // The two restriction switches become self-closing "off" elements with no Categories or
          // URLs. The schedule becomes an empty pair.
          s.RestrictCategory = 0;
          s.RestrictWebsites = 0;
          s.stInternetAccess.ScheduleInternetAccess = 0;
        },
        {"<RestrictAccess key=\"Restrict access to particular categories of Websites\" "
         "value=\"off\"/></WebCategories>",
         "<RestrictAccess key=\"Restrict access to particular Websites\" "
         "value=\"off\"/></WebSites>",
         "<ScheduleInternetAccess key=\"Schedule Internet Access\" value=\"off\">"
         "</ScheduleInternetAccess>"},
        {"<Categories>", "URLs"}}});
}

TEST(XmlWebSecurityTest, AllFlagsZero) {
  const WEBSECURITY_SETTINGS s = Web();
  const xmltest::XmlDoc doc(
      Rendered([&](std::string* p) { return GetWebSecuritySettingInXML(&s, p, 0, 0, 0); }));
  // With every flag 0, only these three children of the root remain, in this order.
  EXPECT_EQ(doc.Names("/WebSecuritySettings/*"),
            (std::vector<std::string>{"DisplayAlertMessage", "ScheduleInternetAccess",
                                      "EnableWebSecurityreports"}));
}

// Builds a category with two subcategories of two applications each. Names run "<name> app 0" to
// "app 3" by nSub*2+nApp; for example, nSub 1 and nApp 0 give "app 2".
APPCTRL_CATEGORY_STATUS Category(const char* pszName, BYTE byAccess) {
  APPCTRL_CATEGORY_STATUS c;
  SET_WIDE(c.wszName, pszName);
  c.AccessStatus = byAccess;
  for (int nSub = 0; nSub < 2; ++nSub) {
    APPCTRL_SUBCATEGORY_STATUS sub;
    SET_WIDE(sub.wszName, "sub");
    for (int nApp = 0; nApp < 2; ++nApp) {
      APPCTRL_APPLICATION_STATUS app;
      SET_WIDE(app.wszName, std::string(pszName) + " app " + std::to_string(nSub * 2 + nApp));
      // Only apps 0 and 2 get AccessStatus 1, and the case expects only those listed. Apps 1 and 3
      // must not appear.
      app.AccessStatus = nApp == 0 ? 1 : 0;
      sub.vtApplications.push_back(app);
    }
    c.vtSubCategories.push_back(sub);
  }
  return c;
}

TEST(XmlAppCtrlTest, Cases) {
  APPLICATION_CONTROL_SETTINGS base;
  base.BlockUnauthApps = 1;
  // Access 0 renders "Authorized" with no ApplicationList, so no "Chat app" text appears. 2
  // renders "Custom" and 1 "Unauthorized", each with its list.
  base.vtCategories = {Category("Chat", 0), Category("P2P", 2), Category("Games", 1)};
  const auto render = [](const APPLICATION_CONTROL_SETTINGS& s, std::string* p) {
    return GetAppCtrlSettingInXML(&s, p);
  };
  RunCases<APPLICATION_CONTROL_SETTINGS>(
      base, render,
      {{"blocking off holds only its switch",
        [](APPLICATION_CONTROL_SETTINGS& s) { s.BlockUnauthApps = 0; },
        {"<ApplicationControlSettings key=\"Application Control\">"
         "<BlockApplication key=\"Block unauthorized application when accessed\" value=\"off\"/>"
         "</ApplicationControlSettings>"},
        {}},
       {"authorized, custom and unauthorized categories",
        [](APPLICATION_CONTROL_SETTINGS&) {},
        {"<AppCategories><Category key=\"Application category\" value=\"Chat\">"
         "<IsAuthorized key=\"Authority setting\" value=\"Authorized\"/></Category>"
         "<Category key=\"Application category\" value=\"P2P\">"
         "<IsAuthorized key=\"Authority setting\" value=\"Custom\"/><ApplicationList>"
         "<Application key=\"Application\" value=\"P2P app 0\"></Application>"
         "<Application key=\"Application\" value=\"P2P app 2\"></Application>"
         "</ApplicationList></Category>"
         "<Category key=\"Application category\" value=\"Games\">"
         "<IsAuthorized key=\"Authority setting\" value=\"Unauthorized\"/><ApplicationList>"},
        {"Chat app", "app 1", "app 3"}}});
}

}  // namespace
