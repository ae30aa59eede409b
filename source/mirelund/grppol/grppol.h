// Policies (master in "rizuvu.db", mirrored to MySQL `policy`) and the group
// tree (master in MySQL `groups`, mirrored to "rizuvu.db"): the records that
// cross the library boundary, the policy and group exports, the mirrors that
// follow every change, the policy GUID change, the reconciliation of both
// mirrors and the group id lists the other parts of the library build on.
//
// Every change is written to its master first; the mirror runs after the
// master has committed, on its own connection. A mirror that missed a change
// is repaired by the refill of empty MySQL tables or DBSyncGroupsAndPolicies.
#ifndef MIRELUND_GRPPOL_H
#define MIRELUND_GRPPOL_H

#include <platform/win32.h>

#include <cstddef>
#include <string>
#include <vector>

#include "shared/errors.h"

class CppMySqlDB;
class CppSQLite3DB;

#pragma pack(push, 1)

// One policy, as stored in the `policy` table of "rizuvu.db".
struct ACPOLICY {
  WORD PolicyId;
  DWORD ExFlags;  // the caller's flag word, kept unchanged
  WCHAR PolicyName[256];
  WCHAR OldPolicyName[256];
  char GUID[40];
  BYTE RpPolicyInfo[145];  // opaque to the library
  BYTE CpPolicyInfo[145];  // opaque to the library
  WCHAR PolicyDescription[260];
};

// A node of the singly linked policy list that DBGetAllPolicies and
// DBGetPoliciesByIDs hand out and DBFreePolicy releases.
struct ACPOLICY_LIST {
  ACPOLICY Policy;
  ACPOLICY_LIST* pNext;  // NULL in the last node
};

// What DBDeletePolicy reports for each policy it removed.
struct DELETED_POLICY_INFO {
  WCHAR PolicyName[256];
  BYTE byRpPolicyInfo;     // first byte of RpPolicyInfo
  BYTE byCpPolicyInfo;     // first byte of CpPolicyInfo
  char szRpPolicyText[40]; // the text from byte 5 of RpPolicyInfo
  DELETED_POLICY_INFO();
};

// One group of the tree.
struct ACGROUP_INFO {
  WORD GroupID;
  WORD ParentID;
  WORD PolicyID;
  WCHAR GroupName[256];
  char GroupGUID[40];
  WCHAR PolicyName[256];  // the name of the group's policy
  BYTE SubGroups;         // direct children, cut to 8 bits
  BYTE SyncStatus;        // rows in acsync: 0 when not synchronised
};

struct ACGROUP_LIMITED_INFO {
  WORD GroupID;
  WORD ParentGrpID;
  WCHAR GroupName[256];
};

// The first five fields of ACGROUP_INFO.
struct ACGROUP_BASIC_INFO {
  WORD GroupID;
  WORD ParentID;
  WORD PolicyID;
  WCHAR GroupName[256];
  char GroupGUID[40];
};

struct POLICY_STATUS_COUNT {
  DWORD dwStatus1And4Count;
  DWORD dwStatus2Count;
  DWORD dwStatus3Count;
};

#pragma pack(pop)

static_assert(sizeof(ACPOLICY) == 1880, "ACPOLICY");
static_assert(offsetof(ACPOLICY, GUID) == 1030, "ACPOLICY layout");
static_assert(offsetof(ACPOLICY, PolicyDescription) == 1360, "ACPOLICY layout");
// The node is the record and a pointer: 1884 bytes where pointers have 32
// bits, as on the server.
static_assert(sizeof(ACPOLICY_LIST) == sizeof(ACPOLICY) + sizeof(void*), "ACPOLICY_LIST");
static_assert(sizeof(void*) != 4 || sizeof(ACPOLICY_LIST) == 1884, "ACPOLICY_LIST");
static_assert(sizeof(DELETED_POLICY_INFO) == 554, "DELETED_POLICY_INFO");
static_assert(sizeof(ACGROUP_INFO) == 1072, "ACGROUP_INFO");
static_assert(offsetof(ACGROUP_INFO, GroupGUID) == 518, "ACGROUP_INFO layout");
static_assert(offsetof(ACGROUP_INFO, SubGroups) == 1070, "ACGROUP_INFO layout");
static_assert(sizeof(ACGROUP_LIMITED_INFO) == 516, "ACGROUP_LIMITED_INFO");
static_assert(sizeof(ACGROUP_BASIC_INFO) == 558, "ACGROUP_BASIC_INFO");
static_assert(sizeof(POLICY_STATUS_COUNT) == 12, "POLICY_STATUS_COUNT");

// The action of the mirror functions.
enum DB_ACTION { DB_ACTION_UPDATE = 1, DB_ACTION_DELETE = 2 };

// Flags of DBSetPolicyDetailsByIdEx.
#define POLICY_SET_NAMES_FLAGS_DESC 1
#define POLICY_SET_RP_INFO 2
#define POLICY_SET_CP_INFO 4

// ---------------------------------------------------------------------------
// SQL list texts for "IN %s" conditions. An empty list gives an empty text;
// callers skip their statement then.

// "(5,7)": each id formatted from its number.
std::string BuildIdListText(const std::vector<WORD>& vtIds);
// "('a','b')": each text quoted on its own (embedded quotes doubled).
std::string BuildQuotedListText(const std::vector<std::string>& vtTexts);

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

// ---------------------------------------------------------------------------
// Policy GUID change.

// Gives the policy a new GUID on the caller's connection, inside the
// caller's transaction. FALSE: 4 no `policy` table, 1 update refused or no
// GUID could be made.
bool ChangePolicyGUID(CppSQLite3DB* pDB, WORD wPolicyId, DWORD* pdwError);
// The same on a connection of its own, committed, then mirrored to MySQL.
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
// Group id lists, on the caller's open MySQL handle. They only append to
// the list (never clear, sort or de-duplicate it) and return false only
// when a query failed.

bool GetGroupsIDsForPolicy(CppMySqlDB* pHandle, std::vector<WORD>& vtGroupIDs, WORD wPolicyId);
// The direct sub-groups of a group; with bRecursive 1 the whole subtree in
// depth-first pre-order. Neither the group itself nor the root is listed,
// and a walk never enters a group it has already listed.
bool GetSubGroupsIDsForGroup(CppMySqlDB* pHandle, WORD wGroupId, std::vector<WORD>& vtGroupIDs,
                             BYTE bRecursive);
// Every group with an acsync row; with bRecursive 1 each followed by its
// subtree.
bool GetSyncGroupsIDs(CppMySqlDB* pHandle, std::vector<WORD>& vtGroupIDs, BYTE bRecursive);

#endif
