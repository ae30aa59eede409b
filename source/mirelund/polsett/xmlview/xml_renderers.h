// The section renderers of the policy settings XML view: each turns one
// section record into its elements (see xml_elements.h). A renderer reads
// its record only, clears *pstrXml before it writes, and returns true when
// every element was written; on false *pstrXml holds what was written so
// far and the view discards it. No renderer touches a caller's error code;
// the two that read further data (device names, the patch server's name)
// keep the codes of those reads to themselves. A flag argument of 1 turns
// its optional part on.
#ifndef MIRELUND_POLSETT_XML_RENDERERS_H
#define MIRELUND_POLSETT_XML_RENDERERS_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "polsett/records.h"

// Client settings.
bool GetScanSettingInXML(const SCAN_SETTINGS* pScanSetting, std::string* pstrXml);
bool GetEmailSettingInXML(const EMAIL_SETTINGS* pEmailSetting, std::string* pstrXml,
                          BYTE bySpamProtection);
bool GetExternalDriveSettingInXML(const EXTERNALDRIVESDEVICES_SETTINGS* pExtDriveSetting,
                                  std::string* pstrXml, BYTE byMobileScan);
bool GetIDSIPSSettingInXML(const IDSIPS_SETTINGS* pIdsIpsSetting, std::string* pstrXml);
bool GetFirewallSettingInXML(const FIREWALL_SETTINGS* pFirewallSetting, std::string* pstrXml);
bool GetWebSecuritySettingInXML(const WEBSECURITY_SETTINGS* pWebSecSetting, std::string* pstrXml,
                                BYTE byBrowsing, BYTE byPhishing, BYTE byCategoriesAndSites);
bool GetAppCtrlSettingInXML(const APPLICATION_CONTROL_SETTINGS* pAppCtrlSetting,
                            std::string* pstrXml);
bool GetDevCtrlSettingInXML(const DEVICE_CONTROL_SETTINGS* pDevCtrlSetting, std::string* pstrXml);
bool GetDLPSettingInXML(const DLP_SETTINGS* pDlpSetting, std::string* pstrXml);
bool GetFAMSettingInXML(const FAM_SETTINGS* pFAMSetting, std::string* pstrXml);
bool GetUpdateSettingInXML(const UPDATE_SETTINGS* pUpdateSettings, std::string* pstrXml);
bool GetInternetSettingInXML(const INTERNET_SETTINGS* pInternetSettings, std::string* pstrXml);
bool GetPatchManagementSettingInXML(const PATCH_MANAGEMENT_SETTINGS* pPMSett, std::string* pstrXml);
bool GetGeneralSettingInXML(const GENERAL_SETTINGS* pGeneralSettings, std::string* pstrXml);

// Schedules.
bool GetScheduleClientScanSettingInXML(const SCHD_CLIENTSCAN_SETTINGS* pSchdClientScanSettings,
                                       std::string* pstrXml);
bool GetScheduleAppScanSettingInXML(const SCHD_APPCTRL_SETTINGS* pSchdApplicationCntrlSettings,
                                    std::string* pstrXml);
bool GetScheduleTuneupSettingInXML(const SCHD_TUNEUP_SETTINGS* pSchdTuneupSettings,
                                   std::string* pstrXml);
bool GetScheduleVulScanSettingInXML(const SCHD_VULSCAN_SETTINGS* pSchdVulScanSettings,
                                    std::string* pstrXml);
bool GetScheduleDlpScanSettingInXML(const SCHD_DLP_SCAN_SETTINGS* pSchdDlpSettings,
                                    std::string* pstrXml);
bool GetSchedulePatchManagementSettingInXML(const SCHD_PATCH_MANAGEMENT_SETTINGS* pSchdPMSett,
                                            std::string* pstrXml);

#pragma pack(push, 1)
// One name of the device catalogue (a category or a device type).
struct DC_CATALOGUE_ENTRY {
  WORD wId;
  char szName[260];  // NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(DC_CATALOGUE_ENTRY) == 262, "DC_CATALOGUE_ENTRY");

// The category names (DcGlobalDevCat) and device type names
// (DcGlobalDevTypes) in row order, read through the process-wide
// "rizuvu.db" connection. A name too long for its entry drops that entry; a
// NULL name reads as empty. FALSE with the code of OpenDatabase, or 9 when
// a query fails (the lists keep what was appended).
BOOL GetDevCtrlInfo(std::vector<DC_CATALOGUE_ENTRY>* pvtCategories,
                    std::vector<DC_CATALOGUE_ENTRY>* pvtDevTypes, DWORD* pdwError);

#endif
