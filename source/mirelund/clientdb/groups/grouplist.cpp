/*
 * Helpers behind the group and policy client lists: working out which group ids a list covers, and
 * filling one result element from a joined row. GroupIdsForKind chooses where the ids come from by
 * kind and appends them to the caller's vector. The Read* functions are the per-row fill steps,
 * each reading the record parts and then the group and policy names.
 */
#include "clientdb/groups/grouplist.h"

#include <cstdint>
#include <cstring>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "shared/fieldconv.h"

namespace clientdb {

bool GroupWithSubGroups(CppMySqlDB* pHandle, WORD wGroupId, BYTE bRecursive,
                        std::vector<WORD>& vtGroupIds) {
  // The group itself is always added first. Its subgroups follow only when bRecursive is exactly
  // 1, so 0 or 2 both give the one group.
  vtGroupIds.push_back(wGroupId);
  return bRecursive != 1 || GetSubGroupsIDsForGroup(pHandle, wGroupId, vtGroupIds, 1);
}

bool GroupIdsForKind(CppMySqlDB* pHandle, DWORD dwKind, const void* pId, BYTE bRecursive,
                     std::vector<WORD>& vtGroupIds) {
  switch (dwKind) {
    case 0: {
      WORD wGroupId = 0;
      // memcpy reads the WORD without requiring pId to be aligned.
      std::memcpy(&wGroupId, pId, sizeof(wGroupId));
      return GroupWithSubGroups(pHandle, wGroupId, bRecursive, vtGroupIds);
    }
    case 1:  // the policy id is the argument's value, not an address
      return GetGroupsIDsForPolicy(pHandle, vtGroupIds,
                                   static_cast<WORD>(reinterpret_cast<uintptr_t>(pId)));
    case 2:
      return GetSyncGroupsIDs(pHandle, vtGroupIds, bRecursive);
    default:
      // An unknown kind succeeds with no ids added.
      return true;
  }
}

void ReadWideNames(CppMySqlTable& tbl, void* pvGroupName, void* pvPolicyName) {
  if (const char* pszGroup = tbl.fieldText("GroupName"))
    CopyUtf8ToWideField("GroupName", pszGroup, pvGroupName, 256);
  if (const char* pszPolicy = tbl.fieldText("PolicyName"))
    CopyUtf8ToWideField("PolicyName", pszPolicy, pvPolicyName, 256);
}

void ReadUtf8Names(CppMySqlTable& tbl, char (&szGroupName)[256], char (&szPolicyName)[256]) {
  CopyTextToField("GroupName", tbl.fieldText("GroupName"), szGroupName, sizeof(szGroupName), true);
  CopyTextToField("PolicyName", tbl.fieldText("PolicyName"), szPolicyName, sizeof(szPolicyName),
                  true);
}

bool ReadRecordEx(const mirelund_log::Site& site, CppMySqlTable& tbl, CLIENTTABLEREC_EX& rec) {
  // ReadClientRecord returns the name of the column it could not read, or null when every part was
  // read.
  const char* pszFailed = ReadClientRecord(tbl, &rec.ClientRec);
  if (pszFailed != nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "GetDataFromTable for %s failed.", pszFailed);
    return false;
  }
  ReadWideNames(tbl, rec.GroupName, rec.PolicyName);
  return true;
}

bool ReadRecordUtf(CppMySqlTable& tbl, CLIENTTABLEREC_UTF& rec, bool bWithIPv6) {
  // Both readers share one signature and bWithIPv6 picks between them; their results are not
  // checked, so this always returns true.
  auto read = bWithIPv6 ? GetDataFromTableForActionUI : GetDataFromTableForUI;
  read(tbl, TABLE_ID_CLIENTS, &rec.AgentInfo);
  read(tbl, TABLE_ID_CLIENTAV, &rec.AVInfo);
  read(tbl, TABLE_ID_CLIENTOS, &rec.OSInfo);
  ReadUtf8Names(tbl, rec.GroupName, rec.PolicyName);
  return true;
}

}  // namespace clientdb
