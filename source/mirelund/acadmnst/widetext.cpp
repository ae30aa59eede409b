#include "acadmnst/widetext.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "internal/textconv.h"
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

std::string WideBlobText(const std::u16string& wstrText) {
  CppSQLite3BlobBuffer blob;
  unsigned char* pBytes = blob.allocBuffer(static_cast<int>(wstrText.size() * 2));
  for (size_t i = 0; i < wstrText.size(); ++i) {
    pBytes[2 * i] = static_cast<unsigned char>(wstrText[i] & 0xFF);
    pBytes[2 * i + 1] = static_cast<unsigned char>(wstrText[i] >> 8);
  }
  return blob.getEncoded();
}

std::u16string WideFromBlobText(const char* pszBlobText) {
  std::u16string wstrText;
  WideFromBoundedBlobText(pszBlobText, SIZE_MAX, wstrText);
  return wstrText;
}

bool WideFromBoundedBlobText(const char* pszBlobText, size_t cbMax, std::u16string& wstrText) {
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszBlobText);
  const unsigned char* pBytes = blob.getBinary();  // decodes; the length follows
  const size_t cbText = static_cast<size_t>(blob.binaryLength());
  if (cbText > cbMax) return false;
  wstrText.assign(cbText / 2, u'\0');
  for (size_t i = 0; i < wstrText.size(); ++i)
    wstrText[i] = static_cast<WCHAR>(pBytes[2 * i] | (pBytes[2 * i + 1] << 8));
  return true;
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

void WipeText(std::u16string& wstrText) {
  volatile WCHAR* p = wstrText.empty() ? nullptr : &wstrText[0];
  for (size_t i = 0; i < wstrText.size(); ++i) p[i] = 0;
  wstrText.clear();
}

bool WideFieldUtf8(const void* pvField, size_t cchField, std::string& strOut) {
  if (ConvertWStringToUTF8(WideFieldText(pvField, cchField), strOut)) return true;
  DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8() failed..");
  return false;
}
