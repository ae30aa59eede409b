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

// Selectors shared by the update and the delete. 1 matches every client with the given
// ad_sync_clients flag. 2 matches one client_id, read from pValue as an int64_t. 3 matches clients
// whose install_status shares a bit with the DWORD mask in pValue.
constexpr DWORD kSelectAll = 1;
constexpr DWORD kSelectClientId = 2;
constexpr DWORD kSelectStatusMask = 3;
// DBCleanRmInstallCredentials drops the credential links only of clients whose install_status
// equals exactly this value.
constexpr int kStatusDone = 2;
constexpr const char* kClientsMissing = "TABLE_NAME_RMINST_CLIENTS is empty or not exist.";
// Runs last in each delete transaction, so that links dropped a moment earlier already count as
// gone.
constexpr const char* kDropUnusedCredentials =
    "delete from rminst_credentials where cred_id NOT IN ( select cred_id from "
    "rminst_credential_map);";

// The opening and checks the update and the delete share, up to the open
// handle.
bool OpenForSelector(const mirelund_log::Site& site, DWORD dwSelector, const void* pValue,
                     dbscope::CMySqlHandle& handle, DWORD* pdwError) {
  // Only selector 1 may have a null pValue, since it never reads it. An unknown selector with a
  // non-null pValue passes this check and is refused later, by UpdateSql or DeleteSql.
  if (!exportentry::Open(
          site, pdwError, dwSelector == kSelectAll || pValue != nullptr,
          exportentry::kOpening.NullError("NULL == pdwError").Missing("Invalid inputs.")))
    return false;
  // When rminst_clients has no rows, the call stops here before any write, and
  // ERR_MIRELUND_NO_RECORD is the code handed over.
  return exportlist::OpenPooled(site, handle, pdwError) &&
         clientdb::TableHasRows(site, handle.get(), "rminst_clients", kClientsMissing,
                                ERR_MIRELUND_NO_RECORD, pdwError);
}

// Formats the single update for the selector into sql's buffer and returns that text, or null for
// an unknown selector. Every form stamps updated_time with the current time() seconds. Example:
// with selector 3 and mask 6, a status of 4 matches (4 & 6 = 4) and a status of 1 does not (1 & 6
// = 0).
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
  // One SqlText serves both statements, because each result is copied into a std::string before
  // the next Format call.
  mirelund_sql::SqlText sql;
  const int nSync = bADSync;
  switch (dwSelector) {
    case kSelectAll:
      // The links statement must run before the clients one. Its IN subquery reads rminst_clients,
      // so after the clients are deleted it would match nothing and the links would stay.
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

// strLast is set before the statement runs, so that a throw from runStatement is logged together
// with the statement that failed.
void RunAs(CppMySqlDB* pHandle, std::string& strLast, const std::string& strSql) {
  strLast = strSql;
  pHandle->runStatement(strSql.c_str());
}

// The new status of the selected clients.
bool UpdateSelected(const mirelund_log::Site& site, CppMySqlDB* pHandle, DWORD dwSelector,
                    const void* pValue, BYTE bADSync, DWORD dwStatus, DWORD dwErrorCode,
                    DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  const char* pszSql = UpdateSql(sql, dwSelector, pValue, bADSync, dwStatus, dwErrorCode);
  // This path is reached only by an unknown selector. Nothing is run, and false comes back without
  // pdwError being set here.
  if (pszSql == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "RM_INSTALL_FLAG_ALL is not valid.");
    return false;
  }
  DBLOG_AS(site, DBLOG_DEBUG, "Query: %s", pszSql);
  // The two format strings are what gets logged when a MySQL exception occurs: the second one is
  // filled from strLast. The lambda's result becomes the call's result.
  return exportentry::CatchWrite(site, pdwError, clientdb::kErrUpdate,
                                 "MySQL Exception:(Error => %s).", "Query: %s",
                                 [&](std::string& strLast) {
                                   RunAs(pHandle, strLast, pszSql);
                                   return exportentry::Succeed(site, pdwError);
                                 });
}

// The selected clients with their credential links, and the credentials
// no client uses any more, in one transaction.
bool DeleteSelected(const mirelund_log::Site& site, CppMySqlDB* pHandle, DWORD dwSelector,
                    const void* pValue, BYTE bADSync, DWORD* pdwError) {
  return exportentry::CatchWrite(
      site, pdwError, clientdb::kErrUpdate, "MySQL Exception:(Error => %s).", "Query: %s",
      [&](std::string& strLast) {
        // The transaction start is named as the last statement, so that a failure while opening
        // the transaction is logged against it.
        strLast = "start transaction;";
        dbscope::CMySqlTransaction transaction(pHandle);
        std::string strLinks;
        std::string strClients;
        // The SQL is built inside the transaction. An unknown selector therefore returns with
        // nothing run, and the transaction is never committed.
        if (!DeleteSql(dwSelector, pValue, bADSync, strLinks, strClients)) {
          DBLOG_AS(site, DBLOG_ERROR, "RM_INSTALL_FLAG_ALL is not valid.");
          return false;
        }
        RunAs(pHandle, strLast, strLinks);
        RunAs(pHandle, strLast, strClients);
        // The unused-credential sweep comes after both deletes, so that it sees the links they
        // removed.
        RunAs(pHandle, strLast, kDropUnusedCredentials);
        strLast = "commit;";
        // Commit is reached only when all three statements have run. A throw before this point
        // leaves the transaction uncommitted as it unwinds.
        transaction.Commit();
        return exportentry::Succeed(site, pdwError);
      });
}

}  // namespace

// Sets install_status and install_error_code on the clients chosen by dwSelector and pValue (a
// client id for 2, a bit mask for 3), within the ad_sync_clients group given by bADSyncClient for
// 1 and 3.
bool WINAPI DBUpdateRmInstallationStatus(DWORD dwSelector, void* pValue, BYTE bADSyncClient,
                                         DWORD dwInstallStatus, DWORD* pdwError,
                                         DWORD dwInstallErrorCode) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CMySqlHandle handle;
    if (!OpenForSelector(site, dwSelector, pValue, handle, pdwError)) return false;
    return UpdateSelected(site, handle.get(), dwSelector, pValue, bADSyncClient, dwInstallStatus,
                          dwInstallErrorCode, pdwError);
  });
}

// Deletes the selected clients together with their credential links, then every credential that is
// left unlinked.
bool WINAPI DBDeleteRmInstallData(DWORD dwSelector, void* pValue, BYTE bADSyncClient,
                                  DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CMySqlHandle handle;
    if (!OpenForSelector(site, dwSelector, pValue, handle, pdwError)) return false;
    return DeleteSelected(site, handle.get(), dwSelector, pValue, bADSyncClient, pdwError);
  });
}

// Drops the credential links of clients whose install_status is 2, then the credentials that no
// link refers to, in one transaction.
bool WINAPI DBCleanRmInstallCredentials(DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, clientdb::kOpening.NullError("NULL == pdwError")))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    CppMySqlDB* pHandle = handle.get();
    // An empty rminst_clients or rminst_credentials is handed ERR_MIRELUND_SUCCESS as its code.
    // Only an empty rminst_credential_map is handed ERR_MIRELUND_NO_RECORD. Each case stops before
    // the transaction starts.
    if (!clientdb::TableHasRows(site, pHandle, "rminst_clients", kClientsMissing,
                                ERR_MIRELUND_SUCCESS, pdwError) ||
        !clientdb::TableHasRows(site, pHandle, "rminst_credentials",
                                "TABLE_NAME_RMINST_CREDENTIALS is empty or not exist.",
                                ERR_MIRELUND_SUCCESS, pdwError) ||
        !clientdb::TableHasRows(site, pHandle, "rminst_credential_map",
                                "TABLE_NAME_RMINST_CREDENTIAL_MAP is empty or not exist.",
                                ERR_MIRELUND_NO_RECORD, pdwError))
      return false;
    return exportentry::CatchWrite(
        site, pdwError, clientdb::kErrUpdate, "MySQL Exception:(Error => %s).", "Query: %s",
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
          return exportentry::Succeed(site, pdwError);
        });
  });
}

// Reports whether a MySQL connection can be opened at all. It opens one and closes it again at
// once.
bool WINAPI DBCheckMySqlConnectivity(DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, clientdb::kOpening.NullError("NULL == pdwError")))
      return false;
    // A plain grab from the pool: the check must not refill the mirror tables.
    CppMySqlDB db;
    // On failure, pdwError keeps the code set by the connect call, and that code is logged. On
    // success it is overwritten with ERR_MIRELUND_SUCCESS.
    const bool bConnected = ThreadSafeConnectToMySQLDB(&db, pdwError);
    if (!bConnected)
      DBLOG_AS(site, DBLOG_ERROR, "ThreadSafeConnectToMySQLDB failed. Error (%lu)",
               static_cast<unsigned long>(*pdwError));
    else
      *pdwError = ERR_MIRELUND_SUCCESS;
    // Closed whether the connect succeeded or not.
    CloseMySQLDatabase(&db);
    if (bConnected) DBLOG_AS(site, DBLOG_INFO, "Exit");
    return bConnected;
  });
}
