#include "slavemgtdbimpl/skeleton.h"

#include <cstdlib>
#include <cstring>

#include "shared/fieldconv.h"

namespace slavemgt {

void LogFailure(const Site& site, const char* pszFormat, const char* pszText) noexcept {
  try {
    DBLOG_AS(site, DBLOG_ERROR, pszFormat, pszText ? pszText : "");
  } catch (...) {
  }
}

bool AcceptArguments(const Site& site, DWORD* pdwError, std::initializer_list<const void*> args,
                     const char* pszMessage) {
  bool bAccepted = pdwError != nullptr;
  for (const void* pArg : args) bAccepted = bAccepted && pArg != nullptr;
  if (pdwError != nullptr) *pdwError = ERR_MIRELUND_INVALID_PARAM;
  if (!bAccepted) DBLOG_AS(site, DBLOG_ERROR, "%s", pszMessage);
  return bAccepted;
}

bool IsTerminated(const char* pszField, size_t cbField) {
  return std::memchr(pszField, '\0', cbField) != nullptr;
}

bool NoRecord(const Site& site, DWORD* pdwError, const char* pszMessage) {
  DBLOG_AS(site, DBLOG_ERROR, "%s", pszMessage);
  *pdwError = ERR_MIRELUND_NO_RECORD;
  return false;
}

uint64_t Unsigned64(CppMySqlTable& tbl, const char* pszColumn) {
  const char* pszText = tbl.fieldText(pszColumn);
  return pszText ? static_cast<uint64_t>(std::strtoull(pszText, nullptr, 10)) : 0;
}

int64_t Signed64(CppMySqlTable& tbl, const char* pszColumn) {
  return ParseInt64Text(tbl.fieldText(pszColumn));
}

void CopyField(CppMySqlTable& tbl, const char* pszColumn, char* pszField, size_t cbField) {
  CopyTextToField(pszColumn, tbl.fieldText(pszColumn), pszField, cbField, true);
}

}  // namespace slavemgt
