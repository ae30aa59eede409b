/*
 * Holds the constant table of policy sections 2 to 21 and the lookup that chooses which of them a
 * front-door call runs. Each row ties a section id and its ALL_POLICY_SETTINGS slot to a part: a
 * record type, a main-table test, the tables to create, and a reader/writer pair. Sections 5, 7, 8
 * and 9 also carry a function that picks a narrower part from a caller's filter. SectionToRun
 * finds a row through FindConnected, which asks the row for its part under the filter, and rejects
 * the call unless both the row and that part are connected. A static_assert keeps the rows in id
 * order.
 */
#include "polsett/frame/section_table.h"

#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/sections/appctrl_section.h"
#include "polsett/catalogues/customapp.h"
#include "polsett/sections/devctrl_section.h"
#include "polsett/dlp/dlp_schedule.h"
#include "polsett/dlp/dlp_section.h"
#include "polsett/sections/email_section.h"
#include "polsett/sections/fam_section.h"
#include "polsett/firewall/firewall_section.h"
#include "polsett/exports/front_door.h"
#include "polsett/sections/general_section.h"
#include "polsett/sections/idsips_section.h"
#include "polsett/sections/internet_section.h"
#include "polsett/sections/patch_section.h"
#include "polsett/records.h"
#include "polsett/sections/scan_section.h"
#include "polsett/sections/schedule_sections.h"
#include "polsett/sections/update_section.h"
#include "polsett/sections/websec_section.h"
#include "polsett/polsett.h"

namespace polsett {

namespace {

// --- Section 5: the port-scan and DDoS detectors alone.

constexpr MainTest kIdsIpsTest = HasRows("IDSIPSSettings");
// Shared by the whole section 5 row and its three filtered parts, so all of them create the same
// table.
constexpr CreatedTable kIdsIpsTable = {POLSETT_TABLE_ID_IDSIPS_SETTINGS};

constexpr SectionPart kPortScanPart =
    POLSETT_PART(IDSIPS_PORTSCAN_SETTINGS)
        .Main(kIdsIpsTest)
        .Creates({kIdsIpsTable})
        .POLSETT_CONNECT(GetIDSIPSPortScanSetting, SetIDSIPSPortScanSetting)
        .Get();
constexpr SectionPart kDDoSPart = POLSETT_PART(IDSIPS_DDOS_SETTINGS)
                                      .Main(kIdsIpsTest)
                                      .Creates({kIdsIpsTable})
                                      .POLSETT_CONNECT(GetIDSIPSDDoSSetting, SetIDSIPSDDoSSetting)
                                      .Get();
constexpr SectionPart kNoIdsIpsPart =
    POLSETT_PART(IDSIPS_SETTINGS).Main(kIdsIpsTest).Creates({kIdsIpsTable}).Nothing().Get();

// Chooses the section 5 part from byIdsIpsPart. Value 1 selects the port-scan reader/writer and 2
// the DDoS one. Any other value, including the 0 of a zero filter, selects the part built with
// Nothing().
const SectionPart* IdsIpsPart(const POLICY_SETTINGS_FILTER& filter) {
  switch (filter.byIdsIpsPart) {
    case 1:
      return &kPortScanPart;
    case 2:
      return &kDDoSPart;
    default:
      return &kNoIdsIpsPart;
  }
}

// --- Section 7: one of the two exclusion lists alone, without the main
// table's test.

constexpr CreatedTable kWebSecTable = {POLSETT_TABLE_ID_WEBSEC_SETTINGS};

// Adapts GetWebSecurityExclusions to the section signature. The URL list is passed and the site
// list is null. Note that this function takes pdwError before wPolicyId, unlike the section form.
BOOL GetBrowsPhishExclusions(std::vector<std::string>* pvtURLs, WORD wPolicyId, DWORD* pdwError) {
  return GetWebSecurityExclusions(pvtURLs, pdwError, wPolicyId, 1, 0, nullptr);
}
BOOL SetBrowsPhishExclusions(CppSQLite3DB* pDB, const std::vector<std::string>* pvtURLs,
                             WORD wPolicyId, DWORD* pdwError) {
  // The setter takes the site list first and pDB after both lists. Here the site list is null and
  // the URL list is the record.
  return SetWebSecurityExclusions(nullptr, pvtURLs, pDB, wPolicyId, 1, 0, pdwError);
}
BOOL GetWebCatExclusions(std::vector<RESTRICTED_WEBSITES>* pvtSites, WORD wPolicyId,
                         DWORD* pdwError) {
  // This is the mirror of the browsing/phishing reader: the URL list is null, the site list is the
  // record, and the two numeric arguments are swapped.
  return GetWebSecurityExclusions(nullptr, pdwError, wPolicyId, 0, 1, pvtSites);
}
BOOL SetWebCatExclusions(CppSQLite3DB* pDB, const std::vector<RESTRICTED_WEBSITES>* pvtSites,
                         WORD wPolicyId, DWORD* pdwError) {
  return SetWebSecurityExclusions(pvtSites, nullptr, pDB, wPolicyId, 0, 1, pdwError);
}

// This part has no .Main test, unlike the whole section 7 row, so the main table is not looked at
// before the exclusions are read or written.
constexpr SectionPart kBrowsPhishPart =
    PartOf<std::vector<std::string>>("std::vector<std::string>")
        .Creates({kWebSecTable})
        .Connect<&GetBrowsPhishExclusions, &SetBrowsPhishExclusions>("GetWebSecurityExclusions",
                                                                     "SetWebSecurityExclusions")
        .Get();
constexpr SectionPart kWebCatPart =
    PartOf<std::vector<RESTRICTED_WEBSITES>>("std::vector<RESTRICTED_WEBSITES>")
        .Creates({kWebSecTable})
        .Connect<&GetWebCatExclusions, &SetWebCatExclusions>("GetWebSecurityExclusions",
                                                             "SetWebSecurityExclusions")
        .Get();
// Typed like the site-list part, but built with Nothing(). It is returned when neither exclusion
// flag is 1.
constexpr SectionPart kNoExclusionPart =
    PartOf<std::vector<RESTRICTED_WEBSITES>>("std::vector<RESTRICTED_WEBSITES>")
        .Creates({kWebSecTable})
        .Nothing()
        .Get();

// The browsing/phishing flag is tested first. A filter with both flags set to 1 therefore gets the
// URL list only.
const SectionPart* WebSecPart(const POLICY_SETTINGS_FILTER& filter) {
  if (filter.byBrowsPhishExclusions == 1) return &kBrowsPhishPart;
  if (filter.byWebCatExclusions == 1) return &kWebCatPart;
  return &kNoExclusionPart;
}

// --- Section 8: the global custom-application catalogue, or one category
// of the policy with its tree.

// The global custom-application catalogue, and one category named by the
// filter, through the section signature.
BOOL GetCustomAppCatalogue(std::vector<CUSTOMIZED_APPLICATION>* pvtApps, WORD /*wPolicyId*/,
                           DWORD* pdwError) {
  // The catalogue does not depend on the policy, so wPolicyId is ignored. The reader uses the
  // global connection g_RizUvuDB, while the writer uses the pDB it is handed. The result is mapped
  // to exactly TRUE or FALSE.
  return GetGlobalCustomAppCtrlData(&g_RizUvuDB, pvtApps, pdwError) ? TRUE : FALSE;
}
BOOL SetCustomAppCatalogue(CppSQLite3DB* pDB, const std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                           WORD /*wPolicyId*/, DWORD* pdwError) {
  return SetGlobalCustomAppCtrlData(pDB, pvtApps, pdwError) ? TRUE : FALSE;
}
BOOL GetFilteredCategory(APPCTRL_CATEGORY_STATUS* pCategory, WORD wPolicyId,
                         const POLICY_SETTINGS_FILTER& filter, DWORD* pdwError) {
  // Uses the section_fn.h form that takes the filter. The category comes from dwAppCtrlCategoryId,
  // so a zero filter asks for category 0.
  return GetAppCtrlCategorySettings(pCategory, wPolicyId, filter.dwAppCtrlCategoryId, pdwError);
}
BOOL SetFilteredCategory(CppSQLite3DB* pDB, const APPCTRL_CATEGORY_STATUS* pCategory,
                         WORD wPolicyId, const POLICY_SETTINGS_FILTER& filter, DWORD* pdwError) {
  // The writer takes the category from the same filter member, so a read and a write with one
  // filter address the same category.
  return SetAppCtrlCategorySettings(pDB, pCategory, wPolicyId, filter.dwAppCtrlCategoryId,
                                    pdwError);
}

// Listed first in the creations of the whole section 8 row and of both filtered parts, with its
// own failure text.
constexpr CreatedTable kAppCtrlTable = {POLSETT_TABLE_ID_APPCTRL_SETTINGS,
                                        "CreatePolicySettingTable for appctrl settings failed."};

// Besides the settings table, the catalogue part lists the custom-apps table and its signature
// table. Each has its own text for a failed creation.
constexpr SectionPart kCustomAppsPart =
    PartOf<std::vector<CUSTOMIZED_APPLICATION>>("std::vector<CUSTOMIZED_APPLICATION>")
        .Main(HasRows("AppCtrlCustomApps", "IsTableExists for custom apps failed."))
        .Creates({kAppCtrlTable,
                  {POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS,
                   "CreatePolicySettingTable for custom apps failed."},
                  {POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS_SIGNATURE,
                   "CreatePolicySettingTable(CUSTOM_APPS_SIGNATURE) failed."}})
        .Connect<&GetCustomAppCatalogue, &SetCustomAppCatalogue>("GetGlobalCustomAppCtrlData",
                                                                 "SetGlobalCustomAppCtrlData")
        .Get();
// The category part lists the category, subcategory and apps tables after the settings table, in
// that order.
constexpr SectionPart kCategoryPart =
    POLSETT_PART(APPCTRL_CATEGORY_STATUS)
        .Main(Defined("AppCtrlCategory", "IsTableExists for app category failed."))
        .Creates({kAppCtrlTable,
                  {POLSETT_TABLE_ID_APPCTRL_CATEGORY,
                   "CreatePolicySettingTable for appctrl category failed."},
                  {POLSETT_TABLE_ID_APPCTRL_SUBCATEGORY,
                   "CreatePolicySettingTable for POLSETT_TABLE_ID_APPCTRL_SUBCATEGORY failed."},
                  {POLSETT_TABLE_ID_APPCTRL_APPS,
                   "CreatePolicySettingTable for POLSETT_TABLE_ID_APPCTRL_APPS failed."}})
        .Connect<&GetFilteredCategory, &SetFilteredCategory>("GetAppCtrlCategorySettings",
                                                             "SetAppCtrlCategorySettings")
        .Get();

// Only byCustomApps == 1 selects the catalogue. Every other value selects one category of the
// policy, named by dwAppCtrlCategoryId.
const SectionPart* AppCtrlPart(const POLICY_SETTINGS_FILTER& filter) {
  return filter.byCustomApps == 1 ? &kCustomAppsPart : &kCategoryPart;
}

// --- Section 9: nothing with a filter.

constexpr SectionPart kNoDevCtrlPart = POLSETT_PART(DEVICE_CONTROL_SETTINGS).Nothing().Get();

// Ignores the filter. Any section 9 call made with a filter gets the part built with Nothing(),
// while a null filter still gets the whole section through SectionFacts::Part.
const SectionPart* DevCtrlPart(const POLICY_SETTINGS_FILTER&) { return &kNoDevCtrlPart; }

// --- Section 21: its reader is also called with a connection of the
// caller's; the table takes the form on the shared one.

constexpr BOOL (*kGetSchedulePatchManagement)(SCHD_PATCH_MANAGEMENT_SETTINGS*, WORD,
                                              DWORD*) = &GetSchedulePatchManagementSetting;

// The reader is passed through kGetSchedulePatchManagement, a pointer with an explicit type. This
// picks the (record, WORD, DWORD*) form, which SectionFnTraits recognises, from the overloads of
// that name. A bare overloaded name cannot be deduced as an auto template argument.
constexpr auto kPatchSchedule =
    POLSETT_PART(SCHD_PATCH_MANAGEMENT_SETTINGS)
        .Main(HasRows("schedule_pm_Settings"))
        .Creates({{POLSETT_TABLE_ID_SCHEDULE_PM_SETTINGS}})
        .Connect<kGetSchedulePatchManagement, &SetSchedulePatchManagementSetting>(
            "GetSchedulePatchManagementSetting", "SetSchedulePatchManagementSetting");

// --- The sections, by id.

constexpr SectionFacts kSections[] = {
    POLSETT_SECTION(SECTION_SCAN_SETTINGS, pScanSettings,
                    POLSETT_PART(SCAN_SETTINGS)
                        .Main(HasRows("ScanSettings"))
                        .Creates({{POLSETT_TABLE_ID_SCAN_SETTINGS}})
                        .POLSETT_CONNECT(GetScanSetting, SetScanSetting)),
    POLSETT_SECTION(SECTION_EMAIL_SETTINGS, pEmailSettings,
                    POLSETT_PART(EMAIL_SETTINGS)
                        .Main(HasRows("EmailSettings"))
                        .Creates({{POLSETT_TABLE_ID_EMAIL_SETTINGS}})
                        .POLSETT_CONNECT(GetEmailSetting, SetEmailSetting)),
    POLSETT_SECTION(SECTION_EXTERNALDRIVESDEVICES_SETTINGS, pExternalDrivesDevicesSettings,
                    POLSETT_PART(EXTERNALDRIVESDEVICES_SETTINGS)
                        .Main(HasRows("ExternalDriveSettings"))
                        .Creates({{POLSETT_TABLE_ID_EXTERNAL_DRIVE_SETTINGS}})
                        .POLSETT_CONNECT(GetExternalDriveSetting, SetExternalDriveSetting)),
    CompletedInWhole(
        Filtered(POLSETT_SECTION(
                     SECTION_IDSIPS_SETTINGS, pIdsIpsSettings,
                     POLSETT_PART(IDSIPS_SETTINGS)
                         .Main(kIdsIpsTest)
                         .Creates({kIdsIpsTable})
                         .POLSETT_CONNECT(GetIDSIPSSetting, SetIDSIPSSetting)),
                 &IdsIpsPart),
        &AddIdsIpsParts, &DeleteIdsIpsWithParts),
    POLSETT_SECTION(SECTION_FIREWALL_SETTINGS, pFirewallSettings,
                    POLSETT_PART(FIREWALL_SETTINGS)
                        .Main(HasRows("FirewallSettings"))
                        .Creates({{POLSETT_TABLE_ID_FIREWALL_SETTINGS}})
                        .POLSETT_CONNECT(GetFirewallSetting, SetFirewallSetting)),
    Filtered(POLSETT_SECTION(SECTION_WEBSECURITY_SETTINGS, pWebSecuritySettings,
                             POLSETT_PART(WEBSECURITY_SETTINGS)
                                 .Main(HasRows("WebSecSettings"))
                                 .Creates({kWebSecTable})
                                 .POLSETT_CONNECT(GetWebSecuritySetting, SetWebSecuritySetting)),
             &WebSecPart),
    CompletedInWhole(
        Filtered(POLSETT_SECTION(
                     SECTION_APPLICATIONCONTROL_SETTINGS, pAppCtrlSettings,
                     POLSETT_PART(APPLICATION_CONTROL_SETTINGS)
                         .Main(HasRows("AppCtrlSettings", "IsTableExists for app settings failed."))
                         .Creates({kAppCtrlTable})
                         .POLSETT_CONNECT(GetAppCtrlSetting, SetAppCtrlSetting)),
                 &AppCtrlPart),
        &ExpandAppCtrlCategories, nullptr),
    Filtered(
        POLSETT_SECTION(SECTION_DEVICECONTROL_SETTINGS, pDevCtrlSettings,
                        POLSETT_PART(DEVICE_CONTROL_SETTINGS)
                            .Main(HasRows("DcSettings"))
                            .Creates({{POLSETT_TABLE_ID_DC_SETTINGS,
                                       "CreatePolicySettingTable for devctrl settings failed."}})
                            .POLSETT_CONNECT(GetDevCtrlSetting, SetDevCtrlSetting)),
        &DevCtrlPart),
    LeavesSqlite(
        POLSETT_SECTION(SECTION_UPDATE_SETTINGS, pUpdateSettings,
                        POLSETT_PART(UPDATE_SETTINGS)
                            .Main(Defined("UpdateSettings", "Table does not exists.", "End."))
                            .Creates({{POLSETT_TABLE_ID_UPDATE_SETTINGS}})
                            .POLSETT_CONNECT(GetUpdateSetting, SetUpdateSetting))),
    POLSETT_SECTION(SECTION_INTERNET_SETTINGS, pInternetSettings,
                    POLSETT_PART(INTERNET_SETTINGS)
                        .Main(HasRows("InternetSettings"))
                        .Creates({{POLSETT_TABLE_ID_INTERNET_SETTINGS}})
                        .POLSETT_CONNECT(GetInternetSetting, SetInternetSetting)),
    POLSETT_SECTION(SECTION_GENERAL_SETTINGS, pGeneralSettings,
                    POLSETT_PART(GENERAL_SETTINGS)
                        .Main(HasRows("GeneralSettings"))
                        .Creates({{POLSETT_TABLE_ID_GENERAL_SETTINGS}})
                        .POLSETT_CONNECT(GetGeneralSetting, SetGeneralSetting)),
    POLSETT_SECTION(SECTION_FAM_SETTINGS, pFamSettings,
                    POLSETT_PART(FAM_SETTINGS)
                        .Main(HasRows("FAMSettings", "IsTableExists for FAM settings failed."))
                        .Creates({{POLSETT_TABLE_ID_FAM_SETTINGS}})
                        .POLSETT_CONNECT(GetFAMSettings, SetFAMSettings)),
    POLSETT_SECTION(SECTION_DLP_SETTINGS, pDlpSettings,
                    POLSETT_PART(DLP_SETTINGS)
                        .Main(HasRows("DlpSettings", "IsTableExists for DLP settings failed."))
                        .Creates({{POLSETT_TABLE_ID_DLP_SETTINGS}})
                        .POLSETT_CONNECT(GetDLPSetting, SetDLPSetting)),
    POLSETT_SECTION(SECTION_PATCH_MANAGEMENT_SETTINGS, pPatchManagementSettings,
                    POLSETT_PART(PATCH_MANAGEMENT_SETTINGS)
                        .Main(HasRows("pm_settings", "IsTableExists for PM settings failed."))
                        .Creates({{POLSETT_TABLE_ID_PM_SETTINGS}})
                        .POLSETT_CONNECT(GetPatchManagementSetting, SetPatchManagementSetting)),
    POLSETT_SECTION(
        SECTION_SCHD_CLIENTSCAN_SETTINGS, pSchdClientScanSettings,
        POLSETT_PART(SCHD_CLIENTSCAN_SETTINGS)
            .Main(HasRows("ScheduleScanSettings"))
            .Creates({{POLSETT_TABLE_ID_SCHEDULE_SCAN_SETTINGS}})
            .POLSETT_CONNECT(GetScheduleClientScanSetting, SetScheduleClientScanSetting)),
    POLSETT_SECTION(SECTION_SCHD_APPCTRL_SETTINGS, pSchdAppCtrlSettings,
                    POLSETT_PART(SCHD_APPCTRL_SETTINGS)
                        .Main(HasRows("ScheduleAppScanSettings"))
                        .Creates({{POLSETT_TABLE_ID_SCHEDULE_APP_SCAN_SETTINGS}})
                        .POLSETT_CONNECT(GetScheduleAppScanSetting, SetScheduleAppScanSetting)),
    POLSETT_SECTION(SECTION_SCHD_TUNEUP_SETTINGS, pSchdTuneupSettings,
                    POLSETT_PART(SCHD_TUNEUP_SETTINGS)
                        .Main(HasRows("ScheduleTuneupSettings"))
                        .Creates({{POLSETT_TABLE_ID_SCHEDULE_TUNEUP_SETTINGS}})
                        .POLSETT_CONNECT(GetScheduleTuneupSetting, SetScheduleTuneupSetting)),
    POLSETT_SECTION(SECTION_SCHD_VULSCAN_SETTINGS, pSchdVulScanSettings,
                    POLSETT_PART(SCHD_VULSCAN_SETTINGS)
                        .Main(HasRows("ScheduleVulScanSettings"))
                        .Creates({{POLSETT_TABLE_ID_SCHEDULE_VULSCAN_SETTINGS}})
                        .POLSETT_CONNECT(GetScheduleVulScanSetting, SetScheduleVulScanSetting)),
    POLSETT_SECTION(SECTION_SCHD_DLPSCAN_SETTINGS, pSchdDlpScanSettings,
                    POLSETT_PART(SCHD_DLP_SCAN_SETTINGS)
                        .Main(HasRows("ScheduleDlpScanSettings"))
                        .Creates({{POLSETT_TABLE_ID_SCHEDULE_DLPSCAN_SETTINGS}})
                        .POLSETT_CONNECT(GetScheduleDlpScanSetting, SetScheduleDlpScanSetting)),
    POLSETT_SECTION(SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS, pSchdPatchManagementSettings,
                    kPatchSchedule),
};

// The rows of kSections follow the ids, not the slot order of ALL_POLICY_SETTINGS. The
// patch-management row (id 15) sits at index 13, between DLP (14) and client scan (16), and the
// slot name given in each row binds it to its pointer.
constexpr size_t kSectionCount = sizeof(kSections) / sizeof(kSections[0]);

// The table must have 21 - 2 + 1 = 20 rows, with row i holding id 2 + i. A row inserted, dropped
// or moved fails the build instead of shifting ids at run time.
constexpr bool RowsFollowIds() {
  if (kSectionCount != SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS - SECTION_SCAN_SETTINGS + 1)
    return false;
  for (size_t i = 0; i < kSectionCount; ++i)
    if (kSections[i].dwId != SECTION_SCAN_SETTINGS + i) return false;
  return true;
}
static_assert(RowsFollowIds(), "one row a section, ids 2 to 21 in order");

// Built at compile time from the array. Find walks it with a range-for loop.
constexpr SectionTable kTable(kSections);

}  // namespace

// A null filter, or a section without a chooser, gets the whole part. For example, section 2
// called with a filter still runs GetScanSetting, and section 5 without a filter runs
// GetIDSIPSSetting.
const SectionPart& SectionFacts::Part(const POLICY_SETTINGS_FILTER* pFilter) const {
  if (pFilter == nullptr || pfnFiltered == nullptr) return whole;
  return *pfnFiltered(*pFilter);
}

// This is a linear scan over the 20 rows. The static_assert makes ids unique, so the first match
// is the only one. Ids 0, 1 (the whole-policy section) and anything above 21 give null.
const SectionFacts* SectionTable::Find(DWORD dwId) const {
  for (const SectionFacts& facts : *this)
    if (facts.dwId == dwId) return &facts;
  return nullptr;
}

const SectionFacts* SectionTable::FindConnected(DWORD dwId,
                                                const POLICY_SETTINGS_FILTER* pFilter) const {
  const SectionFacts* pFacts = Find(dwId);
  // The row is checked before its part, and the part is chosen under the caller's filter. The same
  // section id can therefore be accepted with one filter and refused with another.
  if (pFacts == nullptr || !pFacts->Connected() || !pFacts->Part(pFilter).Connected())
    return nullptr;
  return pFacts;
}

// Returns the namespace-scope constant, so the reference stays valid for the life of the program.
const SectionTable& Sections() { return kTable; }

const SectionFacts* SectionToRun(const mirelund_log::Site& site, const SectionTable& table,
                                 DWORD dwSectionId, const POLICY_SETTINGS_FILTER* pFilter) {
  const SectionFacts* pFacts = table.FindConnected(dwSectionId, pFilter);
  if (pFacts == nullptr) {
    // One line covers an unknown id, an unconnected section and an unconnected filtered part
    // alike. It is logged at the caller's site.
    DBLOG_AS(site, DBLOG_ERROR, "Invalid section Id. failed.");
    return nullptr;
  }
  // On success the section's name is logged at info level before the caller runs it.
  DBLOG_AS(site, DBLOG_INFO, "%s.", pFacts->pszName);
  return pFacts;
}

}  // namespace polsett
