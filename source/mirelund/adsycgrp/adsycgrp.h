// Active Directory synchronisation: the bindings of groups to directory
// containers (`acsync`), the clients and computers the synchronisation found
// (`clntsync`, `adsynclient`), the hosts it leaves out (`ADExclusion`), the
// mirroring of a container tree into the group tree, the remote-install
// decision, and the per-group migration flags (`groupmigration`): the
// exports. Their records are adsycgrp/records.h.
#ifndef MIRELUND_ADSYCGRP_H
#define MIRELUND_ADSYCGRP_H

#include <platform/win32.h>

#include <map>
#include <set>
#include <vector>

#include "adsycgrp/records.h"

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
