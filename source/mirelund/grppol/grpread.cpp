// Reading groups from MySQL `groups`: one group by id or GUID, the groups
// of a policy, the sub-groups of a group, a chosen set, and the release of
// the arrays handed out. No failed call hands out an array.
#include <memory>
#include <new>
#include <string>

#include "wrappers/CppSQLite3.h"
#include "shared/dblog.h"
#include "grppol/grppol.h"
#include "grppol/rows.h"
#include "grppol/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/domain.h"
#include "shared/sqlformat.h"
#include "grppol/id_lists.h"

using namespace grppol;

namespace {

// How the readers open: "Entry."; a null pdwError or a null argument
// refused with one line (and code 1 where it can be written).
constexpr exportentry::ExportOpening kReaderOpening =
    exportentry::kOpening.Joint().Missing("NULL parameter(s) found.");
// The same opening as kReaderOpening with the singular refusal text; only the two readers by
// policy id use it.
constexpr exportentry::ExportOpening kPolicyReaderOpening =
    exportentry::kOpening.Joint().Missing("NULL parameter found.");

// Runs a SELECT of the full group record and hands its rows out as a new
// array: 11 without a row, 1 when memory runs out, 9 on a query failure.
bool LoadGroupArray(CppMySqlDB* pHandle, const char* pszSql, ACGROUP_INFO** ppGroups,
                    DWORD* pdwCount, DWORD* pdwError) {
  // On every failure *ppGroups and *pdwCount are left as the caller set them; the callers reset
  // them to null and 0 beforehand.
  try {
    CppMySqlTable tbl = pHandle->runQuery(pszSql);
    const int nRows = tbl.numRows();
    if (nRows == 0) {
      DBLOG(DBLOG_ERROR, "No record found.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    // The trailing () value-initialises every record, so fields FillGroupInfo leaves alone read as
    // zero; nothrow new gives null instead of throwing, and the unique_ptr frees the array if a
    // fill throws.
    std::unique_ptr<ACGROUP_INFO[]> groups(new (std::nothrow) ACGROUP_INFO[nRows]());
    if (!groups) {
      DBLOG(DBLOG_ERROR, "new ACGROUP_INFO[iRowCount] failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    // The array is released to the caller only after every row is filled, so an exception in the
    // middle of the loop hands nothing out.
    for (int nRow = 0; nRow < nRows; ++nRow) {
      tbl.setRow(nRow);
      FillGroupInfo(tbl, &groups[nRow]);
    }
    *ppGroups = groups.release();
    *pdwCount = static_cast<DWORD>(nRows);
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// The first row of a SELECT of the full record into the caller's record.
bool LoadOneGroup(const char* pszSql, ACGROUP_INFO* pGroup, DWORD* pdwError) {
  // Opens its own pooled handle, so the single-group readers need none of their own.
  dbscope::CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  try {
    CppMySqlTable tbl = handle.get()->runQuery(pszSql);
    if (tbl.numRows() == 0) {
      DBLOG(DBLOG_ERROR, "No record found.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    tbl.setRow(0);
    // Filled into a local copy first: *pGroup is written only once the whole row has been read, so
    // a throw inside FillGroupInfo leaves the caller's record untouched.
    ACGROUP_INFO group = {};
    FillGroupInfo(tbl, &group);
    *pGroup = group;
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// The policy's groups but the root, in their short form, handed out as a
// new array: 11 without a row, 1 when memory runs out.
bool LoadLimitedGroups(const mirelund_log::Site& site, CppMySqlDB* pHandle, WORD wPolicyId,
                       ACGROUP_LIMITED_INFO** ppGroups, DWORD* pdwCount, DWORD* pdwError) {
  // The GroupId!= condition leaves out the root group even when its PolicyId matches.
  mirelund_sql::SqlText bufSql;
  const char* pszSql = bufSql.Format("SELECT * from groups WHERE PolicyId = %d AND GroupId!=%d;",
                                     static_cast<int>(wPolicyId), static_cast<int>(kRootGroupId));
  DBLOG_AS(site, DBLOG_DEBUG, "Query is =%s", pszSql);
  // There is no try here: exceptions from runQuery reach the caller, which turns them into
  // ERR_MIRELUND_QUERY.
  CppMySqlTable tbl = pHandle->runQuery(pszSql);
  const int nRows = tbl.numRows();
  DBLOG_AS(site, DBLOG_DEBUG, "Query executed rows.=%d", nRows);
  if (nRows == 0) {
    DBLOG_AS(site, DBLOG_ERROR, "No record found.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  // nothrow new yields null instead of throwing; the unique_ptr frees the array if a later step
  // throws.
  std::unique_ptr<ACGROUP_LIMITED_INFO[]> groups(new (std::nothrow) ACGROUP_LIMITED_INFO[nRows]());
  if (!groups) {
    DBLOG_AS(site, DBLOG_ERROR, "new ACGROUP_LIMITED_INFO[iRowCount] failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  for (int nRow = 0; nRow < nRows; ++nRow) {
    DBLOG_AS(site, DBLOG_DEBUG, "iLoop.=%d", nRow);
    tbl.setRow(nRow);
    groups[nRow].GroupID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("GroupID")));
    groups[nRow].ParentGrpID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("ParentGrpID")));
    // A NULL GroupName is skipped rather than converted; the value-initialised field then reads as
    // an empty string.
    if (!tbl.fieldIsNull("GroupName")) {
      Utf8ToWideField(tbl.fieldText("GroupName"), groups[nRow].GroupName, 256);
    }
  }
  *ppGroups = groups.release();
  *pdwCount = static_cast<DWORD>(nRows);
  return true;
}

}  // namespace

bool WINAPI DBGetGroupsByPolicyId(WORD wPolicyId, ACGROUP_INFO** ppGroups, DWORD* pdwCount,
                                  DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppGroups, pdwCount}, kPolicyReaderOpening))
      return false;
    *ppGroups = nullptr;
    *pdwCount = 0;
    // The outputs were reset just above, after the argument check, so every later failure leaves
    // null and 0 behind.
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    mirelund_sql::SqlText bufSql;
    // kSelectGroupsByPolicy is formatted with the policy id and kRootGroupId, the same pair that
    // LoadLimitedGroups uses.
    const bool bResult =
        LoadGroupArray(handle.get(),
                       bufSql.Format(kSelectGroupsByPolicy, static_cast<int>(wPolicyId),
                                     static_cast<int>(kRootGroupId)),
                       ppGroups, pdwCount, pdwError);
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return bResult;
  });
}

bool WINAPI DBGetLimitedGroupsInfoByPolicyId(WORD wPolicyId, ACGROUP_LIMITED_INFO** ppGroups,
                                             DWORD* pdwCount, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppGroups, pdwCount}, kPolicyReaderOpening))
      return false;
    *ppGroups = nullptr;
    *pdwCount = 0;
    dbscope::CMySqlHandle handle;
    // Opens without the pooled helper, and any open failure is reported as ERR_MIRELUND_DB_OPEN,
    // whatever Open wrote.
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed.");
      *pdwError = ERR_MIRELUND_DB_OPEN;
      return false;
    }
    try {
      // LoadLimitedGroups has no handler of its own, so its query exceptions land in this catch.
      if (!LoadLimitedGroups(site, handle.get(), wPolicyId, ppGroups, pdwCount, pdwError))
        return false;
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBGetGroupDetails(WORD wGroupId, ACGROUP_INFO* pGroup, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // No handle is opened here; LoadOneGroup opens one for the single query.
    if (!exportentry::Open(site, pdwError, {pGroup}, kReaderOpening)) return false;
    mirelund_sql::SqlText bufSql;
    const bool bResult =
        LoadOneGroup(bufSql.Format(kSelectGroupById, static_cast<int>(wGroupId)), pGroup, pdwError);
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return bResult;
  });
}

bool WINAPI DBGetGroupDetailsByGroupGUID(const char* pcszGuid, ACGROUP_INFO* pGroup,
                                         DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // Both the GUID text and the result record must be non-null; the GUID is formatted straight
    // into kSelectGroupByGuid.
    if (!exportentry::Open(site, pdwError, {pcszGuid, pGroup}, kReaderOpening)) return false;
    mirelund_sql::SqlText bufSql;
    const bool bResult =
        LoadOneGroup(bufSql.Format(kSelectGroupByGuid, pcszGuid), pGroup, pdwError);
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return bResult;
  });
}

// Works in two steps on one pooled handle: GetSubGroupsIDsForGroup collects the ids, then one
// query loads their full records. Example: group 5 has children 7 and 9, and 7 has child 12; with
// bRecursive 1 the ids are 7, 12, 9, and the second query uses the list (7,12,9).
bool WINAPI DBGetSubGroupsForGroup(WORD wGroupId, BYTE bRecursive, ACGROUP_INFO** ppGroups,
                                   DWORD* pdwCount, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppGroups, pdwCount}, kReaderOpening.EndLine("Exit.")))
      return false;
    *ppGroups = nullptr;
    *pdwCount = 0;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    std::vector<WORD> vtIds;
    // Only a failure of the first level's query reaches here; a deeper failure in a recursive walk
    // is logged, and that subtree is simply absent.
    if (!GetSubGroupsIDsForGroup(handle.get(), wGroupId, vtIds, bRecursive)) {
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    // Checked before the list is built because an empty id list gives an empty text, which cannot
    // fill the IN condition.
    if (vtIds.empty()) {
      DBLOG_AS(site, DBLOG_INFO, "Sub groups count is zero.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    mirelund_sql::SqlText bufSql;
    const bool bResult = LoadGroupArray(
        handle.get(), bufSql.Format(kSelectGroupsByIdList, BuildIdListText(vtIds).c_str()),
        ppGroups, pdwCount, pdwError);
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return bResult;
  });
}

// Takes no pdwError, so RunExport gets nullptr; the limited-info array below is released the same
// way.
bool WINAPI DBFreeGroupArray(ACGROUP_INFO** ppGroups) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    return exportlist::FreeArray(site, ppGroups, "NULL parameter(s) found.");
  });
}

bool WINAPI DBFreeLimitedGroupsInfoArray(ACGROUP_LIMITED_INFO** ppGroups) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    return exportlist::FreeArray(site, ppGroups, "NULL parameter(s) found.");
  });
}

bool WINAPI GetGroupDetailsByGroupIDs(std::vector<WORD>* pvtGroupIDs,
                                      std::vector<ACGROUP_BASIC_INFO>* pvtGroups, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pvtGroupIDs, pvtGroups}, kReaderOpening)) return false;
    // An empty list is refused with ERR_MIRELUND_INVALID_PARAM, since its list text would be
    // empty.
    if (pvtGroupIDs->empty()) {
      DBLOG_AS(site, DBLOG_ERROR, "pvtGroupIDs is empty.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    // Cleared before the handle opens, so every failure leaves the caller's vector empty.
    pvtGroups->clear();
    const std::string strGroupList = BuildIdListText(*pvtGroupIDs);
    dbscope::CMySqlHandle handle;
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed. Error (%lu).",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    try {
      mirelund_sql::SqlText bufSql;
      CppMySqlTable tbl = handle.get()->runQuery(
          bufSql.Format("SELECT * FROM groups WHERE GroupId IN %s;", strGroupList.c_str()));
      // Ids without a row are simply absent; the export fails with ERR_MIRELUND_NO_RECORD only
      // when none of them matched.
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      std::vector<ACGROUP_BASIC_INFO> vtGroups(static_cast<size_t>(tbl.numRows()));
      for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
        tbl.setRow(nRow);
        vtGroups[nRow] = ACGROUP_BASIC_INFO{};
        FillGroupBasicInfo(tbl, &vtGroups[nRow]);
      }
      // Rows are collected in a local vector and swapped in only after all were filled, so a throw
      // leaves the cleared output empty.
      pvtGroups->swap(vtGroups);
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception: %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
