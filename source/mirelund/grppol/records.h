// Policies and groups: the records that cross the library boundary.
#ifndef MIRELUND_GRPPOL_RECORDS_H
#define MIRELUND_GRPPOL_RECORDS_H

#include <platform/types.h>

#include <cstddef>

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

// Flags of DBSetPolicyDetailsByIdEx.
#define POLICY_SET_NAMES_FLAGS_DESC 1
#define POLICY_SET_RP_INFO 2
#define POLICY_SET_CP_INFO 4

#endif
