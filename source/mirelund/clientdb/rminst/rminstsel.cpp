// The outcome of remote installations, the removal of machines and of the
// credentials no pending work needs, and the connectivity check.
#include <ctime>
#include <string>

#include "clientdb/rminst/rminst.h"
#include "clientdb/rminst/rminstrows.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

constexpr DWORD kSelectAll = 1;
constexpr DWORD kSelectClientId = 2;
constexpr DWORD kSelectStatusMask = 3;
constexpr int kStatusDone = 2;
constexpr const char* kClientsMissing = "TABLE_NAME_RMINST_CLIENTS is empty or not exist.";
constexpr const char* kDropUnusedCredentials =
    "delete from rminst_credentials where cred_id NOT IN ( select cred_id from "
    "rminst_credential_map);";

// The checks the update and the delete share, up to the open handle.
bool OpenForSelector(const mirelund_log::Site& site, DWORD dwSelector, const void* pValue,
                     dbscope::CMySqlHandle& handle, DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, dwSelector == kSelectAll || pValue != nullptr,
                         exportentry::kOpening.Entry(exportentry::kNoEntry)
                             .NullError("NULL == pdwError")
                             .Missing("Invalid inputs.")))
    return false;
  return exportlist::OpenPooled(site, handle, pdwError) &&
         clientdb::TableHasRows(site, handle.get(), "rminst_clients", kClientsMissing,
                                ERR_MIRELUND_NO_RECORD, pdwError);
}

const char* UpdateSql(mirelund_sql::SqlText& sql, DWORD dwSelector, const void* pValue,
                      BYTE bADSync, DWORD dwStatus, DWORD dwErrorCode) {
  const long long llNow = static_cast<long long>(std::time(nullptr));
  const int nStatus = static_cast<int>(dwStatus);
  const int nError = static_cast<int>(dwErrorCode);
  switch (dwSelector) {
    case kSelectAll:
      return sql.Format(
          "update rminst_clients set install_status=%d, install_error_code=%d, "
          "updated_time=%lld where ad_sync_clients=%d;",
          nStatus, nError, llNow, static_cast<int>(bADSync));
    case kSelectClientId:
      return sql.Format(
          "update rminst_clients set install_status=%d, install_error_code=%d, "
          "updated_time=%lld where client_id=%lld;",
          nStatus, nError, llNow, static_cast<long long>(*static_cast<const int64_t*>(pValue)));
    case kSelectStatusMask:
      return sql.Format(
          "update rminst_clients set install_status=%d, install_error_code=%d, "
          "updated_time=%lld where install_status & %d != 0 AND ad_sync_clients=%d;",
          nStatus, nError, llNow, static_cast<int>(*static_cast<const DWORD*>(pValue)),
          static_cast<int>(bADSync));
    default:
      return nullptr;
  }
}

// The two deletes of a selector (links first), or false for another one.
bool DeleteSql(DWORD dwSelector, const void* pValue, BYTE bADSync, std::string& strLinks,
               std::string& strClients) {
  mirelund_sql::SqlText sql;
  const int nSync = bADSync;
  switch (dwSelector) {
    case kSelectAll:
      strLinks = sql.Format(
          "delete from rminst_credential_map where client_id IN ( select client_id from "
          "rminst_clients where ad_sync_clients =%d);",
          nSync);
      strClients = sql.Format("delete from rminst_clients where ad_sync_clients =%d;", nSync);
      return true;
    case kSelectClientId: {
      const long long llId = *static_cast<const int64_t*>(pValue);
      strLinks = sql.Format("delete from rminst_credential_map where client_id =%lld;", llId);
      strClients = sql.Format("delete from rminst_clients where client_id=%lld;", llId);
      return true;
    }
    case kSelectStatusMask: {
      const int nMask = static_cast<int>(*static_cast<const DWORD*>(pValue));
      strLinks = sql.Format(
          "delete from rminst_credential_map where client_id IN ( select client_id from "
          "rminst_clients where install_status & %d != 0 AND ad_sync_clients =%d);",
          nMask, nSync);
      strClients = sql.Format(
          "delete from rminst_clients where install_status & %d != 0 AND ad_sync_clients=%d;",
          nMask, nSync);
      return true;
    }
    default:
      return false;
  }
}

void RunAs(CppMySqlDB* pHandle, std::string& strLast, const std::string& strSql) {
  strLast = strSql;
  pHandle->runStatement(strSql.c_str());
}

namespace unguarded {

bool DBUpdateRmInstallationStatus(DWORD dwSelector, void* pValue, BYTE bADSync, DWORD dwStatus,
                                  DWORD* pdwError, DWORD dwErrorCode) {
  DBLOG(DBLOG_INFO, "Entry.");
  dbscope::CMySqlHandle handle;
  if (!OpenForSelector(DBLOG_HERE, dwSelector, pValue, handle, pdwError)) return false;
  mirelund_sql::SqlText sql;
  const char* pszSql = UpdateSql(sql, dwSelector, pValue, bADSync, dwStatus, dwErrorCode);
  if (pszSql == nullptr) {
    DBLOG(DBLOG_ERROR, "RM_INSTALL_FLAG_ALL is not valid.");
    return false;
  }
  DBLOG(DBLOG_DEBUG, "Query: %s", pszSql);
  return exportentry::CatchWrite(DBLOG_HERE, pdwError, clientdb::kErrUpdate,
                                 "MySQL Exception:(Error => %s).", "Query: %s",
                                 [&](std::string& strLast) {
                                   RunAs(handle.get(), strLast, pszSql);
                                   return exportentry::Succeed(DBLOG_HERE, pdwError);
                                 });
}

bool DBDeleteRmInstallData(DWORD dwSelector, void* pValue, BYTE bADSync, DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  dbscope::CMySqlHandle handle;
  if (!OpenForSelector(DBLOG_HERE, dwSelector, pValue, handle, pdwError)) return false;
  return exportentry::CatchWrite(
      DBLOG_HERE, pdwError, clientdb::kErrUpdate, "MySQL Exception:(Error => %s).", "Query: %s",
      [&](std::string& strLast) {
        strLast = "start transaction;";
        dbscope::CMySqlTransaction transaction(handle.get());
        std::string strLinks;
        std::string strClients;
        if (!DeleteSql(dwSelector, pValue, bADSync, strLinks, strClients)) {
          DBLOG(DBLOG_ERROR, "RM_INSTALL_FLAG_ALL is not valid.");
          return false;
        }
        RunAs(handle.get(), strLast, strLinks);
        RunAs(handle.get(), strLast, strClients);
        RunAs(handle.get(), strLast, kDropUnusedCredentials);
        strLast = "commit;";
        transaction.Commit();
        return exportentry::Succeed(DBLOG_HERE, pdwError);
      });
}

bool DBCleanRmInstallCredentials(DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {},
                         clientdb::kOpening.NullError("NULL == pdwError")))
    return false;
  dbscope::CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  CppMySqlDB* pHandle = handle.get();
  if (!clientdb::TableHasRows(DBLOG_HERE, pHandle, "rminst_clients", kClientsMissing,
                              ERR_MIRELUND_SUCCESS, pdwError) ||
      !clientdb::TableHasRows(DBLOG_HERE, pHandle, "rminst_credentials",
                              "TABLE_NAME_RMINST_CREDENTIALS is empty or not exist.",
                              ERR_MIRELUND_SUCCESS, pdwError) ||
      !clientdb::TableHasRows(DBLOG_HERE, pHandle, "rminst_credential_map",
                              "TABLE_NAME_RMINST_CREDENTIAL_MAP is empty or not exist.",
                              ERR_MIRELUND_NO_RECORD, pdwError))
    return false;
  return exportentry::CatchWrite(
      DBLOG_HERE, pdwError, clientdb::kErrUpdate, "MySQL Exception:(Error => %s).", "Query: %s",
      [&](std::string& strLast) {
        strLast = "start transaction;";
        dbscope::CMySqlTransaction transaction(pHandle);
        mirelund_sql::SqlText sql;
        RunAs(pHandle, strLast,
              sql.Format("delete from rminst_credential_map where client_id IN ( select "
                         "client_id from rminst_clients where install_status =%d);",
                         kStatusDone));
        RunAs(pHandle, strLast, kDropUnusedCredentials);
        strLast = "commit;";
        transaction.Commit();
        return exportentry::Succeed(DBLOG_HERE, pdwError);
      });
}

bool DBCheckMySqlConnectivity(DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {},
                         clientdb::kOpening.NullError("NULL == pdwError")))
    return false;
  // A plain grab from the pool: the check must not refill the mirror tables.
  CppMySqlDB db;
  const bool bConnected = ThreadSafeConnectToMySQLDB(&db, pdwError);
  if (!bConnected)
    DBLOG(DBLOG_ERROR, "ThreadSafeConnectToMySQLDB failed. Error (%lu)",
          static_cast<unsigned long>(*pdwError));
  else
    *pdwError = ERR_MIRELUND_SUCCESS;
  CloseMySQLDatabase(&db);
  if (bConnected) DBLOG(DBLOG_INFO, "Exit");
  return bConnected;
}

}  // namespace unguarded
}  // namespace

bool WINAPI DBUpdateRmInstallationStatus(DWORD dwSelector, void* pValue, BYTE bADSyncClient,
                                         DWORD dwInstallStatus, DWORD* pdwError,
                                         DWORD dwInstallErrorCode) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBUpdateRmInstallationStatus(dwSelector, pValue, bADSyncClient,
                                                   dwInstallStatus, pdwError, dwInstallErrorCode);
  });
}

bool WINAPI DBDeleteRmInstallData(DWORD dwSelector, void* pValue, BYTE bADSyncClient,
                                  DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBDeleteRmInstallData(dwSelector, pValue, bADSyncClient, pdwError);
  });
}

bool WINAPI DBCleanRmInstallCredentials(DWORD* pdwError) {
  return GuardedExport(__func__, pdwError,
                       [&] { return unguarded::DBCleanRmInstallCredentials(pdwError); });
}

bool WINAPI DBCheckMySqlConnectivity(DWORD* pdwError) {
  return GuardedExport(__func__, pdwError,
                       [&] { return unguarded::DBCheckMySqlConnectivity(pdwError); });
}
