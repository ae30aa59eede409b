/*
 * Copies text between fixed-size record fields and std::strings, and wraps the text conversions
 * and column reads of query tables. Wide fields are copied by bytes through a temporary u16string,
 * so a field sitting unaligned in a packed record is never accessed through a WCHAR pointer. Each
 * reader stops at the first terminator or at the field's end, and each writer keeps within the
 * field's size.
 */
#include "adsycgrp/util.h"

#include <algorithm>
#include <cstring>

#include "shared/fieldconv.h"
#include "internal/internal.h"
#include "shared/textconv.h"

namespace adsync {

std::u16string WideField(const void* pvField, size_t cchField) {
  std::u16string wstrText(cchField, u'\0');
  // The whole field is copied before the cut at the first zero, so a field with no terminator
  // yields all cchField characters: a 4-character field holding ABCD reads back as ABCD.
  if (cchField != 0) std::memcpy(&wstrText[0], pvField, cchField * sizeof(WCHAR));
  return wstrText.substr(0, wstrText.find(u'\0'));
}

bool SetWideField(void* pvField, size_t cchField, const std::u16string& wstrText) {
  // An empty field can hold only the empty text, and nothing is written to it.
  if (cchField == 0) return wstrText.empty();
  size_t nCopy = std::min(wstrText.size(), cchField - 1);
  const bool bCut = nCopy < wstrText.size();
  // Never leave the first half of a surrogate pair at the end.
  if (bCut && nCopy > 0 && wstrText[nCopy - 1] >= 0xD800 && wstrText[nCopy - 1] <= 0xDBFF) --nCopy;
  // The field is built whole and written once, so everything after the copied text is zero: with
  // cchField 5 and text abcdefg, nCopy is 4, the field gets abcd plus a terminator, and the result
  // is false.
  std::u16string wstrField(cchField, u'\0');
  std::copy_n(wstrText.begin(), nCopy, wstrField.begin());
  std::memcpy(pvField, wstrField.data(), cchField * sizeof(WCHAR));
  return !bCut;
}

std::string NarrowField(const char* pszField, size_t cbField) {
  const void* pvEnd = std::memchr(pszField, '\0', cbField);
  const size_t nLength =
      pvEnd ? static_cast<size_t>(static_cast<const char*>(pvEnd) - pszField) : cbField;
  return std::string(pszField, nLength);
}

void SetNarrowField(char* pszField, size_t cbField, const char* pszText) {
  if (cbField == 0) return;
  std::memset(pszField, 0, cbField);
  if (pszText == nullptr) return;
  const size_t nCopy = std::min(std::strlen(pszText), cbField - 1);
  std::memcpy(pszField, pszText, nCopy);
}

void SetBytesField(void* pvField, size_t cbField, const void* pvValue, size_t cbValue) {
  if (pvValue == nullptr) return;
  std::memcpy(pvField, pvValue, std::min(cbField, cbValue));
}

bool ToUtf8(const std::u16string& wstrText, std::string& strOut) {
  return ConvertWStringToUTF8(wstrText, strOut);
}

bool ColumnWide(CppMySqlTable& tbl, const char* pszColumn, std::u16string& wstrOut) {
  const char* pszText = tbl.fieldText(pszColumn);
  if (pszText == nullptr) return false;
  return ConvertUTF8ToWString(std::string(pszText, tbl.fieldLength(pszColumn)), wstrOut);
}

WORD ColumnWord(CppMySqlTable& tbl, const char* pszColumn) {
  return static_cast<WORD>(ParseInt64Text(tbl.fieldText(pszColumn)));
}

}  // namespace adsync
