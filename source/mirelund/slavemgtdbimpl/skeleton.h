// The frame every consolidation operation runs in, written once:
//
//   ORV_EXPORT bool WINAPI DBDoSomething(const REQUEST* pReq, DWORD* pdwError) {
//     DBLOG(DBLOG_INFO, "Entry.");
//     if (!slavemgt::AcceptArguments(DBLOG_HERE, pdwError, {pReq}, "Invalid input to function."))
//       return false;                                  // error 1, logged at level 1
//     return slavemgt::WithPooledConnection(DBLOG_HERE, pdwError, ERR_MIRELUND_DB_OPEN,
//         [&](CppMySqlDB* pHandle) {
//           mirelund_sql::SqlText sql;
//           CppMySqlTable tbl = pHandle->runQuery(sql.Format("select ... %Q;", pReq->text));
//           if (tbl.numRows() == 0) return slavemgt::NoRecord(DBLOG_HERE, pdwError, "...");
//           ...                                        // fill the caller's result last
//           return true;                               // error 0, "Exit."
//         });
//   }
//
// - Lines are logged under the operation's own name (the site it passes):
//   "Entry." and "Exit." at level 2, failures at level 1.
// - A body returning false has set its code and logged its reason.
// - A MySQL++ exception ends the body as "Query failed (Error -> %s)" with
//   error 9 (or the operation's own QueryFailure); anything else thrown (a
//   failed allocation, a statement text that cannot be formatted) as "CPP
//   Exception generated." with error 1. Nothing crosses the library
//   boundary. What the body allocated for the caller is freed by the body's
//   own owners (std::unique_ptr), and the caller's out pointer is set only
//   once everything has succeeded.
// - The pooled connection goes back to the pool on every path, before
//   "Exit.".
// - Operations on a handle the caller already holds use Guard alone.
//
// Numbers are read from result texts with strtoull/strtoll (Unsigned64,
// Signed64); texts into fixed fields with CopyField, which cuts at the
// field less one byte without splitting a UTF-8 character.
#ifndef MIRELUND_SLAVEMGT_SKELETON_H
#define MIRELUND_SLAVEMGT_SKELETON_H

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"

namespace slavemgt {

using mirelund_log::Site;

// How an operation reports a MySQL++ exception: the line (one %s, the
// exception's text) and the code.
struct QueryFailure {
  const char* pszFormat;
  DWORD dwError;
};
inline constexpr QueryFailure kQueryFailed{"Query failed (Error -> %s)", ERR_MIRELUND_QUERY};

// For WithPooledConnection: a failed open keeps the pool's own code.
inline constexpr DWORD kPoolError = 0xFFFFFFFFu;

// Logging must not throw out of an exception handler.
void LogFailure(const Site& site, const char* pszFormat, const char* pszText) noexcept;

// Runs body() (returning bool); whatever it throws ends as false with the
// line and code described above. pdwError must not be null.
template <typename Body>
bool Guard(const Site& site, DWORD* pdwError, const QueryFailure& failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const mysqlpp::Exception& e) {
    LogFailure(site, failure.pszFormat, e.what());
    *pdwError = failure.dwError;
  } catch (...) {
    LogFailure(site, "%s", "CPP Exception generated.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
  }
  return false;
}

// Steps after the argument checks: takes a pooled connection ("OpenMySQLDatabase
// failed." and dwOpenError, or the pool's code with kPoolError), runs
// body(CppMySqlDB*) under Guard, gives the connection back, and on success
// sets error 0 and logs "Exit.".
template <typename Body>
bool WithPooledConnection(const Site& site, DWORD* pdwError, DWORD dwOpenError, Body&& body,
                          const QueryFailure& failure = kQueryFailed) noexcept {
  dbscope::CMySqlHandle mysql;
  bool bOpened = false;
  if (!Guard(site, pdwError, failure, [&] { return bOpened = mysql.Open(pdwError); })) {
    if (!bOpened) {
      LogFailure(site, "%s", "OpenMySQLDatabase failed.");
      if (dwOpenError != kPoolError) *pdwError = dwOpenError;
    }
    return false;
  }
  if (!Guard(site, pdwError, failure, [&] { return std::forward<Body>(body)(mysql.get()); }))
    return false;
  mysql.Release();
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

// The argument check: pdwError and every pointer given must be non-null.
// A null pdwError is only logged; otherwise the code becomes 1 (invalid
// argument) and stays so until the operation sets another.
bool AcceptArguments(const Site& site, DWORD* pdwError, std::initializer_list<const void*> args,
                     const char* pszMessage);

// A request text must end within its field, so that nothing past the
// record is read.
bool IsTerminated(const char* pszField, size_t cbField);

// No matching row: pszMessage logged, error 11. Always false.
bool NoRecord(const Site& site, DWORD* pdwError, const char* pszMessage);

// The column's value in the current row; 0 for SQL NULL or no number.
uint64_t Unsigned64(CppMySqlTable& tbl, const char* pszColumn);
// The same cut to 32 bits, for the counts of the records.
inline DWORD Unsigned32(CppMySqlTable& tbl, const char* pszColumn) {
  return static_cast<DWORD>(Unsigned64(tbl, pszColumn));
}
int64_t Signed64(CppMySqlTable& tbl, const char* pszColumn);
// The column's text into a fixed field (see above); SQL NULL leaves the
// field unchanged.
void CopyField(CppMySqlTable& tbl, const char* pszColumn, char* pszField, size_t cbField);

}  // namespace slavemgt

#endif
