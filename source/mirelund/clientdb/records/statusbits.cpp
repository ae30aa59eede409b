// State flags of clients changed without rewriting their records: a status
// bit for a list of clients, clients marked deleted with their clean-up,
// and the pending offline tasks of a client.
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb/records/deletion.h"
#include "clientdb/records/util.h"
#include "grppol/grppol.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "internal/internal.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

namespace {

// The offline task that marks a client for deletion.
const int kTaskMarkDelete = 65536;
// This selector value makes ExtraColumnText add boot_scan_mode to the task update.
const DWORD kExtraColumnBootScanMode = 1;

// The clients' OS versions counted in the statistics, on the call's own
// connection; a failure is logged with its row and never fails the call.
void RecordOsVersions(const mirelund_log::Site& site, CppMySqlDB* pHandle,
                      const std::string& strGuidList, DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  const char* pszSql =
      sql.Format("select OsVersion from clientos where guid in %s;", strGuidList.c_str());
  DBLOG_AS(site, DBLOG_INFO, " ORV statistic table Query: %s", pszSql);
  CppMySqlTable tbl = pHandle->runQuery(pszSql);
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    if (!clientdb::RecordOsVersion(tbl.fieldText("OsVersion"), pHandle, pdwError))
      DBLOG_AS(site, DBLOG_ERROR,
               "DBAddOrvStatisticsData failed (Error -> %lu). but not returning Row(%d)",
               static_cast<unsigned long>(*pdwError), nRow);
  }
}

// One row of the offline-task procedure: the guid and the computer name
// (UTF-8 cut to 259 bytes), all other fields zero.
CLIENTAGENTINFO MarkedClient(CppMySqlTable& tbl) {
  // The name is first cut to fit a 260-byte UTF-8 buffer and then converted into the wide field,
  // bounded by that field's character count.
  CLIENTAGENTINFO client = {};
  CopyTextToField("guid", tbl.fieldText("guid"), client.guid, sizeof(client.guid));
  const char* pszName = tbl.fieldText("computer_name");
  if (pszName != nullptr) {
    char szName[260] = {};
    CopyTextToField("computer_name", pszName, szName, sizeof(szName), true);
    CopyUtf8ToWideField("computer_name", szName, client.computer_name,
                        sizeof(client.computer_name) / sizeof(WCHAR));
  }
  return client;
}

// Runs an offline-task statement; a statement that changed no row is
// logged and is no failure. The affected row count.
int RunTaskStatement(CppMySqlDB* pHandle, const char* pszSql) {
  // The count is returned so the caller can log it. A zero count is not turned into an error.
  const int nRows = pHandle->runStatement(pszSql);
  if (nRows < 1) DBLOG(DBLOG_ERROR, "No records updated");
  return nRows;
}

// The column set together with a task: boot_scan_mode for selector 1 with
// a value, nothing otherwise.
std::string ExtraColumnText(DWORD dwExtraColumn, const BYTE* pbBootScanMode) {
  // The text begins with a comma so it joins the statement's SET list. For example, selector 1
  // with value 2 gives ",boot_scan_mode=2".
  if (dwExtraColumn == kExtraColumnBootScanMode) {
    // Selector 1 without a value adds nothing and logs nothing.
    if (pbBootScanMode == nullptr) return {};
    mirelund_sql::SqlText sql;
    return sql.Format(",%s=%d", "boot_scan_mode", static_cast<int>(*pbBootScanMode));
  }
  // An unknown selector is logged and adds nothing.
  if (dwExtraColumn != 0) DBLOG(DBLOG_ERROR, "Unhandled case");
  return {};
}

}  // namespace

// A bSet of 1 sets the bit on every listed client. Any other value clears it. The number of rows
// changed is not checked, so unknown guids do not fail the call.
bool WINAPI DBUpdateClientStatusBit(std::vector<std::string>* lstClientGUIDs, DWORD dwBitValue,
                                    BYTE bSet, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // A null or empty list is refused before any connection is opened.
    if (!exportentry::Open(site, pdwError, lstClientGUIDs != nullptr && !lstClientGUIDs->empty(),
                           clientdb::kOpening.Missing("0 >= lstClientGUIDs.size().")))
      return false;
    const std::string strGuidList = BuildQuotedListText(*lstClientGUIDs);
    CMySqlHandle handle;
    // This opens its own connection through the handle rather than taking a pooled one.
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed");
      return false;
    }
    try {
      mirelund_sql::SqlText sql;
      // The bit is printed unsigned: the top bit must not turn into a mask
      // of every higher bit.
      const char* pszSql =
          bSet == 1 ? sql.Format(
                          " update client_master set client_status = client_status | %u where "
                          "guid IN %s;",
                          dwBitValue, strGuidList.c_str())
                    : sql.Format(
                          " update client_master set client_status = client_status & (~%u) "
                          "where guid IN %s;",
                          dwBitValue, strGuidList.c_str());
      DBLOG_AS(site, DBLOG_DEBUG, "Query: %s", pszSql);
      handle.get()->runStatement(pszSql);
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Exception : %s", e.what());
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// The steps run in order on one connection: mark the clients deleted, record their OS versions,
// then clean up each client. An exception in any step fails the call with kErrDelete.
bool WINAPI DBDeleteClientRecordsByGUIDs(std::vector<std::string>* pvtGuids, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pvtGuids}, clientdb::kOpening)) return false;
    // An empty list fails with the delete code rather than the parameter code.
    if (pvtGuids->empty())
      return exportentry::Fail(site, pdwError, clientdb::kErrDelete, "Delete failed (Error -> %s)",
                               "no client guid given");
    const std::string strGuidList = BuildQuotedListText(*pvtGuids);
    DBLOG_AS(site, DBLOG_INFO, "strGuids: %s", strGuidList.c_str());
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText sql;
      handle.get()->runStatement(
          sql.Format("update client_master set client_status=client_status | %d where guid in %s;",
                     static_cast<int>(kClientStatusDeleted), strGuidList.c_str()));
      DBLOG_AS(site, DBLOG_INFO, "Adding to ORV statistic table..");
      RecordOsVersions(site, handle.get(), strGuidList, pdwError);
      // Each clean-up's result is ignored. Only an exception stops the loop.
      for (const std::string& strGuid : *pvtGuids)
        clientdb::CleanUpDeletedClient(site, strGuid.c_str(), handle.get(), pdwError);
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, clientdb::kErrDelete, "Delete failed (Error -> %s)",
                               e.what());
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// The procedure runs with the guid and the mark-delete task. Each row it returns is appended to
// the caller's vector, which is not cleared first.
bool WINAPI DBMarkDeleteClientPendingTask(std::string* pstrGuid,
                                          std::vector<CLIENTAGENTINFO>* pvtClients,
                                          DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pstrGuid, pvtClients}, clientdb::kOpening))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText sql;
      const char* pszSql = sql.Format("CALL %s(%Q, %d);", "clnt_set_offline_task",
                                      pstrGuid->c_str(), kTaskMarkDelete);
      DBLOG_AS(site, DBLOG_DEBUG, " SP: %s", pszSql);
      CppMySqlTable tbl = handle.get()->runQuery(pszSql);
      for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
        tbl.setRow(nRow);
        pvtClients->push_back(MarkedClient(tbl));
      }
    } catch (const mysqlpp::Exception& e) {
      // Any database failure here is reported as ERR_MIRELUND_INVALID_PARAM.
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM,
                               "DBMarkDeleteClientPendingTask failed! (Error -> %s)", e.what());
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// A nonzero bClear clears the task bits. Zero sets them together with the optional extra column
// and then clears the counter task bits. Masks are printed with %llu, so all 64 bits reach the
// statement.
bool WINAPI DBSetClientOfflineTaskBit(const char* pszGuid, ULONGLONG ullPendingTaskBitValue,
                                      DWORD* pdwError, BYTE bClear,
                                      ULONGLONG ullPendingCounterTaskBitValue, DWORD dwExtraColumn,
                                      BYTE* pbBootScanMode) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pszGuid},
            clientdb::kOpening.Entry(DBLOG_INFO, "Start").Missing("NULL client guid")))
      return false;
    CMySqlHandle handle;
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed. Error:(%lu)",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    // The clear template is shared by clearing and the counter step. offline_task 6 cleared with
    // mask 4 becomes 2.
    const char kClearTask[] =
        "update client_master set offline_task = offline_task & ~(%llu) where guid = %Q;";
    int nRows = 0;
    try {
      mirelund_sql::SqlText sql;
      const char* pszSql =
          bClear != 0 ? sql.Format(kClearTask, ullPendingTaskBitValue, pszGuid)
                      : sql.Format(
                            "update client_master set offline_task = offline_task | %llu %s where "
                            "guid = %Q;",
                            ullPendingTaskBitValue,
                            ExtraColumnText(dwExtraColumn, pbBootScanMode).c_str(), pszGuid);
      DBLOG_AS(site, DBLOG_DEBUG, "Query: %s", pszSql);
      DBLOG_AS(site, DBLOG_DEBUG,
               "offline: ullPendingTaskBitValue:(%llu), ullPendingCounterTaskBitValue:(%llu)",
               ullPendingTaskBitValue, ullPendingCounterTaskBitValue);
      nRows = RunTaskStatement(handle.get(), pszSql);
      // Setting a task removes its counter task.
      if (bClear == 0 && ullPendingCounterTaskBitValue != 0)
        nRows = RunTaskStatement(handle.get(),
                                 sql.Format(kClearTask, ullPendingCounterTaskBitValue, pszGuid));
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Exception : %s", e.what());
    }
    DBLOG_AS(site, DBLOG_DEBUG, "iRet: %d", nRows);
    return exportentry::Succeed(site, pdwError, "End");
  });
}
