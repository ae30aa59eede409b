// One record of every settings section, default-constructed and tied
// together as a whole-policy read hands them out.
#ifndef ORV_TESTS_LODESTOW_SECTION_RECORDS_H
#define ORV_TESTS_LODESTOW_SECTION_RECORDS_H

#include "polsett/records.h"

namespace lodestow_test {

// Holds one record of every section plus the IDS/IPS detector records and the patch-management
// pair, all default-constructed. Builders and whole-policy reads get pointers into this object, so
// it must stay where it is while they run.
struct Records {
  SCAN_SETTINGS scan;
  EXTERNALDRIVESDEVICES_SETTINGS drives;
  EMAIL_SETTINGS email;
  IDSIPS_PORTSCAN_SETTINGS portScan;
  IDSIPS_DDOS_SETTINGS ddos;
  IDSIPS_SETTINGS ids;
  WEBSECURITY_SETTINGS web;
  FIREWALL_SETTINGS firewall;
  APPLICATION_CONTROL_SETTINGS appCtrl;
  DEVICE_CONTROL_SETTINGS devCtrl;
  DLP_SETTINGS dlp;
  UPDATE_SETTINGS update;
  INTERNET_SETTINGS internet;
  GENERAL_SETTINGS general;
  FAM_SETTINGS fam;
  SCHD_DLP_SCAN_SETTINGS dlpScan;
  SCHD_CLIENTSCAN_SETTINGS clientScan;
  SCHD_TUNEUP_SETTINGS tuneup;
  SCHD_APPCTRL_SETTINGS appScan;
  SCHD_VULSCAN_SETTINGS vulScan;
  SCHD_PATCH_MANAGEMENT_SETTINGS patchSchedule;

  PATCH_MANAGEMENT_SETTINGS patch;

  // Points the IDS/IPS record at its sibling detector records, so a builder following
  // pIdsIpsSettings reaches real port-scan and DDoS records instead of null pointers.
  Records() {
    ids.pPortScanSettings = &portScan;
    ids.pDDoSSettings = &ddos;
  }
  // Copying is refused because a copy's ids would still point at the original's portScan and ddos
  // members.
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  // The whole-policy record over these records.
  ALL_POLICY_SETTINGS All() {
    // Every pointer set below leads into this object, so the returned record is valid only while
    // this Records lives. The patch and patchSchedule members are reached only through here and
    // through the schedule builder.
    ALL_POLICY_SETTINGS all;
    all.pScanSettings = &scan;
    all.pEmailSettings = &email;
    all.pExternalDrivesDevicesSettings = &drives;
    all.pIdsIpsSettings = &ids;
    all.pFirewallSettings = &firewall;
    all.pWebSecuritySettings = &web;
    all.pAppCtrlSettings = &appCtrl;
    all.pDevCtrlSettings = &devCtrl;
    all.pUpdateSettings = &update;
    all.pInternetSettings = &internet;
    all.pGeneralSettings = &general;
    all.pFamSettings = &fam;
    all.pDlpSettings = &dlp;
    all.pSchdClientScanSettings = &clientScan;
    all.pSchdAppCtrlSettings = &appScan;
    all.pSchdTuneupSettings = &tuneup;
    all.pSchdVulScanSettings = &vulScan;
    all.pSchdDlpScanSettings = &dlpScan;
    all.pPatchManagementSettings = &patch;
    all.pSchdPatchManagementSettings = &patchSchedule;
    return all;
  }
};

}  // namespace lodestow_test

#endif
