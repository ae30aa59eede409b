// The throttle's readers and purges: the count of clients let through, the
// waiting clients oldest first, and the deletes of one client's row and of
// rows let through long ago and never installed.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "clientdb/avthrottle/avthrottle.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

using GuidList = std::vector<AvThrottleGuid>;

// A count scalar; NULL or no number is 0.
DWORD CountOf(CppMySqlDB* pHandle, const char* pszSql) {
  // Only the first field of the first row is read. An empty result counts as 0.
  CppMySqlTable tbl = pHandle->runQuery(pszSql);
  if (tbl.numRows() == 0) return 0;
  tbl.setRow(0);
  return static_cast<DWORD>(ParseInt64Text(tbl.fieldText(0)));
}

// The waiting GUIDs into vtGuids; false (logged) for a GUID that does not
// fit its buffer.
bool ReadWaiting(CppMySqlTable& tbl, GuidList& vtGuids) {
  // A row whose guid is NULL is skipped. It therefore adds nothing to the list or to the count the
  // caller reports.
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    const char* pszGuid = tbl.fieldText("guid");
    if (pszGuid == nullptr) continue;
    AvThrottleGuid guid = {};
    // snprintf returns the full source length. A GUID of 40 or more characters therefore gives
    // nLength of at least 40 and is rejected; 39 characters, plus the terminator, just fit. One
    // such GUID fails the whole read rather than being cut short.
    const int nLength = std::snprintf(guid.data(), guid.size(), "%s", pszGuid);
    if (nLength < 0 || static_cast<size_t>(nLength) >= guid.size()) {
      DBLOG(DBLOG_ERROR, "StringCchPrintfA failed");
      return false;
    }
    vtGuids.push_back(guid);
  }
  return true;
}

// Runs the statements in one transaction; a MySQL exception rolls back and
// gives 7.
template <typename Body>
bool DeleteInTransaction(const mirelund_log::Site& site, CppMySqlDB* pHandle, DWORD* pdwError,
                         Body&& body) {
  // strLast always holds the statement last started, so an exception is reported with it. It is
  // set to "start transaction;" before the transaction is built and to "commit;" before Commit.
  // Any body statement sets it too.
  return exportentry::CatchWrite(site, pdwError, clientdb::kErrUpdate,
                                 "MySQL Exception:(Error => %s).", "Query: %s",
                                 [&](std::string& strLast) {
                                   strLast = "start transaction;";
                                   dbscope::CMySqlTransaction transaction(pHandle);
                                   body(strLast);
                                   strLast = "commit;";
                                   transaction.Commit();
                                   return true;
                                 });
}

}  // namespace

bool WINAPI DBGetAVThrottleClientRecordCount(DWORD* pdwCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // The count covers rows let through and not installed. An exception reports code 9 and leaves
    // *pdwCount as it was.
    if (!exportentry::Open(site, pdwError, {pdwCount}, clientdb::kOpening)) return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      *pdwCount = CountOf(handle.get(),
                          "select count(*) from avthrottle where is_visited = 1 and "
                          "is_avinstalled = 0;");
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError, "Exit");
  });
}

bool WINAPI DBGetAVThrottleNotVisitedClients(GuidList** ppvtGuids, DWORD* pdwCount,
                                             DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppvtGuids},
                           clientdb::kOpening.Missing("invalid parameter")))
      return false;
    *ppvtGuids = nullptr;
    if (!exportentry::Open(site, pdwError, {pdwCount},
                           clientdb::kOpening.Entry(exportentry::kNoEntry)))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // The unique_ptr frees the list on every failure path. Ownership passes to the caller only at
    // the release below, and the caller hands the list back through
    // DBFreeAVThrottleNotVisitedClients.
    auto guids = std::make_unique<GuidList>();
    try {
      const char* pszSql =
          "select guid from avthrottle where is_visited = 0 and is_avinstalled = 0 ORDER BY "
          "av_download_req_time ASC;";
      CppMySqlTable tbl = handle.get()->runQuery(pszSql);
      DBLOG_AS(site, DBLOG_INFO, "MysQL Record = %d query = %s", tbl.numRows(), pszSql);
      // A GUID too long for its buffer fails the call with code 1, and the partial list is
      // discarded.
      if (!ReadWaiting(tbl, *guids)) {
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    // The GUIDs handed out, not the rows: a row without a GUID adds none.
    *pdwCount = static_cast<DWORD>(guids->size());
    *ppvtGuids = guids.release();
    return exportentry::Succeed(site, pdwError, "Exit");
  });
}

bool WINAPI DBFreeAVThrottleNotVisitedClients(GuidList* pvtGuids) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, nullptr, [&] {
    return exportlist::FreeResult(site, pvtGuids, "Invalid parameter.");
  });
}

// The delete's affected-row count is not checked. A GUID with no row therefore still succeeds.
bool WINAPI DBDeleteAVThrottleRecord(const char* pszGuid, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid}, clientdb::kOpening)) return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    CppMySqlDB* pHandle = handle.get();
    return DeleteInTransaction(site, pHandle, pdwError,
                               [&](std::string& strLast) {
                                 mirelund_sql::SqlText sql;
                                 strLast =
                                     sql.Format("delete from avthrottle where guid = %Q;", pszGuid);
                                 pHandle->runStatement(strLast.c_str());
                               }) &&
           exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBDeleteAVThrottleOldRecords(DWORD dwMinutes, DWORD* pdwCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pdwCount},
                           exportentry::kOpening.NullError("pdwError == NULL.")
                               .Missing("Invalid parameter.", exportentry::kKeepError)))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    CppMySqlDB* pHandle = handle.get();
    // An empty or missing table fails with code 11 and leaves *pdwCount unset, rather than
    // reporting 0.
    if (!clientdb::TableHasRows(site, pHandle, "avthrottle",
                                "TABLE_NAME_AVTHROTTLE is empty or not exist.",
                                ERR_MIRELUND_NO_RECORD, pdwError))
      return false;
    // In 64 bits: a large age in minutes must not wrap to a negative one.
    const long long llAge = static_cast<long long>(dwMinutes) * 60;
    return DeleteInTransaction(
               site, pHandle, pdwError,
               [&](std::string& strLast) {
                 mirelund_sql::SqlText sql;
                 // The count runs before the delete, with the same age condition and inside the
                 // same transaction. For example, dwMinutes 60 gives an age of 3600 seconds, so
                 // rows requested an hour or more ago are counted, then deleted.
                 strLast = sql.Format(
                     "select count(*) from avthrottle where is_visited = 1 and is_avinstalled = 0 "
                     "and (UNIX_TIMESTAMP() - av_download_req_time) >=%lld;",
                     llAge);
                 DBLOG_AS(site, DBLOG_INFO, "select Query: %s", strLast.c_str());
                 *pdwCount = CountOf(pHandle, strLast.c_str());
                 strLast = sql.Format(
                     "delete from avthrottle where is_visited= 1 and is_avinstalled = 0 and "
                     "(UNIX_TIMESTAMP() - av_download_req_time)>=%lld;",
                     llAge);
                 DBLOG_AS(site, DBLOG_INFO, "delete Query: %s", strLast.c_str());
                 pHandle->runStatement(strLast.c_str());
               }) &&
           exportentry::Succeed(site, pdwError);
  });
}
