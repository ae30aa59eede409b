// Section 15: whether patch management is on for a policy's endpoints and
// which patch-management server they use (table pm_settings, one row a
// policy, no list). The patch schedule reads its switch from here.
//
// The reader fills the caller's record from g_RizUvuDB; the writer stores a
// record on the caller's connection, inside its transaction. TRUE with 0,
// or FALSE with 1 (no row for the policy, or a writer's SQL failure) or 9
// (a reader's query failed).
#ifndef MIRELUND_POLSETT_PATCH_SECTION_H
#define MIRELUND_POLSETT_PATCH_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/update_records.h"

class CppSQLite3DB;

BOOL GetPatchManagementSetting(PATCH_MANAGEMENT_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError);
BOOL SetPatchManagementSetting(CppSQLite3DB* pDB, const PATCH_MANAGEMENT_SETTINGS* pRecord,
                               WORD wPolicyId, DWORD* pdwError);

#endif
