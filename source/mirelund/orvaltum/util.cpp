/*
 * Copies result-row columns into fixed fields and strings, and supplies the two shared endings of
 * the writers. A failed change logs the exception and the statement and sets ERR_MIRELUND_UPDATE.
 * A success first hands the pooled connection back, then reports success.
 */
#include "orvaltum/util.h"

#include <cstdlib>
#include <cstring>

#include "shared/fieldconv.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"

namespace orvaltum {

void CopyGuid(char (&szField)[40], const char* pszText) {
  // Zeroing first means strncpy need not terminate: at most 39 characters are copied, so byte 39
  // stays zero, and a 45-character text keeps its first 39.
  std::memset(szField, 0, sizeof(szField));
  if (pszText == nullptr) return;
  std::strncpy(szField, pszText, sizeof(szField) - 1);
}

std::string TextOf(CppMySqlTable& tbl, const char* pszColumn) {
  const char* pszText = tbl.fieldText(pszColumn);
  // A null from fieldText (SQL NULL) must not reach the std::string constructor, so it becomes an
  // empty string instead.
  return pszText ? std::string(pszText) : std::string();
}

uint64_t UnsignedOf(CppMySqlTable& tbl, const char* pszColumn) {
  return ParseUInt64Text(tbl.fieldText(pszColumn));
}

std::string TextOf(CppSQLite3Table& tbl, const char* pszColumn) {
  const char* pszText = tbl.fieldText(pszColumn);
  return pszText ? std::string(pszText) : std::string();
}

bool UpdateFailed(const mirelund_log::Site& site, const std::exception& e,
                  const std::string& strQuery, DWORD* pdwError) {
  DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception:(Error => %s).", e.what());
  DBLOG_AS(site, DBLOG_ERROR, "Query: %s", strQuery.c_str());
  *pdwError = ERR_MIRELUND_UPDATE;
  return false;
}

bool ReleaseAndSucceed(const mirelund_log::Site& site, dbscope::CMySqlHandle& mysql,
                       DWORD* pdwError) {
  mysql.Release();
  return exportentry::Succeed(site, pdwError);
}

}  // namespace orvaltum
