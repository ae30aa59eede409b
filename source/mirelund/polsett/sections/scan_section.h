// Section 2: the scan options of a policy (ScanSettings) with its file and
// folder exclusions (ScanExclusion).
#ifndef MIRELUND_POLSETT_SCAN_SECTION_H
#define MIRELUND_POLSETT_SCAN_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/scan_records.h"

class CppSQLite3DB;

// Reads through g_RizUvuDB; FALSE with 1 (no single row for the policy) or
// 9 (a query failed, a path text did not decode).
BOOL GetScanSetting(SCAN_SETTINGS* pScanSett, WORD wPolicyId, DWORD* pdwError);
// Writes in the caller's transaction; FALSE with 1 when a statement failed,
// or the code of a failed creation of ScanExclusion.
BOOL SetScanSetting(CppSQLite3DB* pDB, const SCAN_SETTINGS* pScanSett, WORD wPolicyId,
                    DWORD* pdwError);

#endif
