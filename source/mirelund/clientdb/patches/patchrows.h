// What the patch-store exports share: the opening checks of their list
// writes and reads, a logged query, and the catch of their statements.
#ifndef MIRELUND_CLIENTDB_PATCHROWS_H
#define MIRELUND_CLIENTDB_PATCHROWS_H

#include <platform/types.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "wrappers/CppMySql.h"

namespace clientdb {

// The opening of the list writes and reads: the entry line, then a null
// list or pdwError refused with one line and no code.
inline constexpr exportentry::ExportOpening kPatchOpening =
    exportentry::kOpening.Joint().Missing("invalid parameter", exportentry::kKeepError);

// A list write's checks: null vector or pdwError refused ("invalid
// parameter"), an empty vector gives 11.
template <typename Record>
bool AcceptRecords(const mirelund_log::Site& site, const std::vector<Record>* pvtRecords,
                   DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, {pvtRecords}, kPatchOpening)) return false;
  if (pvtRecords->empty()) {
    DBLOG_AS(site, DBLOG_ERROR, "no record present in input vector.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  return true;
}

// A list read's checks: null out pointer or pdwError refused, *ppOut
// cleared.
template <typename Out>
bool AcceptOut(const mirelund_log::Site& site, Out** ppOut, DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, {ppOut}, kPatchOpening)) return false;
  *ppOut = nullptr;
  return true;
}

// The vector free of both reads.
template <typename Record>
bool FreeRecords(const mirelund_log::Site& site, std::vector<Record>* pvtRecords) {
  DBLOG_AS(site, DBLOG_INFO, "Entry.");
  if (pvtRecords == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "NULL parameter(s) found.");
    return false;
  }
  delete pvtRecords;
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

// The query logged as "Query is (...)" and run; does a row exist?
bool QueryHasRow(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszSql);
// The statement logged as "Query is (...)" and run.
void RunLogged(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszSql);

// A count column: a decimal number, fractions cut off, kept within 0 and
// the largest DWORD; NULL or no number is 0.
DWORD CountFromText(const char* pszText);
int64_t Int64FromText(const char* pszText);

// Runs body(); a MySQL exception gives pszQueryFailed (one %s) with 9, any
// other pszOther with 1; false then.
template <typename Body>
bool CatchQueries(const mirelund_log::Site& site, DWORD* pdwError, const char* pszQueryFailed,
                  const char* pszOther, Body&& body) {
  try {
    return body();
  } catch (const mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, pszQueryFailed, e.what());
    *pdwError = ERR_MIRELUND_QUERY;
  } catch (const std::exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "%s (%s)", pszOther, e.what());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
  } catch (...) {
    DBLOG_AS(site, DBLOG_ERROR, "%s", pszOther);
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
  }
  return false;
}

// A list write: the checks of AcceptRecords, the open, then
// write(handle, record) for each record in order. No transaction: the
// records before a failing one stay written.
template <typename Record, typename Write>
bool WriteRecords(const mirelund_log::Site& site, std::vector<Record>* pvtRecords, DWORD* pdwError,
                  Write&& write) {
  if (!AcceptRecords(site, pvtRecords, pdwError)) return false;
  dbscope::CMySqlHandle handle;
  if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
  const bool bDone = CatchQueries(site, pdwError, "Query failed (Error -> %s)",
                                  "Query failed for universal exception.", [&] {
                                    for (const Record& rec : *pvtRecords) write(handle.get(), rec);
                                    return true;
                                  });
  return bDone && exportentry::Succeed(site, pdwError);
}

// A list read on an open handle: the query logged and run, no row gives
// 11; otherwise a new vector of read(tbl) for each row is handed out
// through *ppOut. Exceptions as CatchQueries.
template <typename Record, typename Read>
bool ReadRecords(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszSql,
                 std::vector<Record>** ppOut, DWORD* pdwError, Read&& read) {
  std::unique_ptr<std::vector<Record>> records;
  const bool bDone = CatchQueries(
      site, pdwError, "Query failed (Error -> %s)", "Universal exception caught.", [&] {
        DBLOG_AS(site, DBLOG_DEBUG, "Query is (%s)", pszSql);
        CppMySqlTable tbl = pHandle->runQuery(pszSql);
        if (tbl.numRows() == 0)
          return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                                   "No record exists...failed.");
        DBLOG_AS(site, DBLOG_DEBUG, "total records- %d.", tbl.numRows());
        records = std::make_unique<std::vector<Record>>();
        for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
          tbl.setRow(nRow);
          records->push_back(read(tbl));
        }
        return true;
      });
  if (!bDone) return false;
  *ppOut = records.release();
  return exportentry::Succeed(site, pdwError);
}

}  // namespace clientdb

#endif
