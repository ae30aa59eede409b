/*
 * Writes a client's whole record through WriteClientRecord after counting the rows that carry its
 * guid in client_master or RpClients. The insert path refuses a guid that is already there, then
 * writes inside a CMySqlTransaction that is committed only after all three parts and, for the main
 * tables, the twin clean-up. Any early return leaves that transaction uncommitted. The update path
 * needs exactly one row and writes without a transaction. Error codes are set before the writes,
 * so a plain false return still carries them.
 */
#include "clientdb/records/wholerec.h"

#include "clientdb/records/util.h"
#include "clientdb/records/writers.h"
#include "shared/dbscope.h"
#include "internal/internal.h"
#include "shared/sqlformat.h"

namespace clientdb {

namespace {

// Counts the rows with this guid in the agent table of the chosen side; %Q quotes the guid.
int GuidRowCount(CppMySqlDB* pHandle, bool bTwin, const char* pszGuid) {
  mirelund_sql::SqlText sql;
  return pHandle
      ->runQuery(sql.Format("select * from %s where guid = %Q  ;",
                            bTwin ? "RpClients" : "client_master", pszGuid))
      .numRows();
}

// Inside the insert's transaction, the twins are emptied of the client once
// more; a missing or empty twin is left alone.
void DeleteTwinRows(CppMySqlDB* pHandle, const char* pszGuid) {
  mirelund_sql::SqlText sql;
  for (const char* pszTwin : {"RpClientos", "RpClientav", "RpClients"}) {
    DWORD dwTableError = 0;
    // A result of zero or less skips that twin; dwTableError is not read.
    if (IsTableExists(pHandle, &dwTableError, pszTwin) <= 0) continue;
    pHandle->runStatement(sql.Format("delete from %s where guid = %Q  ;", pszTwin, pszGuid));
  }
}

}  // namespace

bool InsertWholeClient(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszGuid,
                       const CLIENTTABLEREC& record, bool bTwin, const char* pszFailure,
                       DWORD* pdwError) {
  try {
    if (GuidRowCount(pHandle, bTwin, pszGuid) > 0) {
      *pdwError = ERR_MIRELUND_DUPLICATE_RECORD;
      return false;
    }
    *pdwError = ERR_MIRELUND_INSERT;
    dbscope::CMySqlTransaction transaction(pHandle);
    const BYTE bTwinFlag = bTwin ? 1 : 0;
    // Insert flag 1, with the twin flag also passed as the overwrite flag, so a twin insert writes
    // with overwrite 1.
    if (!WriteClientRecord(site, pszGuid, record, pHandle, 1, bTwinFlag, bTwinFlag)) return false;
    // Only a main-table insert clears twin rows, inside the same transaction, so the deletes take
    // effect only with the commit.
    if (!bTwin) DeleteTwinRows(pHandle, pszGuid);
    transaction.Commit();
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_INSERT, pszFailure, e.what());
  }
  return true;
}

bool UpdateWholeClient(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszGuid,
                       const CLIENTTABLEREC& record, bool bTwin, BYTE bOverwrite, DWORD* pdwError) {
  try {
    const int nRows = GuidRowCount(pHandle, bTwin, pszGuid);
    *pdwError = kErrUpdate;
    if (nRows != 1) {
      DBLOG_AS(site, DBLOG_ERROR, "Multiple records exists.");
      return false;
    }
    // Insert flag 0 makes every writer update the guid's row; bOverwrite matters only to the agent
    // writer.
    if (!WriteClientRecord(site, pszGuid, record, pHandle, 0, bOverwrite, bTwin ? 1 : 0))
      return false;
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(site, pdwError, kErrUpdate, "Update failed (Error -> %s)", e.what());
  }
  return true;
}

}  // namespace clientdb
