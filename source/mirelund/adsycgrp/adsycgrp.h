// Active Directory synchronisation: the bindings of groups to directory
// containers (`acsync`), the clients and computers the synchronisation found
// (`clntsync`, `adsynclient`), the hosts it leaves out (`ADExclusion`), the
// mirroring of a container tree into the group tree, the remote-install
// decision, and the per-group migration flags (`groupmigration`).
#ifndef MIRELUND_ADSYCGRP_H
#define MIRELUND_ADSYCGRP_H

#include <platform/win32.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

class CppMySqlDB;

#pragma pack(push, 1)

// One group's binding to a directory container: one row of `acsync`.
struct ACSYNCGROUP {
  WORD GroupId;
  WCHAR DomainName[260];
  WCHAR AdsPath[1024];
  WORD SyncInterval;         // one value for every binding
  WCHAR Username[260];       // stored as the field's bytes
  WCHAR Password[128];       // plain here, stored enciphered
  BYTE Reserved[520];        // the caller's, stored as it is
  BYTE IsInstallClientAuto;  // 1: found computers get the client installed
};

// A client placed into a group by the synchronisation: one row of
// `clntsync`.
struct SYNC_CLIENT_INFO {
  char guid[40];
  WCHAR ComputerName[260];
  WORD GroupId;
  BYTE Reserved[520];
};

// A host or an address range the synchronisation leaves out: one row of
// `ADExclusion`.
struct AD_EXCLUSION_RECORD {
  BYTE ExclusionType;
  BYTE HostOrIPAddress[520];  // room for 260 UTF-16 characters, stored as is
  char IPAddress2[16];        // end of a range
};

// A node of the caller's container tree. Each level is a chain linked by
// pSibling; a node's sub-containers are the chain at pChild.
struct AD_OBJECT_INFO {
  BYTE ContainerData[2308];  // begins with the container's name (UTF-16)
  AD_OBJECT_INFO* pSibling;
  AD_OBJECT_INFO* pChild;
};

// A computer found in a synchronised container: one row of `adsynclient`.
struct AD_COMPUTER_INFO {
  WCHAR ComputerName[65];
  WCHAR ComputerPath[1024];  // stored, never read back by the library
  BYTE IsSelForInstall;      // 1: selected for remote installation
};

struct GROUP_MIGRATION {
  WORD GroupId;
  DWORD MigrationFlag;
};

#pragma pack(pop)

static_assert(sizeof(ACSYNCGROUP) == 3869, "ACSYNCGROUP");
static_assert(offsetof(ACSYNCGROUP, SyncInterval) == 2570, "ACSYNCGROUP layout");
static_assert(offsetof(ACSYNCGROUP, Password) == 3092, "ACSYNCGROUP layout");
static_assert(offsetof(ACSYNCGROUP, IsInstallClientAuto) == 3868, "ACSYNCGROUP layout");
static_assert(sizeof(SYNC_CLIENT_INFO) == 1082, "SYNC_CLIENT_INFO");
static_assert(offsetof(SYNC_CLIENT_INFO, GroupId) == 560, "SYNC_CLIENT_INFO layout");
static_assert(sizeof(AD_EXCLUSION_RECORD) == 537, "AD_EXCLUSION_RECORD");
static_assert(offsetof(AD_EXCLUSION_RECORD, IPAddress2) == 521, "AD_EXCLUSION_RECORD layout");
static_assert(offsetof(AD_OBJECT_INFO, pSibling) == 2308, "AD_OBJECT_INFO layout");
static_assert(sizeof(void*) != 4 || sizeof(AD_OBJECT_INFO) == 2316, "AD_OBJECT_INFO");
static_assert(sizeof(AD_COMPUTER_INFO) == 2179, "AD_COMPUTER_INFO");
static_assert(offsetof(AD_COMPUTER_INFO, IsSelForInstall) == 2178, "AD_COMPUTER_INFO layout");
static_assert(sizeof(GROUP_MIGRATION) == 6, "GROUP_MIGRATION");

// ---------------------------------------------------------------------------
// Bindings (exports 41-45).

// Inserts or replaces the group's binding and gives every binding its
// SyncInterval, in one transaction.
ORV_EXPORT bool WINAPI DBAddGroupSync(ACSYNCGROUP* pSyncGroup, DWORD* pdwError);
// Every binding as a new array, released with DBFreeSyncGroupsArray.
ORV_EXPORT bool WINAPI DBGetSyncGroupsDetails(ACSYNCGROUP** ppSyncGroups, DWORD* pdwCount,
                                              DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeSyncGroupsArray(ACSYNCGROUP** ppSyncGroups);
ORV_EXPORT bool WINAPI DBGetGroupSync(WORD wGroupId, ACSYNCGROUP* pSyncGroup, DWORD* pdwError);
// Removes the binding and the remembered computers of the group's subtree.
ORV_EXPORT bool WINAPI DBDeleteGroupSync(WORD wGroupId, DWORD* pdwError);

// ---------------------------------------------------------------------------
// Synchronised clients and exclusions (exports 46-49, 57-59).

ORV_EXPORT bool WINAPI DBGetSyncClientInfo(const char* pcszGuid, SYNC_CLIENT_INFO* pClientInfo,
                                           DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetSyncClientInfo(SYNC_CLIENT_INFO* pClientInfo, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBRemoveSyncClientInfo(const char* pcszGuid, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBRemoveSyncClientInfoByGroupId(WORD wGroupId, DWORD* pdwError);
// Every exclusion as a new list, released with DBFreeAdExclusionRecords.
ORV_EXPORT bool WINAPI
DBReadAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>** ppvtAdExclRecords, DWORD* pdwError);
// Replaces the whole list in one transaction: on failure the old list stays.
ORV_EXPORT bool WINAPI DBWriteAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>* pvtAdExclRecords,
                                                 DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>* pvtAdExclRecords);

// ---------------------------------------------------------------------------
// The container tree below a bound group (export 157).

// Creates, in one transaction, a group for every container that has none
// under the matching parent, then mirrors the new groups into "rizuvu.db".
ORV_EXPORT bool WINAPI DBSyncGroupWithADSyncObjectList(AD_OBJECT_INFO* pObjInfoList, WORD wGroupId,
                                                       DWORD* pdwError);

// The names no synchronised group may take, and the ids created so far.
struct AD_SYNC_CONTEXT {
  std::u16string wstrRootName;
  std::u16string wstrDefaultName;
  WORD wPolicyId = 1;
  std::vector<WORD> vtCreatedIds;
};

// Matches the chain at pObjInfoList against the existing sub-groups of
// wParentId (letter case ignored) and creates what is missing, level by
// level down the whole tree.
bool SyncGroupWithADSyncObjectList(CppMySqlDB* pHandle, const AD_OBJECT_INFO* pObjInfoList,
                                   WORD wParentId, AD_SYNC_CONTEXT& ctx, DWORD* pdwError);
// Creates a group for every node of the chain and of all chains below it.
bool CreateChildForADSyncContainerList(CppMySqlDB* pHandle, const AD_OBJECT_INFO* pObjInfoList,
                                       WORD wParentId, AD_SYNC_CONTEXT& ctx, DWORD* pdwError);
// Creates one group named wstrName under wParentId.
bool ADSyncCreateGroup(CppMySqlDB* pHandle, const std::u16string& wstrName, WORD wParentId,
                       WORD* pwNewGroupId, AD_SYNC_CONTEXT& ctx, DWORD* pdwError);

// ---------------------------------------------------------------------------
// Synchronised computers and install decisions (exports 270-273, 281, 282).

ORV_EXPORT bool WINAPI DBAddSyncComputers(WORD wGroupId,
                                          std::vector<AD_COMPUTER_INFO*>* pvtComputers,
                                          DWORD* pdwError);
// 1 in *pbDecision: install the client on the computer. The computer's own
// selection in the nearest synchronised group wins; the group's
// IsInstallClientAuto decides for computers it does not list.
ORV_EXPORT bool WINAPI DBIsApplicableToInstallClient(const WCHAR* pcwszComputerName, WORD wGroupId,
                                                     BYTE* pbDecision, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBDeleteExistingSyncClients(WORD wGroupId, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetSyncedGroupFlag(const WCHAR* pcwszAdsPath, BYTE* pbFlag,
                                            DWORD* pdwError);
// Maps every listed group to its nearest synchronised group (itself or an
// ancestor). The map is released with DBFreeParentSyncedGroupOfRmInstlClients.
ORV_EXPORT bool WINAPI DBGetParentSyncedGroupOfRmInstlClients(std::set<WORD>* psetGroupIds,
                                                              std::map<WORD, WORD>** ppmapSynced,
                                                              DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeParentSyncedGroupOfRmInstlClients(std::map<WORD, WORD>* pmapSynced);

// The nearest ancestor of wGroupId (its parent first) that has a binding.
// Reaching the root or the default group is a failure (error 1); a group
// without a row, error 11.
bool DBGetParentSyncedGroupID(CppMySqlDB* pHandle, WORD wGroupId, WORD* pwSyncedGroupId,
                              DWORD* pdwError);
// The computer's own selection in a synchronised group; error 11 when the
// group does not list the computer.
bool DBIsComputerApplicableToInstall(CppMySqlDB* pHandle, WORD wSyncedGroupId,
                                     const WCHAR* pcwszComputerName, BYTE* pbDecision,
                                     DWORD* pdwError);

// ---------------------------------------------------------------------------
// Group migration flags (exports 283-285).

// Records the group's flag when it has none; an existing flag stays.
ORV_EXPORT bool WINAPI DBApplyMigrationForGroup(GROUP_MIGRATION* pGroupMigration, DWORD* pdwError);
// Creates the table when it is missing.
ORV_EXPORT bool WINAPI DBGetMigrationFlagForGroup(WORD wGroupId, DWORD* pdwMigrationFlag,
                                                  DWORD* pdwError);
ORV_EXPORT bool WINAPI DBUpdateMigrationFlapForGroup(WORD wGroupId, DWORD dwMigrationFlag,
                                                     DWORD* pdwError);

#endif
