#include "acadmnst/widetext.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "shared/textconv.h"
#include "shared/dblog.h"
#include "wrappers/CppSQLite3.h"

namespace {

bool IsHighSurrogate(WCHAR ch) { return ch >= 0xD800 && ch <= 0xDBFF; }

WCHAR FoldAscii(WCHAR ch) { return (ch >= u'a' && ch <= u'z') ? WCHAR(ch - u'a' + u'A') : ch; }

}  // namespace

void CopyWideToField(const char* pszColumn, const std::u16string& wstrText, void* pvField,
                     size_t cchField, const char* pszCutLine) {
  if (pvField == nullptr || cchField == 0) return;
  size_t nCopy = wstrText.size();
  if (nCopy >= cchField) {
    nCopy = cchField - 1;
    if (nCopy > 0 && IsHighSurrogate(wstrText[nCopy - 1])) --nCopy;
    if (pszCutLine != nullptr) DBLOG(DBLOG_WARN, "%s", pszCutLine);
    DBLOG(DBLOG_WARN, "Value of column %s cut to fit its field (%zu to %zu characters).",
          pszColumn, wstrText.size(), nCopy);
  }
  unsigned char* pBytes = static_cast<unsigned char*>(pvField);
  std::memcpy(pBytes, wstrText.data(), nCopy * sizeof(WCHAR));
  std::memset(pBytes + nCopy * sizeof(WCHAR), 0, sizeof(WCHAR));
}

void UpperAsciiLetters(std::u16string& wstrText) {
  for (WCHAR& ch : wstrText) ch = FoldAscii(ch);
}

bool EqualIgnoringAsciiCase(const std::u16string& wstrA, const std::u16string& wstrB) {
  if (wstrA.size() != wstrB.size()) return false;
  for (size_t i = 0; i < wstrA.size(); ++i)
    if (FoldAscii(wstrA[i]) != FoldAscii(wstrB[i])) return false;
  return true;
}

bool WideFieldUtf8(const void* pvField, size_t cchField, std::string& strOut) {
  if (ConvertWStringToUTF8(WideFieldText(pvField, cchField), strOut)) return true;
  DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8() failed..");
  return false;
}
