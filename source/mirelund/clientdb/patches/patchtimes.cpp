// Per client the times of its last patch scan and installation, one row a
// client in pm_patch_time, stamped with the time of its last write.
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "clientdb/patches/patchrows.h"
#include "clientdb/patches/patchstore.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

using TimeList = std::vector<PATCH_TIME_DATA>;

// The client's row rewritten, or made at its first write.
void WriteTimes(CppMySqlDB* pHandle, const PATCH_TIME_DATA& rec) {
  // The guid is taken from at most the buffer size less one, so even a guid that fills its buffer
  // with no terminator gives bounded text.
  const std::string strGuid = FieldText(rec.szClientGuid, sizeof(rec.szClientGuid) - 1);
  mirelund_sql::SqlText sql;
  // Whether the client already has a row decides between the update and the insert below. The
  // check and the write are two separate statements.
  const bool bExists = clientdb::QueryHasRow(
      DBLOG_HERE, pHandle,
      sql.Format("select * from pm_patch_time where client_guid = %Q ;", strGuid.c_str()));
  // Seconds since 1970, read once. Both paths store it as record_insert_time, so the column
  // records the last write and not the first.
  const long long llNow = static_cast<long long>(std::time(nullptr));
  const long long llScan = rec.tPatchScanTime;
  const long long llInstall = rec.tPatchInstallTime;
  const char* pszSql;
  // An existing row has both times and the stamp overwritten. Otherwise a new row is inserted with
  // the same three values.
  if (bExists) {
    pszSql = sql.Format(
        "update pm_patch_time set patch_scan_time = %lld, patch_install_time = %lld, "
        "record_insert_time = %lld where client_guid= %Q;",
        llScan, llInstall, llNow, strGuid.c_str());
  } else {
    pszSql = sql.Format(
        "insert into pm_patch_time(client_guid, patch_scan_time, patch_install_time, "
        "record_insert_time) values (%Q, %lld, %lld, %lld);",
        strGuid.c_str(), llScan, llInstall, llNow);
  }
  clientdb::RunLogged(DBLOG_HERE, pHandle, pszSql);
}

// Builds one record from the current row of tbl. record_insert_time only appears in the debug log
// and is not kept in the record.
PATCH_TIME_DATA ReadTimes(CppMySqlTable& tbl) {
  // The record starts zeroed, so a null client_guid leaves an empty string.
  PATCH_TIME_DATA rec = {};
  const char* pszGuid = tbl.fieldText("client_guid");
  // Copying at most size less one into the zeroed buffer always leaves its last byte as the
  // terminator.
  if (pszGuid != nullptr) std::strncpy(rec.szClientGuid, pszGuid, sizeof(rec.szClientGuid) - 1);
  rec.tPatchScanTime = clientdb::Int64FromText(tbl.fieldText("patch_scan_time"));
  rec.tPatchInstallTime = clientdb::Int64FromText(tbl.fieldText("patch_install_time"));
  DBLOG(DBLOG_DEBUG,
        "After insertion in vector record patchTimeDataObj.szClientGuid=(%s) "
        "patchTimeDataObj.tPatchScanTime( -> %lld) "
        "patchTimeDataObj.tPatchInstallTime=(%lld) "
        "tLastInserted=(%lld)",
        rec.szClientGuid, static_cast<long long>(rec.tPatchScanTime),
        static_cast<long long>(rec.tPatchInstallTime),
        static_cast<long long>(clientdb::Int64FromText(tbl.fieldText("record_insert_time"))));
  return rec;
}

}  // namespace

// Each element of the vector is written through WriteTimes, so every client gets its own select
// and then its own update or insert.
bool WINAPI DBInsertPatchMetadataTime(TimeList* pvtTimes, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return clientdb::WriteRecords(site, pvtTimes, pdwError, WriteTimes);
  });
}

// The output pointer is checked before a pooled connection is taken. The whole pm_patch_time table
// is then read, one record per row, through ReadTimes.
bool WINAPI DBGetPatchMetadataTime(TimeList** ppvtTimes, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!clientdb::AcceptOut(site, ppvtTimes, pdwError)) return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    return clientdb::ReadRecords(site, handle.get(), "select * from pm_patch_time;", ppvtTimes,
                                 pdwError, ReadTimes);
  });
}

bool WINAPI DBFreePatchMetadataTime(TimeList* pvtTimes) {
  const auto site = DBLOG_HERE;
  // No error slot is passed, so a failure shows only in the returned bool.
  return GuardedExport(__func__, nullptr, [&] { return clientdb::FreeRecords(site, pvtTimes); });
}
