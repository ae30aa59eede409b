#include "shared/blobtext.h"

#include <climits>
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

// Decoded straight into a wide text's own storage: a text is never longer
// than its blob text, so one that fits cbMax however it decodes goes into
// wstrText (its room reused), any other into a text of its own first. The
// blob text holds the units little-endian, as this machine does unless
// the order is turned below.
bool WideFromBoundedBlobText(const char* pszBlobText, size_t cbMax, std::u16string& wstrText) {
  const size_t cbEncoded = pszBlobText != nullptr ? std::strlen(pszBlobText) : 0;
  if (cbEncoded >= static_cast<size_t>(INT_MAX))
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
  std::u16string wstrLong;
  std::u16string& wstrInto = cbEncoded <= cbMax ? wstrText : wstrLong;
  wstrInto.resize(cbEncoded / 2 + 1);
  unsigned char* pBytes = reinterpret_cast<unsigned char*>(&wstrInto[0]);
  const int nDecoded =
      cbEncoded == 0 ? 0 : DecodeBinary(reinterpret_cast<const unsigned char*>(pszBlobText), pBytes);
  if (nDecoded < 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot decode binary");
  const size_t cbText = static_cast<size_t>(nDecoded);
  if (cbText > cbMax) return false;
  wstrInto.resize(cbText / 2);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  for (char16_t& wc : wstrInto) {
    const unsigned char* pUnit = reinterpret_cast<const unsigned char*>(&wc);
    wc = static_cast<char16_t>(pUnit[0] | (pUnit[1] << 8));
  }
#endif
  if (&wstrInto != &wstrText) wstrText.swap(wstrLong);
  return true;
}
