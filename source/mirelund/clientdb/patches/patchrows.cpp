/*
 * Out-of-line helpers of the patch-store exports: logged queries run on a caller's open handle,
 * one telling whether any row came back, and the conversions of column text to counts and 64-bit
 * ids.
 */
#include "clientdb/patches/patchrows.h"

#include <cmath>
#include <cstdlib>

namespace clientdb {

bool QueryHasRow(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszSql) {
  DBLOG_AS(site, DBLOG_DEBUG, "Query is (%s)", pszSql);
  CppMySqlTable tbl = pHandle->runQuery(pszSql);
  return tbl.numRows() > 0;
}

void RunLogged(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszSql) {
  DBLOG_AS(site, DBLOG_DEBUG, "Query is (%s)", pszSql);
  pHandle->runStatement(pszSql);
}

DWORD CountFromText(const char* pszText) {
  if (pszText == nullptr) return 0;
  const double dValue = std::strtod(pszText, nullptr);
  if (!(dValue > 0)) return 0;  // also NaN
  // Example: "5000000000" gives 0xFFFFFFFF, "12.9" gives 12, "-3" or "abc" gives 0.
  if (dValue >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<DWORD>(std::trunc(dValue));
}

int64_t Int64FromText(const char* pszText) {
  return pszText != nullptr ? std::strtoll(pszText, nullptr, 10) : 0;
}

}  // namespace clientdb
