// The master's own consolidation rows (srvtype 1): its summary row, its
// endpoints per OS, its update-age histogram and the item figures the
// caller hands in. The slaves' rows are written by the server's processes
// from what the slaves send.
#include <memory>
#include <string>
#include <utility>

#include "clientdb/unprotected/unprotected.h"
#include "slavemgtdbimpl/dashboard.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

using slavemgt::Site;

namespace {

const char kStatusTable[] = "orv_slave_status_cnt";
const char kOsTable[] = "orv_slave_os_stats";
const char kUpdateAgeTable[] = "orv_slave_update_cnt";

// This server's blocks as counted now, with their changed flags, and the
// unprotected-endpoint count that replaces the status block's.
struct MasterBlocks {
  SLAVE_STATUS_DATA status{};
  SLAVE_SECURITY_DATA security{};
  SLAVE_ASSET_DATA asset;
  bool bStatusChanged = false;
  bool bSecurityChanged = false;
  bool bAssetChanged = false;
  bool bUnprotectedKnown = false;
};

// The digest of the status block does not follow the unprotected count nor
// the roaming and disconnected counts, so these are written on every run.
bool WrittenEveryRun(DWORD SLAVE_STATUS_DATA::*pField) {
  return pField == &SLAVE_STATUS_DATA::prot_unprotected ||
         pField == &SLAVE_STATUS_DATA::conn_roaming ||
         pField == &SLAVE_STATUS_DATA::conn_disconnected;
}

// "name=value" pairs of the summary row, in the table's order.
using Assignments = std::vector<std::pair<const char*, DWORD>>;

// Every column of the row, for the first insert. Without a known
// unprotected count the column keeps its default.
Assignments AllColumns(const MasterBlocks& b) {
  Assignments columns;
  for (const slavemgt::StatusColumn& c : slavemgt::kStatusColumns)
    if (c.pField != &SLAVE_STATUS_DATA::prot_unprotected || b.bUnprotectedKnown)
      columns.emplace_back(c.pszName, b.status.*c.pField);
  columns.insert(columns.end(), {{"sec_vp_off", b.security.sec_vp_off},
                                 {"sec_bp_off", b.security.sec_bp_off},
                                 {"sec_pp_off", b.security.sec_pp_off},
                                 {"platform_win", b.asset.platform_win},
                                 {"platform_mac", b.asset.platform_mac},
                                 {"platform_linux", b.asset.platform_linux}});
  return columns;
}

// The columns of the changed blocks and those written on every run; a
// failed unprotected count keeps the stored value.
Assignments ChangedColumns(const MasterBlocks& b) {
  Assignments columns;
  for (const slavemgt::StatusColumn& c : slavemgt::kStatusColumns) {
    const bool bUnprotected = c.pField == &SLAVE_STATUS_DATA::prot_unprotected;
    if ((b.bStatusChanged || WrittenEveryRun(c.pField)) && (!bUnprotected || b.bUnprotectedKnown))
      columns.emplace_back(c.pszName, b.status.*c.pField);
  }
  if (b.bSecurityChanged)
    columns.insert(columns.end(), {{"sec_vp_off", b.security.sec_vp_off},
                                   {"sec_bp_off", b.security.sec_bp_off},
                                   {"sec_pp_off", b.security.sec_pp_off}});
  if (b.bAssetChanged)
    columns.insert(columns.end(), {{"platform_win", b.asset.platform_win},
                                   {"platform_mac", b.asset.platform_mac},
                                   {"platform_linux", b.asset.platform_linux}});
  return columns;
}

// Column names are fixed and values numbers: nothing from outside enters
// the text.
std::string InsertSummaryRow(uint64_t slave_id, const Assignments& columns) {
  std::string names = "slave_id, srvtype";
  std::string values = std::to_string(slave_id) + ", " + std::to_string(SLAVE_SRVTYPE_MASTER);
  for (const auto& column : columns) {
    names += std::string(", ") + column.first;
    values += ", " + std::to_string(column.second);
  }
  return std::string("insert into ") + kStatusTable + " (" + names + ") values (" + values + ");";
}

std::string UpdateSummaryRow(uint64_t slave_id, const Assignments& columns) {
  std::string list;
  for (const auto& column : columns)
    list += (list.empty() ? "" : ", ") + std::string(column.first) + "=" +
            std::to_string(column.second);
  return std::string("update ") + kStatusTable + " set " + list + " where slave_id=" +
         std::to_string(slave_id) + ";";
}

struct ChangedDataDeleter {
  void operator()(SLAVE_STATUS_DATA* p) const { DBFreeSlaveChangedData(p, nullptr, nullptr); }
  void operator()(SLAVE_SECURITY_DATA* p) const { DBFreeSlaveChangedData(nullptr, p, nullptr); }
  void operator()(SLAVE_ASSET_DATA* p) const { DBFreeSlaveChangedData(nullptr, nullptr, p); }
};

// This server's blocks, copied and released at once.
bool TakeBlocks(const Site& site, MasterBlocks* pBlocks, DWORD* pdwError) {
  SLAVE_STATUS_DATA* pStatus = nullptr;
  SLAVE_SECURITY_DATA* pSecurity = nullptr;
  SLAVE_ASSET_DATA* pAsset = nullptr;
  if (!DBGetSlaveChangedData(&pStatus, &pSecurity, &pAsset, pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "DBGetSlaveChangedData() failed.");
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  std::unique_ptr<SLAVE_STATUS_DATA, ChangedDataDeleter> status(pStatus);
  std::unique_ptr<SLAVE_SECURITY_DATA, ChangedDataDeleter> security(pSecurity);
  std::unique_ptr<SLAVE_ASSET_DATA, ChangedDataDeleter> asset(pAsset);
  pBlocks->status = *pStatus;
  pBlocks->security = *pSecurity;
  pBlocks->asset = *pAsset;
  pBlocks->bStatusChanged = SlaveBlockChanged(pStatus) != 0;
  pBlocks->bSecurityChanged = SlaveBlockChanged(pSecurity) != 0;
  pBlocks->bAssetChanged = SlaveBlockChanged(pAsset) != 0;
  return true;
}

// The unprotected endpoints replace the status block's InstallationStatus-0
// count; without them the stored value stays.
void TakeUnprotectedCount(const Site& site, MasterBlocks* pBlocks) {
  DWORD dwCount = 0;
  DWORD dwError = ERR_MIRELUND_SUCCESS;
  pBlocks->bUnprotectedKnown = DBGetUnprotectedClientCount(&dwCount, &dwError);
  if (!pBlocks->bUnprotectedKnown) {
    DBLOG_AS(site, DBLOG_INFO, "DBGetUnprotectedClientCount failed.");
    return;
  }
  pBlocks->status.prot_unprotected = dwCount;
}

// The first srvtype-1 row's slave_id, with the number of such rows.
int MasterRows(CppMySqlDB* pHandle, uint64_t* pId) {
  mirelund_sql::SqlText sql;
  CppMySqlTable tbl = pHandle->runQuery(sql.Format("select %s from %s where %s=%d;", "slave_id",
                                                   kStatusTable, "srvtype", SLAVE_SRVTYPE_MASTER));
  if (tbl.numRows() > 0) {
    tbl.setRow(0);
    *pId = slavemgt::Unsigned64(tbl, "slave_id");
  }
  return tbl.numRows();
}

// Several srvtype-1 rows: those not of the master's own id (its GUID's
// registry row) go; the slaves' rows (srvtype 2) stay.
int DropForeignMasterRows(const Site& site, CppMySqlDB* pHandle, const char* pszProdGuid,
                          int nRows, uint64_t* pId) {
  DBLOG_AS(site, DBLOG_WARN, "WARNING!! Slave status cnt table (server type master cnt) = %d",
           nRows);
  mirelund_sql::SqlText sql;
  const int nDeleted = pHandle->runStatement(
      sql.Format("delete from %s where %s=%d and %s not in (select %s from %s where %s=%Q);",
                 kStatusTable, "srvtype", SLAVE_SRVTYPE_MASTER, "slave_id", "slave_id",
                 "orv_slave_mgt", "prod_guid", pszProdGuid));
  DBLOG_AS(site, DBLOG_INFO, "After call to delete extra server records. RetVal = %lu",
           static_cast<unsigned long>(nDeleted));
  return MasterRows(pHandle, pId);
}

// The master's id from its registry row; false (11) when it has none.
bool MasterRegistryId(const Site& site, CppMySqlDB* pHandle, uint64_t* pId, DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  CppMySqlTable tbl =
      pHandle->runQuery(sql.Format("select %s from %s where %s=%d;", "slave_id", "orv_slave_mgt",
                                   "srvtype", SLAVE_SRVTYPE_MASTER));
  if (tbl.numRows() == 0)
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD,
                             "Referencing master entry in mgt table not found! Returning "
                             "failure...");
  tbl.setRow(0);
  *pId = slavemgt::Unsigned64(tbl, "slave_id");
  return true;
}

// Updates the master's summary row or inserts it; *pId becomes its id.
bool WriteSummaryRow(const Site& site, CppMySqlDB* pHandle, const char* pszProdGuid,
                     const MasterBlocks& blocks, uint64_t* pId, DWORD* pdwError) {
  int nRows = MasterRows(pHandle, pId);
  if (nRows > 1) nRows = DropForeignMasterRows(site, pHandle, pszProdGuid, nRows, pId);
  if (nRows > 0) {
    pHandle->runStatement(UpdateSummaryRow(*pId, ChangedColumns(blocks)).c_str());
    return true;
  }
  if (!MasterRegistryId(site, pHandle, pId, pdwError)) return false;
  pHandle->runStatement(InsertSummaryRow(*pId, AllColumns(blocks)).c_str());
  return true;
}

// The master's per-row figures; the first failure ends the run.
bool WriteMasterFigures(const Site& site, CppMySqlDB* pHandle, uint64_t id,
                        const MasterBlocks& blocks, DWORD* pdwError) {
  if (!DBUpdateOsStatsOfdMaster(pHandle, id, SLAVE_PLATFORM_WINDOWS, blocks.asset.vtWindows,
                                pdwError) ||
      !DBUpdateOsStatsOfdMaster(pHandle, id, SLAVE_PLATFORM_LINUX, blocks.asset.vtLinux,
                                pdwError) ||
      !DBUpdateOsStatsOfdMaster(pHandle, id, SLAVE_PLATFORM_MAC, blocks.asset.vtMac, pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "DBUpdateOsStatsOfdMaster() failed.");
    return false;
  }
  if (!DBUpdateTotalMonthCntOfMaster(pHandle, id, &blocks.status, pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "DBUpdateTotalMonthCntOfMaster() failed.");
    return false;
  }
  return true;
}

// The opening of the writers on the caller's handle: no entry line; a null
// pdwError or record refused with one line and no code.
constexpr exportentry::ExportOpening kHandleOpening =
    exportentry::kOpening.Entry(exportentry::kNoEntry)
        .Joint()
        .Missing("pdwError == NULL.", exportentry::kKeepError);

}  // namespace

bool DBUpdateOsStatsOfdMaster(CppMySqlDB* pHandle, uint64_t slave_id, int platform_id,
                              const std::vector<SLAVE_OS_COUNT>& list, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {}, kHandleOpening)) return false;
  const unsigned long long ullId = slave_id;
  return exportentry::Guard(DBLOG_HERE, pdwError, exportentry::kQueryFailed, [&] {
    mirelund_sql::SqlText sql;
    pHandle->runStatement(sql.Format("delete from %s where %s=%llu AND %s=%d AND %s=%d;",
                                     kOsTable, "slave_id", ullId, "srvtype", SLAVE_SRVTYPE_MASTER,
                                     "platform_id", platform_id));
    for (const SLAVE_OS_COUNT& entry : list)
      pHandle->runStatement(sql.Format(
          "insert into %s(%s, %s, %s, %s, %s) values (%llu, %d, %d, %d, %d);", kOsTable, "slave_id",
          "srvtype", "platform_id", "os_id", "oscount", ullId, SLAVE_SRVTYPE_MASTER, platform_id,
          static_cast<int>(entry.OsID), static_cast<int>(entry.count)));
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

bool DBUpdateTotalMonthCntOfMaster(CppMySqlDB* pHandle, uint64_t slave_id,
                                   const SLAVE_STATUS_DATA* pStatus, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pStatus}, kHandleOpening)) return false;
  const unsigned long long ullId = slave_id;
  return exportentry::Guard(DBLOG_HERE, pdwError, exportentry::kQueryFailed, [&] {
    mirelund_sql::SqlText sql;
    pHandle->runStatement(sql.Format("delete from %s where %s=%llu AND %s=%d;", kUpdateAgeTable,
                                     "slave_id", ullId, "srvtype", SLAVE_SRVTYPE_MASTER));
    for (int nDay = 0; nDay < 31; ++nDay)
      pHandle->runStatement(sql.Format("insert into %s(%s, %s, %s, %s) values (%llu, %d, %d, %u);",
                                       kUpdateAgeTable, "slave_id", "srvtype", "upd_older_than",
                                       "cnt", ullId, SLAVE_SRVTYPE_MASTER, nDay,
                                       static_cast<unsigned>(pStatus->upd_older_than[nDay])));
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

ORV_EXPORT bool WINAPI DBUpdateMasterStatusToSlaveTable(const char* pszProdGuid,
                                                        const std::vector<SLAVE_DASH_ITEM>* pItems,
                                                        DWORD dwVulnAffected, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszProdGuid, pItems},
                           slavemgt::kOpening.Missing("Invalid input to function.")))
      return false;
    MasterBlocks blocks;
    if (!exportentry::Guard(site, pdwError, exportentry::kQueryFailed,
                            [&] { return TakeBlocks(site, &blocks, pdwError); }))
      return false;
    return exportentry::WithPooledConnection(
        site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
          TakeUnprotectedCount(site, &blocks);
          uint64_t id = 0;
          if (!WriteSummaryRow(site, pHandle, pszProdGuid, blocks, &id, pdwError) ||
              !WriteMasterFigures(site, pHandle, id, blocks, pdwError))
            return false;
          // A failed kind still lets the other kinds and the procedure run.
          const bool bItemsWritten =
              DBSecurityTabDataOfMaster(pItems, pHandle, id, dwVulnAffected, pdwError);
          if (!bItemsWritten) DBLOG_AS(site, DBLOG_ERROR, "DBSecurityTabDataOfMaster() failed.");
          mirelund_sql::SqlText sql;
          pHandle->runStatement(
              sql.Format("call pr_insert_unprot_client_master_data_for_consolidate(%llu);", id));
          if (!bItemsWritten) *pdwError = ERR_MIRELUND_QUERY;
          return bItemsWritten;
        });
  });
}
