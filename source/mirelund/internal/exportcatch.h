// The catch families of the export bodies that work on a pooled MySQL
// connection, each written once; the texts and codes are the export's own
// (QueryFailure). Lines are logged under the export's site. What escapes
// these still ends in RunExport (exportguard.h).
//
//   return exportentry::WithPooledConnection(DBLOG_HERE, pdwError, ERR_MIRELUND_DB_OPEN,
//       [&](CppMySqlDB* pHandle) {
//         ...                                        // false: code set, reason logged
//         return true;                               // error 0, "Exit."
//       });
#ifndef MIRELUND_EXPORTCATCH_H
#define MIRELUND_EXPORTCATCH_H

#include <mysql++.h>
#include <platform/types.h>

#include <string>
#include <utility>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "internal/dbhandles.h"
#include "wrappers/CppMySql.h"

namespace exportentry {

// How a body reports a MySQL++ exception: the line (one %s, the
// exception's text) and the code.
struct QueryFailure {
  const char* pszFormat;
  DWORD dwError;
};
inline constexpr QueryFailure kQueryFailed{"Query failed (Error -> %s)", ERR_MIRELUND_QUERY};

// For WithPooledConnection: a failed open keeps the pool's own code.
inline constexpr DWORD kPoolError = 0xFFFFFFFFu;

// Logging must not throw out of an exception handler.
inline void LogFailure(const mirelund_log::Site& site, const char* pszFormat,
                       const char* pszText) noexcept {
  try {
    DBLOG_AS(site, DBLOG_ERROR, pszFormat, pszText ? pszText : "");
  } catch (...) {
  }
}

// Runs body() (returning bool); a MySQL++ exception ends it as false with
// the failure's line and code, anything else thrown (a failed allocation,
// a statement text that cannot be formatted) as "CPP Exception generated."
// with error 1. pdwError must not be null.
template <typename Body>
bool Guard(const mirelund_log::Site& site, DWORD* pdwError, const QueryFailure& failure,
           Body&& body) noexcept {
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

// Runs body(strLast) where strLast holds the statement being run (as it may
// be logged); a MySQL++ exception logs pszFailed and pszQueryLine (one %s
// each: the exception's text, the statement) and gives dwError. A
// transaction the body holds rolls back as it unwinds.
template <typename Body>
bool CatchWrite(const mirelund_log::Site& site, DWORD* pdwError, DWORD dwError,
                const char* pszFailed, const char* pszQueryLine, Body&& body) {
  std::string strLast;
  try {
    return body(strLast);
  } catch (const mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, pszFailed, e.what());
    DBLOG_AS(site, DBLOG_ERROR, pszQueryLine, strLast.c_str());
    *pdwError = dwError;
    return false;
  }
}

// The steps of an export after its opening: takes a pooled connection
// ("OpenMySQLDatabase failed." and dwOpenError, or the pool's code with
// kPoolError), runs body(CppMySqlDB*) under Guard, gives the connection
// back, and on success sets error 0 and logs "Exit.".
template <typename Body>
bool WithPooledConnection(const mirelund_log::Site& site, DWORD* pdwError, DWORD dwOpenError,
                          Body&& body, const QueryFailure& failure = kQueryFailed) noexcept {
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

}  // namespace exportentry

#endif
