// The patch-management server of the policies (pm_settings of "rizuvu.db")
// and the patch lists of one client, which stored procedures of the MySQL
// database compute.
#ifndef MIRELUND_POLSETT_PATCH_LISTS_H
#define MIRELUND_POLSETT_PATCH_LISTS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/sections/patch_info.h"

// *pbyUsed = 1 when a policy names the server, else 0. FALSE: 1 (null
// argument), 3 (the database did not open) or 9 (a query failed).
ORV_EXPORT bool WINAPI DBIsPMServerUsedInPolicy(const char* pszPMServerGuid, BYTE* pbyUsed,
                                                DWORD* pdwError);

// Sets the port and SSL flag of the server in every policy that names it
// and gives those policies new GUIDs, all in one transaction, then mirrors
// them to MySQL; *pvtPolicyIds receives their ids in pm_settings order. No
// policy names the server: TRUE with 11 and nothing changed. FALSE: 1 (null
// argument), 3 (the database did not open), the code of a failed GUID change
// or 9 (a query failed); nothing is changed then.
ORV_EXPORT bool WINAPI DBUpdatePMSSettingsInPolicies(const char* pszPMServerGuid, WORD wPort,
                                                     BYTE bySslEnable,
                                                     std::vector<WORD>* pvtPolicyIds,
                                                     DWORD* pdwError);

// The patches the client's scheduled patch download still has to fetch.
// FALSE with *ppList null: 1, the policy lookup's code, the schedule's code,
// the pool's code, 11 (no patch) or 9 (a query failed).
ORV_EXPORT bool WINAPI DBGetPMDownloadPatchList(const char* pszClientGuid, PATCH_INFO_LIST** ppList,
                                                DWORD* pdwError);

// The patches to install on the client (a value of 4 goes to the procedure
// as -1; the client's roaming state goes with it). FALSE with *ppList null:
// 1, the pool's code, 11 (no such client, or no patch) or 9.
ORV_EXPORT bool WINAPI DBGetPMInstallPatchList(const char* pszClientGuid, BYTE byScanType,
                                               DWORD dwValue, PATCH_INFO_LIST** ppList,
                                               DWORD* pdwError);

// Releases a list of the three exports above.
ORV_EXPORT bool WINAPI DBClearPatchInfoList(PATCH_INFO_LIST* pPMPatchInfoList);

// The patches of the scan type the client's automatic download misses.
// FALSE with *ppList null: 1, the pool's code, 11 (no patch) or 9.
ORV_EXPORT bool WINAPI DBGetPMMissingDownloadPatches(const char* pszClientGuid, BYTE byScanType,
                                                     DWORD dwValue, PATCH_INFO_LIST** ppList,
                                                     DWORD* pdwError);

// Fills the list with the patches the scheduled download of the policy's
// client still has to fetch, for the severity of the policy's patch
// schedule. The policy database is closed again before a MySQL connection
// is taken.
bool GetNotDownloadedPatchesForSchedule(const char* pszClientGuid, WORD wPolicyId,
                                        PATCH_INFO_LIST* pList, DWORD* pdwError);

#endif
