// The master's incident, vulnerability and patch figures: the caller has
// queried them and hands them in as record sets, one per kind; each kind's
// rows of the master are replaced wholesale.
#include <initializer_list>

#include "slavemgtdbimpl/dashboard.h"
#include "shared/sqlformat.h"

using slavemgt::Site;

namespace {

const char kWebSecurityTable[] = "orv_slave_web_sec_cnt";
const char kDlpTable[] = "orv_slave_dlp_category_cnt";
// The two vulnerability tables are cleared together by one updater.
const char kVulnSummaryTable[] = "orv_slave_dash_vulscan_cnt";
const char kVulnDetailsTable[] = "orv_slave_dash_vulscan_details";
const char kPatchTable[] = "orv_slave_dash_patch_cnt";

// The pattern every updater shares: the master's old rows of the kind are
// deleted, then write() runs when the record set has rows.
template <typename Write>
bool ReplaceMasterRows(const Site& site, IRecordSet* pRecordSet, CppMySqlDB* pHandle,
                       uint64_t slave_id, std::initializer_list<const char*> tables,
                       Write&& write) {
  // Returns before any delete, so the master's old rows of this kind stay.
  if (pRecordSet == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "pRecordSet == NULL.");
    return false;
  }
  // Guard's code lands in a local; callers of the updaters see only the bool.
  DWORD dwError = ERR_MIRELUND_SUCCESS;
  return exportentry::Guard(site, &dwError, exportentry::kQueryFailed, [&] {
    mirelund_sql::SqlText sql;
    // Deletes only this slave_id's master-type rows, leaving every other server's rows of the
    // table.
    for (const char* pszTable : tables)
      pHandle->runStatement(sql.Format("delete from %s where %s=%llu AND %s=%d;", pszTable,
                                       "slave_id", slave_id, "srvtype", SLAVE_SRVTYPE_MASTER));
    // The old rows are already gone, so an empty record set leaves the kind empty and still
    // reports true.
    if (pRecordSet->numRows() == 0) {
      DBLOG_AS(site, DBLOG_INFO, "No data to set. Returning TRUE...");
      return true;
    }
    // write reuses the same SqlText buffer for its statements.
    write(sql);
    return true;
  });
}

// Vulnerability severities 1 low, 2 medium, 3 high and their columns.
const char* VulnColumn(int nSeverity) {
  // A null column makes the caller skip the row.
  switch (nSeverity) {
    case 1: return "low";
    case 2: return "medium";
    case 3: return "high";
    default: return nullptr;
  }
}

// Patch severity ids 0 low to 4 unspecified.
constexpr int kPatchSeverities = 5;

}  // namespace

bool DBUpdateSlaveDashWebSecData(IRecordSet* pRs, CppMySqlDB* pHandle, uint64_t slave_id) {
  // Widened so that it matches %llu in the format.
  const unsigned long long ullId = slave_id;
  return ReplaceMasterRows(DBLOG_HERE, pRs, pHandle, slave_id, {kWebSecurityTable}, [&](auto& sql) {
    // Record set columns are read as 0 date, 1 sod, 4 category id, 2 category name and 3 count,
    // which is not their insert order.
    for (int i = 0; i < pRs->numRows(); ++i)
      pHandle->runStatement(sql.Format(
          "insert into %s(%s, %s, %s, %s, %s, %s, %s) values (%llu, %d, %d, %Q, %d, %Q, %d);",
          kWebSecurityTable, "slave_id", "srvtype", "incident_date", "sod", "category_id",
          "cat_name", "cnt", ullId, SLAVE_SRVTYPE_MASTER, pRs->getIntField(i, 0, 0),
          pRs->getStringField(i, 1, ""), pRs->getIntField(i, 4, 0), pRs->getStringField(i, 2, ""),
          pRs->getIntField(i, 3, 0)));
  });
}

bool DBUpdateSlaveDashDLPData(IRecordSet* pRs, CppMySqlDB* pHandle, uint64_t slave_id) {
  const unsigned long long ullId = slave_id;
  return ReplaceMasterRows(DBLOG_HERE, pRs, pHandle, slave_id, {kDlpTable}, [&](auto& sql) {
    // Here columns 0 to 3 map in order: date, sod, category id, count.
    for (int i = 0; i < pRs->numRows(); ++i)
      pHandle->runStatement(sql.Format(
          "insert into %s(%s, %s, %s, %s, %s, %s) values (%llu, %d, %d, %Q, %d, %d);", kDlpTable,
          "slave_id", "srvtype", "incident_date", "sod", "category_id", "cnt", ullId,
          SLAVE_SRVTYPE_MASTER, pRs->getIntField(i, 0, 0), pRs->getStringField(i, 1, ""),
          pRs->getIntField(i, 2, 0), pRs->getIntField(i, 3, 0)));
  });
}

// Each row adds one severity's count to the details row of its day and
// sod; the summary row is then derived inside the database.
bool DBUpdateSlaveDashVulnData(IRecordSet* pRs, CppMySqlDB* pHandle, uint64_t slave_id,
                               DWORD dwVulnAffected) {
  const mirelund_log::Site site = DBLOG_HERE;
  const unsigned long long ullId = slave_id;
  return ReplaceMasterRows(
      site, pRs, pHandle, slave_id, {kVulnSummaryTable, kVulnDetailsTable}, [&](auto& sql) {
        for (int i = 0; i < pRs->numRows(); ++i) {
          // Column 2 holds the severity and column 3 the count.
          const int nSeverity = pRs->getIntField(i, 2, 0);
          const char* pszColumn = VulnColumn(nSeverity);
          if (pszColumn == nullptr) {
            DBLOG_AS(site, DBLOG_INFO, "Invalid severity (%d) in row %d; row skipped.", nSeverity,
                     i);
            continue;
          }
          const int nCount = pRs->getIntField(i, 3, 0);
          // A fresh insert puts the count in its severity's column and 0 in the other two. On a
          // duplicate key only that one column is set, so earlier severities stay: (5, "a", 3, 7)
          // gives high 7, then (5, "a", 1, 2) sets low 2 and keeps high 7.
          pHandle->runStatement(sql.Format(
              "insert into %s(%s, %s, %s, %s, %s, %s, %s) values (%llu, %d, %d, %Q, %d, %d, %d) "
              "ON DUPLICATE KEY UPDATE %s = %d;",
              kVulnDetailsTable, "slave_id", "srvtype", "incident_date", "sod", "high", "medium",
              "low", ullId, SLAVE_SRVTYPE_MASTER, pRs->getIntField(i, 0, 0),
              pRs->getStringField(i, 1, ""), nSeverity == 3 ? nCount : 0,
              nSeverity == 2 ? nCount : 0, nSeverity == 1 ? nCount : 0, pszColumn, nCount));
        }
        // affected comes from the caller, and the total and the three severities start at 0.
        pHandle->runStatement(sql.Format(
            "insert into %s(%s, %s, %s, %s, %s, %s, %s, %s) values (%llu, %d, %u, 0, 0, 0, 0, "
            "unix_timestamp(GetCurrentDate()));",
            kVulnSummaryTable, "slave_id", "srvtype", "affected", "total", "high", "medium", "low",
            "last_updated", ullId, SLAVE_SRVTYPE_MASTER, static_cast<unsigned>(dwVulnAffected)));
        // Runs after both inserts, so the procedure sees this run's details.
        pHandle->runStatement(
            sql.Format("call %s(%llu)", "pr_update_slave_dash_vulscan_data", ullId));
      });
}

// One summary row: each severity's count is the last row's of that severity.
bool DBUpdateSlaveDashPatchData(IRecordSet* pRs, CppMySqlDB* pHandle, uint64_t slave_id) {
  const mirelund_log::Site site = DBLOG_HERE;
  return ReplaceMasterRows(site, pRs, pHandle, slave_id, {kPatchTable}, [&](auto& sql) {
    // A severity with no row is written as 0.
    int counts[kPatchSeverities] = {};
    for (int i = 0; i < pRs->numRows(); ++i) {
      // Columns are read by name here, not by index.
      const int nSeverity = pRs->getIntField(i, "severity_id", 0);
      // Keeps the index within 0 to 4 before it is used to index counts.
      if (nSeverity < 0 || nSeverity >= kPatchSeverities) {
        DBLOG_AS(site, DBLOG_INFO, "invalid severity ID");
        continue;
      }
      // Overwrites rather than sums: rows of severity 2 with 3 and then 5 leave 5.
      counts[nSeverity] = pRs->getIntField(i, "missing_cnt", 0);
    }
    // The counts go in reverse: counts[4] is unspecified, down to counts[0] as low.
    pHandle->runStatement(
        sql.Format("insert into %s(%s, %s, %s, %s, %s, %s, %s) values (%llu, %d, %d, %d, %d, %d, "
                   "%d);",
                   kPatchTable, "slave_id", "srvtype", "unspecified", "critical", "important",
                   "moderate", "low", slave_id, SLAVE_SRVTYPE_MASTER, counts[4], counts[3],
                   counts[2], counts[1], counts[0]));
  });
}

bool DBSecurityTabDataOfMaster(const std::vector<SLAVE_DASH_ITEM>* pItems, CppMySqlDB* pHandle,
                               uint64_t slave_id, DWORD dwVulnAffected, DWORD* pdwError) {
  // Refuses a null pItems or pdwError before any item is written.
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pItems},
                         exportentry::kOpening.Entry(exportentry::kNoEntry)
                             .Joint()
                             .Missing("pdwError == NULL.", exportentry::kKeepError)))
    return false;
  bool bAllWritten = true;
  // Items run in order. A kind listed twice has its first write replaced by the second.
  for (const SLAVE_DASH_ITEM& item : *pItems) {
    bool bWritten = true;
    switch (item.dwKind) {
      case SLAVE_DASH_KIND_WEB_SECURITY:
        if (!(bWritten = DBUpdateSlaveDashWebSecData(item.pRecordSet, pHandle, slave_id)))
          DBLOG(DBLOG_INFO, "DBUpdateSlaveDashWebSecData failed.");
        break;
      case SLAVE_DASH_KIND_DLP:
        if (!(bWritten = DBUpdateSlaveDashDLPData(item.pRecordSet, pHandle, slave_id)))
          DBLOG(DBLOG_INFO, "DBUpdateSlaveDashDLPData failed.");
        break;
      case SLAVE_DASH_KIND_VULNERABILITY:
        if (!(bWritten = DBUpdateSlaveDashVulnData(item.pRecordSet, pHandle, slave_id,
                                                   dwVulnAffected)))
          DBLOG(DBLOG_INFO, "DBUpdateSlaveDashVulnData failed.");
        break;
      case SLAVE_DASH_KIND_PATCH:
        if (!(bWritten = DBUpdateSlaveDashPatchData(item.pRecordSet, pHandle, slave_id)))
          DBLOG(DBLOG_INFO, "DBUpdateSlaveDashPatchData failed.");
        break;
      // An unknown kind writes nothing and still counts as written.
      default:
        break;
    }
    // Once false it stays false, but later items are still written.
    bAllWritten = bAllWritten && bWritten;
  }
  // A kind left unwritten must not pass for a complete run.
  *pdwError = bAllWritten ? ERR_MIRELUND_SUCCESS : ERR_MIRELUND_QUERY;
  return bAllWritten;
}
