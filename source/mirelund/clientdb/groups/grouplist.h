// The frame the client lists of a part of the group tree share: the group
// ids they cover, and one query read into a new[] array handed out whole.
#ifndef MIRELUND_CLIENTDB_GROUPLIST_H
#define MIRELUND_CLIENTDB_GROUPLIST_H

#include <platform/types.h>

#include <memory>
#include <string>
#include <vector>

#include "clientdb/records/blocks.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "wrappers/CppMySql.h"

namespace clientdb {

// The ids of one group and, with bRecursive 1, all groups below it.
bool GroupWithSubGroups(CppMySqlDB* pHandle, WORD wGroupId, BYTE bRecursive,
                        std::vector<WORD>& vtGroupIds);

// The group ids a list covers: kind 0 the group *pId (with its subtree when
// bRecursive is 1), kind 1 the groups of the policy given by pId's value,
// kind 2 the synchronised groups; any other kind none. False when a query
// failed.
bool GroupIdsForKind(CppMySqlDB* pHandle, DWORD dwKind, const void* pId, BYTE bRecursive,
                     std::vector<WORD>& vtGroupIds);

// The rows of pszSql as a new array of T, each element filled by
// fill(tbl, element) (false stops the list), handed out with its count.
// No row: pszNoRow logged, 11; allocation: pszNewFailed logged, 1; a
// database exception: "Query failed (Error -> %s)", 9. On any failure the
// caller's array stays null and its count 0.
template <typename T, typename Fill>
bool ListRows(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszSql,
              const char* pszNewFailed, T** ppOut, DWORD* pdwCount, DWORD* pdwError, Fill&& fill) {
  std::unique_ptr<T[]> array;
  int nRows = 0;
  try {
    CppMySqlTable tbl = pHandle->runQuery(pszSql);
    DBLOG_AS(site, DBLOG_DEBUG, "After fetching table");
    nRows = tbl.numRows();
    if (nRows == 0)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s", "No record found.");
    array = NewArray<T>(static_cast<size_t>(nRows));
    if (!array)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s", pszNewFailed);
    for (int nRow = 0; nRow < nRows; ++nRow) {
      tbl.setRow(nRow);
      if (!fill(tbl, array[nRow])) {
        *pdwError = ERR_MIRELUND_QUERY;
        return false;
      }
    }
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Query failed (Error -> %s)",
                             e.what());
  }
  *ppOut = array.release();
  *pdwCount = static_cast<DWORD>(nRows);
  return true;
}

// The group and policy names of a joined row into wide fields of 256
// characters, each only when its column is not NULL.
void ReadWideNames(CppMySqlTable& tbl, void* pvGroupName, void* pvPolicyName);
// The same as UTF-8 copies of at most 255 bytes (never splitting a
// character).
void ReadUtf8Names(CppMySqlTable& tbl, char (&szGroupName)[256], char (&szPolicyName)[256]);

// Every part of a record: false, logged under site, when one fails.
bool ReadRecordEx(const mirelund_log::Site& site, CppMySqlTable& tbl, CLIENTTABLEREC_EX& rec);
// The console's reduced sets: the agent and AV parts, the OS platform and
// the names; bWithIPv6 as the action lists read them.
bool ReadRecordUtf(CppMySqlTable& tbl, CLIENTTABLEREC_UTF& rec, bool bWithIPv6);

// The release exports: a null pointer-to-pointer is refused; the array is
// deleted, the caller's pointer left as it is.
template <typename T>
bool DeleteArray(const mirelund_log::Site& site, T** ppArray) {
  DBLOG_AS(site, DBLOG_INFO, "Entry.");
  if (ppArray == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "NULL parameter(s) found.");
    DBLOG_AS(site, DBLOG_ERROR, "Exit.");
    return false;
  }
  delete[] * ppArray;
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace clientdb

#endif
