#include <cstring>
#include <string>

#include "internal/internal.h"
#include "shared/textconv.h"
#include "polsett/polsett.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

namespace {

// A GUID text as the policy row keeps it: at most 39 characters.
constexpr size_t kGuidChars = 40;

// The policy's GUID into szGuid; false when the policy has no row.
bool ReadPolicyGuid(CppSQLite3DB& db, WORD wPolicyId, char (&szGuid)[kGuidChars]) {
  mirelund_sql::SqlText sql;
  CppSQLite3Table tbl = db.loadTable(
      sql.Format("select GUID from policy where PolicyId=%d;", static_cast<int>(wPolicyId)));
  if (tbl.numRows() == 0) return false;
  tbl.setRow(0);
  const char* pszGuid = tbl.fieldText(0);
  std::memset(szGuid, 0, sizeof(szGuid));
  if (pszGuid != nullptr) std::strncpy(szGuid, pszGuid, sizeof(szGuid) - 1);
  return true;
}

// The other file opened read-only: a path that names no file must not leave
// an empty database behind.
bool OpenOther(const mirelund_log::Site& site, const WCHAR* pcwszDbPath, CppSQLite3DB& other,
               DWORD* pdwError) {
  std::string strPath;
  if (!ConvertWideCharToUTF8(pcwszDbPath, strPath)) {
    DBLOG_AS(site, DBLOG_ERROR, "UTF8 failed.");
    *pdwError = ERR_MIRELUND_UTF8;
    return false;
  }
  try {
    other.openReadOnly(strPath.c_str());
    other.enableForeignKeys();
  } catch (const CppSQLite3Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "DB open error. (Err = %s)", e.message());
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  return true;
}

// The policy's GUID in both files; false with the code when either has no
// row or cannot be read.
bool ReadBothGuids(const mirelund_log::Site& site, CppSQLite3DB& other, WORD wPolicyId,
                   char (&szOwnGuid)[kGuidChars], char (&szOtherGuid)[kGuidChars],
                   DWORD* pdwError) {
  try {
    if (!ReadPolicyGuid(g_RizUvuDB, wPolicyId, szOwnGuid)) {
      DBLOG_AS(site, DBLOG_ERROR, "No (Policy)record found.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    if (!ReadPolicyGuid(other, wPolicyId, szOtherGuid)) {
      DBLOG_AS(site, DBLOG_ERROR, "No (Temp)record found.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
  } catch (const CppSQLite3Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "Export failed (Error -> %s)", e.message());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  return true;
}

// True when both GUIDs were read and are equal; every other outcome is
// false with its code.
bool SameGuids(const mirelund_log::Site& site, WORD wPolicyId, const WCHAR* pcwszDbPath,
               DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, {pcwszDbPath},
                         exportentry::kOpening.Missing("NULL parameters received.")))
    return false;
  if (!OpenDatabase(pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  CppSQLite3DB other;
  if (!OpenOther(site, pcwszDbPath, other, pdwError)) return false;
  char szOwnGuid[kGuidChars];
  char szOtherGuid[kGuidChars];
  if (!ReadBothGuids(site, other, wPolicyId, szOwnGuid, szOtherGuid, pdwError)) return false;
  if (std::strcmp(szOwnGuid, szOtherGuid) == 0) return true;
  exportentry::Succeed(site, pdwError);  // they differ: the export's answer, not a failure
  return false;
}

}  // namespace

// FALSE means "equal", so every failure, an unexpected one too, gives TRUE.
// A null pdwError is refused like a null path: a caller that cannot take a
// code must not read a refusal as "nothing changed".
bool WINAPI DBVerifyPolicyGuid(WORD wPolicyId, const WCHAR* pcwszDbPath, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  bool bEqual = false;
  GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(DBLOG_HERE, pdwError, true,
                           exportentry::kOpening.Entry(exportentry::kNoEntry)
                               .NullError("NULL parameters received.")))
      return false;
    bEqual = SameGuids(site, wPolicyId, pcwszDbPath, pdwError);
    return true;
  });
  return !bEqual;
}
