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
  const char* pszTable;
  DWORD dwReaderId;
};

namespace unguarded {

bool DBGetClientRecordCount(DWORD* pdwCount, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pdwCount}, clientdb::kOpening)) return false;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  if (!Int_DBGetClientRecordCount(pdwCount, pdwError, handle.get())) {
    DBLOG(DBLOG_ERROR, "Int_DBGetClientRecordCount() failed.");
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError, "Exit");
}

bool DBGetAllSlaveClientRecordCount(DWORD* pdwCount, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pdwCount}, clientdb::kOpening)) return false;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  try {
    mirelund_sql::SqlText sql;
    const char* pszSql = sql.Format("CALL %s();", "pr_get_all_slave_machines_count");
    DBLOG(DBLOG_INFO, "Query (%s)", pszSql);
    CppMySqlTable tbl = handle.get()->runQuery(pszSql);
    if (tbl.numRows() == 0) throw CppMySqlException("no row returned");
    tbl.setRow(0);
    *pdwCount = static_cast<DWORD>(ParseInt64Text(tbl.fieldText(0)));
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_QUERY, "Exception (Error -> %s)",
                             e.what());
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

// One part of one client into the caller's record, which is not cleared.
bool ReadClientPart(const mirelund_log::Site& site, const char* pszGuid, void* pPart,
                    const PartRead& part, DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, {pszGuid, pPart}, clientdb::kOpening)) return false;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
  try {
    mirelund_sql::SqlText sql;
    CppMySqlTable tbl = handle.get()->runQuery(
        sql.Format("select * from %s where guid=%Q  ;", part.pszTable, pszGuid));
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
  mirelund_sql::SqlText sql;
  return sql.Format(
      "select * from client_master, clientav, clientos, (select client_master.guid as page_guid%s "
      "order by client_master.guid limit %d offset %d) as page where client_master.guid = "
      "page.page_guid and client_master.guid = clientav.guid and client_master.guid = "
      "clientos.guid order by client_master.guid;",
      kAllClients, nEnd - nStart + 1, nStart);
}

bool DBGetClientRecordRange(int nStart, int nEnd, CLIENTTABLEREC** ppRecords, DWORD* pdwCount,
                            DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {ppRecords, pdwCount}, clientdb::kOpening))
    return false;
  if (nStart < 0 || nEnd < 0 || nStart > nEnd)
    return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                             "Invalid index parameters.");
  *ppRecords = nullptr;
  *pdwCount = 0;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  clientdb::RecordBlock records;
  int nRows = 0;
  try {
    // Only the window is fetched; the count is asked only to tell an empty
    // table from a start beyond its rows.
    CppMySqlTable tbl = handle.get()->runQuery(WindowQuery(nStart, nEnd).c_str());
    nRows = tbl.numRows();
    if (nRows == 0) {
      mirelund_sql::SqlText sql;
      const int nClients = handle.get()->runScalar(sql.Format("select count(*)%s;", kAllClients));
      if (nClients == 0) {
        DBLOG(DBLOG_INFO, "NO record found. Exit.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      DBLOG(DBLOG_INFO, "StartIndex is greater than number of rows in table.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    records = clientdb::NewMallocBlock<CLIENTTABLEREC>(nRows);
    if (!records)
      return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                               "malloc failed.");
    if (!clientdb::ReadRecordRows(DBLOG_HERE, tbl, 0, nRows, records.get())) {
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_QUERY, "Query failed (Err -> %s)",
                             e.what());
  }
  *ppRecords = records.release();
  *pdwCount = static_cast<DWORD>(nRows);
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

}  // namespace unguarded

constexpr PartRead kAgentPart{"client_master", TABLE_ID_CLIENTS};
constexpr PartRead kAvPart{"clientav", TABLE_ID_CLIENTAV};
constexpr PartRead kOsPart{"clientos", TABLE_ID_CLIENTOS};

}  // namespace

bool WINAPI DBGetClientRecordCount(DWORD* pdwCount, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError,
                       [&] { return unguarded::DBGetClientRecordCount(pdwCount, pdwError); });
}

bool WINAPI DBGetAllSlaveClientRecordCount(DWORD* pdwCount, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBGetAllSlaveClientRecordCount(pdwCount, pdwError);
  });
}

bool WINAPI DBGetClientInfo(const char* pszGuid, CLIENTAGENTINFO* pAgent, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::ReadClientPart(DBLOG_HERE, pszGuid, pAgent, kAgentPart, pdwError);
  });
}

bool WINAPI DBGetAVInfo(const char* pszGuid, CLIENTAVINFO* pAv, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::ReadClientPart(DBLOG_HERE, pszGuid, pAv, kAvPart, pdwError);
  });
}

bool WINAPI DBGetOSInfo(const char* pszGuid, CLIENTOSINFO* pOs, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::ReadClientPart(DBLOG_HERE, pszGuid, pOs, kOsPart, pdwError);
  });
}

namespace {
namespace unguarded {

void* DBGetFirstClientRecord(void*, void*) {
  DBLOG(DBLOG_INFO, "Entry.");
  DBLOG(DBLOG_INFO, "Exit.");
  return nullptr;
}

}  // namespace unguarded
}  // namespace

void* WINAPI DBGetFirstClientRecord(void*, void*) {
  return RunExport({__func__}, nullptr,
                   [&] { return unguarded::DBGetFirstClientRecord(nullptr, nullptr); });
}

namespace {
namespace unguarded {

bool DBGetNextClientRecord(void*, void*, void*) {
  DBLOG(DBLOG_INFO, "Entry.");
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded
}  // namespace

bool WINAPI DBGetNextClientRecord(void*, void*, void*) {
  return RunExport({__func__}, nullptr,
                   [&] { return unguarded::DBGetNextClientRecord(nullptr, nullptr, nullptr); });
}

namespace {
namespace unguarded {

bool DBCloseClientHandle(void*) {
  DBLOG(DBLOG_INFO, "Entry.");
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded
}  // namespace

bool WINAPI DBCloseClientHandle(void*) {
  return RunExport({__func__}, nullptr, [&] { return unguarded::DBCloseClientHandle(nullptr); });
}

bool WINAPI DBGetClientRecordRange(int nStart, int nEnd, CLIENTTABLEREC** ppRecords,
                                   DWORD* pdwCount, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBGetClientRecordRange(nStart, nEnd, ppRecords, pdwCount, pdwError);
  });
}

namespace {
namespace unguarded {

bool DBFreeClientTableRecords(CLIENTTABLEREC* pRecords) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (pRecords == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  std::free(pRecords);
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded
}  // namespace

bool WINAPI DBFreeClientTableRecords(CLIENTTABLEREC* pRecords) {
  return RunExport({__func__}, nullptr,
                   [&] { return unguarded::DBFreeClientTableRecords(pRecords); });
}
