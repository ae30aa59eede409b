// Section 20, the scheduled DLP scan: the common schedule part and the scan
// options in ScheduleDlpScanSettings, the policy's scan paths and
// exclusions, and its selections of scan file types, dictionaries and
// confidential data. The preconfigured policy's write creates and fills
// the scan file types and the confidential-data catalogue when missing.
#ifndef MIRELUND_POLSETT_DLP_SCHEDULE_H
#define MIRELUND_POLSETT_DLP_SCHEDULE_H

#include <platform/win32.h>

#include "polsett/dlp/dlp_records.h"
#include "wrappers/CppSQLite3.h"

BOOL GetScheduleDlpScanSetting(SCHD_DLP_SCAN_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError);
BOOL SetScheduleDlpScanSetting(CppSQLite3DB* pDB, const SCHD_DLP_SCAN_SETTINGS* pSettings,
                               WORD wPolicyId, DWORD* pdwError);

#endif
