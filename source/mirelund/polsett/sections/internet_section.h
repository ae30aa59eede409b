// Sections 4 and 11: the external-drive switches (ExternalDriveSettings)
// and the proxy of the endpoints (InternetSettings), one row a policy each.
#ifndef MIRELUND_POLSETT_INTERNET_SECTION_H
#define MIRELUND_POLSETT_INTERNET_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/internet_records.h"

class CppSQLite3DB;

// Readers through g_RizUvuDB: FALSE with 1 (no single row for the policy, a
// stored password that does not decipher) or 9 (a query failed, a text did
// not decode).
BOOL GetExternalDriveSetting(EXTERNALDRIVESDEVICES_SETTINGS* pExtDrvSett, WORD wPolicyId,
                             DWORD* pdwError);
BOOL GetInternetSetting(INTERNET_SETTINGS* pInternetSett, WORD wPolicyId, DWORD* pdwError);

// Writers in the caller's transaction: FALSE with 1 (a statement failed, the
// password did not encipher).
BOOL SetExternalDriveSetting(CppSQLite3DB* pDB, const EXTERNALDRIVESDEVICES_SETTINGS* pExtDrvSett,
                             WORD wPolicyId, DWORD* pdwError);
BOOL SetInternetSetting(CppSQLite3DB* pDB, const INTERNET_SETTINGS* pInternetSett, WORD wPolicyId,
                        DWORD* pdwError);

#endif
