// Client reads: the counts, one part of one client, a window of all
// clients, and the release of the record blocks; the stubs of row-by-row
// reading.
#include <string>

#include "clientdb/records/blocks.h"
#include "clientdb/clientdb.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

// Counts the clients without the deleted bit by fetching each one's guid and taking the row count.
// pHandle must be non-null, which the entry check enforces.
bool Int_DBGetClientRecordCount(DWORD* pdwCount, DWORD* pdwError, CppMySqlDB* pHandle) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pdwCount, pHandle}, clientdb::kOpening))
    return false;
  try {
    mirelund_sql::SqlText sql;
    CppMySqlTable tbl = pHandle->runQuery(
        sql.Format("select guid from client_master where client_status& %d != %d;",
                   static_cast<int>(kClientStatusDeleted), static_cast<int>(kClientStatusDeleted)));
    *pdwCount = static_cast<DWORD>(tbl.numRows());
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_QUERY, "Exception (Error -> %s)",
                             e.what());
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError, "Exit");
}

namespace {

// How one part of a client is read by its GUID.
struct PartRead {
  // This is formatted into the query unquoted (%s), so it must be a fixed table name.
  const char* pszTable;
  // This tells GetDataFromTable which structure layout to fill from the row.
  DWORD dwReaderId;
};

// One part of one client into the caller's record, which is not cleared.
bool ReadClientPart(const mirelund_log::Site& site, const char* pszGuid, void* pPart,
                    const PartRead& part, DWORD* pdwError) {
  // Only the first matching row is read. Fields that the reader does not set keep whatever the
  // caller's record held.
  if (!exportentry::Open(site, pdwError, {pszGuid, pPart}, clientdb::kOpening)) return false;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
  try {
    mirelund_sql::SqlText sql;
    CppMySqlTable tbl = handle.get()->runQuery(
        sql.Format("select * from %s where guid=%Q  ;", part.pszTable, pszGuid));
    // An unknown guid is reported as ERR_MIRELUND_NO_RECORD.
    if (tbl.numRows() == 0)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                               "No record exists...failed.");
    tbl.setRow(0);
    GetDataFromTable(tbl, part.dwReaderId, pPart);
  } catch (const mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "Query on %s failed (Err -> %s)", part.pszTable, e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  return exportentry::Succeed(site, pdwError);
}

// The clients not marked deleted with all three parts, in the order of
// their GUIDs, so that successive windows neither repeat nor skip one.
constexpr char kAllClients[] =
    " from client_master, clientav, clientos where (client_master.client_status& 8 != 8) and "
    "client_master.guid = clientav.guid and client_master.guid = clientos.guid";

// One window of them: the window's GUIDs are found first on the keys alone,
// so that the server neither joins nor sorts the wide rows it skips.
std::string WindowQuery(int nStart, int nEnd) {
  // The indices are zero-based and inclusive. Start 10 and end 19 give limit 10 offset 10, which
  // is the 11th to 20th client in guid order.
  mirelund_sql::SqlText sql;
  return sql.Format(
      "select * from client_master, clientav, clientos, (select client_master.guid as page_guid%s "
      "order by client_master.guid limit %d offset %d) as page where client_master.guid = "
      "page.page_guid and client_master.guid = clientav.guid and client_master.guid = "
      "clientos.guid order by client_master.guid;",
      kAllClients, nEnd - nStart + 1, nStart);
}

// An empty window: no client at all, or a start beyond the last one.
bool RefuseEmptyWindow(const mirelund_log::Site& site, CppMySqlDB* pHandle, DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  // This runs only after an empty window, to pick the code. It always returns false:
  // ERR_MIRELUND_NO_RECORD for no client at all, ERR_MIRELUND_INVALID_PARAM for a start past the
  // last client.
  const int nClients = pHandle->runScalar(sql.Format("select count(*)%s;", kAllClients));
  if (nClients == 0) {
    DBLOG_AS(site, DBLOG_INFO, "NO record found. Exit.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  DBLOG_AS(site, DBLOG_INFO, "StartIndex is greater than number of rows in table.");
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  return false;
}

// The window's records into a new malloc'ed block; its row count in nRows.
bool ReadWindow(const mirelund_log::Site& site, CppMySqlDB* pHandle, int nStart, int nEnd,
                clientdb::RecordBlock& records, int& nRows, DWORD* pdwError) {
  try {
    // Only the window is fetched; the count is asked only to tell an empty
    // table from a start beyond its rows.
    CppMySqlTable tbl = pHandle->runQuery(WindowQuery(nStart, nEnd).c_str());
    nRows = tbl.numRows();
    if (nRows == 0) return RefuseEmptyWindow(site, pHandle, pdwError);
    // The block is malloc'ed so that DBFreeClientTableRecords can release it with std::free.
    records = clientdb::NewMallocBlock<CLIENTTABLEREC>(nRows);
    if (!records)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s", "malloc failed.");
    // Each fetched row fills one record, starting at row 0 of the result and at the block's first
    // entry.
    if (!clientdb::ReadRecordRows(site, tbl, 0, nRows, records.get())) {
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Query failed (Err -> %s)",
                             e.what());
  }
  return true;
}

// These are the three parts readable by guid, each with its table and the reader for its
// structure.
constexpr PartRead kAgentPart{"client_master", TABLE_ID_CLIENTS};
constexpr PartRead kAvPart{"clientav", TABLE_ID_CLIENTAV};
constexpr PartRead kOsPart{"clientos", TABLE_ID_CLIENTOS};

}  // namespace

bool WINAPI DBGetClientRecordCount(DWORD* pdwCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pdwCount}, clientdb::kOpening)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // Any failure of the inner count, including its own parameter check, is reported here as
    // ERR_MIRELUND_QUERY.
    if (!Int_DBGetClientRecordCount(pdwCount, pdwError, handle.get())) {
      DBLOG_AS(site, DBLOG_ERROR, "Int_DBGetClientRecordCount() failed.");
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError, "Exit");
  });
}

bool WINAPI DBGetAllSlaveClientRecordCount(DWORD* pdwCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pdwCount}, clientdb::kOpening)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText sql;
      const char* pszSql = sql.Format("CALL %s();", "pr_get_all_slave_machines_count");
      DBLOG_AS(site, DBLOG_INFO, "Query (%s)", pszSql);
      CppMySqlTable tbl = handle.get()->runQuery(pszSql);
      // An empty result from the procedure is raised as an exception rather than read.
      if (tbl.numRows() == 0) throw CppMySqlException("no row returned");
      tbl.setRow(0);
      *pdwCount = static_cast<DWORD>(ParseInt64Text(tbl.fieldText(0)));
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Exception (Error -> %s)",
                               e.what());
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBGetClientInfo(const char* pszGuid, CLIENTAGENTINFO* pAgent, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  // Reads the client_master row of the guid into pAgent.
  return GuardedExport(__func__, pdwError,
                       [&] { return ReadClientPart(site, pszGuid, pAgent, kAgentPart, pdwError); });
}

bool WINAPI DBGetAVInfo(const char* pszGuid, CLIENTAVINFO* pAv, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError,
                       [&] { return ReadClientPart(site, pszGuid, pAv, kAvPart, pdwError); });
}

bool WINAPI DBGetOSInfo(const char* pszGuid, CLIENTOSINFO* pOs, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError,
                       [&] { return ReadClientPart(site, pszGuid, pOs, kOsPart, pdwError); });
}

// This is a stub. It only logs, ignores its arguments and returns null. The next two exports
// likewise only log and return true.
void* WINAPI DBGetFirstClientRecord(void*, void*) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&]() -> void* {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return nullptr;
  });
}

bool WINAPI DBGetNextClientRecord(void*, void*, void*) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

bool WINAPI DBCloseClientHandle(void*) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

bool WINAPI DBGetClientRecordRange(int nStart, int nEnd, CLIENTTABLEREC** ppRecords,
                                   DWORD* pdwCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppRecords, pdwCount}, clientdb::kOpening)) return false;
    // Bad indices are refused before the outputs are cleared, so the outputs keep their old
    // values. Start 0 and end 0 ask for one record.
    if (nStart < 0 || nEnd < 0 || nStart > nEnd)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                               "Invalid index parameters.");
    *ppRecords = nullptr;
    *pdwCount = 0;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    clientdb::RecordBlock records;
    int nRows = 0;
    if (!ReadWindow(site, handle.get(), nStart, nEnd, records, nRows, pdwError)) return false;
    *ppRecords = records.release();
    *pdwCount = static_cast<DWORD>(nRows);
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBFreeClientTableRecords(CLIENTTABLEREC* pRecords) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    // A null block is refused with false. There is no error code to set.
    if (pRecords == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "Invalid parameter.");
      return false;
    }
    std::free(pRecords);
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}
