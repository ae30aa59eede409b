// Per day the numbers of clients by patch state, one row a day in
// client_patch_summary; days older than 90 are purged on request.
#include <common/timeconv.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "clientdb/patches/patchrows.h"
#include "clientdb/patches/patchstore.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

using SummaryList = std::vector<CLIENT_PATCH_SUMMARY>;

// 90 days of 86,400 seconds, 7,776,000 seconds, taken off the day start in PurgeCutOff.
constexpr int64_t kKeptSeconds = 90 * 86400;

// The day's row rewritten, or made at its first write.
void WriteSummary(CppMySqlDB* pHandle, const CLIENT_PATCH_SUMMARY& rec) {
  // Widened for the %lld of the three statements.
  const long long llDate = rec.summary_date;
  mirelund_sql::SqlText sql;
  const char* pszSql;
  // One select decides between update and insert, so rewriting a day already stored replaces its
  // four counts.
  if (clientdb::QueryHasRow(
          DBLOG_HERE, pHandle,
          sql.Format("select * from client_patch_summary where summary_date = %lld ;", llDate))) {
    pszSql = sql.Format(
        "update client_patch_summary set total_client_count = %u, "
        "missing_patches_client_count = "
        "%u, uptodate_client_count = %u, not_patch_scan_client_count = %u "
        "where summary_date = "
        "%lld;",
        rec.total_client_count, rec.missing_patches_client_count, rec.uptodate_client_count,
        rec.not_patch_scan_client_count, llDate);
  } else {
    DBLOG(DBLOG_DEBUG, "No record exists...so inserting.");
    pszSql = sql.Format(
        "insert into client_patch_summary(summary_date, total_client_count, "
        "missing_patches_client_count, uptodate_client_count, "
        "not_patch_scan_client_count) "
        "values (%lld, %u, %u, %u, %u);",
        llDate, rec.total_client_count, rec.missing_patches_client_count, rec.uptodate_client_count,
        rec.not_patch_scan_client_count);
  }
  // Update or insert, logged and run; an exception goes to the CatchQueries of WriteRecords, and
  // the records before stay written.
  clientdb::RunLogged(DBLOG_HERE, pHandle, pszSql);
}

CLIENT_PATCH_SUMMARY ReadSummary(CppMySqlTable& tbl) {
  CLIENT_PATCH_SUMMARY rec = {};
  // A NULL date reads as 0; the counts use CountFromText, which also cuts fractions and clamps to
  // the DWORD range.
  rec.summary_date = clientdb::Int64FromText(tbl.fieldText("summary_date"));
  rec.total_client_count = clientdb::CountFromText(tbl.fieldText("total_client_count"));
  rec.not_patch_scan_client_count =
      clientdb::CountFromText(tbl.fieldText("not_patch_scan_client_count"));
  rec.missing_patches_client_count =
      clientdb::CountFromText(tbl.fieldText("missing_patches_client_count"));
  rec.uptodate_client_count = clientdb::CountFromText(tbl.fieldText("uptodate_client_count"));
  return rec;
}

// The start of tNow's UTC day less the days kept; false when tNow does not
// convert (not positive or beyond the calendar's range).
bool PurgeCutOff(int64_t tNow, int64_t* pCutOff) {
  // Example: tNow 8,000,000 gives a day start of 7,948,800 (92 whole days), and less 7,776,000 a
  // cut-off of 172,800.
  SYSTEMTIME st = {};
  if (!ConvertTime64ToSystemTime(tNow, &st)) return false;
  st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
  int64_t tDay = ConvertSystemTimeToTime64(&st);
  // A day start not beyond the kept span is not reduced, so tNow 100,000 gives a cut-off of
  // 86,400.
  if (tDay > kKeptSeconds) tDay -= kKeptSeconds;
  *pCutOff = tDay;
  return true;
}

}  // namespace

bool WINAPI DBInsertClientsPatchSummary(SummaryList* pvtSummaries, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // Each record goes through WriteSummary in order; an empty vector gives 11 before the pool is
    // opened.
    return clientdb::WriteRecords(site, pvtSummaries, pdwError, WriteSummary);
  });
}

bool WINAPI DBGetClientsPatchSummary(int64_t tStart, int64_t tEnd, SummaryList** ppvtSummaries,
                                     DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // *ppvtSummaries is cleared here, so a failed read leaves it null.
    if (!clientdb::AcceptOut(site, ppvtSummaries, pdwError)) return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    mirelund_sql::SqlText sql;
    const char* pszSql;
    // Equal bounds use a plain equality; otherwise BETWEEN includes both ends, and a start after
    // the end matches no row and so gives 11.
    if (tStart == tEnd) {
      DBLOG_AS(site, DBLOG_DEBUG, "Start and end date are same.");
      pszSql = sql.Format("select * from client_patch_summary where summary_date=%lld ;",
                          static_cast<long long>(tStart));
    } else {
      DBLOG_AS(site, DBLOG_DEBUG, "Start and end date differ.");
      pszSql = sql.Format(
          "select * from client_patch_summary where "
          "summary_date between %lld and %lld ;",
          static_cast<long long>(tStart), static_cast<long long>(tEnd));
    }
    return clientdb::ReadRecords(site, handle.get(), pszSql, ppvtSummaries, pdwError, ReadSummary);
  });
}

// A null vector logs an error and returns false; otherwise the vector is deleted.
bool WINAPI DBFreeClientsPatchSummary(SummaryList* pvtSummaries) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, nullptr,
                       [&] { return clientdb::FreeRecords(site, pvtSummaries); });
}

bool WINAPI DBDeletePatchSummary(int64_t tNow, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {},
                           exportentry::kOpening.NullError("invalid parameter")))
      return false;
    // Only 0 is replaced by the current time; a negative tNow goes on to PurgeCutOff and fails
    // there.
    if (tNow == 0) tNow = static_cast<int64_t>(std::time(nullptr));
    int64_t tCutOff = 0;
    // This failure happens before the pool is opened and leaves the table untouched.
    if (!PurgeCutOff(tNow, &tCutOff)) {
      DBLOG_AS(site, DBLOG_ERROR, "ConvertIntToSystemTimeEx() failed.");
      return false;
    }
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // The stored statement writes the cut-off as a 32-bit decimal.
    const int nCutOff = static_cast<int32_t>(static_cast<uint32_t>(tCutOff));
    const bool bDone = clientdb::CatchQueries(
        site, pdwError, "Query failed (Exception/Error -> %s)", "In catch (...).", [&] {
          // Commit is reached only after the delete ran; an exception skips it and CatchQueries
          // reports it.
          dbscope::CMySqlTransaction transaction(handle.get());
          mirelund_sql::SqlText sql;
          clientdb::RunLogged(
              site, handle.get(),
              sql.Format("delete from client_patch_summary where summary_date < %d ;", nCutOff));
          transaction.Commit();
          return true;
        });
    return bDone && exportentry::Succeed(site, pdwError);
  });
}
