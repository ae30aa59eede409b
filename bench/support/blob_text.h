// The stored text form of binary values and UTF-16 texts in the SQLite
// files, for rows a benchmark writes in plain statements: an offset byte e
// (never NUL or an apostrophe), then every byte b as (b - e) mod 256, the
// three results 0, 1 and 39 (the apostrophe) written as 0x01 followed by
// 0x01, 0x02 or 0x03; e is the first value that needs the fewest escapes.
// An empty value is "x". The library writes the same bytes.
#ifndef ORV_BENCH_BLOB_TEXT_H
#define ORV_BENCH_BLOB_TEXT_H

#include <cstddef>
#include <string>

namespace orvbench {

inline std::string Encoded(const void* pvBytes, size_t cbBytes) {
  if (cbBytes == 0) return "x";
  const unsigned char* pBytes = static_cast<const unsigned char*>(pvBytes);
  size_t anCount[256] = {};
  for (size_t i = 0; i < cbBytes; ++i) ++anCount[pBytes[i]];
  size_t nBest = cbBytes;
  int nOffset = 0;
  for (int e = 1; e < 256 && nBest > 0; ++e) {
    if (e == '\'') continue;
    const size_t nEscapes = anCount[e] + anCount[(e + 1) & 0xff] + anCount[(e + '\'') & 0xff];
    if (nEscapes < nBest) {
      nBest = nEscapes;
      nOffset = e;
    }
  }
  std::string strText(1, static_cast<char>(nOffset));
  for (size_t i = 0; i < cbBytes; ++i) {
    const int c = (pBytes[i] - nOffset) & 0xff;
    if (c == 0 || c == 1 || c == '\'') {
      strText += '\x01';
      strText += static_cast<char>(c == 0 ? 1 : c == 1 ? 2 : 3);
    } else {
      strText += static_cast<char>(c);
    }
  }
  return strText;
}

inline std::string Encoded(const std::u16string& wstrText) {
  return Encoded(wstrText.data(), wstrText.size() * sizeof(char16_t));
}

}  // namespace orvbench

#endif  // ORV_BENCH_BLOB_TEXT_H
