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

const char kProcInsertUpdErrInfo[] = "pr_insert_clntav_upderrinfo";
// client_status bit of a client marked deleted.

struct FreeDeleter {
  void operator()(UPDATE_CLIENT_INFO* p) const { std::free(p); }
};
using UpdateClientArray = std::unique_ptr<UPDATE_CLIENT_INFO, FreeDeleter>;

// The caller's fixed field up to its terminator or its end, whichever
// comes first.
std::u16string BoundedWide(const void* pvField, size_t cchField) {
  std::u16string wstrText(cchField, u'\0');
  std::memcpy(&wstrText[0], pvField, cchField * sizeof(WCHAR));
  return wstrText.substr(0, wstrText.find(u'\0'));
}

// Fills one record from the current row; false only when a reader refuses.
bool ReadUpdateClient(CppMySqlTable& tbl, UPDATE_CLIENT_INFO* pInfo) {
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

}  // namespace

// The bodies of the exports, under the exports' own names so that their
// lines carry them; the exports below run them inside GuardedExport.
namespace unguarded {

bool DBSetAVUpdateErrorInfo(const char* pszClientGuid, const AV_UPDATE_ERROR_INFO* pInfo,
                            DWORD* pdwError) {
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, {pszClientGuid, pInfo},
          exportentry::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
    return false;
  std::string strFileInfo;
  if (!ConvertWStringToUTF8(BoundedWide(pInfo->fileinfo, sizeof(pInfo->fileinfo) / sizeof(WCHAR)),
                            strFileInfo)) {
    DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8 failed.");
    *pdwError = ERR_MIRELUND_UTF8;
    return false;
  }
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed.");
    return false;
  }
  mirelund_sql::SqlText sql;
  const char* pszSql = sql.Format("CALL %s(%Q, %d, %d, %Q);", kProcInsertUpdErrInfo, pszClientGuid,
                                  static_cast<int>(pInfo->avupderror),
                                  static_cast<int>(pInfo->winerror), strFileInfo.c_str());
  try {
    const int nRows = mysql.get()->runStatement(pszSql);
    DBLOG(DBLOG_DEBUG, "Query is: %s", pszSql);
    DBLOG(DBLOG_DEBUG, "no of rows effected: %d", nRows);
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "MySQL Exception:(Error => %s).", e.what());
    DBLOG(DBLOG_ERROR, "Query: %s", pszSql);
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool DBGetUpdateClientInfo(const DWORD* pdwClientTypeMask, UPDATE_CLIENT_INFO** ppInfo,
                           DWORD* pdwCount, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pdwClientTypeMask, ppInfo, pdwCount},
                         exportentry::kOpening.NullError("pdwError == NULL.")
                             .Preset()
                             .Missing("Invalid parameter.")))
    return false;
  *ppInfo = nullptr;
  *pdwCount = 0;

  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed.");
    return false;
  }
  mirelund_sql::SqlText cond;
  mirelund_sql::SqlText sql;
  const char* pszSql = sql.Format(
      "select * from client_master, clientav, clientav_upderrinfo where (%s AND "
      "client_master.client_status & %d != %d) AND client_master.guid = clientav.guid and "
      "client_master.guid = clientav_upderrinfo.guid;",
      cond.Format("%s.%s & %u", "client_master", "client_type", *pdwClientTypeMask),
      kClientStatusDeleted, kClientStatusDeleted);
  DBLOG(DBLOG_DEBUG, "bufSql: %s", pszSql);
  try {
    CppMySqlTable tbl = mysql.get()->runQuery(pszSql);
    const int nRows = tbl.numRows();
    if (nRows == 0) {
      DBLOG(DBLOG_INFO, "NO record found. Exit.");
      DBLOG(DBLOG_ERROR, "Query (%s)", pszSql);
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return true;
    }
    DBLOG(DBLOG_INFO, "Clients Found: %d", nRows);
    UpdateClientArray array(
        static_cast<UPDATE_CLIENT_INFO*>(AllocRecordArray(nRows, sizeof(UPDATE_CLIENT_INFO))));
    if (!array) {
      DBLOG(DBLOG_ERROR, "malloc failed.");
      return false;
    }
    for (int i = 0; i < nRows; ++i) {
      tbl.setRow(i);
      if (!ReadUpdateClient(tbl, array.get() + i)) return false;
    }
    *ppInfo = array.release();
    *pdwCount = static_cast<DWORD>(nRows);
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Err -> %s)", e.what());
    DBLOG(DBLOG_ERROR, "Query (%s)", pszSql);
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool MysqlExecuteGivenCommand(const char* pszCommand, DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry...");
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pszCommand},
                         exportentry::kOpening.Entry(exportentry::kNoEntry)
                             .NullError("NULL == pdwError")
                             .Preset()
                             .Missing("pszCommand is empty.")))
    return false;
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed, Error: %lu.", *pdwError);
    return false;
  }
  mirelund_sql::SqlText sql;
  const char* pszSql = sql.Format("%s", pszCommand);
  DBLOG(DBLOG_DEBUG, "Query: %s", pszSql);
  try {
    mysql.get()->runStatement(pszSql);
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "MySQL Exception: %s", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI DBSetAVUpdateErrorInfo(const char* pszClientGuid, const AV_UPDATE_ERROR_INFO* pInfo,
                                   DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBSetAVUpdateErrorInfo(pszClientGuid, pInfo, pdwError);
  });
}

bool WINAPI DBGetUpdateClientInfo(const DWORD* pdwClientTypeMask, UPDATE_CLIENT_INFO** ppInfo,
                                  DWORD* pdwCount, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBGetUpdateClientInfo(pdwClientTypeMask, ppInfo, pdwCount, pdwError);
  });
}

namespace unguarded {

bool DBFreeUpdateClientInfo(UPDATE_CLIENT_INFO* pInfo) {
  if (pInfo == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  std::free(pInfo);
  return true;
}

}  // namespace unguarded

bool WINAPI DBFreeUpdateClientInfo(UPDATE_CLIENT_INFO* pInfo) {
  return RunExport({__func__}, nullptr, [&] { return unguarded::DBFreeUpdateClientInfo(pInfo); });
}

bool WINAPI MysqlExecuteGivenCommand(const char* pszCommand, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError,
                       [&] { return unguarded::MysqlExecuteGivenCommand(pszCommand, pdwError); });
}
