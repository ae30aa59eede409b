// Section 5: intrusion detection and prevention, in three pieces: the main
// switches of IDSIPSSettings, and the port-scan and DDoS detectors, each
// with its three columns of that row and its rows of the two exclusion
// tables (IDSIPSExclusionIP, IDSIPSExclusionPort), which both detectors
// share and tell apart by ExclusionType (1 port scan, 2 DDoS).
#ifndef MIRELUND_POLSETT_IDSIPS_SECTION_H
#define MIRELUND_POLSETT_IDSIPS_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/idsips_records.h"

class CppSQLite3DB;

// The readers go through g_RizUvuDB; FALSE with 1 (no single main row for
// the policy) or 9 (a query failed). The main reader leaves the detector
// pointers alone; a detector reader keeps the exclusions of its own type.
BOOL GetIDSIPSSetting(IDSIPS_SETTINGS* pcIdsIpsSett, WORD wPolicyId, DWORD* pdwError);
BOOL GetIDSIPSPortScanSetting(IDSIPS_PORTSCAN_SETTINGS* pcPortScanSett, WORD wPolicyId,
                              DWORD* pdwError);
BOOL GetIDSIPSDDoSSetting(IDSIPS_DDOS_SETTINGS* pcDDoSSett, WORD wPolicyId, DWORD* pdwError);

// The writers work in the caller's transaction; FALSE with 1 when a
// statement failed. The main writer ignores the detector pointers. A
// detector writer needs the policy's main row (11 without it), replaces the
// exclusions of its own type only and stores each element under the
// element's own ExclusionType.
BOOL SetIDSIPSSetting(CppSQLite3DB* pDB, const IDSIPS_SETTINGS* pcIdsIpsSett, WORD wPolicyId,
                      DWORD* pdwError);
BOOL SetIDSIPSPortScanSetting(CppSQLite3DB* pDB, const IDSIPS_PORTSCAN_SETTINGS* pcPortScanSett,
                              WORD wPolicyId, DWORD* pdwError);
BOOL SetIDSIPSDDoSSetting(CppSQLite3DB* pDB, const IDSIPS_DDOS_SETTINGS* pcDDoSSett, WORD wPolicyId,
                          DWORD* pdwError);

#endif
