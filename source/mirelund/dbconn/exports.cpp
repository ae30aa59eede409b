// Exports that let the management server hold a pooled MySQL handle across
// calls.
#include "dbconn/dbconn.h"
#include "shared/dblog.h"
#include "internal/internal.h"
#include "shared/exportguard.h"

namespace unguarded {

bool DBOpenMySQLDatabase(CppMySqlDB** phMySqlDb) {
  DBLOG(DBLOG_INFO, "Enter.");
  if (phMySqlDb == nullptr) {
    DBLOG(DBLOG_ERROR, "hTranscation is NULL. Exit.");
    return false;
  }
  CppMySqlDB* pHandle = nullptr;
  try {
    pHandle = new CppMySqlDB();
    DWORD dwError = 0;
    if (!OpenMySQLDatabase(pHandle, &dwError)) {
      DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed. Error: %lu", static_cast<unsigned long>(dwError));
      delete pHandle;
      return false;
    }
  } catch (...) {
    delete pHandle;
    DBLOG(DBLOG_ERROR, "Exception occured.");
    return false;
  }
  *phMySqlDb = pHandle;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI DBOpenMySQLDatabase(CppMySqlDB** phMySqlDb) {
  return RunExport({__func__}, nullptr, [&] { return unguarded::DBOpenMySQLDatabase(phMySqlDb); });
}

namespace unguarded {

bool DBCloseMySQLDatabase(CppMySqlDB** phMySqlDb) {
  DBLOG(DBLOG_INFO, "Enter.");
  if (phMySqlDb == nullptr || *phMySqlDb == nullptr) {
    DBLOG(DBLOG_ERROR, "phMySqlDb is invalid - NULL. Exit.");
    return false;
  }
  CloseMySQLDatabase(*phMySqlDb);
  try {
    delete *phMySqlDb;
  } catch (...) {
    DBLOG(DBLOG_ERROR, "Exception occured while cleanup.");
    *phMySqlDb = nullptr;
    return false;
  }
  *phMySqlDb = nullptr;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI DBCloseMySQLDatabase(CppMySqlDB** phMySqlDb) {
  return RunExport({__func__}, nullptr, [&] { return unguarded::DBCloseMySQLDatabase(phMySqlDb); });
}
