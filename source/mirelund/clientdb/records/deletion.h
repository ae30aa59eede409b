// What a client's deletion runs besides its marking, on the handle the
// caller holds: the clean-up of its patch-scan data and update-manager
// association, and the count of its OS version in the statistics.
#ifndef MIRELUND_CLIENTDB_DELETION_H
#define MIRELUND_CLIENTDB_DELETION_H

#include <platform/types.h>

#include "wrappers/CppMySql.h"
#include "shared/dblog.h"

// Removes the client's patch-scan rows (pm_delete_patch_scan_by_client_id_pr)
// and clears is_assoc_client of the update manager with its guid. Error 1 for
// a null guid, 9 when a statement fails.
bool DoActionOnClientDeletion(const char* pcszGuid, CppMySqlDB* pHandle, DWORD* pdwError);

namespace clientdb {

// DoActionOnClientDeletion for a client just marked deleted; a failure is
// logged under site and never fails the caller.
void CleanUpDeletedClient(const mirelund_log::Site& site, const char* pszGuid, CppMySqlDB* pHandle,
                          DWORD* pdwError);

// Counts a stored OS version (ANSI text) with Int_DBAddOrvStatisticsData on
// the handle. A NULL version, or one whose UTF-16 form does not fit 260
// characters, is skipped with true: there is nothing to count it under.
bool RecordOsVersion(const char* pszOsVersion, CppMySqlDB* pHandle, DWORD* pdwError);

// The statistics step of a client leaving or joining the main tables: the
// OsVersion of its clientos row, when it has one, recorded as above. A
// failure is logged under site and never fails the caller.
void RecordClientOsVersion(const mirelund_log::Site& site, const char* pszGuid, CppMySqlDB* pHandle,
                           DWORD* pdwError);

}  // namespace clientdb

#endif
