// SortSQLiteError: SQLite's result codes as the family's error codes.
#include <cstring>

#include "acadmnst/admin_store.h"
#include "shared/dblog.h"

namespace {

// A null message counts as no match, so strstr is never handed a null pointer.
bool MessageHas(const CppSQLite3Exception& e, const char* pszText) {
  return e.message() != nullptr && std::strstr(e.message(), pszText) != nullptr;
}

}  // namespace

// A null pdwError makes this a no-op. An SQLITE_ERROR that is not a missing table, and a
// constraint failure that is not a uniqueness failure, leave *pdwError unchanged, so the caller's
// preset code stands.
void SortSQLiteError(const CppSQLite3Exception& e, DWORD* pdwError) {
  if (pdwError == nullptr) return;
  switch (e.code()) {
    case SQLITE_ERROR:
      if (MessageHas(e, "no such table: ")) *pdwError = HESTORIL_ERR_NO_ROW;
      break;
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_BUSY:
    case SQLITE_CANTOPEN:
      *pdwError = HESTORIL_ERR_SQLITE_ACCESS;
      break;
    case SQLITE_CORRUPT:
      *pdwError = HESTORIL_ERR_CORRUPT;
      break;
    case SQLITE_FULL:
      *pdwError = HESTORIL_ERR_DISK_FULL;
      break;
    case SQLITE_CONSTRAINT:
      // Older SQLite words a unique violation "is not unique", the SQLite
      // linked here "UNIQUE constraint failed".
      if (MessageHas(e, "is not unique") || MessageHas(e, "UNIQUE constraint failed"))
        *pdwError = HESTORIL_ERR_NOT_UNIQUE;
      break;
    case SQLITE_MISMATCH:
    case SQLITE_MISUSE:
      *pdwError = HESTORIL_ERR_SQLITE_MISUSE;
      break;
    default:
      *pdwError = HESTORIL_ERR_SQLITE_OTHER;
  }
}

// Always returns false, so a catch block can end with return FailWithSQLiteError(e, pdwError).
bool FailWithSQLiteError(const CppSQLite3Exception& e, DWORD* pdwError) {
  DBLOG(DBLOG_ERROR, "SQL error => (%s)", e.message());
  SortSQLiteError(e, pdwError);
  return false;
}
