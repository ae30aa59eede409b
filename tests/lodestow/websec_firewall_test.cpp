// "webSecuritySettings" and "firewallSettings": golden settings, category
// texts, address strings, exception ids (stored, new, none to be had), the
// ICMP recodes and the decoding of entity references in names.
#include <gtest/gtest.h>

#include <regex>

#include "guid_failure.h"
#include "lodestow_policy/sections.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::BuiltSection;
using lodestow_test::Compact;
using lodestow_test::RunBuilder;
using lodestow_test::SetText;
using lodestow_test::SetWide;

RESTRICTED_WEBSITES Site(const char* url, BYTE blockSubdomain, std::vector<DWORD> addresses) {
  RESTRICTED_WEBSITES site;
  SetText(site.URL, url);
  site.BlockSubdomain = blockSubdomain;
  site.vtIPAddresses = std::move(addresses);
  return site;
}

// The name is set only to show it never reaches the output; the golden categories carry no name
// key.
WEBSEC_WEB_CATEGORY Category(DWORD id, BYTE access) {
  WEBSEC_WEB_CATEGORY category;
  category.CategoryId = id;
  category.CategoryAccess = access;
  SetWide(category.CategoryName, u"never written");
  return category;
}

TEST(WebSecSection, GoldenSettings) {
  lodestow_test::ToolLogFile log;
  WEBSECURITY_SETTINGS web;
  web.BrowsingProt = 1;
  web.PhishingProt = 2;
  web.RestrictCategory = 3;
  web.RestrictWebsites = 4;
  web.NotifyUser = 5;
  web.WebSecReport = 6;
  web.vtBrowsPhishExclURLs = {"intranet.example", "*.example.org"};
  // Id 2147483648 is written as the signed 32-bit value -2147483648, both in "catid" and in the
  // "WC" text.
  web.vtWebCategories = {Category(12, 1), Category(2147483648u, 0)};
  web.vtWebCatExclusions = {Site("news.example", 0, {})};
  // 192.168.0.1 and 255.0.0.10, first octet in the lowest byte.
  web.vtRestrictedSites = {Site("bad.example", 1, {0x0100A8C0u, 0x0A0000FFu})};
  web.stInternetAccess.ScheduleInternetAccess = 1;
  web.stInternetAccess.AllowInternetAccessType = 2;
  // The five values map in order to "accday", "sttmhr", "sttmmn", "entmhr" and "entmmn".
  web.stInternetAccess.vtAccessTimes = {WEBSEC_ACCESS_TIME{2, 8, 30, 17, 45}};
  web.stInternetAccess.vtInternetAccessExclURLs = {"updates.example"};
  const BuiltSection built =
      RunBuilder([&](JsonWriter& w) { return GetWebSecSettingInJson(&web, w); });
  // "isnv" is 0 on each category and "protlvl" is 1, although no field set here feeds them.
  EXPECT_EQ(built.Settings(), Compact(R"({
      "brwprt": 1, "phiprt": 2, "rescat": 3, "resweb": 4, "nfyusr": 5, "wbscrt": 6,
      "brwphx": ["intranet.example", "*.example.org"],
      "wbscst": [{"isnv": 0, "catid": 12, "epscat": "WC12", "catacc": 1},
                 {"isnv": 0, "catid": -2147483648, "epscat": "WC-2147483648", "catacc": 0}],
      "wbxurl": [{"url": "news.example", "blodom": 0, "ips": []}],
      "wbxweb": [{"url": "bad.example", "blodom": 1, "ips": ["192.168.0.1", "255.0.0.10"]}],
      "wbscin": {"schint": 1, "alwint": 2,
                 "wstmin": [{"accday": 2, "sttmhr": 8, "sttmmn": 30, "entmhr": 17, "entmmn": 45}]},
      "scintx": ["updates.example"],
      "protlvl": 1})"));
}

// Even from a default-constructed struct, "alwint" comes out 1 and "protlvl" 1. Every list gives
// an empty array, never a missing key.
TEST(WebSecSection, EmptyListsGiveEmptyArrays) {
  lodestow_test::ToolLogFile log;
  const WEBSECURITY_SETTINGS web;
  EXPECT_EQ(RunBuilder([&](JsonWriter& w) { return GetWebSecSettingInJson(&web, w); }).Settings(),
            Compact(R"({"brwprt": 0, "phiprt": 0, "rescat": 0, "resweb": 0, "nfyusr": 0,
                "wbscrt": 0, "brwphx": [], "wbscst": [], "wbxurl": [], "wbxweb": [],
                "wbscin": {"schint": 0, "alwint": 1, "wstmin": []}, "scintx": [],
                "protlvl": 1})"));
}

class FirewallSection : public ::testing::Test {
 protected:
  FirewallSection() {
    firewall_.FirewallStatus = 1;
    firewall_.FirewallLevel = 2;
    firewall_.NotifyUserOnViolation = 3;
    firewall_.FirewallReport = 4;
    firewall_.MonitorWiFi = 5;
  }
  // Every field gets a distinct value so each key in the expectation shows its source. The
  // mixed-case GUID comes back as stored, so a stored id is not lowercased. PortEnd 2147483648
  // comes out as "lpe" -2147483648.
  static FIREWALL_EXCEPTION Rule(BYTE protocol) {
    FIREWALL_EXCEPTION rule;
    SetText(rule.fw_guid, "0A1B2C3D-aaaa-bbbb-cccc-0123456789ab");
    rule.ExceptionStatus = 1;
    SetWide(rule.ExceptionName, u"Fernwartung &amp; Druck");
    rule.Protocol = protocol;
    rule.Direction = 3;
    rule.Action = 2;
    rule.IPAddressType = 4;
    SetText(rule.IPAddressStart, "10.0.0.1");
    SetText(rule.IPAddressEnd, "10.0.0.255");
    rule.PortType = 5;
    rule.PortStart = 80;
    rule.PortEnd = 2147483648u;
    SetText(rule.PortRange, "80,443");
    rule.RemoteIPAddressType = 6;
    SetText(rule.RemoteIPAddressStart, "192.0.2.1");
    SetText(rule.RemoteIPAddressEnd, "192.0.2.9");
    rule.RemotePortType = 7;
    rule.RemotePortStart = 1024;
    rule.RemotePortEnd = 65535;
    SetText(rule.RemotePortRange, "1024-65535");
    rule.DefaultException = 1;
    rule.ApplicationType = 2;
    SetWide(rule.ApplicationName, u"C:\\Programme\\Fernwartung\\f\u00fcr.exe");
    return rule;
  }
  BuiltSection Build() {
    return RunBuilder([&](JsonWriter& w) { return GetFirewallSettingInJson(&firewall_, w); });
  }
  lodestow_test::ToolLogFile log_;
  FIREWALL_SETTINGS firewall_;
};

TEST_F(FirewallSection, GoldenSettings) {
  // Rule(6) keeps its application and action. The protocol-1 rule below comes out with "allapp" 1,
  // an empty "apsppath" and "actn" 0, and its ICMP list is written under both "icmpsettings" and
  // "isett".
  firewall_.vtExceptions = {Rule(6)};
  FIREWALL_EXCEPTION icmp = Rule(1);
  icmp.vtICMPSettings.resize(2);
  icmp.vtICMPSettings[0].Type = 8;
  icmp.vtICMPSettings[0].Status = 1;
  icmp.vtICMPSettings[1].Type = 0;
  icmp.vtICMPSettings[1].Status = 0;
  firewall_.vtExceptions.push_back(icmp);
  // Both rules share these endpoint fields unchanged, so they are written once and spliced into
  // each expected entry.
  const std::string endpoints = R"(
      "lipty": 4, "lips": "10.0.0.1", "lipe": "10.0.0.255", "lpty": 5, "lps": 80,
      "lpe": -2147483648, "lprng": "80,443", "ripty": 6, "rips": "192.0.2.1",
      "ripe": "192.0.2.9", "rpty": 7, "rps": 1024, "rpe": 65535, "rprng": "1024-65535",
      "dfexpt": 1, "dmnlst": "")";
  const std::string icmpList = R"([{"ity": 8, "stio": 1}, {"ity": 0, "stio": 0}])";
  EXPECT_EQ(Build().Settings(), Compact(R"({
      "fwst": 1, "fwlvl": 2, "nuov": 3, "fwrpt": 4, "monwf": 5,
      "expt": [
        {"icmpsettings": [], "isnv": 0, "exid": "0A1B2C3D-aaaa-bbbb-cccc-0123456789ab",
         "exst": 1, "exnm": "Fernwartung & Druck", "allapp": 2,
         "apsppath": "C:\\Programme\\Fernwartung\\f\u00fcr.exe", "prtcl": 6, "dir": 3,
         "actn": 2, )" + endpoints + R"(, "isett": []},
        {"icmpsettings": )" + icmpList + R"(, "isnv": 0,
         "exid": "0A1B2C3D-aaaa-bbbb-cccc-0123456789ab", "exst": 1,
         "exnm": "Fernwartung & Druck", "allapp": 1, "apsppath": "", "prtcl": 1, "dir": 3,
         "actn": 0, )" + endpoints + R"(, "isett": )" + icmpList + R"(}]})"));
  // The builder's third message reports the exception count, with its trailing space.
  EXPECT_EQ(log_.Messages(u"GetFirewallSettingInJson").at(2), u"Size of Vector: 2 ");
}

// Each stored name is decoded once, so a reference produced by decoding, like "&lt;" from
// "&amp;lt;", stays as text, and numeric references are kept.
TEST_F(FirewallSection, NamesAreDecodedOnce) {
  const struct {
    const char16_t* stored;
    const char* exnm;
  } kCases[] = {{u"A&amp;B", R"("A&B")"},
                {u"&amp;lt;tag&amp;gt;", R"("&lt;tag&gt;")"},
                {u"&lt;In&gt; &quot;x&quot; &apos;y&apos;", R"("<In> \"x\" 'y'")"},
                {u"&#39;kept&#39;", R"("&#39;kept&#39;")"}};
  for (const auto& c : kCases) {
    FIREWALL_EXCEPTION rule = Rule(6);
    SetWide(rule.ExceptionName, c.stored);
    firewall_.vtExceptions.push_back(rule);
  }
  const BuiltSection built = Build();
  // Each case became the exception at the same index, so expt/i holds that case's name.
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(built.At("/settings/expt/" + std::to_string(i) + "/exnm"), kCases[i].exnm);
}

TEST_F(FirewallSection, ExceptionWithoutGuidGetsANewOneOnEveryExport) {
  FIREWALL_EXCEPTION rule = Rule(17);
  // A zero first character makes the stored id empty.
  rule.fw_guid[0] = '\0';
  firewall_.vtExceptions = {rule};
  const std::string first = Build().At("/settings/expt/0/exid");
  const std::string second = Build().At("/settings/expt/0/exid");
  const std::regex guid(R"("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")");
  EXPECT_TRUE(std::regex_match(first, guid)) << first;
  EXPECT_TRUE(std::regex_match(second, guid)) << second;
  // The two builds differ, so the id made for the first build is not kept in firewall_ for the
  // second.
  EXPECT_NE(first, second);

  orvtest::ScopedGuidFailure failing;
  const BuiltSection built = Build();
  EXPECT_TRUE(built.bOk) << "a GUID that cannot be made does not fail the section";
  // The id then comes out as an empty string while the section is still built.
  EXPECT_EQ(built.At("/settings/expt/0/exid"), "\"\"");
}

TEST_F(FirewallSection, NoExceptions) {
  const BuiltSection built = Build();
  // With no exceptions the key is still present as an empty array, and the count line reads 0.
  EXPECT_EQ(built.At("/settings/expt"), "[]");
  EXPECT_EQ(log_.Messages(u"GetFirewallSettingInJson").at(2), u"Size of Vector: 0 ");
}

}  // namespace
