// Security key values kept for the server's callers in MySQL
// orv_security_key, encrypted by the database server with AES_ENCRYPT under
// the installation's key and read back with AES_DECRYPT.
//
// Neither the key nor a value is ever part of a statement text that this
// library builds or of a log line: both reach the server as bound
// parameters, and a failed statement is logged by its text with the '?'
// marks and the server's error code.
#include <common/cipherkey.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "acadmnst/acadmnst.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

namespace {

enum : int { kTypeLong = 3, kTypeString = 254 };

// One statement, so that two first stores of one id at once leave one row.
const char kStoreSql[] =
    "insert into orv_security_key (key_id, key_value) values (?, AES_ENCRYPT(?, ?)) "
    "on duplicate key update key_value = values(key_value);";

// The key is the session variable that CSessionAesKey sets.
const char kReadSql[] =
    "select *, AES_DECRYPT(key_value, @orv_security_aes_key) AS decrypted_key "
    "from orv_security_key where key_id=%d;";

std::string AesKey() { return GetCipherKey(CipherKeyKind::SecurityKeyAes); }

// The installation's AES key in the session variable of kReadSql for the
// scope; cleared again before the pooled connection goes back, so no later
// user of the connection finds it.
class CSessionAesKey {
 public:
  // Throws CppMySqlException when the variable cannot be set.
  explicit CSessionAesKey(CppMySqlDB* pHandle) : m_pHandle(pHandle) {
    const std::string strKey = AesKey();
    CppMySqlStatement statement(*pHandle);
    if (!PrepateStatement(&statement, "set @orv_security_aes_key = ?;") ||
        !BindAndExecute(&statement, {{kTypeString, strKey.c_str(), 0}}))
      throw CppMySqlException("Setting the session's AES key failed.");
  }
  ~CSessionAesKey() {
    try {
      m_pHandle->runStatement("set @orv_security_aes_key = NULL;");
    } catch (...) {
      // A connection that cannot run this has lost its session with the key.
    }
  }
  CSessionAesKey(const CSessionAesKey&) = delete;
  CSessionAesKey& operator=(const CSessionAesKey&) = delete;

 private:
  CppMySqlDB* m_pHandle;
};

bool StoreValue(const mirelund_log::Site& site, CppMySqlDB* pHandle, int nKeyId,
                const char* pszValue) {
  const std::string strKey = AesKey();
  CppMySqlStatement statement(*pHandle);
  if (!PrepateStatement(&statement, kStoreSql)) {
    DBLOG_AS(site, DBLOG_ERROR, "Preparing the statement failed.");
  } else if (!BindAndExecute(&statement, {{kTypeLong, &nKeyId, 0},
                                          {kTypeString, pszValue, 0},
                                          {kTypeString, strKey.c_str(), 0}})) {
    // The server's message may quote what it refused, so only its code is
    // logged.
    DBLOG_AS(site, DBLOG_ERROR, "MySQL error %u.", mysql_stmt_errno(statement.statement));
  } else {
    return true;
  }
  DBLOG_AS(site, DBLOG_DEBUG, "Query: %s", kStoreSql);
  return false;
}

// Copies the decrypted value of the row into a new reader's buffer; false
// with *pdwError set when there is nothing to hand out.
bool CopyDecrypted(const mirelund_log::Site& site, CppMySqlTable& tbl, char** ppszValue,
                   DWORD* pdwError) {
  tbl.setRow(0);
  if (tbl.fieldIsNull("decrypted_key")) {
    DBLOG_AS(site, DBLOG_ERROR, "Stored value cannot be decrypted with the installation's key.");
    *pdwError = ERR_MIRELUND_UNDECRYPTABLE;
    return false;
  }
  const char* pszText = tbl.fieldText("decrypted_key");
  const size_t nLength = strnlen(pszText, ORV_SECURITY_KEY_BUFFER_SIZE);
  if (nLength >= ORV_SECURITY_KEY_BUFFER_SIZE) {
    DBLOG_AS(site, DBLOG_ERROR, "StringCchCopyA failed(Err -> %lu)",
             static_cast<unsigned long>(ERROR_INSUFFICIENT_BUFFER));
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  char* pszBuffer = static_cast<char*>(std::calloc(ORV_SECURITY_KEY_BUFFER_SIZE, 1));
  if (pszBuffer == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "malloc failed. (Err -> %lu)",
             static_cast<unsigned long>(ERROR_NOT_ENOUGH_MEMORY));
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  std::memcpy(pszBuffer, pszText, nLength);
  *ppszValue = pszBuffer;
  return true;
}

bool StoreKey(const mirelund_log::Site& site, int nKeyId, const char* pszValue, DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, !(pszValue == nullptr || nKeyId <= 0),
                         exportentry::kOpening.Preset().Missing("Invalid parameter.")))
    return false;
  // No read could hand a longer value back.
  if (strnlen(pszValue, ORV_SECURITY_KEY_BUFFER_SIZE) >= ORV_SECURITY_KEY_BUFFER_SIZE) {
    DBLOG_AS(site, DBLOG_ERROR, "Invalid parameter. Value longer than %d bytes.",
             ORV_SECURITY_KEY_BUFFER_SIZE - 1);
    return false;
  }
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed.");
    return false;
  }
  if (!StoreValue(site, mysql.get(), nKeyId, pszValue)) {
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  mysql.Release();
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

bool ReadKey(const mirelund_log::Site& site, int nKeyId, char** ppszValue, DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, !(ppszValue == nullptr || nKeyId <= 0),
                         exportentry::kOpening.Preset().Missing("Invalid Parameters.")))
    return false;
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed");
    return false;
  }
  try {
    if (IsTableExists(mysql.get(), pdwError, "orv_security_key") < 0) {
      DBLOG_AS(site, DBLOG_ERROR, "Table not exist.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    CSessionAesKey key(mysql.get());
    mirelund_sql::SqlText sql;
    CppMySqlTable tbl = mysql.get()->runQuery(sql.Format(kReadSql, nKeyId));
    if (tbl.numRows() == 0) {
      DBLOG_AS(site, DBLOG_ERROR, "No record found for ORV Key value.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    if (!CopyDecrypted(site, tbl, ppszValue, pdwError)) return false;
  } catch (const std::exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "CPP exception caught...");
    DBLOG_AS(site, DBLOG_ERROR, "Exception: %s", e.what());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  mysql.Release();
  DBLOG_AS(site, DBLOG_INFO, "Success.");
  return true;
}

}  // namespace

bool WINAPI DBSetORVSecurityKey(int nKeyId, const char* pszValue, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError,
                       [&] { return StoreKey(site, nKeyId, pszValue, pdwError); });
}

bool WINAPI DBGetORVSecurityKey(int nKeyId, char** ppszValue, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError,
                       [&] { return ReadKey(site, nKeyId, ppszValue, pdwError); });
}

void WINAPI DBFreeOrvSecurityKey(char* pszValue) {
  const mirelund_log::Site site = DBLOG_HERE;
  RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    std::free(pszValue);
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
  });
}
