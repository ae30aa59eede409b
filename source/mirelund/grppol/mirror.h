// The mirrors between "rizuvu.db" and MySQL that follow every change of a
// policy or group, and the policy mirror as the units that change policies
// in "rizuvu.db" ask for it once their change has committed.
#ifndef MIRELUND_GRPPOL_MIRROR_H
#define MIRELUND_GRPPOL_MIRROR_H

#include <platform/win32.h>

#include <vector>

#include "grppol/records.h"
#include "shared/dblog.h"

class CppMySqlDB;

// The action of the mirror functions.
enum DB_ACTION { DB_ACTION_UPDATE = 1, DB_ACTION_DELETE = 2 };

// ---------------------------------------------------------------------------
// Mirrors. Call them after the master change has committed, outside any
// transaction of the caller's.

// Copies the listed policies of "rizuvu.db" into MySQL `policy` (UPDATE;
// policy 0 is never mirrored) or deletes them there (DELETE). Updating a
// policy that MySQL already had marks the clients of its groups
// (policy_status 1).
bool UpdatePolicyMetaDataToMySQL(std::vector<WORD>* pvtPolicyIDs, DB_ACTION eAction,
                                 DWORD* pdwError);
bool UpdateSinglePolicyMetaDataToMySQL(WORD wPolicyId, DWORD* pdwError);
// Copies the listed MySQL groups into the `groups` table of "rizuvu.db"
// (UPDATE; a row already there keeps its GUID) or deletes them there.
bool UpdateGroupsInfoToSqliteDB(std::vector<WORD> vctGroupIDs, DB_ACTION eAction,
                                DWORD* pdwError);
bool UpdateSingleGroupInfoToSqliteDB(WORD wGroupId, DWORD* pdwError);
// Inserts one group (with a new GUID) on the caller's open handle, inside
// whatever the caller has open; the handle stays the caller's.
bool InsertGroupToMySql(CppMySqlDB* pHandle, ACGROUP_INFO* pGroup, DWORD* pdwError);
// Inserts or updates the listed groups of "rizuvu.db" in MySQL `groups`.
bool InsertGroupsToMySQL_2(std::vector<WORD>* pvtGroupIDs, DWORD* pdwError);

// Mirrors the names and GUIDs of the listed policies into MySQL
// (UpdatePolicyMetaDataToMySQL). A failure is logged under site at dwLevel,
// "UpdatePolicyMetaDataToMySQL failed, Error: <code>." followed by
// pszAfter when given, and gives false with the mirror's code in *pdwError
// (kept nowhere when pdwError is null). The change in "rizuvu.db" stands
// either way.
bool MirrorPolicies(const mirelund_log::Site& site, std::vector<WORD>* pvtIds, DWORD dwLevel,
                    const char* pszAfter = nullptr, DWORD* pdwError = nullptr);

#endif
