/*
 * Reads result columns for the consolidation code: numbers are parsed from each column's text by
 * the shared decimal parsers, texts are copied into fixed fields, and IsTerminated checks that a
 * request text ends within its field.
 */
#include "slavemgtdbimpl/skeleton.h"

#include <cstdlib>
#include <cstring>

#include "shared/fieldconv.h"

namespace slavemgt {

bool IsTerminated(const char* pszField, size_t cbField) {
  return std::memchr(pszField, '\0', cbField) != nullptr;
}

uint64_t Unsigned64(CppMySqlTable& tbl, const char* pszColumn) {
  return ParseUInt64Text(tbl.fieldText(pszColumn));
}

int64_t Signed64(CppMySqlTable& tbl, const char* pszColumn) {
  return ParseInt64Text(tbl.fieldText(pszColumn));
}

void CopyField(CppMySqlTable& tbl, const char* pszColumn, char* pszField, size_t cbField) {
  CopyTextToField(pszColumn, tbl.fieldText(pszColumn), pszField, cbField, true);
}

}  // namespace slavemgt
