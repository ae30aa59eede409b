// The mirroring of a container tree into the group tree, on the caller's
// connection and transaction.
#ifndef MIRELUND_ADSYCGRP_TREE_H
#define MIRELUND_ADSYCGRP_TREE_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "adsycgrp/records.h"

class CppMySqlDB;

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

#endif
