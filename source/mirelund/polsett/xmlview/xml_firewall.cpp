// The IDS/IPS and firewall sections in the XML view.
#include <string>

#include "polsett/xmlview/xml_frame.h"
#include "polsett/xmlview/xml_renderers.h"

using namespace polsett::xml;

namespace {

// The level texts carry a TAB and an ampersand, both already written as
// references: a parser turns a literal TAB in an attribute value into a
// blank, so the TAB goes as "&#9;" to reach the reader.
const char* FirewallLevelText(unsigned uLevel) {
  // Levels 0 to 2 have their own texts, and any other value, 3 included, shows Low.
  return Pick(uLevel,
              {{0, "Block All&#9;(Block all Inbound &amp; Outbound connections)"},
               {1, "High&#9;(Block all Inbound &amp; Outbound connections excluding exception)"},
               {2,
                "Medium&#9;(Block all Inbound &amp; allow all Outbound connections excluding "
                "exception)"}},
              "Low&#9;(Allow all Inbound &amp; Outbound connections excluding exception)");
}

// The protocol number of ICMP, for which no action is shown.
constexpr BYTE kProtocolIcmp = 1;

void Exception(const FIREWALL_EXCEPTION& e, Elements& xml) {
  // The name is a fixed wide field of sizeof/sizeof(WCHAR) characters; a name that does not
  // convert shows empty instead of failing the renderer.
  xml.Valued(
      "Exception", "ExceptionName",
      EscWideOrEmpty(e.ExceptionName, sizeof(e.ExceptionName) / sizeof(WCHAR)), [&] {
        // 6 shows TCP, 17 shows UDP, and every other value shows ICMP.
        xml.Item("Protocol", "Protocol", Pick(e.Protocol, {{6, "TCP"}, {17, "UDP"}}, "ICMP"));
        // The action reads N/A only when Protocol is exactly 1; otherwise 1 shows Allow and any
        // other value shows Deny.
        xml.Item("Action", "Action",
                 e.Protocol == kProtocolIcmp ? "N/A" : Pick(e.Action, {{1, "Allow"}}, "Deny"));
      });
}

void EnabledFirewall(const FIREWALL_SETTINGS& s, Elements& xml) {
  xml.Item("FirewallLevel", "Level", FirewallLevelText(s.FirewallLevel));
  xml.Item("MonitorWifi", "Monitor Wi-Fi Networks", OnOff(s.MonitorWiFi));
  xml.Item("DisplayAlertMessage", "Display alert message when firewall violation occurs",
           OnOff(s.NotifyUserOnViolation));
  xml.Item("Reports", "Firewall reports", OnOff(s.FirewallReport));
  // The Exceptions group is always written, but only exceptions whose status is 1 go into it.
  xml.Labelled("Exceptions", "Exceptions", [&] {
    for (const FIREWALL_EXCEPTION& e : s.vtExceptions)
      if (e.ExceptionStatus == 1) Exception(e, xml);
  });
}

}  // namespace

// Renders the IDS/IPS section through RunRenderer, logging under its own site.
bool GetIDSIPSSettingInXML(const IDSIPS_SETTINGS* pIdsIpsSetting, std::string* pstrXml) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pIdsIpsSetting.", "Creating XML of IDSIPSSettings.",
       "After creating XML of IDSIPSSettings."},
      pIdsIpsSetting, pstrXml, [&](const IDSIPS_SETTINGS& s, Elements& xml) {
        xml.Labelled("IDSIPSSettings", "IDS/IPS", [&] {
          // The IDS/IPS switch does not gate the items after it, so all of them are written.
          xml.Item("IDSIPSProtection", "Enable IDS/IPS", OnOff(s.IDSIPSStatus));
          xml.Item("DetectPortScanningAttack", "Detect Port Scanning Attack",
                   OnOff(s.DetectPortScanAttack));
          xml.Item("DetectDDOS", "Detect DDOS", OnOff(s.DetectDDoSAttack));
          xml.Labelled(
              "ActionOnAttackDetected", "Action to be performed when an attack is detected", [&] {
                // The block time is written inside the group whatever the switch shows, for
                // example off with 30 minutes.
                xml.Valued("BlockAttackerIP", "Block attacker IP", OnOff(s.BlockAttackerIP), [&] {
                  xml.Number("BlockTime", "Block IP for (in minutes)", s.BlockDuration);
                });
                xml.Item("DisconnectEndpoint",
                         "Disconnect endpoint from network (only in case of DDOS and "
                         "port scan attack)",
                         OnOff(s.DisconnectSystem));
                xml.Item("DisplayAlertMessage", "Display alert message when attack is detected",
                         OnOff(s.NotificationForAttack));
              });
        });
      });
}

bool GetFirewallSettingInXML(const FIREWALL_SETTINGS* pFirewallSetting, std::string* pstrXml) {
  return RunRenderer(DBLOG_HERE,
                     {"NULL == pFirewallSetting.", "Creating XML of FirewallSettings.",
                      "After creating XML of FirewallSettings."},
                     pFirewallSetting, pstrXml, [&](const FIREWALL_SETTINGS& s, Elements& xml) {
                       xml.Labelled("FirewallSettings", "Firewall", [&] {
                         xml.Item("Firewall", "Firewall", OnOff(s.FirewallStatus));
                         // With the firewall off, only the switch item is written.
                         if (s.FirewallStatus == 1) EnabledFirewall(s, xml);
                       });
                     });
}
