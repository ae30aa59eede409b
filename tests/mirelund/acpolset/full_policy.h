// A policy with every section populated and every switch on, so every
// optional part of the XML view renders: lists of two or more with selected
// and unselected entries, texts with the characters XML escapes, a percent
// sign and non-ASCII characters, passwords in the internet and general
// sections. golden/policy_settings.xml is its document, written by hand.
#ifndef MIRELUND_ACPOLSET_TEST_FULL_POLICY_H
#define MIRELUND_ACPOLSET_TEST_FULL_POLICY_H

#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "polsett/records.h"
#include "wrappers/CppSQLite3.h"

namespace acpolset_test {

// The two passwords of the policy, never to appear in its document.
extern const char* const kProxyPassword;
extern const char* const kClientPassword;
// The patch server the policy selects, and its name in pm_server_info.
extern const char* const kPatchServerGuid;
extern const char* const kPatchServerRow;  // an insert into pm_server_info

struct FullPolicy {
  FullPolicy();

  ACPOLICY policy;
  SCAN_SETTINGS scan;
  EMAIL_SETTINGS email;
  EXTERNALDRIVESDEVICES_SETTINGS drives;
  IDSIPS_SETTINGS idsips;
  FIREWALL_SETTINGS firewall;
  WEBSECURITY_SETTINGS websec;
  APPLICATION_CONTROL_SETTINGS appctrl;
  DEVICE_CONTROL_SETTINGS devctrl;
  UPDATE_SETTINGS update;
  INTERNET_SETTINGS internet;
  GENERAL_SETTINGS general;
  FAM_SETTINGS fam;
  DLP_SETTINGS dlp;
  PATCH_MANAGEMENT_SETTINGS patch;
  SCHD_CLIENTSCAN_SETTINGS schdClientScan;
  SCHD_APPCTRL_SETTINGS schdAppScan;
  SCHD_TUNEUP_SETTINGS schdTuneup;
  SCHD_VULSCAN_SETTINGS schdVulScan;
  SCHD_DLP_SCAN_SETTINGS schdDlpScan;
  SCHD_PATCH_MANAGEMENT_SETTINGS schdPatch;

  // Every slot pointing at the records above.
  ALL_POLICY_SETTINGS Slots();
};

// The device catalogue the device control section names.
void AddDeviceCatalogue(CppSQLite3DB& db);

// The elements of a golden document of golden/, one a line, and a document
// cut into its elements the same way (a diff then points at the element).
std::vector<std::string> GoldenElements(const std::string& strFile = "policy_settings.xml");
std::vector<std::string> ElementsOf(const std::string& strDoc);

}  // namespace acpolset_test

#endif
