// "firewallSettings": the firewall switches and its exceptions.
#include "lodestow_policy/guidtext.h"
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"
#include "lodestow_policy/xmlentities.h"

namespace {

// Frame handed to WriteSection: the log name, the "firewallSettings" key, the null-record message
// and the log lines.
const SECTION_FRAME kFrame = {u"GetFirewallSettingInJson",
                              "firewallSettings",
                              4,
                              u"NULL == pFirewallSetting.",
                              u"Creating Json of Firewall Settings.",
                              u"After creating Json of Firewall Settings.",
                              TOOLLOG_ERROR};

// Protocol value 1 is handled as ICMP in WriteApplication.
const BYTE kProtocolIcmp = 1;

// "icmpsettings" and "isett" carry the same entries.
void WriteIcmp(CJsonOut& out, const char* pszKey, const std::vector<FIREWALL_ICMP_STATUS>& vtIcmp) {
  // Each entry becomes an object of type and status; an empty vector gives an empty array under
  // the key.
  out.BeginArray(pszKey);
  for (const FIREWALL_ICMP_STATUS& icmp : vtIcmp) {
    out.BeginObject();
    out.Number("ity", icmp.Type);
    out.Number("stio", icmp.Status);
    out.EndObject();
  }
  out.EndArray();
}

// The stored GUID, or a new one ("" when none can be made).
std::string ExceptionId(const FIREWALL_EXCEPTION& rule) {
  // strnlen keeps the read within the field, so a GUID that fills it with no terminator is taken
  // whole without reading past it.
  const size_t nLength = strnlen(rule.fw_guid, sizeof(rule.fw_guid));
  if (nLength > 0) return std::string(rule.fw_guid, nLength);
  // A rule with no stored GUID gets a fresh one on each export, so its id differs between runs;
  // CreateGuidText needs 37 bytes, and this buffer has 40.
  char szGuid[40] = {};
  return CreateGuidText(szGuid) ? szGuid : "";
}

// An ICMP rule is for every application and has no action of its own.
void WriteApplication(CJsonOut& out, const FIREWALL_EXCEPTION& rule) {
  const bool bIcmp = rule.Protocol == kProtocolIcmp;
  out.Number("allapp", bIcmp ? BYTE{1} : rule.ApplicationType);
  if (bIcmp)
    out.Text("apsppath", "");
  else
    out.Wide("apsppath", rule.ApplicationName, 260);
  out.Number("prtcl", rule.Protocol);
  out.Number("dir", rule.Direction);
  out.Number("actn", bIcmp ? 0 : rule.Action);
}

// Local and remote sides each write the address type, start and end, then the port type, start,
// end and range text, as stored.
void WriteEndpoints(CJsonOut& out, const FIREWALL_EXCEPTION& rule) {
  out.Number("lipty", rule.IPAddressType);
  out.Text("lips", rule.IPAddressStart);
  out.Text("lipe", rule.IPAddressEnd);
  out.Number("lpty", rule.PortType);
  out.Number("lps", rule.PortStart);
  out.Number("lpe", rule.PortEnd);
  out.Text("lprng", rule.PortRange);
  out.Number("ripty", rule.RemoteIPAddressType);
  out.Text("rips", rule.RemoteIPAddressStart);
  out.Text("ripe", rule.RemoteIPAddressEnd);
  out.Number("rpty", rule.RemotePortType);
  out.Number("rps", rule.RemotePortStart);
  out.Number("rpe", rule.RemotePortEnd);
  out.Text("rprng", rule.RemotePortRange);
}

// "isnv" is fixed at 0 and "dmnlst" is empty; the name is read as at most 100 wide characters,
// converted to UTF-8, then has its XML entities decoded.
void WriteException(CJsonOut& out, const FIREWALL_EXCEPTION& rule) {
  out.BeginObject();
  WriteIcmp(out, "icmpsettings", rule.vtICMPSettings);
  out.Number("isnv", 0);
  out.Text("exid", ExceptionId(rule));
  out.Number("exst", rule.ExceptionStatus);
  out.Text("exnm", DecodeXmlEntities(WideFieldUtf8(rule.ExceptionName, 100)));
  WriteApplication(out, rule);
  WriteEndpoints(out, rule);
  out.Number("dfexpt", rule.DefaultException);
  out.Text("dmnlst", "");
  WriteIcmp(out, "isett", rule.vtICMPSettings);
  out.EndObject();
}

// The switches come first, then one object per exception in vector order; the count is logged
// before the array.
void WriteSettings(CJsonOut& out, CToolLog& log, const FIREWALL_SETTINGS& firewall) {
  out.Number("fwst", firewall.FirewallStatus);
  out.Number("fwlvl", firewall.FirewallLevel);
  out.Number("nuov", firewall.NotifyUserOnViolation);
  out.Number("fwrpt", firewall.FirewallReport);
  out.Number("monwf", firewall.MonitorWiFi);
  log.Write(TOOLLOG_PROGRESS, u"Size of Vector: %d ", static_cast<int>(firewall.vtExceptions.size()));
  out.BeginArray("expt");
  for (const FIREWALL_EXCEPTION& rule : firewall.vtExceptions) WriteException(out, rule);
  out.EndArray();
}

}  // namespace

bool GetFirewallSettingInJson(const FIREWALL_SETTINGS* pFirewallSetting, JsonWriter& writer) {
  return WriteSection(writer, kFrame, pFirewallSetting != nullptr,
                      [&](CJsonOut& out, CToolLog& log) {
                        WriteSettings(out, log, *pFirewallSetting);
                        return true;
                      });
}
