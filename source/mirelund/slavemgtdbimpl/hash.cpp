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
  for (int i = 0; i < SLAVE_MD5_TEXT_LEN; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(pszHash[i]))) return false;
  return pszHash[SLAVE_MD5_TEXT_LEN] == '\0';
}

}  // namespace

namespace unguarded {

bool DBSetSlaveDataHash(DWORD dwDataId, const char* pszHash, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pszHash},
                         slavemgt::kOpening.Missing(kInvalidInput)))
    return false;
  if (!IsDigestText(pszHash)) {
    DBLOG(DBLOG_ERROR, "Hash is not 32 hexadecimal digits.");
    return false;
  }
  return exportentry::WithPooledConnection(
      DBLOG_HERE, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
        DWORD dwStoreError = ERR_MIRELUND_SUCCESS;
        if (DBInsertSlaveDataMD5(pHandle, dwDataId, pszHash, &dwStoreError)) return true;
        DBLOG(DBLOG_DEBUG, "DBInsertSlaveDataMD5 failed. Error (%lu)",
              static_cast<unsigned long>(dwStoreError));
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      });
}

}  // namespace unguarded

ORV_EXPORT bool WINAPI DBSetSlaveDataHash(DWORD dwDataId, const char* pszHash, DWORD* pdwError) {
  return RunExport({__func__}, pdwError,
                   [&] { return unguarded::DBSetSlaveDataHash(dwDataId, pszHash, pdwError); });
}

namespace unguarded {

bool DBGetSlaveDataHash(DWORD dwDataId, char* pszHash, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pszHash},
                         slavemgt::kOpening.Missing(kInvalidInput)))
    return false;
  return exportentry::WithPooledConnection(
      DBLOG_HERE, pdwError, ERR_MIRELUND_DB_OPEN,
      [&](CppMySqlDB* pHandle) { return DBGetSlaveMd5Info(pHandle, dwDataId, pszHash, pdwError); });
}

}  // namespace unguarded

ORV_EXPORT bool WINAPI DBGetSlaveDataHash(DWORD dwDataId, char* pszHash, DWORD* pdwError) {
  return RunExport({__func__}, pdwError,
                   [&] { return unguarded::DBGetSlaveDataHash(dwDataId, pszHash, pdwError); });
}
