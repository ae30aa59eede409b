// Filled records of the sections, each a different one for every seed, and
// the global web-category catalogue the web-security records name.
#ifndef MIRELUND_POLSETT_TEST_SECTION_SAMPLES_H
#define MIRELUND_POLSETT_TEST_SECTION_SAMPLES_H

#include <platform/win32.h>

#include <functional>
#include <string>
#include <vector>

#include "polsett/sections/email_records.h"
#include "polsett/sections/internet_records.h"
#include "polsett/sections/scan_records.h"
#include "polsett/sections/schedule_records.h"
#include "polsett/sections/update_records.h"
#include "polsett/sections/websec_records.h"
#include "section_eq.h"
#include "system_time.h"
#include "wrappers/CppSQLite3.h"

namespace polsett_test {

// GlobalWebCategory with three categories (ids 1 to 3, default access 1,
// 0 and 2).
void MakeWebCatalogue(CppSQLite3DB& db);
// A category of that catalogue as the reader gives it, with an access.
WEBSEC_WEB_CATEGORY CatalogueCategory(int nIndex, BYTE byAccess);

// The blob text form of UTF-16 text (no terminator).
std::string EncodedText(const std::u16string& wstrText);

WEBSECURITY_SETTINGS WebSample(int nSeed);
UPDATE_SETTINGS UpdateSample(int nSeed);
GENERAL_SETTINGS GeneralSample(int nSeed);
PATCH_MANAGEMENT_SETTINGS PatchSample(int nSeed);
// Every field of the common schedule part, the start time to the minute
// with its day of the week.
SCHD_COMMON_SETTINGS CommonSample(int nSeed);
// The schedule samples hold values only in the fields their tables store,
// and start times to the minute with their day of the week.
SCHD_CLIENTSCAN_SETTINGS ClientScanSample(int nSeed);
SCHD_APPCTRL_SETTINGS AppScanSample(int nSeed);
SCHD_TUNEUP_SETTINGS TuneupSample(int nSeed);
SCHD_VULSCAN_SETTINGS VulScanSample(int nSeed);
// enable_pms as SetPatchManagementSetting stores it for PatchSample(1).
SCHD_PATCH_MANAGEMENT_SETTINGS PatchScheduleSample(int nSeed);

// The scan, email, external-drive and internet sections, their lists of
// nSeed elements with texts that need quoting and characters beyond ASCII.
SCAN_SETTINGS ScanSample(int nSeed);
EMAIL_SETTINGS EmailSample(int nSeed);
EXTERNALDRIVESDEVICES_SETTINGS DrivesSample(int nSeed);
INTERNET_SETTINGS InternetSample(int nSeed);

// Section 5: the seven switches (no detectors hung in), and each detector
// with nSeed + 1 address and port exclusions of its own type.
IDSIPS_SETTINGS IdsIpsSample(int nSeed);
IDSIPS_PORTSCAN_SETTINGS PortScanSample(int nSeed);
IDSIPS_DDOS_SETTINGS DDoSSample(int nSeed);
// Section 6: the switches and nSeed + 1 rules, every second one an ICMP
// rule with a status for each of the 27 types in column order.
FIREWALL_SETTINGS FirewallSample(int nSeed);

// A section of the front door: its sample of a seed written through
// DBSetPolicySettings, and whether a record read equals that sample.
struct SectionSample {
  DWORD dwId;
  const char* pszMainTable;
  std::function<BOOL(WORD wPolicyId, int nSeed, DWORD* pdwError)> write;
  std::function<bool(const void* pvRecord, int nSeed)> equals;
};

// Every section the front door connects, in id order. Section 21's sample
// takes enable_pms from PatchSample(1), which section 15 writes with seed 1.
const std::vector<SectionSample>& ConnectedSections();

// A wide text into a WCHAR field, cut to the field.
template <size_t N>
void SetWide(WCHAR (&field)[N], const std::u16string& wstr) {
  const size_t n = wstr.size() < N - 1 ? wstr.size() : N - 1;
  for (size_t i = 0; i < N; ++i) field[i] = i < n ? wstr[i] : u'\0';
}

using orvtest::Time;

}  // namespace polsett_test

#endif
