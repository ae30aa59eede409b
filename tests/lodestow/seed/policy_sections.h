// Every settings section of one policy, written through DBSetPolicySettings
// as an installed server's database holds them: the records' defaults, and
// device control with the installation's storage category (a policy always
// has its device categories). New policies copy the default policy's.
#ifndef ORV_TESTS_LODESTOW_POLICY_SECTIONS_H
#define ORV_TESTS_LODESTOW_POLICY_SECTIONS_H

#include <cstdio>

#include "polsett/polsett.h"

namespace lodestow_test {

// Writes one record as section dwSection of the policy. The record defaults to a value-initialised
// Record, so callers name only the type to write defaults. On failure it prints the section number
// and the library's error code to stderr.
template <typename Record>
bool WriteSection(WORD wPolicyId, DWORD dwSection, const Record& record = Record{},
                  const POLICY_SETTINGS_FILTER* pFilter = nullptr) {
  DWORD dwError = 0;
  // pFilter stays null for whole sections; only the IDS/IPS detector writes pass one.
  if (DBSetPolicySettings(wPolicyId, dwSection, &record, pFilter, &dwError)) return true;
  std::fprintf(stderr, "DBSetPolicySettings of section %u failed (error %u)\n",
               static_cast<unsigned>(dwSection), static_cast<unsigned>(dwError));
  return false;
}

// The detectors go in as two further writes to the IDS/IPS section, told apart by byIdsIpsPart: 1
// for port scan, then 2 for DDoS. The same filter is reused with only the part changed.
inline bool WriteDetectors(WORD wPolicyId) {
  POLICY_SETTINGS_FILTER filter;
  filter.byIdsIpsPart = 1;
  if (!WriteSection(wPolicyId, SECTION_IDSIPS_SETTINGS, IDSIPS_PORTSCAN_SETTINGS{}, &filter))
    return false;
  filter.byIdsIpsPart = 2;
  return WriteSection(wPolicyId, SECTION_IDSIPS_SETTINGS, IDSIPS_DDOS_SETTINGS{}, &filter);
}

// One storage category (id 1, status 1) holding one device type (id 1, permissions 7). These ids
// match the 'Storage' category and the 'USB Storage' type that the schema program inserts.
inline DEVICE_CONTROL_SETTINGS StorageDeviceControl() {
  DEVICE_CONTROL_SETTINGS settings;
  DC_DEVICE_CATEGORY storage;
  storage.CategoryId = 1;
  storage.CategoryStatus = 1;
  DC_DEVICE_TYPE usb;
  usb.DevTypeId = 1;
  usb.Permissions = 7;
  storage.vtDevTypes.push_back(usb);
  settings.vtCategories.push_back(storage);
  return settings;
}

// The && chain stops at the first failing write, leaving the sections already written in place.
// The IDS/IPS record is written before its detector parts.
inline bool WriteEverySection(WORD wPolicyId) {
  const WORD p = wPolicyId;
  return WriteSection<SCAN_SETTINGS>(p, SECTION_SCAN_SETTINGS) &&
         WriteSection<EMAIL_SETTINGS>(p, SECTION_EMAIL_SETTINGS) &&
         WriteSection<EXTERNALDRIVESDEVICES_SETTINGS>(p, SECTION_EXTERNALDRIVESDEVICES_SETTINGS) &&
         WriteSection<IDSIPS_SETTINGS>(p, SECTION_IDSIPS_SETTINGS) && WriteDetectors(p) &&
         WriteSection<FIREWALL_SETTINGS>(p, SECTION_FIREWALL_SETTINGS) &&
         WriteSection<WEBSECURITY_SETTINGS>(p, SECTION_WEBSECURITY_SETTINGS) &&
         WriteSection<APPLICATION_CONTROL_SETTINGS>(p, SECTION_APPLICATIONCONTROL_SETTINGS) &&
         WriteSection(p, SECTION_DEVICECONTROL_SETTINGS, StorageDeviceControl()) &&
         WriteSection<UPDATE_SETTINGS>(p, SECTION_UPDATE_SETTINGS) &&
         WriteSection<INTERNET_SETTINGS>(p, SECTION_INTERNET_SETTINGS) &&
         WriteSection<GENERAL_SETTINGS>(p, SECTION_GENERAL_SETTINGS) &&
         WriteSection<FAM_SETTINGS>(p, SECTION_FAM_SETTINGS) &&
         WriteSection<DLP_SETTINGS>(p, SECTION_DLP_SETTINGS) &&
         WriteSection<PATCH_MANAGEMENT_SETTINGS>(p, SECTION_PATCH_MANAGEMENT_SETTINGS) &&
         WriteSection<SCHD_CLIENTSCAN_SETTINGS>(p, SECTION_SCHD_CLIENTSCAN_SETTINGS) &&
         WriteSection<SCHD_APPCTRL_SETTINGS>(p, SECTION_SCHD_APPCTRL_SETTINGS) &&
         WriteSection<SCHD_TUNEUP_SETTINGS>(p, SECTION_SCHD_TUNEUP_SETTINGS) &&
         WriteSection<SCHD_VULSCAN_SETTINGS>(p, SECTION_SCHD_VULSCAN_SETTINGS) &&
         WriteSection<SCHD_DLP_SCAN_SETTINGS>(p, SECTION_SCHD_DLPSCAN_SETTINGS) &&
         WriteSection<SCHD_PATCH_MANAGEMENT_SETTINGS>(p, SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS);
}

}  // namespace lodestow_test

#endif
