// The dashboard's server lists (ids 2 and 4 to 13): which servers
// contribute to a figure. Each list is one query over the registry joined
// with a consolidation table, one element a row.
#include <iterator>
#include <memory>

#include "slavemgtdbimpl/dashboard.h"
#include "shared/sqlformat.h"

using slavemgt::Site;

namespace {

// The left table of every FromJoined clause, and the qualifier in each "group by
// orv_slave_mgt.slave_id", which both joined tables need because each has a slave_id column.
const char kRegistryTable[] = "orv_slave_mgt";
// Every list's leading columns and the join of a consolidation table's
// rows to their registry row.
const char kLeadColumns[] = "orv_slave_mgt.slave_id, orv_slave_mgt.srvtype, slave_name, slave_ip";
// Its one %s takes the consolidation table's name, e.g. "orv_slave_mgt.slave_id =
// orv_slave_dash_patch_cnt.slave_id".
const char kJoin[] = "orv_slave_mgt.slave_id = %s.slave_id";

// What a list reads from a row, into an element zeroed before.
void ReadServerCount(CppMySqlTable& tbl, const char* pszCount, SLAVE_SERVER_COUNT& e) {
  // Unsigned64 gives 0 for SQL NULL or a non-number, so a missing srvtype reads as 0; the cast
  // keeps only the low byte.
  e.srvtype = static_cast<BYTE>(slavemgt::Unsigned64(tbl, "srvtype"));
  e.slave_id = slavemgt::Unsigned64(tbl, "slave_id");
  // The count column differs per list: "cnt" by default, "oscount" for the asset list; Unsigned32
  // keeps the low 32 bits.
  e.count = slavemgt::Unsigned32(tbl, pszCount);
  // CopyField leaves the field unchanged on SQL NULL, so a NULL name or address stays zeroed.
  slavemgt::CopyField(tbl, "slave_name", e.slave_name, sizeof(e.slave_name));
  slavemgt::CopyField(tbl, "slave_ip", e.slave_ip, sizeof(e.slave_ip));
}

// Here high, medium and low are the rounded percentages VulnerabilityQuery computes under those
// aliases, not raw counts; e.g. high 2, medium 1, low 1 read as 50, 25 and 25.
void ReadVulnerability(CppMySqlTable& tbl, SLAVE_VULN_POPUP_INFO& e) {
  e.srvtype = static_cast<BYTE>(slavemgt::Unsigned64(tbl, "srvtype"));
  e.low = slavemgt::Unsigned32(tbl, "low");
  e.medium = slavemgt::Unsigned32(tbl, "medium");
  e.high = slavemgt::Unsigned32(tbl, "high");
  e.total = slavemgt::Unsigned32(tbl, "total");
  e.affected = slavemgt::Unsigned32(tbl, "affected");
  e.slave_id = slavemgt::Unsigned64(tbl, "slave_id");
  slavemgt::CopyField(tbl, "slave_name", e.slave_name, sizeof(e.slave_name));
  slavemgt::CopyField(tbl, "slave_ip", e.slave_ip, sizeof(e.slave_ip));
}

void ReadUnprotected(CppMySqlTable& tbl, SLAVE_UNPROTECTED_CLIENT& e) {
  slavemgt::CopyField(tbl, "comp_name", e.comp_name, sizeof(e.comp_name));
  slavemgt::CopyField(tbl, "slave_name", e.slave_name, sizeof(e.slave_name));
  slavemgt::CopyField(tbl, "domain_name", e.domain_name, sizeof(e.domain_name));
  slavemgt::CopyField(tbl, "os_name", e.os_name, sizeof(e.os_name));
}

void ReadServerName(CppMySqlTable& tbl, SLAVE_SERVER_NAME& e) {
  e.slave_id = slavemgt::Unsigned64(tbl, "slave_id");
  slavemgt::CopyField(tbl, "slave_name", e.slave_name, sizeof(e.slave_name));
}

// A selector value the list cannot use: its line and code.
struct Refusal {
  const char* pszMessage;
  // Stored in *pdwError along with the logged line; the status list passes its own pair with
  // ERR_MIRELUND_INVALID_PARAM.
  DWORD dwError;
};
constexpr Refusal kUnusableValue{"Invalid selector value.", ERR_MIRELUND_QUERY};

// How a list opens: "Entry."; a null pdwError or list pointer refused.
constexpr exportentry::ExportOpening kListOpening =
    slavemgt::kOpening.Missing("Invalid input to function.");

// The family's frame: once the list has opened, the statement query(sql)
// gives (null when the selector could not be used: refusal) runs on a
// pooled connection; no row gives true with *ppList NULL, otherwise one
// element a row in the query's order.
template <typename Element, typename Query, typename Read>
bool ServerList(const Site& site, DWORD* pdwError, std::vector<Element>** ppList,
                const exportentry::ExportOpening& opening, Query&& query, const Refusal& refusal,
                Read&& read) {
  // On refusal *ppList is left untouched; otherwise it is cleared next, so every later failure and
  // an empty result leave it NULL.
  if (!exportentry::Open(site, pdwError, {ppList}, opening)) return false;
  *ppList = nullptr;
  // sql owns the statement text and pszSql points into it; both live in this frame, which outlasts
  // the connection callback that runs the text.
  mirelund_sql::SqlText sql;
  const char* pszSql = query(sql);
  // A null statement means the query function rejected the selector: the refusal is logged and its
  // code set without taking any connection.
  if (pszSql == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "%s", refusal.pszMessage);
    *pdwError = refusal.dwError;
    return false;
  }
  // A failed connection is reported with ERR_MIRELUND_DB_OPEN; per skeleton.h a MySQL++ exception
  // in the callback ends it as a query failure.
  return exportentry::WithPooledConnection(
      site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
        CppMySqlTable tbl = pHandle->runQuery(pszSql);
        // An empty result is success with *ppList still NULL, so callers must treat NULL as an
        // empty list.
        if (tbl.numRows() == 0) {
          DBLOG_AS(site, DBLOG_DEBUG, "No records present.");
          return true;
        }
        DBLOG_AS(site, DBLOG_INFO, "Rows: %d", tbl.numRows());
        // Built with numRows value-initialized elements, so read gets the zeroed element it
        // expects and fills it by index in the query's row order; the unique_ptr frees the vector
        // if a read throws.
        auto pList = std::make_unique<std::vector<Element>>(static_cast<size_t>(tbl.numRows()));
        for (int i = 0; i < tbl.numRows(); ++i) {
          tbl.setRow(i);
          read(tbl, (*pList)[static_cast<size_t>(i)]);
        }
        *ppList = pList.release();
        return true;
      });
}

// A list of SLAVE_SERVER_COUNT whose count is in the column "cnt".
template <typename Query>
bool CountList(const Site& site, DWORD* pdwError, std::vector<SLAVE_SERVER_COUNT>** ppList,
               Query&& query, const Refusal& refusal, const char* pszCount = "cnt") {
  return ServerList(site, pdwError, ppList, kListOpening, query, refusal,
                    [&](CppMySqlTable& tbl, SLAVE_SERVER_COUNT& e) {
                      ReadServerCount(tbl, pszCount, e);
                    });
}

// "table1, table2 where join" of a consolidation table.
const char* FromJoined(mirelund_sql::SqlText& from, const char* pszTable) {
  // The join condition is formatted into its own buffer, then into from, whose text is returned;
  // e.g. "orv_slave_status_cnt" gives "orv_slave_mgt, orv_slave_status_cnt where
  // orv_slave_mgt.slave_id = orv_slave_status_cnt.slave_id", to which callers append "AND ...".
  mirelund_sql::SqlText join;
  return from.Format("%s, %s where %s", kRegistryTable, pszTable, join.Format(kJoin, pszTable));
}

// Status codes 1 and 3 to 13 name a summary column (SLAVE_STATUS_DATA's
// order); code 14 the update age in days of bSubId.
const char* StatusQuery(const DASHBOARD_SELECTOR& selector, mirelund_sql::SqlText& sql) {
  // The status code is the selector value cut to 32 bits; bSubId matters only for code 14.
  const DWORD dwCode = static_cast<DWORD>(selector.qwValue);
  mirelund_sql::SqlText from;
  // Code 14 reads the update-count table: servers whose row with upd_older_than equal to bSubId
  // has a nonzero count.
  if (dwCode == 14)
    return sql.Format("select %s, %s from %s AND %s = %d AND %s != 0;", kLeadColumns, "cnt",
                      FromJoined(from, "orv_slave_update_cnt"), "upd_older_than",
                      static_cast<int>(selector.bSubId), "cnt");
  // Codes 0, 2 and anything past the end of kStatusColumns give null; e.g. code 3 passes and reads
  // entry index 2.
  if (dwCode < 1 || dwCode > std::size(slavemgt::kStatusColumns) || dwCode == 2) return nullptr;
  const char* pszColumn = slavemgt::kStatusColumns[dwCode - 1].pszName;
  // Aliasing the chosen column as cnt lets one reader serve every code; servers whose value is 0
  // are left out.
  return sql.Format("select %s, %s as %s from %s AND %s != 0;", kLeadColumns, pszColumn, "cnt",
                    FromJoined(from, "orv_slave_status_cnt"), pszColumn);
}

const char* AssetQuery(const DASHBOARD_SELECTOR& selector, mirelund_sql::SqlText& sql) {
  const int nPlatform = static_cast<BYTE>(selector.qwValue);
  mirelund_sql::SqlText from;
  mirelund_sql::SqlText os;
  // bSubId 0 adds no OS filter, so all OSes of the platform are summed per server; a nonzero
  // bSubId limits the sum to that os_id.
  const char* pszOs =
      selector.bSubId == 0 ? "" : os.Format(" AND %s = %d", "os_id", int{selector.bSubId});
  // Grouping by the registry's slave_id gives one element per server; e.g. platform 1, bSubId 3
  // gives "... AND platform_id = 1 AND os_id = 3 group by orv_slave_mgt.slave_id;".
  return sql.Format("select %s, sum(%s) as %s from %s AND %s = %d%s group by %s.%s;", kLeadColumns,
                    "oscount", "oscount", FromJoined(from, "orv_slave_os_stats"), "platform_id",
                    nPlatform, pszOs, kRegistryTable, "slave_id");
}

// Ids 5, 6, 7, 10 and 11; null for a sub-id the id does not know.
const char* ComQuery(DWORD dwId, BYTE bSubId, mirelund_sql::SqlText& sql) {
  mirelund_sql::SqlText from;
  switch (dwId) {
    case SLAVE_DASH_DLP_LIST:
    case SLAVE_DASH_WEB_SECURITY_LIST: {
      // Both ids sum the table's cnt per server for category bSubId and differ only in the table.
      const char* pszTable = dwId == SLAVE_DASH_DLP_LIST ? "orv_slave_dlp_category_cnt"
                                                         : "orv_slave_web_sec_cnt";
      return sql.Format("select %s, sum(%s) as %s from %s AND %s = %d group by %s.%s;",
                        kLeadColumns, "cnt", "cnt", FromJoined(from, pszTable), "category_id",
                        int{bSubId}, kRegistryTable, "slave_id");
    }
    case SLAVE_DASH_MODULE_OFF_LIST: {
      static const char* const kModules[] = {"sec_vp_off", "sec_bp_off", "sec_pp_off"};
      // Sub-ids 7, 8 and 9 select sec_vp_off, sec_bp_off and sec_pp_off; others are refused. The
      // sum has no row filter, so servers with 0 are listed too.
      if (bSubId < 7 || bSubId > 9) return nullptr;
      return sql.Format("select %s, sum(%s) as %s from %s group by %s.%s;", kLeadColumns,
                        kModules[bSubId - 7], "cnt", FromJoined(from, "orv_slave_status_cnt"),
                        kRegistryTable, "slave_id");
    }
    case SLAVE_DASH_CONNECTION_LIST:
    case SLAVE_DASH_DEPLOY_FAILED_LIST: {
      static const char* const kStates[] = {"conn_offline", "conn_disconnected", "conn_roaming"};
      // Connection sub-ids 2, 3 and 4 select conn_offline, conn_disconnected and conn_roaming; the
      // deploy-failed list ignores bSubId.
      if (dwId == SLAVE_DASH_CONNECTION_LIST && (bSubId < 2 || bSubId > 4)) return nullptr;
      const char* pszColumn =
          dwId == SLAVE_DASH_CONNECTION_LIST ? kStates[bSubId - 2] : "prot_deploy_failed";
      // No grouping and no zero filter: one element per joined row, zero counts included.
      return sql.Format("select %s, %s as %s from %s;", kLeadColumns, pszColumn, "cnt",
                        FromJoined(from, "orv_slave_status_cnt"));
    }
    default:
      return nullptr;
  }
}

// Severity ids 0 low to 4 unspecified.
const char* PatchQuery(BYTE bSeverity, mirelund_sql::SqlText& sql) {
  static const char* const kSeverities[] = {"low", "moderate", "important", "critical",
                                            "unspecified"};
  // The severity id indexes kSeverities, e.g. 3 reads critical; ids 5 and above have no column and
  // are refused.
  if (bSeverity >= std::size(kSeverities)) return nullptr;
  mirelund_sql::SqlText from;
  return sql.Format("select %s, %s as cnt from %s;", kLeadColumns, kSeverities[bSeverity],
                    FromJoined(from, "orv_slave_dash_patch_cnt"));
}

// The visible unprotected endpoints of the master and the approved slaves.
const char* UnprotectedQuery(mirelund_sql::SqlText& sql) {
  mirelund_sql::SqlText from;
  // No closing semicolon, so UnprotectedOfQuery can nest it as a derived table; rows are kept for
  // the master or approved servers, and only where visible is 1.
  return sql.Format("select %s.%s, %s, %s, %s, %s from %s and (%s = %d or %s = %d) and %s = 1",
                    kRegistryTable, "slave_id", "slave_name", "comp_name", "os_name", "domain_name",
                    FromJoined(from, "unprotect_master_slave_list"), "srvtype",
                    SLAVE_SRVTYPE_MASTER, "status", SLAVE_STATUS_APPROVED, "visible");
}

const char* VulnerabilityQuery(mirelund_sql::SqlText& sql) {
  // Joins the scan table to the registry directly and keeps rows whose last_updated falls on
  // today's date; each ROUND column is one severity's share of high+medium+low, and a zero sum
  // divides by zero, which MySQL answers with NULL, read as 0.
  return sql.Format(
      "select %s, %s, %s, ROUND(%s/(%s+%s+%s)*100) as %s, ROUND(%s/(%s+%s+%s)*100) as %s, "
      "ROUND(%s/(%s+%s+%s)*100) as %s from %s, %s where %s.%s = %s.%s AND "
      "DATE(FROM_UNIXTIME(%s)) = CURDATE();",
      kLeadColumns, "affected", "total", "high", "high", "medium", "low", "high", "medium", "high",
      "medium", "low", "medium", "low", "high", "medium", "low", "low",
      "orv_slave_dash_vulscan_cnt", kRegistryTable, kRegistryTable, "slave_id",
      "orv_slave_dash_vulscan_cnt", "slave_id", "last_updated");
}

// Every server's unprotected endpoints (slave_id 0) or one server's.
const char* UnprotectedOfQuery(uint64_t slave_id, mirelund_sql::SqlText& sql) {
  // inner holds the unprotected statement, copied into sql either with a closing semicolon or
  // wrapped as the derived table tmp.
  mirelund_sql::SqlText inner;
  // slave_id 0 means every server; otherwise the nested rows are filtered, e.g. 42 adds "where
  // slave_id = 42".
  return slave_id == 0
             ? sql.Format("%s;", UnprotectedQuery(inner))
             : sql.Format("select %s, %s, %s, %s, %s from (%s) as tmp where %s = %llu;", "slave_id",
                          "slave_name", "comp_name", "os_name", "domain_name",
                          UnprotectedQuery(inner), "slave_id", slave_id);
}

const char* ServerNameQuery(mirelund_sql::SqlText& sql) {
  // Approved slaves plus every master row, whatever the master's status.
  return sql.Format("select %s, %s from %s where (%s=%d and %s=%d) OR %s=%d;", "slave_id",
                    "slave_name", kRegistryTable, "status", SLAVE_STATUS_APPROVED, "srvtype",
                    SLAVE_SRVTYPE_SLAVE, "srvtype", SLAVE_SRVTYPE_MASTER);
}

}  // namespace

bool DBGetSlaveStatusTabDetails(const DASHBOARD_SELECTOR& selector,
                                std::vector<SLAVE_SERVER_COUNT>** ppList, DWORD* pdwError) {
  // Its own refusal: a bad code reports ERR_MIRELUND_INVALID_PARAM with "Invalid client ID
  // specified.".
  return CountList(
      DBLOG_HERE, pdwError, ppList,
      [&](mirelund_sql::SqlText& sql) { return StatusQuery(selector, sql); },
      {"Invalid client ID specified.", ERR_MIRELUND_INVALID_PARAM});
}

bool DBGetSlaveAssetPopupDetails(const DASHBOARD_SELECTOR& selector,
                                 std::vector<SLAVE_SERVER_COUNT>** ppList, DWORD* pdwError) {
  // The asset query names its summed column oscount, so the reader takes the count from there.
  return CountList(
      DBLOG_HERE, pdwError, ppList,
      [&](mirelund_sql::SqlText& sql) { return AssetQuery(selector, sql); }, kUnusableValue,
      "oscount");
}

bool DBGetSlaveComPopupDetails(DWORD dwId, BYTE bSubId, std::vector<SLAVE_SERVER_COUNT>** ppList,
                               DWORD* pdwError) {
  return CountList(
      DBLOG_HERE, pdwError, ppList,
      [&](mirelund_sql::SqlText& sql) { return ComQuery(dwId, bSubId, sql); }, kUnusableValue);
}

bool DBGetSlavePatchPopupDetails(BYTE bSeverity, std::vector<SLAVE_SERVER_COUNT>** ppList,
                                 DWORD* pdwError) {
  return CountList(
      DBLOG_HERE, pdwError, ppList,
      [&](mirelund_sql::SqlText& sql) { return PatchQuery(bSeverity, sql); }, kUnusableValue);
}

bool DBGetSlaveVulnPopupDetails(std::vector<SLAVE_VULN_POPUP_INFO>** ppList, DWORD* pdwError) {
  return ServerList(DBLOG_HERE, pdwError, ppList, kListOpening, VulnerabilityQuery, kUnusableValue,
                    ReadVulnerability);
}

bool DBGetSlaveUnproPopupDetails(uint64_t slave_id, std::vector<SLAVE_UNPROTECTED_CLIENT>** ppList,
                                 DWORD* pdwError) {
  return ServerList(
      DBLOG_HERE, pdwError, ppList, kListOpening,
      [&](mirelund_sql::SqlText& sql) { return UnprotectedOfQuery(slave_id, sql); },
      kUnusableValue, ReadUnprotected);
}

bool DBGetSeverNameList(std::vector<SLAVE_SERVER_NAME>** ppList, DWORD* pdwError) {
  // The only list whose opening sets its entry to exportentry::kNoEntry; the rest of the frame is
  // shared.
  return ServerList(DBLOG_HERE, pdwError, ppList, kListOpening.Entry(exportentry::kNoEntry),
                    ServerNameQuery, kUnusableValue, ReadServerName);
}

bool DBFreeSlaveStatusTabDetails(std::vector<SLAVE_SERVER_COUNT>* pList) {
  // Deleting a null pointer does nothing, so a list left NULL by an empty result may be passed
  // here; always true.
  delete pList;
  return true;
}

bool DBFreeServerNameList(std::vector<SLAVE_SERVER_NAME>* pList) {
  delete pList;
  return true;
}
