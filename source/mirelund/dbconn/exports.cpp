// Exports that let the management server hold a pooled MySQL handle across
// calls.
#include "dbconn/dbconn.h"
#include "shared/dblog.h"
#include "internal/internal.h"
#include "shared/exportguard.h"

// On success *phMySqlDb gets a new, opened handle, and the caller must close it with
// DBCloseMySQLDatabase. On failure *phMySqlDb is left as it was.
bool WINAPI DBOpenMySQLDatabase(CppMySqlDB** phMySqlDb) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Enter.");
    if (phMySqlDb == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "hTranscation is NULL. Exit.");
      return false;
    }
    CppMySqlDB* pHandle = nullptr;
    try {
      pHandle = new CppMySqlDB();
      DWORD dwError = 0;
      if (!OpenMySQLDatabase(pHandle, &dwError)) {
        DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed. Error: %lu",
                 static_cast<unsigned long>(dwError));
        delete pHandle;
        return false;
      }
    } catch (...) {
      // pHandle is still null if new itself threw, and deleting null does nothing.
      delete pHandle;
      DBLOG_AS(site, DBLOG_ERROR, "Exception occured.");
      return false;
    }
    *phMySqlDb = pHandle;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

bool WINAPI DBCloseMySQLDatabase(CppMySqlDB** phMySqlDb) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Enter.");
    if (phMySqlDb == nullptr || *phMySqlDb == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "phMySqlDb is invalid - NULL. Exit.");
      return false;
    }
    // The database is closed before the object is deleted.
    CloseMySQLDatabase(*phMySqlDb);
    try {
      delete *phMySqlDb;
    } catch (...) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception occured while cleanup.");
      *phMySqlDb = nullptr;
      return false;
    }
    *phMySqlDb = nullptr;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}
