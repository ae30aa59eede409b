// The clients matching one query condition, and one client_master column
// rewritten for every client with a given value.
#include <string>

#include "clientdb/records/blocks.h"
#include "clientdb/clientdb.h"
#include "clientdb/records/conditions.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

namespace {

// Whether a row of the result is handed out: condition 7 filters the rows
// by ModuleStatus; every other condition takes them all.
class RowFilter {
 public:
  // The filter value is read, using nValueWidth, only for condition 7. Every other condition keeps
  // 0 and passes all rows.
  explicit RowFilter(const clientdb::ClientQuery& query)
      : m_bModuleStatus(query.bCondition == CLIENT_QUERY_CONDITION_MODULE_STATUS),
        m_dwFilter(m_bModuleStatus ? clientdb::ReadConditionValue(query.pValue, query.nValueWidth)
                                   : 0) {}

  // False for a filter value outside MODULE_STATUS_FOR.
  bool Known() const {
    bool bKnown = true;
    // The status passed is 0 because only the bKnown flag is wanted here, not whether that status
    // passes.
    if (m_bModuleStatus) clientdb::PassesModuleStatus(m_dwFilter, 0, &bKnown);
    return bKnown;
  }

  bool Passes(CppMySqlTable& tbl) const {
    if (!m_bModuleStatus) return true;
    bool bKnown = true;
    // ModuleStatus is parsed as 64-bit text and cut to a DWORD before the filter tests its bits.
    const DWORD dwStatus = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("ModuleStatus")));
    return clientdb::PassesModuleStatus(m_dwFilter, dwStatus, &bKnown);
  }

 private:
  bool m_bModuleStatus;
  DWORD m_dwFilter;
};

// The rows that pass, in order, into the block.
bool FillPassingRows(CppMySqlTable& tbl, const RowFilter& filter, CLIENTTABLEREC* pRecords) {
  // dwNext counts only the rows that pass, so the records are packed without gaps. The same filter
  // over the same table gives the count the block was sized by.
  DWORD dwNext = 0;
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    if (!filter.Passes(tbl)) continue;
    if (!clientdb::ReadRecordRows(DBLOG_HERE, tbl, nRow, 1, &pRecords[dwNext++])) return false;
  }
  return true;
}

int CountPassingRows(CppMySqlTable& tbl, const RowFilter& filter) {
  int nPassing = 0;
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    if (filter.Passes(tbl)) ++nPassing;
  }
  return nPassing;
}

// The rows of strSql that pass the query's filter, as one malloc'ed block;
// no row at all is a result with 11.
bool ReadPassingClients(const mirelund_log::Site& site, CppMySqlDB* pHandle,
                        const std::string& strSql, const clientdb::ClientQuery& query,
                        CLIENTTABLEREC** ppRecords, DWORD* pdwCount, DWORD* pdwError) {
  // The filter value is only checked once rows exist. An unknown filter on an empty result reports
  // no record instead of an invalid parameter.
  const RowFilter filter(query);
  clientdb::RecordBlock records;
  int nPassing = 0;
  try {
    CppMySqlTable tbl = pHandle->runQuery(strSql.c_str());
    // An empty result returns true with ERR_MIRELUND_NO_RECORD and allocates nothing. The outputs
    // keep the null and zero set by DBGetClientsFor.
    if (tbl.numRows() == 0) {
      DBLOG_AS(site, DBLOG_INFO, "NO record found. Exit.");
      DBLOG_AS(site, DBLOG_ERROR, "Query (%s)", strSql.c_str());
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return true;
    }
    if (!filter.Known())
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                               "Invalid value of enum MODULE_STATUS_FOR for Query Condition.");
    // Two passes over the rows: this one counts, the second fills. For example, 5 rows of which 2
    // pass the ModuleStatus filter give a block of 2 records.
    nPassing = CountPassingRows(tbl, filter);
    DBLOG_AS(site, DBLOG_INFO, "Clients Found: %d", nPassing);
    // When no row passes, the block still holds room for one record, so the caller gets a block to
    // free with a count of 0.
    records = clientdb::NewMallocBlock<CLIENTTABLEREC>(nPassing);
    if (!records)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s", "malloc failed.");
    // The block is still owned by records here, so a failed read frees it and hands out nothing.
    if (!FillPassingRows(tbl, filter, records.get())) {
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
  } catch (const mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "Query failed (Err -> %s)", e.what());
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Query (%s)", strSql.c_str());
  }
  *ppRecords = records.release();
  *pdwCount = static_cast<DWORD>(nPassing);
  return exportentry::Succeed(site, pdwError);
}

// The rewrite of one column, or false (logged) for a condition that names
// none.
bool BuildSetStatement(BYTE bCondition, const void* pOld, const void* pNew, std::string& strSql) {
  mirelund_sql::SqlText sql;
  // Both domain names are uppercased and converted to UTF-8 before being put into the statement.
  if (bCondition == CLIENT_QUERY_CONDITION_DOMAIN_NAME) {
    std::string strOld;
    std::string strNew;
    if (!clientdb::UpperNameUtf8(static_cast<const WCHAR*>(pOld), strOld) ||
        !clientdb::UpperNameUtf8(static_cast<const WCHAR*>(pNew), strNew)) {
      DBLOG(DBLOG_ERROR, "Invalid domain name.");
      return false;
    }
    strSql = sql.Format("update client_master set domain_name=%Q where domain_name=%Q ;",
                        strNew.c_str(), strOld.c_str());
    return true;
  }
  // Indexes 1 to 3 match conditions 1 to 3. Slot 0 is never read because the domain-name condition
  // returns above.
  static const char* const kColumns[] = {nullptr, "client_status", "client_type", "GroupId"};
  // Every condition above 3 is refused, so only the four conditions 0 to 3 can rewrite a column.
  if (bCondition > CLIENT_QUERY_CONDITION_GROUP_ID) {
    // Condition 4 names no single column either.
    DBLOG(DBLOG_ERROR, "Invalid Query Condition.");
    return false;
  }
  // Both values are read as 4 bytes. For example, condition 1 with old value 2 and new value 5
  // gives "update client_master set client_status=5 where client_status=2;".
  strSql = sql.Format("update client_master set %s=%u where %s=%u;", kColumns[bCondition],
                      clientdb::ReadConditionValue(pNew, 4), kColumns[bCondition],
                      clientdb::ReadConditionValue(pOld, 4));
  return true;
}

}  // namespace

bool WINAPI DBGetClientsFor(BYTE bCondition, const void* pValue, int nValueWidth, BYTE bFlag,
                            CLIENTTABLEREC** ppRecords, DWORD* pdwCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    const clientdb::ClientQuery query{bCondition, pValue, nValueWidth, bFlag};
    // Once Open accepts the pointers, both outputs are cleared, so every later failure leaves null
    // and zero.
    if (!exportentry::Open(site, pdwError, {ppRecords, pdwCount, pValue}, clientdb::kOpening))
      return false;
    *ppRecords = nullptr;
    *pdwCount = 0;
    std::string strSql;
    // The query is built before a connection is taken, so a condition it refuses costs no pooled
    // handle.
    if (!clientdb::BuildClientQuery(site, query, strSql)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    return ReadPassingClients(site, handle.get(), strSql, query, ppRecords, pdwCount, pdwError);
  });
}

bool WINAPI DBSetClientsFor(BYTE bCondition, const void* pOldValue, const void* pNewValue,
                            DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pOldValue, pNewValue}, clientdb::kOpening))
      return false;
    std::string strSql;
    // A refused condition returns false before any connection is taken.
    if (!BuildSetStatement(bCondition, pOldValue, pNewValue, strSql)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      // One statement rewrites every matching row. A statement that matches no row still ends in
      // success.
      handle.get()->runStatement(strSql.c_str());
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, clientdb::kErrUpdate, "Update failed (Err -> %s)",
                               e.what());
    }
    return exportentry::Succeed(site, pdwError);
  });
}
