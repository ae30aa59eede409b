// The steps the exports of this library share: opening the pooled MySQL
// connection, reading result rows into a vector, handing a finished result
// out, and the free export that takes it back. Lines logged here carry the export's place
// (DBLOG_HERE at the call), so they read as the export's own.
#ifndef MIRELUND_EXPORTLIST_H
#define MIRELUND_EXPORTLIST_H

#include <platform/types.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "shared/dbscope.h"
#include "wrappers/CppMySql.h"
#include "shared/dblog.h"
#include "internal/dbhandles.h"
#include "internal/internal.h"

namespace exportlist {

// Opens the pooled connection; a failure is logged as "OpenMySQLDatabase
// failed." and pdwError keeps the pool's code.
inline bool OpenPooled(const mirelund_log::Site& site, dbscope::CMySqlHandle& handle,
                       DWORD* pdwError) {
  if (handle.Open(pdwError)) return true;
  DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed.");
  return false;
}

// Appends one item per row of tbl, each filled by fill(tbl, item) from a
// value-initialised T. A fill that returns bool stops the reading at its
// first false; the result is then false and the failed item is not added.
template <typename T, typename Fill>
bool ReadRows(CppMySqlTable& tbl, std::vector<T>& vt, Fill&& fill) {
  for (int i = 0; i < tbl.numRows(); ++i) {
    tbl.setRow(i);
    T item{};
    if constexpr (std::is_same_v<decltype(fill(tbl, item)), bool>) {
      if (!fill(tbl, item)) return false;
    } else {
      fill(tbl, item);
    }
    vt.push_back(item);
  }
  return true;
}

// The successful end of a getter: the result goes to the caller, the code
// becomes success, the pooled connection goes back and "Exit." is logged.
template <typename T>
bool HandOut(const mirelund_log::Site& site, std::unique_ptr<T>& pResult, T** ppOut,
             dbscope::CMySqlHandle& mysql, DWORD* pdwError) {
  *ppOut = pResult.release();
  *pdwError = ERR_MIRELUND_SUCCESS;
  mysql.Release();
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

// The free export of a record or a list a getter allocated with new: a null
// pointer is refused with pszNullMessage logged as an error.
template <typename T>
bool FreeResult(const mirelund_log::Site& site, T* pResult, const char* pszNullMessage) {
  if (pResult == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "%s", pszNullMessage);
    return false;
  }
  delete pResult;
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

// The free export of an array a getter allocated with new[], taken through
// the caller's pointer, which is cleared. A null pointer is refused with
// pszNullMessage and "Exit." logged as errors.
template <typename T>
bool FreeArray(const mirelund_log::Site& site, T** ppArray, const char* pszNullMessage) {
  if (ppArray == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "%s", pszNullMessage);
    DBLOG_AS(site, DBLOG_ERROR, "Exit.");
    return false;
  }
  delete[] *ppArray;
  *ppArray = nullptr;
  return true;
}

}  // namespace exportlist

#endif
