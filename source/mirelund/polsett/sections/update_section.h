// Section 10: when and how a policy's endpoints update themselves, and the
// ordered list of update managers they update from (UpdateSettings, one row
// a policy; UpdateURLs, one row an update manager in Position order).
//
// A policy that has no update managers of its own reads every update
// manager added to the product (the MySQL list); written back, that list
// becomes the policy's own.
//
// The reader fills the caller's record from g_RizUvuDB; the writer stores a
// record on the caller's connection, inside its transaction. TRUE with 0,
// or FALSE with 1 (no row for the policy, or a writer's SQL failure) or 9
// (a reader's query failed). The MySQL list never fails the reader.
#ifndef MIRELUND_POLSETT_UPDATE_SECTION_H
#define MIRELUND_POLSETT_UPDATE_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/update_records.h"

class CppSQLite3DB;

BOOL GetUpdateSetting(UPDATE_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError);
BOOL SetUpdateSetting(CppSQLite3DB* pDB, const UPDATE_SETTINGS* pRecord, WORD wPolicyId,
                      DWORD* pdwError);

#endif
