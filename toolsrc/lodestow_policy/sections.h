// The thirteen section builders of the policy document. Each writes its key
// and its section object ("fpGUID", "fpPolicyVersion", "policyFeatureId",
// "settings") into the document's writer, which stands inside the top-level
// object, and gives true; or it logs why and gives false, and the document
// must be discarded. Every builder fails on a null record.
#ifndef LODESTOW_SECTIONS_H
#define LODESTOW_SECTIONS_H

#include "lodestow_policy/jsonwrite.h"
#include "polsett/records.h"

// "scanSettings", feature 1.
bool GetScanSettingInJson(const SCAN_SETTINGS* pScanSetting, JsonWriter& writer,
                          const EXTERNALDRIVESDEVICES_SETTINGS* pExtDrvSetting);
// "emailSettings", feature 2.
bool GetEmailSettingInJson(const EMAIL_SETTINGS* pEmailSetting, JsonWriter& writer);
// "idsIpsSettings", feature 3; both detector sub-records must be present.
bool GetIdsIpsSettingInJson(const IDSIPS_SETTINGS* pIdsIpsSetting, JsonWriter& writer);
// "webSecuritySettings", feature 5.
bool GetWebSecSettingInJson(const WEBSECURITY_SETTINGS* pWebSecSetting, JsonWriter& writer);
// "firewallSettings", feature 4. An exception without a stored GUID gets a
// new one on every export.
bool GetFirewallSettingInJson(const FIREWALL_SETTINGS* pFirewallSetting, JsonWriter& writer);
// "applicationControlSettings", feature 13.
bool GetAppControlSettingInJson(const APPLICATION_CONTROL_SETTINGS* pAppCtrlSetting,
                                JsonWriter& writer);
// "deviceControlSettings", feature 6.
bool GetDevCtrlSettingInJson(const DEVICE_CONTROL_SETTINGS* pDevCtrlSetting, JsonWriter& writer);
// "dataLossPreventionSettings", feature 7.
bool GetDlpSettingInJson(const DLP_SETTINGS* pDLPSettings, JsonWriter& writer);
// "updateSettings", feature 8.
bool GetUpdateSettingInJson(JsonWriter& writer, const UPDATE_SETTINGS* pUpdateSetting);
// "internetSettings", feature 9; the proxy password is enciphered.
bool GetInternetSettingInJson(const INTERNET_SETTINGS* pInternetSetting, JsonWriter& writer);
// "miscellaneousSettings", feature 10; the client password is enciphered.
bool GetGeneralSettingInJson(const GENERAL_SETTINGS* pGeneralSetting, JsonWriter& writer);
// "fileActivityMonitorSettings", feature 14.
bool GetFamSettingInJson(const FAM_SETTINGS* pFAMSettings, JsonWriter& writer);
// "scheduleSettings", feature 11; all six records must be present, though
// nothing of the patch-management schedule is written.
bool GetAllScheduleSettingInJson(const SCHD_DLP_SCAN_SETTINGS* pDlpScan, JsonWriter& writer,
                                 const SCHD_CLIENTSCAN_SETTINGS* pClientScan,
                                 const SCHD_TUNEUP_SETTINGS* pTuneup,
                                 const SCHD_APPCTRL_SETTINGS* pAppCtrlScan,
                                 const SCHD_VULSCAN_SETTINGS* pVulScan,
                                 const SCHD_PATCH_MANAGEMENT_SETTINGS* pPatchSchedule);

#endif
