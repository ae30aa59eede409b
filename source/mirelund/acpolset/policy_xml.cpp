// The frame of the policy settings XML document around the section
// renderers.
#include <string>

#include "acpolset/xmlview.h"
#include "shared/textconv.h"
#include "polsett/frame/frame.h"
#include "polsett/records.h"
#include "polsett/xmlview/xmlview.h"

using polsett::xml::Elements;

namespace {

// One section of the document: its renderer over the whole record (every
// optional part on) and the line the view logs when it fails.
struct SectionXml {
  // A plain function pointer. Each table entry is a captureless lambda, which converts to this
  // type, so the tables hold no captured state. A renderer writes its section into *pstrXml and
  // returns false when it fails.
  bool (*pfnRender)(const ALL_POLICY_SETTINGS& all, std::string* pstrXml);
  // Logged through "%s", so the text is printed as it stands and is never read as a format.
  const char* pszFailed;
};

// Rendered in this order under the "Client Settings" label; moving an entry moves its section in
// the document.
const SectionXml kClientSections[] = {
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetScanSettingInXML(a.pScanSettings, p);
     },
     "GetScanSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       // The trailing 1 here and in the external drive entry, and the three in the web security
       // entry, are the "every optional part on" of the struct's comment.
       return GetEmailSettingInXML(a.pEmailSettings, p, 1);
     },
     "GetEmailSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetExternalDriveSettingInXML(a.pExternalDrivesDevicesSettings, p, 1);
     },
     "GetExternalDriveSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetIDSIPSSettingInXML(a.pIdsIpsSettings, p);
     },
     "GetIDSIPSSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetFirewallSettingInXML(a.pFirewallSettings, p);
     },
     "GetFirewallSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetWebSecuritySettingInXML(a.pWebSecuritySettings, p, 1, 1, 1);
     },
     "GetWebSecuritySettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetAppCtrlSettingInXML(a.pAppCtrlSettings, p);
     },
     "GetAppCtrlSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetDevCtrlSettingInXML(a.pDevCtrlSettings, p);
     },
     "GetDevCtrlSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetDLPSettingInXML(a.pDlpSettings, p);
     },
     "GetDLPSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetFAMSettingInXML(a.pFamSettings, p);
     },
     "GetFAMSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetUpdateSettingInXML(a.pUpdateSettings, p);
     },
     "GetUpdateSettingsInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetInternetSettingInXML(a.pInternetSettings, p);
     },
     "GetInternetSettingsInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetPatchManagementSettingInXML(a.pPatchManagementSettings, p);
     },
     "GetPatchManagementSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetGeneralSettingInXML(a.pGeneralSettings, p);
     },
     "GetGeneralSettingsInXML failed."},
};

// Rendered after the client group, under "Schedule Settings", in this order.
const SectionXml kScheduleSections[] = {
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetScheduleClientScanSettingInXML(a.pSchdClientScanSettings, p);
     },
     "GetScheduleClientScanSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetScheduleAppScanSettingInXML(a.pSchdAppCtrlSettings, p);
     },
     "GetScheduleAppScanSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetScheduleTuneupSettingInXML(a.pSchdTuneupSettings, p);
     },
     "GetScheduleTuneupSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetScheduleVulScanSettingInXML(a.pSchdVulScanSettings, p);
     },
     "GetScheduleVulScanSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetScheduleDlpScanSettingInXML(a.pSchdDlpScanSettings, p);
     },
     "GetScheduleDlpScanSettingInXML failed."},
    {[](const ALL_POLICY_SETTINGS& a, std::string* p) {
       return GetSchedulePatchManagementSettingInXML(a.pSchdPatchManagementSettings, p);
     },
     "GetSchedulePatchManagementSettingInXML failed."},
};

// A settings group: each renderer's elements are appended only when the
// renderer succeeds; the first failure ends the document.
template <size_t N>
void SettingsGroup(const mirelund_log::Site& site, const char* pszKey,
                   const SectionXml (&sections)[N], const ALL_POLICY_SETTINGS& all,
                   std::string* pstrDoc, Elements& xml) {
  // The return inside the body leaves only the lambda. SettingsGroup returns normally, so the
  // caller still goes on to the next group and to End, and the outcome is what xml.Ok reports
  // after Fail.
  xml.Labelled("SettingsType", pszKey, [&] {
    std::string strSection;
    for (const SectionXml& section : sections) {
      // Cleared before each renderer, so neither a failed renderer's leftover output nor the
      // previous section's text is ever appended.
      strSection.clear();
      if (!section.pfnRender(all, &strSection)) {
        DBLOG_AS(site, DBLOG_ERROR, "%s", section.pszFailed);
        xml.Fail();
        return;
      }
      // Written straight into the document string that Elements also writes to, at the point where
      // the body of Labelled runs.
      pstrDoc->append(strSection);
    }
  });
}

}  // namespace

namespace acpolset {

// Overwrites *pstrDoc with the prolog, the Policy element with its id and escaped name, the
// ExFlags item, then both setting groups. Returns false when the name cannot be converted, with
// nothing past the prolog written, or when any later step failed.
bool RenderPolicyXml(const mirelund_log::Site& site, const ALL_POLICY_SETTINGS& all,
                     const ACPOLICY& policy, std::string* pstrDoc) {
  *pstrDoc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  std::string strName;
  // Escaped before the conversion: a lone surrogate becomes U+FFFD there
  // instead of failing the whole document.
  if (!ConvertWStringToUTF8(EscapeXmlStringW(WideFieldText(policy.PolicyName, 256)),
                            strName)) {
    DBLOG_AS(site, DBLOG_ERROR, "ConvertWideCharToUTF8 (wszPolicyname) failed.");
    return false;
  }
  // Made after the prolog is set, so everything Elements writes follows the prolog in the same
  // string.
  Elements xml(site, pstrDoc);
  xml.PolicyOpen(policy.PolicyId, strName,
                 "StringCchPrintf failed for policy tag.");
  xml.Item("SettingsType", "Let clients configure their own settings",
           polsett::xml::OnOff(policy.ExFlags));
  SettingsGroup(site, "Client Settings", kClientSections, all, pstrDoc, xml);
  SettingsGroup(site, "Schedule Settings", kScheduleSections, all, pstrDoc, xml);
  xml.End("Policy");
  // Reports whether any step since PolicyOpen failed, the renderers' Fail calls included.
  return xml.Ok();
}

}  // namespace acpolset
