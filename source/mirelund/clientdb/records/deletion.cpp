/*
 * Runs the side effects of a client's deletion on a handle the caller already holds: the
 * patch-scan clean-up and the update-manager detachment, then the OS-version statistics step read
 * from the client's clientos row. DoActionOnClientDeletion and RecordOsVersion return their
 * failures, while the clientdb wrappers only log them.
 */
#include "clientdb/records/deletion.h"

#include "clientdb/records/osstats.h"
#include "internal/internal.h"
#include "shared/textconv.h"
#include "shared/sqlformat.h"

namespace {

const size_t kOsVersionChars = 260;

}  // namespace

bool DoActionOnClientDeletion(const char* pcszGuid, CppMySqlDB* pHandle, DWORD* pdwError) {
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  if (pcszGuid == nullptr || pHandle == nullptr) {
    DBLOG(DBLOG_ERROR, "NULL == pcszGuid.");
    return false;
  }
  mirelund_sql::SqlText sql;
  // Tracks the statement being run, so the catch logs the one that threw; if the stored procedure
  // throws, the um_master update is not attempted.
  const char* pszSql = "";
  try {
    pszSql = sql.Format("CALL %s(%Q);", "pm_delete_patch_scan_by_client_id_pr", pcszGuid);
    pHandle->runStatement(pszSql);
    pszSql = sql.Format("update um_master set is_assoc_client=%d where guid =%Q;", 0, pcszGuid);
    pHandle->runStatement(pszSql);
  } catch (const mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Exception : %s", e.what());
    DBLOG(DBLOG_ERROR, "Query : %s", pszSql);
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

namespace clientdb {

void CleanUpDeletedClient(const mirelund_log::Site& site, const char* pszGuid, CppMySqlDB* pHandle,
                          DWORD* pdwError) {
  if (!DoActionOnClientDeletion(pszGuid, pHandle, pdwError))
    DBLOG_AS(site, DBLOG_ERROR, "DoActionOnClientDeletion Failed, Error : %lu.",
             static_cast<unsigned long>(*pdwError));
}

bool RecordOsVersion(const char* pszOsVersion, CppMySqlDB* pHandle, DWORD* pdwError) {
  if (pszOsVersion == nullptr) return true;
  // A zero-filled buffer; the conversion is limited to 260 wide characters.
  WCHAR wszOsVersion[kOsVersionChars] = {};
  if (!ConvertToWideChar(pszOsVersion, wszOsVersion, static_cast<int>(kOsVersionChars))) {
    DBLOG(DBLOG_WARN, "OS version does not fit %zu characters, not counted.", kOsVersionChars);
    return true;
  }
  return Int_DBAddOrvStatisticsData(wszOsVersion, pHandle, pdwError);
}

void RecordClientOsVersion(const mirelund_log::Site& site, const char* pszGuid, CppMySqlDB* pHandle,
                           DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  CppMySqlTable tbl =
      pHandle->runQuery(sql.Format("select * from clientos where guid=%Q;", pszGuid));
  if (tbl.numRows() == 0) return;
  tbl.setRow(0);
  // Only the first row's OsVersion is counted; fieldText's result is passed as it is, so a null
  // version is skipped by RecordOsVersion.
  if (!RecordOsVersion(tbl.fieldText("OsVersion"), pHandle, pdwError))
    DBLOG_AS(site, DBLOG_ERROR, "DBAddOrvStatisticsData failed (Error -> %lu). but not returning",
             static_cast<unsigned long>(*pdwError));
}

}  // namespace clientdb
