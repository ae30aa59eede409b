#include "shared/blobtext.h"

#include <cstdint>
#include <cstring>

#include "wrappers/CppSQLite3.h"

std::string EncodeBlobText(const void* pBytes, size_t cbBytes) {
  CppSQLite3BlobBuffer blob;
  blob.setBinary(static_cast<const unsigned char*>(pBytes), static_cast<int>(cbBytes));
  return blob.getEncoded();
}

std::string EncodeWideText(const std::u16string& wstrText) {
  return EncodeBlobText(wstrText.data(), wstrText.size() * sizeof(char16_t));
}

std::u16string DecodeWideText(const char* pszEncoded) {
  if (pszEncoded == nullptr) return std::u16string();
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszEncoded);
  const unsigned char* pBytes = blob.getBinary();  // "Cannot decode binary"
  std::u16string wstrText(static_cast<size_t>(blob.binaryLength()) / sizeof(char16_t), u'\0');
  if (!wstrText.empty()) std::memcpy(&wstrText[0], pBytes, wstrText.size() * sizeof(char16_t));
  // A stored text has no terminator; an embedded one ends the text.
  const size_t nEnd = wstrText.find(u'\0');
  if (nEnd != std::u16string::npos) wstrText.resize(nEnd);
  return wstrText;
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
    wstrText[i] = static_cast<char16_t>(pBytes[2 * i] | (pBytes[2 * i + 1] << 8));
  return true;
}
