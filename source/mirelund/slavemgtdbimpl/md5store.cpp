// The stored digests of the summary blocks: one row of slavedatamd5 a
// Dataid, read, inserted or replaced.
#include <cstdint>
#include <cstring>

#include "shared/dbscope.h"
#include "slavemgtdbimpl/blocks.h"
#include "shared/sqlformat.h"

namespace {

// MySQL field types of the statement parameters.
const int kBindLongLong = 8;
const int kBindString = 254;

}  // namespace

bool DBGetSlaveMd5Info(CppMySqlDB* pHandle, DWORD dwDataId, char* pszOut, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  if (!exportentry::Open(
          site, pdwError, {},
          slavemgt::kOpening.Entry(exportentry::kNoEntry).Missing("pdwError == NULL.")))
    return false;
  if (pHandle == nullptr || pszOut == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  return exportentry::Guard(site, pdwError, exportentry::kQueryFailed, [&] {
    mirelund_sql::SqlText sql;
    CppMySqlTable tbl =
        pHandle->runQuery(sql.Format("select * from slavedatamd5 where Dataid=%u  ;", dwDataId));
    if (tbl.numRows() == 0)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD,
                               "No record exists...failed.");
    tbl.setRow(0);
    // A stored text longer than a digest is cut to one: the callers'
    // buffers hold a digest and its terminator.
    slavemgt::CopyField(tbl, "Data", pszOut, SLAVE_MD5_TEXT_LEN + 1);
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

bool DBInsertSlaveDataMD5(CppMySqlDB* pHandle, DWORD dwDataId, const char* pszText,
                          DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  if (!exportentry::Open(site, pdwError, {pHandle, pszText},
                         slavemgt::kOpening.Entry(exportentry::kNoEntry)
                             .Missing("pdwError == NULL. || puchMsgMd5 == NULL")))
    return false;
  const exportentry::QueryFailure kInsertFailed{"Insert failed (Error -> %s)", ERR_MIRELUND_INSERT};
  return exportentry::Guard(site, pdwError, kInsertFailed, [&] {
    mirelund_sql::SqlText sql;
    const int nRows = pHandle->runScalar(
        sql.Format("select count(*) from slavedatamd5 where Dataid = %u  ;", dwDataId));
    dbscope::CMySqlTransaction transaction(pHandle);
    if (!FormatSlaveMD5Data(pHandle, dwDataId, pszText, nRows == 0)) {
      DBLOG_AS(site, DBLOG_ERROR, "FormatSlaveMD5Data failed for Dataid (%lu).",
            static_cast<unsigned long>(dwDataId));
      return false;  // rolled back with the transaction's scope
    }
    transaction.Commit();
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

// The Dataid is bound as a 64-bit value that holds the unsigned 32-bit id
// exactly: a 16-bit bind stored ids above 32767 as negative numbers.
bool FormatSlaveMD5Data(CppMySqlDB* pHandle, DWORD dwDataId, const char* pszText, bool bInsert) {
  if (pHandle == nullptr || pszText == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  try {
    CppMySqlStatement statement(*pHandle);
    mirelund_sql::SqlText sql;
    const uint64_t ullDataId = dwDataId;
    std::vector<BIND_PARAM> params;
    if (bInsert) {
      if (!PrepateStatement(&statement, "insert into slavedatamd5 (Dataid, Data ) values (?,?);")) {
        DBLOG(DBLOG_ERROR, "Insert PrepateStatement Failed.");
        return false;
      }
      params.push_back(BIND_PARAM{kBindLongLong, &ullDataId, 0});
    } else if (!PrepateStatement(
                   &statement,
                   sql.Format("update slavedatamd5 set Data =? where Dataid='%u'  ;", dwDataId))) {
      DBLOG(DBLOG_ERROR, "update PrepateStatement Failed.");
      return false;
    }
    params.push_back(BIND_PARAM{kBindString, pszText, 0});
    if (!BindAndExecute(&statement, params)) {
      DBLOG(DBLOG_ERROR, "BindAndExecute Failed.");
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "(Error => %s).", e.what());
  } catch (...) {
    DBLOG(DBLOG_ERROR, "(Error => %s).", "unknown");
  }
  return false;
}
