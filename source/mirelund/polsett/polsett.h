// The policy settings exports: a policy's settings read one section (or
// all at once, section 1) into records this library allocates and releases,
// written one section at a time in a transaction of their own, read for the
// policy a client belongs to, and a policy's GUID compared with another
// policy database file.
#ifndef MIRELUND_POLSETT_POLSETT_H
#define MIRELUND_POLSETT_POLSETT_H

#include <platform/win32.h>

#include "polsett/records.h"

// Reads section icSettingID (1 to 21) of the policy into a new record at
// *pvData, to be released by DBFreePolicySettings with the same section id
// and filter. Section 1 reads every section into an ALL_POLICY_SETTINGS (a
// filter is ignored); a failed section leaves *pvData as it was. A filter
// that selects nothing gives TRUE with *pvData null.
ORV_EXPORT bool WINAPI DBGetPolicySettings(WORD wPolicyId, DWORD icSettingID, void** pvData,
                                           const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError);

// Writes the record of section icSettingID (2 to 21) for the policy, all or
// nothing, in a "BEGIN IMMEDIATE TRANSACTION;" on a connection of its own.
// Every FALSE sets a code: 1 for a null record, an id that is no connected
// section, or a failed statement.
ORV_EXPORT bool WINAPI DBSetPolicySettings(WORD wPolicyId, DWORD icSettingID, const void* pvData,
                                           const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError);

// Releases a record of DBGetPolicySettings or DBGetClientSettings (same
// section id and filter) and sets *pvData null; never writes the code.
ORV_EXPORT bool WINAPI DBFreePolicySettings(DWORD icSettingID, void** pvData,
                                            const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError);

// Reads section icSettingID (2 to 21) of the policy of a client, found
// through MySQL by the client's GUID; freed with DBFreePolicySettings and a
// null filter.
ORV_EXPORT bool WINAPI DBGetClientSettings(const char* pszClientGuid, DWORD icSettingID,
                                           void** pvData, DWORD* pdwError);

// FALSE only when the policy's GUID was read from "rizuvu.db" and from the
// other policy database file (opened read-only, never created) and the two
// are equal; otherwise TRUE, with 0 when both were read and differ.
ORV_EXPORT bool WINAPI DBVerifyPolicyGuid(WORD wPolicyId, const WCHAR* pcwszDbPath,
                                          DWORD* pdwError);

#endif
