// What the remote-install exports share: the table checks, the reading of
// an rminst_clients row and the logging catch of their writes.
#ifndef MIRELUND_CLIENTDB_RMINSTROWS_H
#define MIRELUND_CLIENTDB_RMINSTROWS_H

#include <platform/types.h>

#include <string>

#include "clientdb/rminst.h"
#include "clientdb/util.h"
#include "shared/dblog.h"
#include "wrappers/CppMySql.h"

namespace clientdb {

// True when the table holds a row. A missing table gives false with the 4
// of the table test, an empty one false with dwEmptyCode; pszMessage is
// logged in both cases.
bool RmTablePresent(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszTable,
                    const char* pszMessage, DWORD dwEmptyCode, DWORD* pdwError);

// The columns of the current row shared by both lists (NULL gives 0 or an
// empty text).
void ReadRmClientInfo(CppMySqlTable& tbl, RMINST_CLIENT_INFO& info);

// The single 64-bit number of "select last_insert_id();".
int64_t LastInsertId(CppMySqlDB* pHandle);

// Runs body(strLast) where strLast holds the statement being run (as it may
// be logged); a MySQL exception logs pszFailed (one %s) and "Query: ..."
// and gives 7. A transaction the body holds rolls back as it unwinds.
template <typename Body>
bool CatchRmWrite(const mirelund_log::Site& site, DWORD* pdwError, const char* pszFailed,
                  const char* pszQueryLine, Body&& body) {
  std::string strLast;
  try {
    return body(strLast);
  } catch (const mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, pszFailed, e.what());
    DBLOG_AS(site, DBLOG_ERROR, pszQueryLine, strLast.c_str());
    *pdwError = kErrUpdate;
    return false;
  }
}

}  // namespace clientdb

#endif
