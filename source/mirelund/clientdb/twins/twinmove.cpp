// Clients moved from the roaming-proxy twins into the main tables, and twin
// rows whose client is in the main tables already removed.
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb/records/deletion.h"
#include "clientdb/records/util.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "internal/internal.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;
using dbscope::CMySqlTransaction;

namespace {

// The twin rows of one client into the main tables, then out of the twins.
// client_master is named column by column: it has its client_id besides.
void MoveClient(CppMySqlDB* pHandle, const char* pszGuid, mirelund_sql::SqlText& sql,
                const char*& pszSql) {
  // Static, so the column list is built on the first call only. The SELECT * from RpClients must
  // give its columns in the order that ColumnNames lists them.
  static const std::string strAgentInsert = "insert into client_master (" +
                                            ColumnNames("guid", kClientAgentColumns) +
                                            ") select * from RpClients where guid = %Q  ;";
  // All inserts come before any delete. The os and av twins are removed before RpClients.
  const char* const pszSteps[] = {
      strAgentInsert.c_str(),
      "insert into clientos select * from RpClientos where guid = %Q  ;",
      "insert into clientav select * from RpClientav where guid = %Q  ;",
      "delete from RpClientos where guid = %Q  ;",
      "delete from RpClientav where guid = %Q  ;",
      "delete from RpClients where guid = %Q  ;",
  };
  for (const char* pszStep : pszSteps) {
    // pszSql is updated on every step, so the caller's catch can log the statement that threw.
    pszSql = sql.Format(pszStep, pszGuid);
    pHandle->runStatement(pszSql);
  }
}

}  // namespace

// Moves every listed GUID that is not yet in client_master, all in one transaction, then records
// the OS version for every GUID on the list.
bool WINAPI RpDBMoveClientTableRecByGUIDs(std::vector<std::string>* pvtGuids, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, pvtGuids != nullptr && !pvtGuids->empty(),
            clientdb::kOpening.Missing("Invalid parameter or client guild list is empty...")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    mirelund_sql::SqlText sql;
    const char* pszSql = "";
    try {
      {
        CMySqlTransaction transaction(handle.get());
        for (const std::string& strGuid : *pvtGuids) {
          pszSql = sql.Format("select * from client_master where guid = %Q  ;", strGuid.c_str());
          // A GUID that is already in client_master is skipped, and its twin rows are left in
          // place.
          if (handle.get()->runQuery(pszSql).numRows() > 0) {
            DBLOG_AS(site, DBLOG_ERROR, "Client (%s) already exist in main table.",
                     strGuid.c_str());
            continue;
          }
          MoveClient(handle.get(), strGuid.c_str(), sql, pszSql);
        }
        // Commit comes after the whole list has been moved, so one failing GUID undoes the moves
        // of all the others.
        transaction.Commit();
      }
      // Every listed client now in the main tables counts, those that were
      // there already included; on this call's own connection.
      for (const std::string& strGuid : *pvtGuids)
        clientdb::RecordClientOsVersion(site, strGuid.c_str(), handle.get(), pdwError);
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception (Error -> %s)", e.what());
      // An exception while recording the OS version comes after the commit, so the moves stand.
      // pszSql then still holds the last move statement, and that is what gets logged.
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INSERT, "%s", pszSql);
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// Removes the twin rows whose GUID already exists in the matching main table, with the child twins
// first and RpClients last.
bool WINAPI RpDBRemoveDuplicateClients(DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {},
                           exportentry::kOpening.NullError("pdwError == NULL.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      CMySqlTransaction transaction(handle.get());
      // The deletes run only when RpClients has rows. If RpClients is empty, they are skipped even
      // when RpClientav or RpClientos still hold rows.
      if (handle.get()->runScalar("select count(*) from RpClients;") > 0) {
        handle.get()->runStatement(
            "delete from RpClientav where guid in (select guid from clientav);");
        handle.get()->runStatement(
            "delete from RpClientos where guid in (select guid from clientos);");
        handle.get()->runStatement(
            "delete from RpClients where guid in (select guid from client_master);");
      }
      transaction.Commit();
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, clientdb::kErrDelete, "Exception (Error -> %s)",
                               e.what());
    }
    return exportentry::Succeed(site, pdwError);
  });
}
