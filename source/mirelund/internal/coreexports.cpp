// The MySQL exports of the core's face.
#include "internal/internal.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "internal/clientrows.h"
#include "shared/dblog.h"
#include "shared/domain.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "shared/recordarray.h"
#include "internal/dbhandles.h"
#include "shared/textconv.h"
#include "shared/sqlformat.h"

namespace {

// Stored procedure that InsertUpdateError calls with the guid, the two error codes and the file
// text, in that order.
const char kProcInsertUpdErrInfo[] = "pr_insert_clntav_upderrinfo";
// client_status bit of a client marked deleted.

struct FreeDeleter {
  // Pairs with the std::free in DBFreeUpdateClientInfo: the record array is one malloc'ed block.
  void operator()(UPDATE_CLIENT_INFO* p) const { std::free(p); }
};
using UpdateClientArray = std::unique_ptr<UPDATE_CLIENT_INFO, FreeDeleter>;

// The caller's fixed field up to its terminator or its end, whichever
// comes first.
std::u16string BoundedWide(const void* pvField, size_t cchField) {
  // All cchField units are copied, then cut at the first zero. find gives npos when there is none,
  // and substr(0, npos) keeps the whole field. Example: the units "ab\0x" give "ab".
  std::u16string wstrText(cchField, u'\0');
  std::memcpy(&wstrText[0], pvField, cchField * sizeof(WCHAR));
  return wstrText.substr(0, wstrText.find(u'\0'));
}

// Fills one record from the current row; false only when a reader refuses.
bool ReadUpdateClient(CppMySqlTable& tbl, UPDATE_CLIENT_INFO* pInfo) {
  // The agent and AV parts come from the same joined row, each through its own column table.
  if (!GetDataFromTable(tbl, TABLE_ID_CLIENTS, &pInfo->AgentInfo)) {
    DBLOG(DBLOG_ERROR, "GetDataFromTable for TABLE_ID_CLIENTS failed.");
    return false;
  }
  if (!GetDataFromTable(tbl, TABLE_ID_CLIENTAV, &pInfo->AVInfo)) {
    DBLOG(DBLOG_ERROR, "GetDataFromTable for TABLE_ID_CLIENTAV failed.");
    return false;
  }
  ReadUpdateErrorInfo(tbl, &pInfo->UpdErrInfo);
  return true;
}

// The client's update error through the stored procedure.
bool InsertUpdateError(const mirelund_log::Site& site, CppMySqlDB* pHandle,
                       const char* pszClientGuid, const AV_UPDATE_ERROR_INFO& info,
                       const std::string& strFileInfo, DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  // The guid and the file text go in through %Q; the procedure name is a fixed constant through
  // %s, and the two codes go in as ints.
  const char* pszSql = sql.Format("CALL %s(%Q, %d, %d, %Q);", kProcInsertUpdErrInfo, pszClientGuid,
                                  static_cast<int>(info.avupderror),
                                  static_cast<int>(info.winerror), strFileInfo.c_str());
  try {
    // The query and the row count are logged only after the statement ran; a failure logs the
    // query at error level instead.
    const int nRows = pHandle->runStatement(pszSql);
    DBLOG_AS(site, DBLOG_DEBUG, "Query is: %s", pszSql);
    DBLOG_AS(site, DBLOG_DEBUG, "no of rows effected: %d", nRows);
  } catch (const std::exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception:(Error => %s).", e.what());
    DBLOG_AS(site, DBLOG_ERROR, "Query: %s", pszSql);
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  return true;
}

// The records of the rows into a new malloc'ed array.
bool ReadUpdateClients(const mirelund_log::Site& site, CppMySqlTable& tbl, int nRows,
                       UPDATE_CLIENT_INFO** ppInfo, DWORD* pdwCount) {
  DBLOG_AS(site, DBLOG_INFO, "Clients Found: %d", nRows);
  // The unique_ptr frees the block on any early return or any exception from setRow or the
  // readers. release hands the block over only after every row is read, so ppInfo and pdwCount
  // change only on full success.
  UpdateClientArray array(
      static_cast<UPDATE_CLIENT_INFO*>(AllocRecordArray(nRows, sizeof(UPDATE_CLIENT_INFO))));
  if (!array) {
    DBLOG_AS(site, DBLOG_ERROR, "malloc failed.");
    return false;
  }
  for (int i = 0; i < nRows; ++i) {
    // Rows are read in order by index: with nRows 3, rows 0, 1 and 2 go into records 0, 1 and 2.
    tbl.setRow(i);
    if (!ReadUpdateClient(tbl, array.get() + i)) return false;
  }
  *ppInfo = array.release();
  *pdwCount = static_cast<DWORD>(nRows);
  return true;
}

// The clients of the type mask not marked deleted, with their AV and update
// error rows; none is a result with 11.
bool SelectUpdateClients(const mirelund_log::Site& site, CppMySqlDB* pHandle, DWORD dwTypeMask,
                         UPDATE_CLIENT_INFO** ppInfo, DWORD* pdwCount, DWORD* pdwError) {
  mirelund_sql::SqlText cond;
  mirelund_sql::SqlText sql;
  // The type test is a nonzero bitwise and; the status test keeps rows whose deleted bit is clear.
  // With mask 5 the condition reads client_master.client_type & 5. The three tables join on guid,
  // so a client without an AV row or an update error row is left out.
  const char* pszSql = sql.Format(
      "select * from client_master, clientav, clientav_upderrinfo where (%s AND "
      "client_master.client_status & %d != %d) AND client_master.guid = clientav.guid and "
      "client_master.guid = clientav_upderrinfo.guid;",
      cond.Format("%s.%s & %u", "client_master", "client_type", dwTypeMask), kClientStatusDeleted,
      kClientStatusDeleted);
  DBLOG_AS(site, DBLOG_DEBUG, "bufSql: %s", pszSql);
  try {
    CppMySqlTable tbl = pHandle->runQuery(pszSql);
    const int nRows = tbl.numRows();
    // No rows is not a failure: the call returns true with the no-record code, and ppInfo and
    // pdwCount stay as the caller preset them.
    if (nRows == 0) {
      DBLOG_AS(site, DBLOG_INFO, "NO record found. Exit.");
      DBLOG_AS(site, DBLOG_ERROR, "Query (%s)", pszSql);
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return true;
    }
    if (!ReadUpdateClients(site, tbl, nRows, ppInfo, pdwCount)) return false;
  } catch (const std::exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "Query failed (Err -> %s)", e.what());
    DBLOG_AS(site, DBLOG_ERROR, "Query (%s)", pszSql);
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  return exportentry::Succeed(site, pdwError);
}

// The caller's statement as it is.
bool RunCommand(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszCommand,
                DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  // The command is formatted through %s, so it runs exactly as given; its affected-row count is
  // dropped.
  const char* pszSql = sql.Format("%s", pszCommand);
  DBLOG_AS(site, DBLOG_DEBUG, "Query: %s", pszSql);
  try {
    pHandle->runStatement(pszSql);
  } catch (const std::exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception: %s", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  return true;
}

}  // namespace

// The file text is bounded and converted before a handle is taken, so a conversion failure returns
// with the UTF-8 error without touching MySQL.
bool WINAPI DBSetAVUpdateErrorInfo(const char* pszClientGuid, const AV_UPDATE_ERROR_INFO* pInfo,
                                   DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pszClientGuid, pInfo},
            exportentry::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
      return false;
    std::string strFileInfo;
    // The field's byte size divided by sizeof(WCHAR) gives its length in characters.
    if (!ConvertWStringToUTF8(BoundedWide(pInfo->fileinfo, sizeof(pInfo->fileinfo) / sizeof(WCHAR)),
                              strFileInfo)) {
      DBLOG_AS(site, DBLOG_ERROR, "ConvertWideCharToUTF8 failed.");
      *pdwError = ERR_MIRELUND_UTF8;
      return false;
    }
    dbscope::CMySqlHandle mysql;
    if (!mysql.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed.");
      return false;
    }
    if (!InsertUpdateError(site, mysql.get(), pszClientGuid, *pInfo, strFileInfo, pdwError))
      return false;
    return exportentry::Succeed(site, pdwError);
  });
}

// Both outputs are set to null and 0 right after the checks, so every later failure returns them
// that way.
bool WINAPI DBGetUpdateClientInfo(const DWORD* pdwClientTypeMask, UPDATE_CLIENT_INFO** ppInfo,
                                  DWORD* pdwCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pdwClientTypeMask, ppInfo, pdwCount},
                           exportentry::kOpening.NullError("pdwError == NULL.")
                               .Preset()
                               .Missing("Invalid parameter.")))
      return false;
    *ppInfo = nullptr;
    *pdwCount = 0;
    dbscope::CMySqlHandle mysql;
    if (!mysql.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed.");
      return false;
    }
    return SelectUpdateClients(site, mysql.get(), *pdwClientTypeMask, ppInfo, pdwCount, pdwError);
  });
}

// Frees an array from DBGetUpdateClientInfo in one call. A null pointer is logged and gives false,
// with no error code because there is no pdwError.
bool WINAPI DBFreeUpdateClientInfo(UPDATE_CLIENT_INFO* pInfo) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    if (pInfo == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "Invalid parameter.");
      return false;
    }
    std::free(pInfo);
    return true;
  });
}

// Runs a caller-given statement on a pooled handle; when the open fails, its code is logged with
// its value.
bool WINAPI MysqlExecuteGivenCommand(const char* pszCommand, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszCommand},
                           exportentry::kOpening.Entry(DBLOG_INFO, "Entry...")
                               .NullError("NULL == pdwError")
                               .Preset()
                               .Missing("pszCommand is empty.")))
      return false;
    dbscope::CMySqlHandle mysql;
    if (!mysql.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed, Error: %lu.",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    if (!RunCommand(site, mysql.get(), pszCommand, pdwError)) return false;
    return exportentry::Succeed(site, pdwError);
  });
}
