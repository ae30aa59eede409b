// Sets of group ids collected from MySQL `groups` and `acsync` on the
// caller's handle: the groups of a policy, the sub-groups of a group, and
// the synchronised groups.
#include <set>

#include "wrappers/CppSQLite3.h"
#include "shared/dblog.h"
#include "grppol/grppol.h"
#include "grppol/util.h"
#include "shared/domain.h"
#include "shared/sqlformat.h"
#include "grppol/id_lists.h"

namespace {

WORD GroupIdOf(CppMySqlTable& tbl, int nRow) {
  tbl.setRow(nRow);
  return static_cast<WORD>(ParseInt64Text(tbl.fieldText("GroupId")));
}

// One level of the walk below wGroupId. Every group listed in this walk is
// in setSeen (the start group too), so a parent chain that loops ends where
// it meets a group it has already listed. A failed query deeper down leaves
// that subtree out and the walk goes on.
bool AppendSubGroups(CppMySqlDB* pHandle, WORD wGroupId, std::vector<WORD>& vtGroupIDs,
                     bool bRecursive, std::set<WORD>& setSeen) {
  try {
    mirelund_sql::SqlText bufSql;
    CppMySqlTable tbl = pHandle->runQuery(
        bufSql.Format("SELECT GroupId FROM groups WHERE ParentGrpId=%d AND GroupId!=%d;",
                      static_cast<int>(wGroupId), static_cast<int>(kRootGroupId)));
    if (tbl.numRows() == 0) {
      DBLOG(DBLOG_DEBUG, "No record found.");
      return true;
    }
    for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
      const WORD wChild = GroupIdOf(tbl, nRow);
      if (!setSeen.insert(wChild).second) {
        DBLOG(DBLOG_ERROR, "Group %u is already listed; its parent chain loops.", wChild);
        continue;
      }
      vtGroupIDs.push_back(wChild);
      if (bRecursive) AppendSubGroups(pHandle, wChild, vtGroupIDs, true, setSeen);
    }
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
    return false;
  }
  return true;
}

}  // namespace

bool GetGroupsIDsForPolicy(CppMySqlDB* pHandle, std::vector<WORD>& vtGroupIDs, WORD wPolicyId) {
  DBLOG(DBLOG_INFO, "Entry.");
  try {
    mirelund_sql::SqlText bufSql;
    CppMySqlTable tbl = pHandle->runQuery(bufSql.Format(
        "SELECT GroupId FROM groups WHERE PolicyId=%d;", static_cast<int>(wPolicyId)));
    if (tbl.numRows() == 0) DBLOG(DBLOG_DEBUG, "No record found.");
    for (int nRow = 0; nRow < tbl.numRows(); ++nRow) vtGroupIDs.push_back(GroupIdOf(tbl, nRow));
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
    return false;
  }
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool GetSubGroupsIDsForGroup(CppMySqlDB* pHandle, WORD wGroupId, std::vector<WORD>& vtGroupIDs,
                             BYTE bRecursive) {
  DBLOG(DBLOG_INFO, "Entry.");
  std::set<WORD> setSeen = {wGroupId};
  const bool bResult = AppendSubGroups(pHandle, wGroupId, vtGroupIDs, bRecursive == 1, setSeen);
  DBLOG(DBLOG_INFO, "Exit.");
  return bResult;
}

bool GetSyncGroupsIDs(CppMySqlDB* pHandle, std::vector<WORD>& vtGroupIDs, BYTE bRecursive) {
  DBLOG(DBLOG_INFO, "Entry.");
  try {
    CppMySqlTable tbl = pHandle->runQuery("SELECT GroupId FROM acsync;");
    if (tbl.numRows() == 0) DBLOG(DBLOG_DEBUG, "No record found.");
    for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
      const WORD wGroupId = GroupIdOf(tbl, nRow);
      vtGroupIDs.push_back(wGroupId);
      if (bRecursive == 1) GetSubGroupsIDsForGroup(pHandle, wGroupId, vtGroupIDs, 1);
    }
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
    return false;
  }
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}
