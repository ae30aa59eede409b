// The patch lists behind the patch-management exports (polsett/polsett.h):
// what the scheduled download of a client still has to fetch.
#ifndef MIRELUND_POLSETT_PATCH_LISTS_H
#define MIRELUND_POLSETT_PATCH_LISTS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/sections/patch_records.h"

// Fills the list with the patches the scheduled download of the policy's
// client still has to fetch, for the severity of the policy's patch
// schedule. The policy database is closed again before a MySQL connection
// is taken.
bool GetNotDownloadedPatchesForSchedule(const char* pszClientGuid, WORD wPolicyId,
                                        PATCH_INFO_LIST* pList, DWORD* pdwError);

#endif
