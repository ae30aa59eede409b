// One stored block digest set or read by Dataid, for the server's process.
#include <cctype>
#include <cstring>

#include "slavemgtdbimpl/blocks.h"
#include "slavemgtdbimpl/slavemgtdbimpl.h"
#include "shared/exportguard.h"

namespace {

const char kInvalidInput[] = "Invalid input to function.";

// Only a digest text is stored: anything else would never compare equal
// and would make the block travel on every run.
bool IsDigestText(const char* pszHash) {
  // Stops at the first non-hex character, so a short string fails at its NUL without reading past
  // it.
  for (int i = 0; i < SLAVE_MD5_TEXT_LEN; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(pszHash[i]))) return false;
  // Exactly 32 digits: a 33rd character fails here.
  return pszHash[SLAVE_MD5_TEXT_LEN] == '\0';
}

}  // namespace

ORV_EXPORT bool WINAPI DBSetSlaveDataHash(DWORD dwDataId, const char* pszHash, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszHash}, slavemgt::kOpening.Missing(kInvalidInput)))
      return false;
    if (!IsDigestText(pszHash)) {
      DBLOG_AS(site, DBLOG_ERROR, "Hash is not 32 hexadecimal digits.");
      return false;
    }
    return exportentry::WithPooledConnection(
        site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
          DWORD dwStoreError = ERR_MIRELUND_SUCCESS;
          // The store's own code is only logged at debug level. The caller receives INVALID_PARAM
          // instead.
          if (DBInsertSlaveDataMD5(pHandle, dwDataId, pszHash, &dwStoreError)) return true;
          DBLOG_AS(site, DBLOG_DEBUG, "DBInsertSlaveDataMD5 failed. Error (%lu)",
                static_cast<unsigned long>(dwStoreError));
          *pdwError = ERR_MIRELUND_INVALID_PARAM;
          return false;
        });
  });
}

ORV_EXPORT bool WINAPI DBGetSlaveDataHash(DWORD dwDataId, char* pszHash, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszHash}, slavemgt::kOpening.Missing(kInvalidInput)))
      return false;
    return exportentry::WithPooledConnection(
        site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
          // Unlike the set export, the read passes the caller's pdwError straight through.
          return DBGetSlaveMd5Info(pHandle, dwDataId, pszHash, pdwError);
        });
  });
}
