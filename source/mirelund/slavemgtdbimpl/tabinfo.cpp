// The consolidated tab totals, the OS-wise endpoint counts (dashboard id 1)
// and the security tab (id 3).
#include <algorithm>
#include <iterator>
#include <memory>

#include "internal/internal.h"
#include "slavemgtdbimpl/dashboard.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

using slavemgt::Site;

namespace {

// Every tab's sums come from this one table.
const char kStatusTable[] = "orv_slave_status_cnt";

// Days before today that the incident windows reach back.
constexpr int kIncidentDaysBack = 6;
// Web-security categories shown on the tab.
constexpr size_t kTopWebCategories = 4;

// The sums of one tab over the master's and the approved slaves' rows;
// null for an unknown tab.
const char* TabQuery(DWORD dwTabId, mirelund_sql::SqlText& condition, mirelund_sql::SqlText& sql) {
  // A row counts when it is the master's, or a slave's whose registry row is approved; all three
  // tabs share this condition.
  const char* pszWhere =
      condition.Format(" %s=%d or (%s=%d and %s in (select %s from %s where %s=%d))", "srvtype",
                       SLAVE_SRVTYPE_MASTER, "srvtype", SLAVE_SRVTYPE_SLAVE, "slave_id", "slave_id",
                       "orv_slave_mgt", "status", SLAVE_STATUS_APPROVED);
  switch (dwTabId) {
    case SLAVE_TAB_ID_STATUS:
      // The f1 to f13 aliases must follow kStatusColumns' order, since FormatSlaveTabInfo pairs
      // kSumNames[i] with entry i.
      return sql.Format(
          "select sum(%s) as f1, sum(%s) as f2, sum(%s) as f3, sum(%s) as f4, sum(%s) as f5, "
          "sum(%s) as f6,sum(%s) as f7, sum(%s) as f8, sum(%s) as f9, sum(%s) as f10, sum(%s) as "
          "f11, sum(%s) as f12, sum(%s) as f13 from %s where %s;",
          "prot_deployed", "prot_unprotected", "prot_deploy_failed", "conn_online", "conn_offline",
          "conn_roaming", "conn_disconnected", "upd_uptodate", "upd_noupdday1", "upd_noupdday3",
          "upd_noupdday7", "upd_noupdday15", "upd_noupdday30", kStatusTable, pszWhere);
    // Three sums f1 to f3, in the order of the block's three fields.
    case SLAVE_TAB_ID_SECURITY:
      return sql.Format("select sum(%s) as f1, sum(%s) as f2, sum(%s) as f3 from %s where %s;",
                        "sec_vp_off", "sec_bp_off", "sec_pp_off", kStatusTable, pszWhere);
    case SLAVE_TAB_ID_ASSET:
      return sql.Format("select sum(%s) as f1, sum(%s) as f2, sum(%s) as f3 from %s where %s;",
                        "platform_win", "platform_mac", "platform_linux", kStatusTable, pszWhere);
    default:
      // Other tab ids give null, which the export logs as an invalid tab before taking a
      // connection.
      return nullptr;
  }
}

// Alias names indexed in step with kStatusColumns; the security and asset tabs read only f1 to f3.
const char* const kSumNames[] = {"f1", "f2", "f3", "f4",  "f5",  "f6", "f7",
                                 "f8", "f9", "f10", "f11", "f12", "f13"};

// The web-security categories of the last seven days, largest first.
void ReadWebCategories(CppMySqlDB* pHandle, SLAVE_SECURITY_TAB_INFO& info) {
  mirelund_sql::SqlText sql;
  // Each category's counts over the window are summed and ordered largest first, so the first rows
  // are the top categories.
  CppMySqlTable tbl = pHandle->runQuery(sql.Format(
      "select %s, %s, sum(%s) as cnt from %s where (incident_date >= "
      "unix_timestamp(GetCurrentDate() - interval %d day) and incident_date < "
      "unix_timestamp(GetCurrentDate() + interval 1 day)) group by %s order by cnt DESC;",
      "category_id", "cat_name", "cnt", "orv_slave_web_sec_cnt", kIncidentDaysBack, "category_id"));
  if (tbl.numRows() == 0) DBLOG(DBLOG_DEBUG, "No records present for web security.");
  // Fewer than four rows gives all of them; no row appends nothing.
  const int nTake = std::min(tbl.numRows(), static_cast<int>(kTopWebCategories));
  for (int i = 0; i < nTake; ++i) {
    tbl.setRow(i);
    // Value-initialized so that a NULL cat_name, which CopyField leaves unchanged, stays zeroed.
    SLAVE_WEB_CATEGORY_COUNT entry{};
    entry.category_id = static_cast<WORD>(slavemgt::Unsigned64(tbl, "category_id"));
    entry.cnt = slavemgt::Unsigned32(tbl, "cnt");
    slavemgt::CopyField(tbl, "cat_name", entry.cat_name, sizeof(entry.cat_name));
    info.vtWebSecurity.push_back(entry);
  }
}

void ReadDlpCategories(CppMySqlDB* pHandle, SLAVE_SECURITY_TAB_INFO& info) {
  mirelund_sql::SqlText sql;
  CppMySqlTable tbl = pHandle->runQuery(sql.Format(
      "select %s, sum(%s) as cnt from %s where (incident_date >= unix_timestamp(GetCurrentDate() "
      "- interval %d day) and incident_date < unix_timestamp(GetCurrentDate() + interval 1 "
      "day)) group by %s order by cnt DESC;",
      "category_id", "cnt", "orv_slave_dlp_category_cnt", kIncidentDaysBack, "category_id"));
  if (tbl.numRows() == 0) DBLOG(DBLOG_DEBUG, "No records present for DLP.");
  // Unlike the web categories, every DLP category is appended.
  for (int i = 0; i < tbl.numRows(); ++i) {
    tbl.setRow(i);
    info.vtDlp.push_back(SLAVE_DLP_CATEGORY_COUNT{
        static_cast<WORD>(slavemgt::Unsigned64(tbl, "category_id")),
        slavemgt::Unsigned32(tbl, "cnt")});
  }
}

// Today's vulnerability figures of every server and the severities'
// percentages (0 when all three are 0).
void ReadVulnerabilities(CppMySqlDB* pHandle, SLAVE_SECURITY_TAB_INFO& info) {
  mirelund_sql::SqlText sql;
  CppMySqlTable tbl = pHandle->runQuery(sql.Format(
      "select sum(%s) as %s, sum(%s) as %s, sum(%s) as %s, sum(%s) as %s, sum(%s) as %s from %s "
      "where DATE(FROM_UNIXTIME(%s)) = CURDATE();",
      "affected", "affected", "total", "total", "high", "high", "medium", "medium", "low", "low",
      "orv_slave_dash_vulscan_cnt", "last_updated"));
  // Without a row the vulnerability fields keep the values they had.
  if (tbl.numRows() == 0) {
    DBLOG(DBLOG_DEBUG, "No records present for Vulnerability Data.");
    return;
  }
  tbl.setRow(0);
  info.vuln_affected = slavemgt::Unsigned32(tbl, "affected");
  info.vuln_total = slavemgt::Unsigned32(tbl, "total");
  const DWORD dwHigh = slavemgt::Unsigned32(tbl, "high");
  const DWORD dwMedium = slavemgt::Unsigned32(tbl, "medium");
  const DWORD dwLow = slavemgt::Unsigned32(tbl, "low");
  // Summed in 64 bits so three 32-bit counts cannot wrap.
  const unsigned long long ullSum = 0ULL + dwHigh + dwMedium + dwLow;
  // The server computes the rounded percentages; e.g. high 3, medium 1, low 0 give sum 4 and 75,
  // 25, 0. A sum of 0 divides by zero, which MySQL answers with NULL, read as 0.
  CppMySqlTable percent = pHandle->runQuery(sql.Format(
      "select ROUND(%u/%llu*100) as %s, ROUND(%u/%llu*100) as %s, ROUND(%u/%llu*100) as %s;",
      dwHigh, ullSum, "high", dwMedium, ullSum, "medium", dwLow, ullSum, "low"));
  if (percent.numRows() == 0) {
    DBLOG(DBLOG_DEBUG, "No records present for percentage.");
    return;
  }
  percent.setRow(0);
  info.vuln_high_percent = slavemgt::Unsigned32(percent, "high");
  info.vuln_medium_percent = slavemgt::Unsigned32(percent, "medium");
  info.vuln_low_percent = slavemgt::Unsigned32(percent, "low");
}

// Missing patches of every server per severity.
void ReadPatches(CppMySqlDB* pHandle, SLAVE_SECURITY_TAB_INFO& info) {
  mirelund_sql::SqlText sql;
  // One row of per-severity sums over every server's patch counts.
  CppMySqlTable tbl = pHandle->runQuery(sql.Format(
      "select sum(%s) as %s, sum(%s) as %s, sum(%s) as %s, sum(%s) as %s, sum(%s) as %s from %s;",
      "unspecified", "unspecified", "critical", "critical", "important", "important", "moderate",
      "moderate", "low", "low", "orv_slave_dash_patch_cnt"));
  if (tbl.numRows() == 0) {
    DBLOG(DBLOG_DEBUG, "No records present for Patch.");
    return;
  }
  tbl.setRow(0);
  info.patch_unspecified = slavemgt::Unsigned32(tbl, "unspecified");
  info.patch_critical = slavemgt::Unsigned32(tbl, "critical");
  info.patch_important = slavemgt::Unsigned32(tbl, "important");
  info.patch_moderate = slavemgt::Unsigned32(tbl, "moderate");
  info.patch_low = slavemgt::Unsigned32(tbl, "low");
}

}  // namespace

// Resets the caller's block of the tab before reading, so a result with no row hands back zeros;
// an unknown tab returns false without touching the block. dwTabId picks the block type, so pBlock
// must point to that type.
bool FormatSlaveTabInfo(void* pBlock, CppMySqlTable& tbl, DWORD dwTabId) {
  const bool bRow = tbl.numRows() > 0;
  if (bRow) tbl.setRow(0);
  switch (dwTabId) {
    case SLAVE_TAB_ID_STATUS: {
      auto* pStatus = static_cast<SLAVE_STATUS_DATA*>(pBlock);
      *pStatus = SLAVE_STATUS_DATA{};
      // Each status field is set through its member pointer from the alias at the same index, e.g.
      // entry 0 from f1.
      for (size_t i = 0; bRow && i < std::size(slavemgt::kStatusColumns); ++i)
        pStatus->*slavemgt::kStatusColumns[i].pField = slavemgt::Unsigned32(tbl, kSumNames[i]);
      break;
    }
    case SLAVE_TAB_ID_SECURITY: {
      auto* pSecurity = static_cast<SLAVE_SECURITY_DATA*>(pBlock);
      *pSecurity = SLAVE_SECURITY_DATA{};
      // The brace assignment fills fields in declaration order, so f1 to f3 must match that order.
      if (bRow)
        *pSecurity = {slavemgt::Unsigned32(tbl, "f1"), slavemgt::Unsigned32(tbl, "f2"),
                      slavemgt::Unsigned32(tbl, "f3")};
      break;
    }
    case SLAVE_TAB_ID_ASSET: {
      auto* pAsset = static_cast<SLAVE_ASSET_DATA*>(pBlock);
      // The asset block holds vectors, so it is reset with clear() instead of assigning a zeroed
      // value.
      pAsset->clear();
      if (bRow) {
        pAsset->platform_win = slavemgt::Unsigned32(tbl, "f1");
        pAsset->platform_mac = slavemgt::Unsigned32(tbl, "f2");
        pAsset->platform_linux = slavemgt::Unsigned32(tbl, "f3");
      }
      break;
    }
    default:
      return false;
  }
  // The no-row case is logged but still succeeds.
  if (!bRow) DBLOG(DBLOG_INFO, "No records found. Returning 0 count.");
  return true;
}

ORV_EXPORT bool WINAPI DBGetMastSlaveTabInfo(DWORD dwTabId, void* pBlock, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pBlock},
                           slavemgt::kOpening.Missing("Invalid input to function.")))
      return false;
    mirelund_sql::SqlText condition;
    mirelund_sql::SqlText sql;
    const char* pszSql = TabQuery(dwTabId, condition, sql);
    // Refused before any connection; no code is set here, so *pdwError keeps the invalid-argument
    // value kOpening preset.
    if (pszSql == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "Invalid tab id input (%lu)",
               static_cast<unsigned long>(dwTabId));
      return false;
    }
    return exportentry::WithPooledConnection(
        site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
          // A missing or empty registry fails with ERR_MIRELUND_NO_RECORD before the sum query
          // runs.
          if (IsTableExists(pHandle, pdwError, "orv_slave_mgt") < 1)
            return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD,
                                     "SERVER_MGT table is empty or not exist.");
          CppMySqlTable tbl = pHandle->runQuery(pszSql);
          // Fails only for an unknown tab, which TabQuery has already refused.
          if (!FormatSlaveTabInfo(pBlock, tbl, dwTabId)) {
            DBLOG_AS(site, DBLOG_ERROR, "FormatSlaveTabInfo() failed");
            *pdwError = ERR_MIRELUND_INVALID_PARAM;
            return false;
          }
          return true;
        });
  });
}

// Sums every server's oscount per OS of one platform; unlike the dashboard lists, no row is a
// failure with ERR_MIRELUND_NO_RECORD and *ppList NULL.
bool DBGetSlaveAssetOsWiseCount(std::vector<SLAVE_OS_COUNT>** ppList, DWORD* pdwError,
                                BYTE platform_id) {
  const mirelund_log::Site site = DBLOG_HERE;
  if (!exportentry::Open(site, pdwError, {ppList},
                         slavemgt::kOpening.Missing("Invalid input to function.")))
    return false;
  *ppList = nullptr;
  return exportentry::WithPooledConnection(
      site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
        auto pList = std::make_unique<std::vector<SLAVE_OS_COUNT>>();
        mirelund_sql::SqlText sql;
        // Every server's rows of the platform at once, summed per OS in the
        // order the OSes first appear.
        CppMySqlTable tbl = pHandle->runQuery(
            sql.Format("select %s, %s from %s where %s = %d;", "os_id", "oscount",
                       "orv_slave_os_stats", "platform_id", static_cast<int>(platform_id)));
        if (tbl.numRows() == 0)
          return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD,
                                   "No records present.");
        // Per-OS sums kept in first-appearance order by a linear search, in 64 bits so many rows
        // do not wrap.
        std::vector<std::pair<WORD, uint64_t>> sums;
        for (int i = 0; i < tbl.numRows(); ++i) {
          tbl.setRow(i);
          const WORD wOsId = static_cast<WORD>(slavemgt::Unsigned64(tbl, "os_id"));
          auto it = std::find_if(sums.begin(), sums.end(),
                                 [&](const auto& sum) { return sum.first == wOsId; });
          if (it == sums.end()) it = sums.insert(sums.end(), {wOsId, 0});
          it->second += slavemgt::Unsigned64(tbl, "oscount");
        }
        // OSes whose total is 0 are dropped; totals above 65535 are clamped to fit the WORD, e.g.
        // 40000 + 30000 becomes 65535.
        for (const auto& sum : sums)
          if (sum.second != 0)
            pList->push_back(SLAVE_OS_COUNT{
                sum.first, static_cast<WORD>(std::min<uint64_t>(sum.second, 0xFFFF))});
        *ppList = pList.release();
        return true;
      });
}

bool DBFreeSlaveAssetOsWiseCount(std::vector<SLAVE_OS_COUNT>* pList) {
  delete pList;
  return true;
}

bool DBGetSlaveSecurityTabDetails(SLAVE_SECURITY_TAB_INFO** ppInfo, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  if (!exportentry::Open(site, pdwError, {ppInfo},
                         slavemgt::kOpening.Missing("Invalid input to function.")))
    return false;
  *ppInfo = nullptr;
  return exportentry::WithPooledConnection(
      site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
        auto pInfo = std::make_unique<SLAVE_SECURITY_TAB_INFO>();
        SLAVE_SECURITY_DATA modules{};
        DWORD dwTabError = ERR_MIRELUND_SUCCESS;
        // Calls the tab export itself, which takes its own pooled connection and sets its own
        // code; a failure is only logged and the three module counts stay zero.
        if (DBGetMastSlaveTabInfo(SLAVE_TAB_ID_SECURITY, &modules, &dwTabError)) {
          pInfo->sec_vp_off = modules.sec_vp_off;
          pInfo->sec_bp_off = modules.sec_bp_off;
          pInfo->sec_pp_off = modules.sec_pp_off;
        } else {
          DBLOG_AS(site, DBLOG_ERROR, "GetMastSlaveTabInfo failed. Error: %d",
                   static_cast<int>(dwTabError));
        }
        // Each reader appends or fills its own part; one with no row leaves its part zero, and a
        // thrown query error ends the whole callback with *ppInfo still NULL.
        ReadWebCategories(pHandle, *pInfo);
        ReadDlpCategories(pHandle, *pInfo);
        ReadVulnerabilities(pHandle, *pInfo);
        ReadPatches(pHandle, *pInfo);
        *ppInfo = pInfo.release();
        return true;
      });
}

bool DBFreeSlaveSecurityTabDetails(SLAVE_SECURITY_TAB_INFO* pInfo) {
  // Deleting a null pointer does nothing; always true.
  delete pInfo;
  return true;
}
