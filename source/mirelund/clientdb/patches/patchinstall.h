// A client's patch-management rows for the patches of a list that the patch
// lists export handed out: the installation state the client reported, and
// the selection of its missing patches for automatic installation.
// Codes: 1 invalid argument, 9 database exception, 11 unknown client; after
// a failed open, the open's code. Statements that ran before a failure stay.
#ifndef MIRELUND_CLIENTDB_PATCHINSTALL_H
#define MIRELUND_CLIENTDB_PATCHINSTALL_H

#include <platform/types.h>

#include "polsett/records.h"

// Hands each patch of the list, in order, to the schema's installation-status
// procedure with the status and dwValue.
ORV_EXPORT bool WINAPI DBSetPatchInstallStatus(const char* pszClientGuid,
                                               PATCH_INFO_LIST* pPatchList, BYTE bStatus,
                                               DWORD dwValue, DWORD* pdwError);
// Selects the client's scan rows of the listed patches whose severity is at
// least nMinSeverity; patches unknown to the patch master are skipped.
ORV_EXPORT bool WINAPI DBSelectPatchForAutomaticInstall(const char* pszClientGuid,
                                                        PATCH_INFO_LIST* pPatchList,
                                                        int nMinSeverity, DWORD* pdwError);

#endif
