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

// True (with a log line and code 1 where it can be written) when one of the
// pointers is null.
bool RefuseNulls(std::initializer_list<const void*> pointers, DWORD* pdwError,
                 const char* pszMessage) {
  bool bNull = pdwError == nullptr;
  for (const void* p : pointers) bNull = bNull || p == nullptr;
  if (!bNull) return false;
  DBLOG(DBLOG_ERROR, "%s", pszMessage);
  if (pdwError != nullptr) *pdwError = ERR_MIRELUND_INVALID_PARAM;
  return true;
}

// Runs a SELECT of the full group record and hands its rows out as a new
// array: 11 without a row, 1 when memory runs out, 9 on a query failure.
bool LoadGroupArray(CppMySqlDB* pHandle, const char* pszSql, ACGROUP_INFO** ppGroups,
                    DWORD* pdwCount, DWORD* pdwError) {
  try {
    CppMySqlTable tbl = pHandle->runQuery(pszSql);
    const int nRows = tbl.numRows();
    if (nRows == 0) {
      DBLOG(DBLOG_ERROR, "No record found.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    std::unique_ptr<ACGROUP_INFO[]> groups(new (std::nothrow) ACGROUP_INFO[nRows]());
    if (!groups) {
      DBLOG(DBLOG_ERROR, "new ACGROUP_INFO[iRowCount] failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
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

}  // namespace

namespace unguarded {

bool DBGetGroupsByPolicyId(WORD wPolicyId, ACGROUP_INFO** ppGroups, DWORD* pdwCount,
                                  DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (RefuseNulls({ppGroups, pdwCount}, pdwError, "NULL parameter found.")) return false;
  *ppGroups = nullptr;
  *pdwCount = 0;
  dbscope::CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  mirelund_sql::SqlText bufSql;
  const bool bResult =
      LoadGroupArray(handle.get(),
                     bufSql.Format(kSelectGroupsByPolicy, static_cast<int>(wPolicyId),
                                   static_cast<int>(kRootGroupId)),
                     ppGroups, pdwCount, pdwError);
  DBLOG(DBLOG_INFO, "Exit.");
  return bResult;
}

}  // namespace unguarded

bool WINAPI DBGetGroupsByPolicyId(WORD wPolicyId, ACGROUP_INFO** ppGroups, DWORD* pdwCount,
                                  DWORD* pdwError) {
  return RunExport({__func__}, pdwError, [&] {
    return unguarded::DBGetGroupsByPolicyId(wPolicyId, ppGroups, pdwCount, pdwError);
  });
}

namespace unguarded {

bool DBGetLimitedGroupsInfoByPolicyId(WORD wPolicyId, ACGROUP_LIMITED_INFO** ppGroups,
                                             DWORD* pdwCount, DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (RefuseNulls({ppGroups, pdwCount}, pdwError, "NULL parameter found.")) return false;
  *ppGroups = nullptr;
  *pdwCount = 0;
  dbscope::CMySqlHandle handle;
  if (!handle.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed.");
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  try {
    mirelund_sql::SqlText bufSql;
    const char* pszSql = bufSql.Format("SELECT * from groups WHERE PolicyId = %d AND GroupId!=%d;",
                                       static_cast<int>(wPolicyId), static_cast<int>(kRootGroupId));
    DBLOG(DBLOG_DEBUG, "Query is =%s", pszSql);
    CppMySqlTable tbl = handle.get()->runQuery(pszSql);
    const int nRows = tbl.numRows();
    DBLOG(DBLOG_DEBUG, "Query executed rows.=%d", nRows);
    if (nRows == 0) {
      DBLOG(DBLOG_ERROR, "No record found.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    std::unique_ptr<ACGROUP_LIMITED_INFO[]> groups(new (std::nothrow)
                                                       ACGROUP_LIMITED_INFO[nRows]());
    if (!groups) {
      DBLOG(DBLOG_ERROR, "new ACGROUP_LIMITED_INFO[iRowCount] failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    for (int nRow = 0; nRow < nRows; ++nRow) {
      DBLOG(DBLOG_DEBUG, "iLoop.=%d", nRow);
      tbl.setRow(nRow);
      groups[nRow].GroupID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("GroupID")));
      groups[nRow].ParentGrpID = static_cast<WORD>(ParseInt64Text(tbl.fieldText("ParentGrpID")));
      if (!tbl.fieldIsNull("GroupName")) {
        Utf8ToWideField(tbl.fieldText("GroupName"), groups[nRow].GroupName, 256);
      }
    }
    *ppGroups = groups.release();
    *pdwCount = static_cast<DWORD>(nRows);
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI DBGetLimitedGroupsInfoByPolicyId(WORD wPolicyId, ACGROUP_LIMITED_INFO** ppGroups,
                                             DWORD* pdwCount, DWORD* pdwError) {
  return RunExport({__func__}, pdwError, [&] {
    return unguarded::DBGetLimitedGroupsInfoByPolicyId(wPolicyId, ppGroups, pdwCount, pdwError);
  });
}

namespace unguarded {

bool DBGetGroupDetails(WORD wGroupId, ACGROUP_INFO* pGroup, DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (RefuseNulls({pGroup}, pdwError, "NULL parameter(s) found.")) return false;
  mirelund_sql::SqlText bufSql;
  const bool bResult =
      LoadOneGroup(bufSql.Format(kSelectGroupById, static_cast<int>(wGroupId)), pGroup, pdwError);
  DBLOG(DBLOG_INFO, "Exit.");
  return bResult;
}

}  // namespace unguarded

bool WINAPI DBGetGroupDetails(WORD wGroupId, ACGROUP_INFO* pGroup, DWORD* pdwError) {
  return RunExport({__func__}, pdwError,
                   [&] { return unguarded::DBGetGroupDetails(wGroupId, pGroup, pdwError); });
}

namespace unguarded {

bool DBGetGroupDetailsByGroupGUID(const char* pcszGuid, ACGROUP_INFO* pGroup,
                                         DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (RefuseNulls({pcszGuid, pGroup}, pdwError, "NULL parameter(s) found.")) return false;
  mirelund_sql::SqlText bufSql;
  const bool bResult = LoadOneGroup(bufSql.Format(kSelectGroupByGuid, pcszGuid), pGroup, pdwError);
  DBLOG(DBLOG_INFO, "Exit.");
  return bResult;
}

}  // namespace unguarded

bool WINAPI DBGetGroupDetailsByGroupGUID(const char* pcszGuid, ACGROUP_INFO* pGroup,
                                         DWORD* pdwError) {
  return RunExport({__func__}, pdwError, [&] {
    return unguarded::DBGetGroupDetailsByGroupGUID(pcszGuid, pGroup, pdwError);
  });
}

namespace unguarded {

bool DBGetSubGroupsForGroup(WORD wGroupId, BYTE bRecursive, ACGROUP_INFO** ppGroups,
                                   DWORD* pdwCount, DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (RefuseNulls({ppGroups, pdwCount}, pdwError, "NULL parameter(s) found.")) {
    DBLOG(DBLOG_ERROR, "Exit.");
    return false;
  }
  *ppGroups = nullptr;
  *pdwCount = 0;
  dbscope::CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  std::vector<WORD> vtIds;
  if (!GetSubGroupsIDsForGroup(handle.get(), wGroupId, vtIds, bRecursive)) {
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  if (vtIds.empty()) {
    DBLOG(DBLOG_INFO, "Sub groups count is zero.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  mirelund_sql::SqlText bufSql;
  const bool bResult = LoadGroupArray(
      handle.get(), bufSql.Format(kSelectGroupsByIdList, BuildIdListText(vtIds).c_str()), ppGroups,
      pdwCount, pdwError);
  DBLOG(DBLOG_INFO, "Exit.");
  return bResult;
}

}  // namespace unguarded

bool WINAPI DBGetSubGroupsForGroup(WORD wGroupId, BYTE bRecursive, ACGROUP_INFO** ppGroups,
                                   DWORD* pdwCount, DWORD* pdwError) {
  return RunExport({__func__}, pdwError, [&] {
    return unguarded::DBGetSubGroupsForGroup(wGroupId, bRecursive, ppGroups, pdwCount, pdwError);
  });
}

namespace unguarded {

bool DBFreeGroupArray(ACGROUP_INFO** ppGroups) {
  return exportlist::FreeArray(DBLOG_HERE, ppGroups, "NULL parameter(s) found.");
}

}  // namespace unguarded

bool WINAPI DBFreeGroupArray(ACGROUP_INFO** ppGroups) {
  return RunExport({__func__}, nullptr, [&] { return unguarded::DBFreeGroupArray(ppGroups); });
}

namespace unguarded {

bool DBFreeLimitedGroupsInfoArray(ACGROUP_LIMITED_INFO** ppGroups) {
  return exportlist::FreeArray(DBLOG_HERE, ppGroups, "NULL parameter(s) found.");
}

}  // namespace unguarded

bool WINAPI DBFreeLimitedGroupsInfoArray(ACGROUP_LIMITED_INFO** ppGroups) {
  return RunExport({__func__}, nullptr,
                   [&] { return unguarded::DBFreeLimitedGroupsInfoArray(ppGroups); });
}

namespace unguarded {

bool GetGroupDetailsByGroupIDs(std::vector<WORD>* pvtGroupIDs,
                                      std::vector<ACGROUP_BASIC_INFO>* pvtGroups,
                                      DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (RefuseNulls({pvtGroupIDs, pvtGroups}, pdwError, "NULL parameter(s) found.")) return false;
  if (pvtGroupIDs->empty()) {
    DBLOG(DBLOG_ERROR, "pvtGroupIDs is empty.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  pvtGroups->clear();
  const std::string strGroupList = BuildIdListText(*pvtGroupIDs);
  dbscope::CMySqlHandle handle;
  if (!handle.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed. Error (%lu).", static_cast<unsigned long>(*pdwError));
    return false;
  }
  try {
    mirelund_sql::SqlText bufSql;
    CppMySqlTable tbl = handle.get()->runQuery(
        bufSql.Format("SELECT * FROM groups WHERE GroupId IN %s;", strGroupList.c_str()));
    if (tbl.numRows() == 0) {
      DBLOG(DBLOG_ERROR, "No record found.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    std::vector<ACGROUP_BASIC_INFO> vtGroups(static_cast<size_t>(tbl.numRows()));
    for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
      tbl.setRow(nRow);
      vtGroups[nRow] = ACGROUP_BASIC_INFO{};
      FillGroupBasicInfo(tbl, &vtGroups[nRow]);
    }
    pvtGroups->swap(vtGroups);
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Exception: %s)", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI GetGroupDetailsByGroupIDs(std::vector<WORD>* pvtGroupIDs,
                                      std::vector<ACGROUP_BASIC_INFO>* pvtGroups,
                                      DWORD* pdwError) {
  return RunExport({__func__}, pdwError, [&] {
    return unguarded::GetGroupDetailsByGroupIDs(pvtGroupIDs, pvtGroups, pdwError);
  });
}
