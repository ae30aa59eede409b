// The summary blocks counted from the endpoint tables, one aggregate query
// a group of counts. A sum over no rows is SQL NULL and counts as 0.
#include <algorithm>
#include <cstring>
#include <limits>

#include "slavemgtdbimpl/blocks.h"
#include "shared/sqlformat.h"

namespace {

// client_status bits.
const int kOnline = 1;
const int kDisconnected = 2;
const int kExcluded = 4;
// Every query below drops rows with this bit; status 9 (online and deleted) is counted nowhere.
const int kDeleted = 8;
const int kRoaming = 32;

// InstallationStatus values.
const int kUnprotected = 0;
const int kDeployed = 1;
const int kDeployFailed = 2;

// ModuleStatus bits of the three protection modules.
const int kModuleVp = 1;
const int kModuleBp = 1024;
const int kModulePp = 64;

// Index of the histogram's last entry, which also gathers every age of 30 days or more.
const DWORD kHistogramLast = 30;

// The first row of a query, for the single-row aggregates.
CppMySqlTable FirstRow(CppMySqlDB* pHandle, const char* pszSql) {
  // Only the first row is selected; an empty result keeps no row selected and is read as zeros by
  // CountOf.
  CppMySqlTable tbl = pHandle->runQuery(pszSql);
  if (tbl.numRows() > 0) tbl.setRow(0);
  return tbl;
}

DWORD CountOf(CppMySqlTable& tbl, const char* pszColumn) {
  // Checked so that an empty table is never read.
  if (tbl.numRows() == 0) return 0;
  return slavemgt::Unsigned32(tbl, pszColumn);
}

void CountProtection(CppMySqlDB* pHandle, SLAVE_STATUS_DATA& status) {
  mirelund_sql::SqlText sql;
  // Counts only endpoints with a clientav row and without the deleted bit; disconnected and
  // excluded ones still count here.
  CppMySqlTable tbl = FirstRow(
      pHandle,
      sql.Format(
          "select sum(CASE WHEN InstallationStatus = %d THEN 1 ELSE 0 END) as prot_deployed, "
          "sum(CASE when InstallationStatus = %d THEN 1 ELSE 0 END) as prot_unprotected, "
          "sum(CASE when InstallationStatus = %d THEN 1 ELSE 0 END) as prot_deploy_failed from ( "
          "select InstallationStatus from clientav INNER JOIN client_master ON client_master.guid "
          "= "
          "clientav.guid AND client_master.client_status & %d <> %d ) AS tbl1;",
          kDeployed, kUnprotected, kDeployFailed, kDeleted, kDeleted));
  // An InstallationStatus other than 0, 1 or 2 adds to none of the three counts.
  status.prot_deployed = CountOf(tbl, "prot_deployed");
  status.prot_unprotected = CountOf(tbl, "prot_unprotected");
  status.prot_deploy_failed = CountOf(tbl, "prot_deploy_failed");
}

// Offline means neither online nor roaming, counted in SQL: subtracting the
// roaming count from the not-online count took online roaming endpoints
// off twice and wrapped below zero.
void CountConnections(CppMySqlDB* pHandle, SLAVE_STATUS_DATA& status) {
  mirelund_sql::SqlText sql;
  // Example: status 33 (online and roaming) adds to conn_roaming and conn_online but not
  // conn_offline, since 33 & 33 is not 0; status 0 adds to conn_offline alone.
  CppMySqlTable tbl = FirstRow(
      pHandle,
      sql.Format(
          "select sum(CASE when client_master.client_status & %d = %d THEN 1 ELSE 0 END) as "
          "conn_roaming, sum(CASE when client_master.client_status & %d = %d THEN 1 ELSE 0 END) as "
          "conn_online, sum(CASE when client_master.client_status & %d = 0 THEN 1 ELSE 0 END) as "
          "conn_offline from client_master where client_master.client_status & %d <> %d AND "
          "client_master.client_status & %d <> %d AND client_master.client_status & %d <> %d; ",
          kRoaming, kRoaming, kOnline, kOnline, kOnline | kRoaming, kDisconnected, kDisconnected,
          kExcluded, kExcluded, kDeleted, kDeleted));
  status.conn_roaming = CountOf(tbl, "conn_roaming");
  status.conn_online = CountOf(tbl, "conn_online");
  status.conn_offline = CountOf(tbl, "conn_offline");

  // A second query because disconnected endpoints are filtered out of the first; this one keeps
  // them and drops only excluded and deleted rows.
  tbl = FirstRow(
      pHandle,
      sql.Format(
          "select  sum(CASE when client_master.client_status & %d = %d THEN 1 ELSE 0 END) as "
          "conn_disconnected from client_master where client_master.client_status & %d <> %d AND "
          "client_master.client_status & %d <> %d; ",
          kDisconnected, kDisconnected, kExcluded, kExcluded, kDeleted, kDeleted));
  status.conn_disconnected = CountOf(tbl, "conn_disconnected");
}

void CountUpdateAges(CppMySqlDB* pHandle, SLAVE_STATUS_DATA& status) {
  mirelund_sql::SqlText sql;
  // Buckets deployed endpoints by hours since VdbDate in bands of under 24, 24 to 72, 72 to 168,
  // 168 to 360 and 360 to 720, then 720 or more; a VdbDate 100 hours back lands in upd_noupdday3.
  CppMySqlTable tbl = FirstRow(
      pHandle,
      sql.Format(
          "select sum(CASE when (UNIX_TIMESTAMP(GetCurrentDateTime()) - VdbDate )/3600 <24 THEN 1 "
          "ELSE 0 END) as upd_uptodate, sum(CASE when (UNIX_TIMESTAMP(GetCurrentDateTime()) - "
          "VdbDate )/3600 >= 24  and  (UNIX_TIMESTAMP(GetCurrentDateTime()) - VdbDate )/3600 < 72 "
          "THEN 1 ELSE 0 END) as upd_noupdday1, sum(CASE when "
          "(UNIX_TIMESTAMP(GetCurrentDateTime()) "
          "- VdbDate )/3600 >= 72  and  (UNIX_TIMESTAMP(GetCurrentDateTime()) - VdbDate )/3600 < "
          "168 "
          "THEN 1 ELSE 0 END) as upd_noupdday3, sum(CASE when "
          "(UNIX_TIMESTAMP(GetCurrentDateTime()) "
          "- VdbDate )/3600 >= 168  and  (UNIX_TIMESTAMP(GetCurrentDateTime()) - VdbDate )/3600 < "
          "360 THEN 1 ELSE 0 END) as upd_noupdday7, sum(CASE when "
          "(UNIX_TIMESTAMP(GetCurrentDateTime()) - VdbDate )/3600 >= 360  and  "
          "(UNIX_TIMESTAMP(GetCurrentDateTime()) - VdbDate )/3600 < 720 THEN 1 ELSE 0 END) as "
          "upd_noupdday15, sum(CASE when (UNIX_TIMESTAMP(GetCurrentDateTime()) - VdbDate )/3600 >= "
          "720  THEN 1 ELSE 0 END) as upd_noupdday30 from ( select VdbDate from clientav INNER "
          "JOIN "
          "client_master ON client_master.guid = clientav.guid AND client_master.client_status & "
          "%d "
          "<> %d AND client_master.client_status & %d <> %d AND client_master.client_status & %d "
          "<> "
          "%d AND InstallationStatus = %d) AS tbl1;",
          kDisconnected, kDisconnected, kExcluded, kExcluded, kDeleted, kDeleted, kDeployed));
  // Each bucket maps to its field by column name, so a renamed alias in the query must be renamed
  // here too.
  status.upd_uptodate = CountOf(tbl, "upd_uptodate");
  status.upd_noupdday1 = CountOf(tbl, "upd_noupdday1");
  status.upd_noupdday3 = CountOf(tbl, "upd_noupdday3");
  status.upd_noupdday7 = CountOf(tbl, "upd_noupdday7");
  status.upd_noupdday15 = CountOf(tbl, "upd_noupdday15");
  status.upd_noupdday30 = CountOf(tbl, "upd_noupdday30");
}

// A day number taken as unsigned: future dates (negative ages) land in the
// last entry with every age above it.
void CountAgeHistogram(CppMySqlDB* pHandle, SLAVE_STATUS_DATA& status) {
  mirelund_sql::SqlText sql;
  // One row per whole day of age, ordered by day; the rows are not limited to the histogram's
  // range.
  CppMySqlTable tbl = pHandle->runQuery(sql.Format(
      "select floor((UNIX_TIMESTAMP(GetCurrentDateTime()) - VdbDate )/86400) as upd_oldthandays, "
      "count(VdbDate) as upd_oldthancnt from clientav INNER JOIN client_master ON "
      "client_master.guid = clientav.guid AND client_master.client_status & %d <> %d AND "
      "client_master.client_status & %d <> %d AND client_master.client_status & %d <> %d group "
      "by upd_oldthandays order by upd_oldthandays;",
      kDisconnected, kDisconnected, kExcluded, kExcluded, kDeleted, kDeleted));
  // Cleared because the loop adds into the entries rather than assigning them.
  std::memset(status.upd_older_than, 0, sizeof(status.upd_older_than));
  for (int i = 0; i < tbl.numRows(); ++i) {
    tbl.setRow(i);
    // Example: an age of 5 days goes to entry 5, 45 days to entry 30, and -1 day becomes 2^64 - 1
    // after the cast and also lands in entry 30.
    const uint64_t ullDays = static_cast<uint64_t>(slavemgt::Signed64(tbl, "upd_oldthandays"));
    const DWORD dwEntry = static_cast<DWORD>(std::min<uint64_t>(ullDays, kHistogramLast));
    // Several day rows can share entry 30, hence the addition.
    status.upd_older_than[dwEntry] += CountOf(tbl, "upd_oldthancnt");
  }
}

void CountStatus(CppMySqlDB* pHandle, SLAVE_STATUS_DATA& status) {
  // Zeroed first so that any field none of the four steps assigns reads 0.
  std::memset(&status, 0, sizeof(status));
  // The four steps run in this order on one handle; an exception from any leaves the later groups
  // at zero.
  CountProtection(pHandle, status);
  CountConnections(pHandle, status);
  CountUpdateAges(pHandle, status);
  CountAgeHistogram(pHandle, status);
}

void CountSecurity(CppMySqlDB* pHandle, SLAVE_SECURITY_DATA& security) {
  mirelund_sql::SqlText sql;
  // Each sum counts deployed endpoints, neither disconnected nor deleted, whose module bit is
  // clear: ModuleStatus 65 has the VP and PP bits set, so it adds only to sec_bp_off.
  CppMySqlTable tbl = FirstRow(
      pHandle,
      sql.Format(
          "select sum(CASE WHEN ModuleStatus & %d <> %d THEN 1 ELSE 0 END) as sec_vp_off, "
          "sum(CASE WHEN ModuleStatus & %d <> %d THEN 1 ELSE 0 END) as sec_bp_off, sum(CASE WHEN "
          "ModuleStatus & %d <> %d THEN 1 ELSE 0 END) as sec_pp_off from (select ModuleStatus from "
          "clientav INNER JOIN client_master ON client_master.guid = clientav.guid AND "
          "InstallationStatus = %d AND client_master.client_status & %d <> %d AND "
          "client_master.client_status & %d <> %d) AS tbl1;",
          kModuleVp, kModuleVp, kModuleBp, kModuleBp, kModulePp, kModulePp, kDeployed,
          kDisconnected, kDisconnected, kDeleted, kDeleted));
  security.sec_vp_off = CountOf(tbl, "sec_vp_off");
  security.sec_bp_off = CountOf(tbl, "sec_bp_off");
  security.sec_pp_off = CountOf(tbl, "sec_pp_off");
}

// Where the endpoints of a platform are counted; none for another platform.
struct PlatformSlot {
  std::vector<SLAVE_OS_COUNT>* pList;
  DWORD* pdwTotal;
};

PlatformSlot SlotOf(SLAVE_ASSET_DATA& asset, int64_t llPlatform) {
  switch (llPlatform) {
    case SLAVE_PLATFORM_WINDOWS:
      return {&asset.vtWindows, &asset.platform_win};
    case SLAVE_PLATFORM_LINUX:
      return {&asset.vtLinux, &asset.platform_linux};
    case SLAVE_PLATFORM_MAC:
      return {&asset.vtMac, &asset.platform_mac};
    // An unknown platform code gives null members, which AddOsCount takes as a row to drop.
    default:
      return {nullptr, nullptr};
  }
}

// The platform's total takes the full count; the list entry keeps at most
// 65535 (cutting to 16 bits turned 70,000 endpoints into 4,464).
void AddOsCount(SLAVE_ASSET_DATA& asset, int64_t llPlatform, WORD wOsId, uint64_t ullCount) {
  const PlatformSlot slot = SlotOf(asset, llPlatform);
  if (slot.pList == nullptr) return;
  const WORD wCount =
      static_cast<WORD>(std::min<uint64_t>(ullCount, std::numeric_limits<WORD>::max()));
  // Entries are appended in query order, OsPlatform then OsID, so each list comes out sorted by
  // OsID.
  slot.pList->push_back(SLAVE_OS_COUNT{wOsId, wCount});
  *slot.pdwTotal += static_cast<DWORD>(ullCount);
}

void CountAssets(CppMySqlDB* pHandle, SLAVE_ASSET_DATA& asset) {
  // Cleared first because AddOsCount appends to the lists and adds to the totals.
  asset.clear();
  mirelund_sql::SqlText sql;
  // One row per platform and OS with the number of its endpoints that are neither disconnected,
  // excluded nor deleted.
  CppMySqlTable tbl = pHandle->runQuery(sql.Format(
      "select OsPlatform, OsID, count(OsID) as cnt from clientos t1 inner join client_master t2 "
      "on t1.guid = t2.guid where client_status& %d <> %d AND client_status & %d <> %d AND "
      "client_status & %d <> %d group by OsPlatform, OsID order by OsPlatform, OsID;",
      kDisconnected, kDisconnected, kExcluded, kExcluded, kDeleted, kDeleted));
  for (int i = 0; i < tbl.numRows(); ++i) {
    tbl.setRow(i);
    // OsID is cut to its 16-bit entry width; the count is passed at full width for AddOsCount to
    // total and clamp.
    AddOsCount(asset, slavemgt::Signed64(tbl, "OsPlatform"),
               static_cast<WORD>(slavemgt::Unsigned64(tbl, "OsID")),
               slavemgt::Unsigned64(tbl, "cnt"));
  }
}

}  // namespace

// Resets the three totals and empties the three lists, leaving the block ready for a fresh count.
void SLAVE_ASSET_DATA::clear() {
  platform_win = platform_linux = platform_mac = 0;
  vtWindows.clear();
  vtMac.clear();
  vtLinux.clear();
}

bool DBGetSlaveDataCounts(CppMySqlDB* pHandle, SLAVE_STATUS_DATA* pStatus,
                          SLAVE_SECURITY_DATA* pSecurity, SLAVE_ASSET_DATA* pAsset,
                          DWORD* pdwError) {
  // Open checks pdwError before the handle is looked at.
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, {},
          slavemgt::kOpening.Entry(exportentry::kNoEntry).Missing("pdwError == NULL.")))
    return false;
  if (pHandle == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  // Any exception thrown by the queries is reported by Guard with kCountFailed; success is written
  // only after all requested blocks are filled.
  return exportentry::Guard(DBLOG_HERE, pdwError, slavemgt::kCountFailed, [&] {
    if (pStatus != nullptr) CountStatus(pHandle, *pStatus);
    if (pSecurity != nullptr) CountSecurity(pHandle, *pSecurity);
    if (pAsset != nullptr) CountAssets(pHandle, *pAsset);
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}
