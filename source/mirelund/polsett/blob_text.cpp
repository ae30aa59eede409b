/*
 * Converts between wide fields, UTF-16 texts and the encoded blob text of CppSQLite3BlobBuffer,
 * copying bytes with memcpy and cutting each wide result at its first zero unit.
 */
#include "polsett/blob_text.h"

#include <cstring>

#include "wrappers/CppSQLite3.h"

namespace polsett {

std::u16string WideFieldText(const void* pvField, size_t cchField) {
  std::u16string wstr(cchField, u'\0');
  if (!wstr.empty()) std::memcpy(&wstr[0], pvField, cchField * sizeof(WCHAR));
  // find gives npos when the field has no zero unit, and substr(0, npos) then keeps the whole
  // field.
  return wstr.substr(0, wstr.find(u'\0'));
}

std::string EncodeBlobText(const void* pBytes, size_t cbBytes) {
  CppSQLite3BlobBuffer blob;
  blob.setBinary(static_cast<const unsigned char*>(pBytes), static_cast<int>(cbBytes));
  return blob.getEncoded();
}

std::string EncodeWideText(const std::u16string& wstrText) {
  return EncodeBlobText(wstrText.data(), wstrText.size() * sizeof(WCHAR));
}

std::u16string DecodeWideText(const char* pszEncoded) {
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszEncoded);
  const unsigned char* pBytes = blob.getBinary();  // "Cannot decode binary"
  // Integer division drops a trailing partial unit when the decoded byte count is not a multiple
  // of sizeof(WCHAR).
  std::u16string wstr(static_cast<size_t>(blob.binaryLength()) / sizeof(WCHAR), u'\0');
  if (!wstr.empty()) std::memcpy(&wstr[0], pBytes, wstr.size() * sizeof(WCHAR));
  return wstr.substr(0, wstr.find(u'\0'));
}

}  // namespace polsett
