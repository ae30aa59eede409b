// DBGetMasterOrSlaveValue: reads, never writes. The caller's file is opened
// read-only through SQLite directly (the connection class always opens for
// writing and creates a missing file), so a wrong path cannot leave an
// empty database behind.
#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "wrappers/CppSQLite3.h"
#include "shared/textconv.h"
#include "shared/sqlformat.h"

namespace {

const int kBusyTimeoutMs = 60000;

// One read-only connection and the statement of its single query.
class CReadOnlySQLiteFile {
 public:
  CReadOnlySQLiteFile() = default;
  CReadOnlySQLiteFile(const CReadOnlySQLiteFile&) = delete;
  CReadOnlySQLiteFile& operator=(const CReadOnlySQLiteFile&) = delete;
  ~CReadOnlySQLiteFile() {
    sqlite3_finalize(m_pStmt);
    sqlite3_close_v2(m_pDB);
  }

  bool Open(const char* pszPath) {
    if (sqlite3_open_v2(pszPath, &m_pDB, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
    sqlite3_busy_timeout(m_pDB, kBusyTimeoutMs);
    return true;
  }
  const char* ErrorText() const { return m_pDB ? sqlite3_errmsg(m_pDB) : "out of memory"; }

  // Runs a query and steps to its first row: SQLITE_ROW, SQLITE_DONE, or
  // an error code (a file that is no database fails here).
  int FirstRow(const char* pszSql) {
    sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
    const int nRet = sqlite3_prepare_v2(m_pDB, pszSql, -1, &m_pStmt, nullptr);
    if (nRet != SQLITE_OK) return nRet;
    return sqlite3_step(m_pStmt);
  }
  const char* Text(int nCol) {
    return reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, nCol));
  }
  int Int(int nCol) { return sqlite3_column_int(m_pStmt, nCol); }

 private:
  sqlite3* m_pDB = nullptr;
  sqlite3_stmt* m_pStmt = nullptr;
};

// The first byte of the server-type record stored in the text form of
// binary values; a record longer than its layout is cut (and logged).
int MasterOrSlaveOf(const char* pszEncoded) {
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszEncoded);
  const unsigned char* pBytes = blob.getBinary();
  size_t cbRecord = static_cast<size_t>(blob.binaryLength());
  if (cbRecord > SERVER_TYPE_INFO_SIZE) {
    DBLOG(DBLOG_WARN, "Server-type record of %zu bytes cut to %u.", cbRecord,
          SERVER_TYPE_INFO_SIZE);
    cbRecord = SERVER_TYPE_INFO_SIZE;
  }
  std::vector<unsigned char> record(SERVER_TYPE_INFO_SIZE, 0);
  if (cbRecord > 0) std::memcpy(record.data(), pBytes, cbRecord);
  return record[0];
}

// Error of a failed step: a missing table, no row, or a failed query.
DWORD ReadServerType(CReadOnlySQLiteFile& file, int* piMasterOrSlave) {
  int nRet = file.FirstRow(
      "select count(*) from sqlite_master where type='table' and name='GenericData';");
  if (nRet != SQLITE_ROW) {
    DBLOG(DBLOG_ERROR, "SQLite Exception:(Error -> %s)", file.ErrorText());
    return ERR_MIRELUND_QUERY;
  }
  if (file.Int(0) == 0) {
    DBLOG(DBLOG_ERROR, "TABLE_NAME_GENERIC_DATA table not found.");
    return ERR_MIRELUND_NO_TABLE;
  }
  mirelund_sql::SqlText sql;
  nRet = file.FirstRow(sql.Format("select Data from GenericData where DataId=%u;",
                                  GENERIC_DATA_ID_ORV_SERVER_TYPE_INFO));
  if (nRet != SQLITE_ROW && nRet != SQLITE_DONE) {
    DBLOG(DBLOG_ERROR, "SQLite Exception:(Error -> %s)", file.ErrorText());
    return ERR_MIRELUND_QUERY;
  }
  if (nRet == SQLITE_DONE || file.Text(0) == nullptr) {
    DBLOG(DBLOG_ERROR, "No record found for Data ID : GENERIC_DATA_ID_ORV_SERVER_TYPE_INFO");
    return ERR_MIRELUND_NO_RECORD;
  }
  try {
    *piMasterOrSlave = MasterOrSlaveOf(file.Text(0));
  } catch (const CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "SQLite Exception:(Error -> %s)", e.message());
    return ERR_MIRELUND_QUERY;
  }
  return ERR_MIRELUND_SUCCESS;
}

}  // namespace

bool WINAPI DBGetMasterOrSlaveValue(int* piMasterOrSlave, DWORD* pdwError,
                                    const WCHAR* pcwszDbPath) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {piMasterOrSlave, pcwszDbPath},
                           exportentry::kOpening.NullError("NULL == pdwError")
                               .Preset()
                               .Missing("NULL parameter found.")))
      return false;
    std::string strPath;
    if (!ConvertWideCharToUTF8(pcwszDbPath, strPath)) {
      DBLOG_AS(site, DBLOG_ERROR, "ConvertWideCharToUTF8 failed.");
      *pdwError = ERR_MIRELUND_UTF8;
      return false;
    }
    CReadOnlySQLiteFile file;
    if (!file.Open(strPath.c_str())) {
      DBLOG_AS(site, DBLOG_ERROR, "DB open error. (Err = %s)", file.ErrorText());
      *pdwError = ERR_MIRELUND_DB_OPEN;
      return false;
    }
    int iValue = 0;
    *pdwError = ReadServerType(file, &iValue);
    if (*pdwError != ERR_MIRELUND_SUCCESS) return false;
    *piMasterOrSlave = iValue;
    DBLOG_AS(site, DBLOG_ERROR, "Returning With (*piMasterOrSlave = %d)", iValue);
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}
