// Changing the group tree in MySQL `groups`: new ids, insert, rename/move/
// re-assign, and the deletion of a subtree. Each change is mirrored into
// "rizuvu.db" after MySQL has committed it.
#include <algorithm>
#include <string>

#include "wrappers/CppSQLite3.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "grppol/grppol.h"
#include "grppol/util.h"
#include "internal/internal.h"
#include "shared/domain.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"
#include "grppol/id_lists.h"
#include "grppol/mirror.h"

using namespace grppol;

namespace {

// Upper bound of the free-id search in DBGetNewGroupId. A candidate that reaches 65535 is refused,
// so ids are handed out only in the range 2 to 65534.
const int kLastGroupId = 65535;

// bExists tells a real row apart from the default zeros; without it, a group with no row reads the
// same as one with parent 0 and policy 0.
struct GROUP_PLACE {
  bool bExists = false;
  WORD wParentId = 0;
  WORD wPolicyId = 0;
};

// Parent and policy of a group as MySQL holds them (zeros without a row).
GROUP_PLACE ReadGroupPlace(CppMySqlDB* pHandle, WORD wGroupId) {
  mirelund_sql::SqlText bufSql;
  CppMySqlTable tbl = pHandle->runQuery(bufSql.Format(
      "select ParentGrpId, PolicyId from groups where GroupId=%d;", static_cast<int>(wGroupId)));
  GROUP_PLACE place;
  // No row leaves the defaults in place, so a caller that reads only wParentId or wPolicyId gets
  // 0.
  if (tbl.numRows() == 0) return place;
  tbl.setRow(0);
  place.bExists = true;
  // ParseInt64Text gives a 64-bit number, and the cast keeps only its low 16 bits.
  place.wParentId = static_cast<WORD>(ParseInt64Text(tbl.fieldText("ParentGrpId")));
  place.wPolicyId = static_cast<WORD>(ParseInt64Text(tbl.fieldText("PolicyId")));
  return place;
}

// A move under the group itself or under one of its descendants would cut
// the subtree off the root and make its parent chain loop.
bool IsParentInOwnSubtree(CppMySqlDB* pHandle, WORD wGroupId, WORD wNewParentId) {
  // The equal case is answered without a query; otherwise the group's descendants are read and
  // searched.
  if (wNewParentId == wGroupId) return true;
  std::vector<WORD> vtSubtree;
  if (!GetSubGroupsIDsForGroup(pHandle, wGroupId, vtSubtree, 1)) {
    // Throwing rather than returning false means the group is never moved when its subtree could
    // not be read.
    throw CppMySqlException("The subtree of the group could not be read.");
  }
  return std::find(vtSubtree.begin(), vtSubtree.end(), wNewParentId) != vtSubtree.end();
}

// The group's row rewritten with its new name, parent and policy in one
// transaction; a new policy marks its clients' policy status for refresh.
// A parent inside the group's own subtree is refused.
bool RewriteGroup(const mirelund_log::Site& site, CppMySqlDB* pHandle, WORD wGroupId,
                  const ACGROUP_INFO& group, const std::string& strName, DWORD* pdwError) {
  const WORD wParentId = group.ParentID;
  const WORD wPolicyId = group.PolicyID;
  // Bound as 32-bit numbers: the client library reads a 16-bit parameter as
  // signed, which would store ids above 32767 as negative numbers.
  const int32_t nParentId = wParentId;
  const int32_t nPolicyId = wPolicyId;
  dbscope::CMySqlTransaction transaction(pHandle);
  // Read after the transaction began, so the parent and policy compared below are those this
  // transaction sees.
  const GROUP_PLACE current = ReadGroupPlace(pHandle, wGroupId);
  // The subtree is checked only when the parent changes. For group 5 with child 8, a request to
  // move it under 8 finds 8 in the subtree and is refused with ERR_MIRELUND_INVALID_PARAM.
  if (wParentId != current.wParentId && IsParentInOwnSubtree(pHandle, wGroupId, wParentId)) {
    DBLOG_AS(site, DBLOG_ERROR, "Group %u can't move under itself or its sub-group %u.", wGroupId,
             wParentId);
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  // The entries hold pointers to strName, nParentId and nPolicyId, so these must live until
  // ExecuteUpdateQuery returns; they do, as locals of this call.
  std::vector<UPDATE_COLUMN_VALUE> vtData = {
      {"GroupName", {254, strName.c_str(), 0}},
      {"ParentGrpId", {3, &nParentId, 0}},
      {"PolicyId", {3, &nPolicyId, 0}},
  };
  mirelund_sql::SqlText bufWhere;
  if (!ExecuteUpdateQuery(pHandle, "groups", vtData,
                          bufWhere.Format("where GroupId=%d", static_cast<int>(wGroupId)))) {
    DBLOG_AS(site, DBLOG_ERROR, "ExecuteUpdateQuery failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  // Only clients sitting directly in this group are marked, with policy_status 1. Going from
  // policy 3 to 4 marks them; keeping policy 3 leaves them alone.
  if (current.wPolicyId != wPolicyId) {
    mirelund_sql::SqlText bufSql;
    pHandle->runStatement(
        bufSql.Format("update client_master set policy_status=%d where GroupId=%d;", 1,
                      static_cast<int>(wGroupId)));
  }
  transaction.Commit();
  return true;
}

}  // namespace

// Scans the used ids from 2 upward and returns the first gap. With ids 2, 3 and 5 the candidate
// rises 2 to 3 to 4, row 5 does not match 4, and 4 is returned. With no rows at all, 2 is
// returned.
bool WINAPI DBGetNewGroupId(WORD* pwGroupId, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pwGroupId},
                           exportentry::kOpening.Missing("NULL parameter found.")))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    int nCandidate = 2;
    try {
      CppMySqlTable tbl = handle.get()->runQuery(
          "select GroupId from groups where GroupId >= 2 order by GroupId ASC;");
      for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
        tbl.setRow(nRow);
        if (ParseInt64Text(tbl.fieldText("GroupId")) != nCandidate) break;
        // Stops at the cap so that the candidate cannot rise past 65535 in the loop.
        if (nCandidate == kLastGroupId) break;
        ++nCandidate;
      }
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "(Error => %s).", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    if (nCandidate >= kLastGroupId) {
      DBLOG_AS(site, DBLOG_ERROR, "iPolicyIdToCheck == USHRT_MAX.");
      *pdwError = ERR_MIRELUND_NO_FREE_GROUP_ID;
      return false;
    }
    *pwGroupId = static_cast<WORD>(nCandidate);
    return exportentry::Succeed(site, pdwError);
  });
}

// Checks the name, writes the MySQL row, returns the pooled handle and then mirrors the row into
// SQLite. If the mirror fails, the error is set to ERR_MIRELUND_INVALID_PARAM; the MySQL insert is
// not undone here.
bool WINAPI DBInsertGroup(ACGROUP_INFO* pGroup, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pGroup},
            exportentry::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
      return false;
    if (!AcceptMirrorableName(site, WideFieldText(pGroup->GroupName, 256), pdwError)) {
      return false;
    }
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    if (!InsertGroupToMySql(handle.get(), pGroup, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "InsertGroupToMySql failed.");
      return false;
    }
    handle.Release();
    if (!UpdateSingleGroupInfoToSqliteDB(pGroup->GroupID, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "UpdateGroupsInfoToSqliteDB failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// Both pointer arguments are ignored; the call returns true once pdwError passes the entry check.
bool WINAPI DBGetGroupId(void*, void*, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, exportentry::kOpening.NullError("NULL == pdwError")))
      return false;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

// Like DBGetGroupId, this ignores both pointers and returns true once pdwError passes the entry
// check.
bool WINAPI DBSetGroupByName(void*, void*, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, exportentry::kOpening.NullError("NULL == pdwError")))
      return false;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

// The name is checked in its wide form and then converted to UTF-8 for MySQL. The error code tells
// the failure: ERR_MIRELUND_UTF8 for a failed conversion, ERR_MIRELUND_UPDATE for a MySQL
// exception, and ERR_MIRELUND_INVALID_PARAM for a refused move or a failed mirror. The mirror is
// keyed on wGroupId, not on pGroup->GroupID.
bool WINAPI DBSetGroupById(WORD wGroupId, ACGROUP_INFO* pGroup, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pGroup},
            exportentry::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
      return false;
    const std::u16string wstrName = WideFieldText(pGroup->GroupName, 256);
    if (!AcceptMirrorableName(site, wstrName, pdwError)) return false;
    std::string strName;
    if (!WideToUtf8(wstrName, strName)) {
      DBLOG_AS(site, DBLOG_ERROR, "ConvertWideCharToUTF8 failed.");
      *pdwError = ERR_MIRELUND_UTF8;
      return false;
    }
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      if (!RewriteGroup(site, handle.get(), wGroupId, *pGroup, strName, pdwError)) return false;
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Update failed. (Error => %s).", e.what());
      *pdwError = ERR_MIRELUND_UPDATE;
      return false;
    }
    handle.Release();
    if (!UpdateSingleGroupInfoToSqliteDB(wGroupId, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "UpdateGroupsInfoToSqliteDB failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

namespace {

// The MySQL part of DBDeleteGroup, in one transaction: clients of the
// deleted groups move to wNewHome (marked where their policy changes),
// then the groups' synchronised computers, administrator links and rows go.
void DeleteGroupsInMySql(CppMySqlDB* pHandle, const std::vector<WORD>& vtIds, WORD wNewHome,
                         std::string& strLastSql) {
  // strLastSql always holds the statement that is running, so that DBDeleteGroup can log it if an
  // exception is thrown.
  const std::string strIds = BuildIdListText(vtIds);
  mirelund_sql::SqlText bufSql;
  auto run = [&](const char* pszSql) {
    strLastSql = pszSql;
    pHandle->runStatement(pszSql);
  };
  strLastSql =
      bufSql.Format("select PolicyId from groups where GroupId=%d;", static_cast<int>(wNewHome));
  // The home group's policy is read before the transaction begins; the first update below compares
  // each deleted group's policy with it.
  const int nHomePolicy = pHandle->runScalar(strLastSql.c_str());

  dbscope::CMySqlTransaction transaction(pHandle);
  // This must run before the clients move. Its subquery selects by the deleted GroupIds, and after
  // the move those clients carry wNewHome instead. With a home policy of 2, clients of a deleted
  // group on policy 5 are marked, and clients of a group on policy 2 are not.
  run(bufSql.Format(
      "update client_master set policy_status=%d where GroupId IN (select GroupId from groups "
      "where PolicyId!=%d AND GroupId IN %s);",
      1, nHomePolicy, strIds.c_str()));
  run(bufSql.Format("update client_master set GroupId=%d where GroupId IN %s;",
                    static_cast<int>(wNewHome), strIds.c_str()));
  run(bufSql.Format("delete from clntsync where GroupId IN %s;", strIds.c_str()));

  // The GUIDs are read before the groups rows are deleted, because group_info is reached only
  // through them.
  strLastSql = bufSql.Format("select GroupGUID from groups where GroupId IN %s;", strIds.c_str());
  DBLOG(DBLOG_DEBUG, "Query =%s", strLastSql.c_str());
  CppMySqlTable tbl = pHandle->runQuery(strLastSql.c_str());
  std::vector<std::string> vtGuids;
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    if (!tbl.fieldIsNull("GroupGUID")) vtGuids.push_back(tbl.fieldText("GroupGUID"));
  }
  // With no non-null GUID, the group_info delete is skipped and only an error is logged; the
  // groups rows are still deleted.
  if (vtGuids.empty()) {
    DBLOG(DBLOG_ERROR, "no groups for matching criteria.");
  } else {
    const char* pszSql = bufSql.Format("delete from group_info where GroupGUID IN %s;",
                                       BuildQuotedListText(vtGuids).c_str());
    DBLOG(DBLOG_DEBUG, "Query =%s", pszSql);
    run(pszSql);
  }
  run(bufSql.Format("delete from groups where GroupId IN %s;", strIds.c_str()));
  transaction.Commit();
}

}  // namespace

// Builds the list of the group and its descendants, picks where their clients go, changes MySQL in
// one transaction and then mirrors the deletion of every listed id into SQLite. The root and
// default groups are refused at entry.
bool WINAPI DBDeleteGroup(WORD wGroupId, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError,
                           !(wGroupId == kRootGroupId || wGroupId == kDefaultGroupId),
                           exportentry::kOpening.NullError("NULL == pdwError")
                               .Missing("Root & Default groups can't be deleted.")))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    std::vector<WORD> vtIds = {wGroupId};
    std::string strLastSql;
    try {
      if (!GetSubGroupsIDsForGroup(handle.get(), wGroupId, vtIds, 1)) {
        throw CppMySqlException("The subtree of the group could not be read.");
      }
      // Clients never land in the root group, nor in a group that goes too.
      WORD wNewHome = ReadGroupPlace(handle.get(), wGroupId).wParentId;
      // A parent of 9 becomes the new home. A root parent, or a parent that is itself in the
      // deleted list, sends the clients to the default group instead.
      if (wNewHome == kRootGroupId ||
          std::find(vtIds.begin(), vtIds.end(), wNewHome) != vtIds.end()) {
        wNewHome = kDefaultGroupId;
      }
      DeleteGroupsInMySql(handle.get(), vtIds, wNewHome, strLastSql);
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception:: %s).", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query:: %s).", strLastSql.c_str());
      *pdwError = ERR_MIRELUND_DELETE;
      return false;
    }
    handle.Release();
    // The mirror deletes every id in vtIds, including the descendants, not just wGroupId.
    if (!UpdateGroupsInfoToSqliteDB(vtIds, DB_ACTION_DELETE, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "UpdateGroupsInfoToSqliteDB failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
