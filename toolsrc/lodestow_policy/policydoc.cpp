/*
 * Builds the JSON text of one policy: an object holding the policy's top keys followed by one
 * member per settings section, each written by its own builder into the same writer. kSections
 * sets the order and the line logged on failure. The first builder that returns false ends the
 * build with that line logged and *pstrJson left unchanged. CJsonWriteError thrown by CJsonOut is
 * not caught here and goes to the caller.
 */
#include "lodestow_policy/policydoc.h"

#include "lodestow_policy/jsonfields.h"
#include "lodestow_policy/sections.h"

namespace {

// One section object of the document and the line that reports its failure.
struct SectionStep {
  // A plain function pointer, so the captureless lambdas below convert to it; each one adapts a
  // builder with its own argument order to (settings, writer).
  bool (*pfnBuild)(const ALL_POLICY_SETTINGS& s, JsonWriter& w);
  const WCHAR* pwszFailed;
};

// In the order the importer expects (not the order of the section ids).
const SectionStep kSections[] = {
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       // The scan section also takes the external-drives record, so two members of the settings
       // feed one section.
       return GetScanSettingInJson(s.pScanSettings, w, s.pExternalDrivesDevicesSettings);
     },
     u"GetScanSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetEmailSettingInJson(s.pEmailSettings, w);
     },
     u"GetEmailSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetIdsIpsSettingInJson(s.pIdsIpsSettings, w);
     },
     u"GetIdsIpsSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetWebSecSettingInJson(s.pWebSecuritySettings, w);
     },
     u"GetWebSecSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetFirewallSettingInJson(s.pFirewallSettings, w);
     },
     u"GetFirewallSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetAppControlSettingInJson(s.pAppCtrlSettings, w);
     },
     u"GetAppControlSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetDevCtrlSettingInJson(s.pDevCtrlSettings, w);
     },
     u"GetDevCtrlSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetDlpSettingInJson(s.pDlpSettings, w);
     },
     u"GetDlpSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       // This builder takes the writer first, unlike the others.
       return GetUpdateSettingInJson(w, s.pUpdateSettings);
     },
     u"GetUpdateSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetInternetSettingInJson(s.pInternetSettings, w);
     },
     u"GetInternetSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetGeneralSettingInJson(s.pGeneralSettings, w);
     },
     u"GetGeneralSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       // Six schedule records are combined into one section by a single builder.
       return GetAllScheduleSettingInJson(s.pSchdDlpScanSettings, w, s.pSchdClientScanSettings,
                                          s.pSchdTuneupSettings, s.pSchdAppCtrlSettings,
                                          s.pSchdVulScanSettings, s.pSchdPatchManagementSettings);
     },
     u"GetAllScheduleSettingInJson failed."},
    {[](const ALL_POLICY_SETTINGS& s, JsonWriter& w) {
       return GetFamSettingInJson(s.pFamSettings, w);
     },
     u"GetFamSettingInJson failed."},
};

void WriteTopKeys(CJsonOut& out, const ACPOLICY& policy) {
  // Written as the decimal text of PolicyId (for example "12"), not as a number.
  out.IdText("id", policy.PolicyId);
  out.Text("policyGUID", policy.GUID);
  out.Wide("policyName", policy.PolicyName, 256);
  out.Wide("policyDescription", policy.PolicyDescription, 260);
  // The created-by and version keys are always empty strings, and the type and feature id are
  // fixed constants; none of them come from the policy record.
  out.Text("policyCreatedBy", "");
  out.Number("policyType", 2);
  out.Text("policyVersion", "");
  out.Number("policyFeatureId", 0);
}

}  // namespace

bool BuildPolicyDocument(CToolLog& log, const ACPOLICY& policy,
                         const ALL_POLICY_SETTINGS& settings, std::string* pstrJson) {
  JsonText text;
  JsonWriter writer(text);
  CJsonOut out(writer);
  // The outer object stays open while the section builders add their key and value pairs inside
  // it.
  out.BeginObject();
  WriteTopKeys(out, policy);
  for (const SectionStep& section : kSections) {
    // Returning here leaves the writer mid-object; the partial text is discarded, because
    // *pstrJson is assigned only after the object has been closed.
    if (!section.pfnBuild(settings, writer)) {
      log.Write(TOOLLOG_ERROR, u"%s", section.pwszFailed);
      return false;
    }
  }
  out.EndObject();
  // Copies exactly GetSize bytes of the buffer, indents included; WriteJsonFile compacts them
  // later.
  pstrJson->assign(text.GetString(), text.GetSize());
  return true;
}
