// A whole policy: the catalogues its sections select from, registered the
// way the server does it, and every one of its twenty sections written
// through DBSetPolicySettings, the IDS/IPS detectors through their
// filters.
#ifndef MIRELUND_POLSETT_TEST_WHOLE_POLICY_DATA_H
#define MIRELUND_POLSETT_TEST_WHOLE_POLICY_DATA_H

#include <platform/win32.h>

#include "polsett/records.h"
#include "wrappers/CppSQLite3.h"

namespace polsett_test {

// The web-category, application-control and device catalogues and one
// catalogue device (id 1, of type 14); false when an export fails.
bool RegisterCatalogues(CppSQLite3DB& db);

// The application-control catalogue's three categories as a section-1
// read gives them: categories 2 "Browsers" and 3 "Games", category 1
// "Other" last, each with its sub-categories and applications in name
// order and statuses of the seed.
APPLICATION_CONTROL_SETTINGS AppCtrlSample(int nSeed);
DEVICE_CONTROL_SETTINGS DevCtrlSample(int nSeed);
FAM_SETTINGS FamSample(int nSeed);
DLP_SETTINGS DlpSample(int nSeed);
SCHD_DLP_SCAN_SETTINGS DlpScanSample(int nSeed);

// Writes every section of the policy with the samples of the seed. Policy
// 0 goes first on a new database: its writes seed the FAM and DLP
// catalogues. Section 21 takes enable_pms from section 15, so seeds 1 and 3
// read back as their samples.
BOOL WriteWholePolicy(WORD wPolicyId, int nSeed, DWORD* pdwError);

}  // namespace polsett_test

#endif
