// The settings sections of a policy: their ids, the filter that narrows
// sections 5, 7, 8 and 9 to one part, and the record of a whole-policy read.
#ifndef MIRELUND_POLSETT_SECTION_RECORDS_H
#define MIRELUND_POLSETT_SECTION_RECORDS_H

#include <platform/win32.h>

// Section ids of DBGetPolicySettings and DBSetPolicySettings; one record type
// a section (the comment names it).
enum : DWORD {
  SECTION_ALL_SETTINGS = 1,                    // ALL_POLICY_SETTINGS
  SECTION_SCAN_SETTINGS = 2,                   // SCAN_SETTINGS
  SECTION_EMAIL_SETTINGS = 3,                  // EMAIL_SETTINGS
  SECTION_EXTERNALDRIVESDEVICES_SETTINGS = 4,  // EXTERNALDRIVESDEVICES_SETTINGS
  SECTION_IDSIPS_SETTINGS = 5,                 // IDSIPS_SETTINGS
  SECTION_FIREWALL_SETTINGS = 6,               // FIREWALL_SETTINGS
  SECTION_WEBSECURITY_SETTINGS = 7,            // WEBSECURITY_SETTINGS
  SECTION_APPLICATIONCONTROL_SETTINGS = 8,     // APPLICATION_CONTROL_SETTINGS
  SECTION_DEVICECONTROL_SETTINGS = 9,          // DEVICE_CONTROL_SETTINGS
  SECTION_UPDATE_SETTINGS = 10,                // UPDATE_SETTINGS
  SECTION_INTERNET_SETTINGS = 11,              // INTERNET_SETTINGS
  SECTION_GENERAL_SETTINGS = 12,               // GENERAL_SETTINGS
  SECTION_FAM_SETTINGS = 13,                   // FAM_SETTINGS
  SECTION_DLP_SETTINGS = 14,                   // DLP_SETTINGS
  SECTION_PATCH_MANAGEMENT_SETTINGS = 15,      // PATCH_MANAGEMENT_SETTINGS
  SECTION_SCHD_CLIENTSCAN_SETTINGS = 16,       // SCHD_CLIENTSCAN_SETTINGS
  SECTION_SCHD_APPCTRL_SETTINGS = 17,          // SCHD_APPCTRL_SETTINGS
  SECTION_SCHD_TUNEUP_SETTINGS = 18,           // SCHD_TUNEUP_SETTINGS
  SECTION_SCHD_VULSCAN_SETTINGS = 19,          // SCHD_VULSCAN_SETTINGS
  SECTION_SCHD_DLPSCAN_SETTINGS = 20,          // SCHD_DLP_SCAN_SETTINGS
  SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS = 21, // SCHD_PATCH_MANAGEMENT_SETTINGS
};

struct SCAN_SETTINGS;
struct EMAIL_SETTINGS;
struct EXTERNALDRIVESDEVICES_SETTINGS;
struct IDSIPS_SETTINGS;
struct FIREWALL_SETTINGS;
struct WEBSECURITY_SETTINGS;
struct APPLICATION_CONTROL_SETTINGS;
struct DEVICE_CONTROL_SETTINGS;
struct UPDATE_SETTINGS;
struct INTERNET_SETTINGS;
struct GENERAL_SETTINGS;
struct FAM_SETTINGS;
struct DLP_SETTINGS;
struct PATCH_MANAGEMENT_SETTINGS;
struct SCHD_CLIENTSCAN_SETTINGS;
struct SCHD_APPCTRL_SETTINGS;
struct SCHD_TUNEUP_SETTINGS;
struct SCHD_VULSCAN_SETTINGS;
struct SCHD_DLP_SCAN_SETTINGS;
struct SCHD_PATCH_MANAGEMENT_SETTINGS;

#pragma pack(push, 1)

// An optional selector of one part of a section (a null pointer: no
// filter); members a section does not look at stay 0.
struct POLICY_SETTINGS_FILTER {
  BYTE byIdsIpsPart = 0;            // section 5: 1 port scan, 2 DDoS, else nothing
  BYTE byBrowsPhishExclusions = 0;  // section 7: 1 the browsing/phishing URL exclusions
  BYTE byWebCatExclusions = 0;      // section 7, when the member above is not 1
  BYTE byCustomApps = 0;            // section 8: 1 the custom-application catalogue
  DWORD dwAppCtrlCategoryId = 0;    // section 8 otherwise: the category read or written
};

// Section 1: one record a section, all set in a record handed out. The
// slots follow the section ids except that section 15 sits after section 20.
// The record does not own its slots: DBFreePolicySettings releases them.
struct ALL_POLICY_SETTINGS {
  SCAN_SETTINGS* pScanSettings = nullptr;                                   // 2
  EMAIL_SETTINGS* pEmailSettings = nullptr;                                 // 3
  EXTERNALDRIVESDEVICES_SETTINGS* pExternalDrivesDevicesSettings = nullptr;  // 4
  IDSIPS_SETTINGS* pIdsIpsSettings = nullptr;                               // 5
  FIREWALL_SETTINGS* pFirewallSettings = nullptr;                           // 6
  WEBSECURITY_SETTINGS* pWebSecuritySettings = nullptr;                     // 7
  APPLICATION_CONTROL_SETTINGS* pAppCtrlSettings = nullptr;                 // 8
  DEVICE_CONTROL_SETTINGS* pDevCtrlSettings = nullptr;                      // 9
  UPDATE_SETTINGS* pUpdateSettings = nullptr;                               // 10
  INTERNET_SETTINGS* pInternetSettings = nullptr;                           // 11
  GENERAL_SETTINGS* pGeneralSettings = nullptr;                             // 12
  FAM_SETTINGS* pFamSettings = nullptr;                                     // 13
  DLP_SETTINGS* pDlpSettings = nullptr;                                     // 14
  SCHD_CLIENTSCAN_SETTINGS* pSchdClientScanSettings = nullptr;              // 16
  SCHD_APPCTRL_SETTINGS* pSchdAppCtrlSettings = nullptr;                    // 17
  SCHD_TUNEUP_SETTINGS* pSchdTuneupSettings = nullptr;                      // 18
  SCHD_VULSCAN_SETTINGS* pSchdVulScanSettings = nullptr;                    // 19
  SCHD_DLP_SCAN_SETTINGS* pSchdDlpScanSettings = nullptr;                   // 20
  PATCH_MANAGEMENT_SETTINGS* pPatchManagementSettings = nullptr;            // 15
  SCHD_PATCH_MANAGEMENT_SETTINGS* pSchdPatchManagementSettings = nullptr;   // 21
};

#pragma pack(pop)

static_assert(sizeof(POLICY_SETTINGS_FILTER) == 8, "POLICY_SETTINGS_FILTER");
static_assert(sizeof(ALL_POLICY_SETTINGS) == 20 * sizeof(void*), "ALL_POLICY_SETTINGS");

#endif
