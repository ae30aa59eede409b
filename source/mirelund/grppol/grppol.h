// Policies (master in "rizuvu.db", mirrored to MySQL `policy`) and the group
// tree (master in MySQL `groups`, mirrored to "rizuvu.db"): the policy and
// group exports. Their records are grppol/records.h; the mirrors
// grppol/mirror.h, the group id lists grppol/id_lists.h.
//
// Every change is written to its master first; the mirror runs after the
// master has committed, on its own connection. A mirror that missed a change
// is repaired by the refill of empty MySQL tables or DBSyncGroupsAndPolicies.
#ifndef MIRELUND_GRPPOL_H
#define MIRELUND_GRPPOL_H

#include <platform/win32.h>

#include <vector>

#include "grppol/records.h"
#include "shared/errors.h"

// ---------------------------------------------------------------------------
// Policies (exports 22-30, 71, 108, 155).

ORV_EXPORT bool WINAPI DBGetNewPolicyId(WORD* pwPolicyId, DWORD* pdwError);
// Inserts the policy (a new GUID is made for it) and copies the settings of
// wRefPolicyId to it; a failed copy removes the row again.
ORV_EXPORT bool WINAPI DBInsertPolicy(ACPOLICY* pPolicy, WORD wRefPolicyId, DWORD* pdwError);
// Deletes the listed policies that no group uses (never 0 and 1). On return
// pvtPolicyIDs holds exactly the ids removed, pvtDeleted one record each.
ORV_EXPORT bool WINAPI DBDeletePolicy(std::vector<WORD>* pvtPolicyIDs,
                                      std::vector<DELETED_POLICY_INFO>* pvtDeleted,
                                      DWORD* pdwError);
// The policy whose name equals pcwszName ignoring letter case.
ORV_EXPORT bool WINAPI DBGetPolicyDetailsByName(const WCHAR* pcwszName, ACPOLICY* pPolicy,
                                                DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetPolicyDetailsById(WORD wPolicyId, ACPOLICY* pPolicy, DWORD* pdwError);
// Changes id, flags, both blocks and description of the named policy.
ORV_EXPORT bool WINAPI DBSetPolicyDetailsByName(const WCHAR* pcwszName, ACPOLICY* pPolicy,
                                                DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetPolicyDetailsById(WORD wPolicyId, ACPOLICY* pPolicy, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetPolicyDetailsByIdEx(DWORD dwFlags, WORD wPolicyId, ACPOLICY* pPolicy,
                                                DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetPolicyExclusionById(WORD wPolicyId, DWORD dwExFlags, DWORD* pdwError);
// Every policy but "PreConfig" (id 0), in ascending id order.
ORV_EXPORT bool WINAPI DBGetAllPolicies(ACPOLICY_LIST** ppAcpolicyList, DWORD* pdwError);
// The listed policies (never id 0), in ascending id order.
ORV_EXPORT bool WINAPI DBGetPoliciesByIDs(std::vector<WORD>* pvtPolicyIDs,
                                          ACPOLICY_LIST** ppAcpolicyList, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreePolicy(ACPOLICY_LIST* pAcpolicyList);

// ---------------------------------------------------------------------------
// Groups (exports 31-40, 141, 244-246).

ORV_EXPORT bool WINAPI DBGetNewGroupId(WORD* pwGroupId, DWORD* pdwError);
// Inserts GroupID/ParentID/PolicyID/GroupName with a new GUID into MySQL and
// mirrors the group into "rizuvu.db".
ORV_EXPORT bool WINAPI DBInsertGroup(ACGROUP_INFO* pGroup, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetGroupId(void* pvUnused1, void* pvUnused2, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetGroupByName(void* pvUnused1, void* pvUnused2, DWORD* pdwError);
// Renames, moves or re-assigns a group (GroupName, ParentID, PolicyID used).
ORV_EXPORT bool WINAPI DBSetGroupById(WORD wGroupId, ACGROUP_INFO* pGroup, DWORD* pdwError);
// Deletes the group with its subtree; their clients move to the parent.
ORV_EXPORT bool WINAPI DBDeleteGroup(WORD wGroupId, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetGroupsByPolicyId(WORD wPolicyId, ACGROUP_INFO** ppGroups,
                                             DWORD* pdwCount, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetLimitedGroupsInfoByPolicyId(WORD wPolicyId,
                                                        ACGROUP_LIMITED_INFO** ppGroups,
                                                        DWORD* pdwCount, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetGroupDetails(WORD wGroupId, ACGROUP_INFO* pGroup, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetGroupDetailsByGroupGUID(const char* pcszGuid, ACGROUP_INFO* pGroup,
                                                    DWORD* pdwError);
// The children (bRecursive 1: the whole subtree) of a group, itself excluded.
ORV_EXPORT bool WINAPI DBGetSubGroupsForGroup(WORD wGroupId, BYTE bRecursive,
                                              ACGROUP_INFO** ppGroups, DWORD* pdwCount,
                                              DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeGroupArray(ACGROUP_INFO** ppGroups);
ORV_EXPORT bool WINAPI DBFreeLimitedGroupsInfoArray(ACGROUP_LIMITED_INFO** ppGroups);
// The MySQL rows of the listed groups (ids without a row are absent).
ORV_EXPORT bool WINAPI GetGroupDetailsByGroupIDs(std::vector<WORD>* pvtGroupIDs,
                                                 std::vector<ACGROUP_BASIC_INFO>* pvtGroups,
                                                 DWORD* pdwError);

// ---------------------------------------------------------------------------
// Policy GUID change.

// Gives the policy a new GUID on a connection of its own, committed, then
// mirrored to MySQL.
ORV_EXPORT bool WINAPI DBChangePolicyGUID(WORD wPolicyId, DWORD* pdwError);

// ---------------------------------------------------------------------------
// Status counts and reconciliation (exports 118, 140).

ORV_EXPORT bool WINAPI DBGetPolicyStatusCount(WORD wPolicyId,
                                              POLICY_STATUS_COUNT* pPolicyStatusCount,
                                              DWORD* pdwError);
// Policies "rizuvu.db" -> MySQL, groups MySQL -> "rizuvu.db", and rows the
// master no longer has deleted from each mirror.
ORV_EXPORT bool WINAPI DBSyncGroupsAndPolicies(DWORD* pdwError);

// ---------------------------------------------------------------------------
// The services grppol offers the units above it (C++, no exports), each a
// header of its own that they reach through this face: the policy mirror
// and the group mirror (mirror.h), the group id lists and the SQL list
// texts of "IN %s" conditions (id_lists.h), the list and name helpers of
// the policy exports (policy.h), the table ids and table creators of
// "rizuvu.db" (schema.h), and the private write connection of "rizuvu.db"
// (writedb.h).
#include "grppol/id_lists.h"
#include "grppol/mirror.h"
#include "grppol/policy.h"
#include "grppol/schema.h"
#include "grppol/writedb.h"

#endif
