/*
 * Computes MD5 digests. MD5Init sets the bit count and the four state words, and MD5Update feeds
 * bytes into the 64-byte buffer, running MD5Transform on each full block. MD5Final pads the
 * message, adds the bit count and writes the 16-byte digest from the state. GetMD5OfBuffer and
 * GetMD5OfFile run Init, Update and Final on a zeroed context of their own, and the Compare
 * methods check that digest against an expected one.
 */
#include "shared/md5.h"

#include <platform/win32.h>

#include <cstdio>
#include <cstring>

namespace {

const int kBlock = 64;
const size_t kFileChunk = 1024;

// n is 4 to 23 at every call (the kShift values), so neither shift reaches 32 bits.
inline DWORD RotateLeft(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }

// The 16 little-endian words of a 64-byte block.
void BlockToWords(const BYTE* p, DWORD* pdwWords) {
  for (int i = 0; i < 16; ++i) {
    pdwWords[i] = DWORD(p[4 * i]) | (DWORD(p[4 * i + 1]) << 8) | (DWORD(p[4 * i + 2]) << 16) |
                  (DWORD(p[4 * i + 3]) << 24);
  }
}

// The per-step shifts and constants of RFC 1321 (the constants are
// floor(abs(sin(i + 1)) * 2^32)).
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
const DWORD kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Closes the file on every path.
class InputFile {
public:
  explicit InputFile(const char* pszPath) : m_pFile(std::fopen(pszPath, "rb")) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() {
    if (m_pFile) std::fclose(m_pFile);
  }
  FILE* get() const { return m_pFile; }

private:
  FILE* m_pFile;
};

}  // namespace

int CMd5::MD5Init(MD5_CONTEXT* pContext) {
  if (!pContext) return 0;
  pContext->dwCount[0] = 0;
  pContext->dwCount[1] = 0;
  pContext->dwState[0] = 0x67452301;
  pContext->dwState[1] = 0xefcdab89;
  pContext->dwState[2] = 0x98badcfe;
  pContext->dwState[3] = 0x10325476;
  return 1;
}

int CMd5::MD5Update(MD5_CONTEXT* pContext, const BYTE* pData, DWORD dwLen) {
  if (!pContext || !pData) return 0;
  // Bytes already waiting in the buffer are the byte count (bits >> 3) modulo 64; after 100 bytes,
  // 36 are waiting.
  DWORD dwPos = (pContext->dwCount[0] >> 3) & (kBlock - 1);
  // The bit count is 64 bits held in two words. A wrap of the low word carries into the high word,
  // and dwLen >> 29 adds the bits of dwLen << 3 that the low word cannot hold.
  DWORD dwLow = pContext->dwCount[0] + (dwLen << 3);
  if (dwLow < pContext->dwCount[0]) ++pContext->dwCount[1];
  pContext->dwCount[0] = dwLow;
  pContext->dwCount[1] += dwLen >> 29;

  for (DWORD i = 0; i < dwLen; ++i) {
    pContext->buffer[dwPos++] = pData[i];
    if (dwPos == kBlock) {
      DWORD dwWords[16];
      BlockToWords(pContext->buffer, dwWords);
      if (!MD5Transform(dwWords, pContext->dwState)) return 0;
      dwPos = 0;
    }
  }
  return 1;
}

int CMd5::MD5Final(MD5_CONTEXT* pContext) {
  if (!pContext) return 0;
  // The count is saved before padding, because MD5Update adds the padding to it.
  DWORD dwBits[2] = {pContext->dwCount[0], pContext->dwCount[1]};
  DWORD dwPos = (pContext->dwCount[0] >> 3) & (kBlock - 1);
  static const BYTE kPadding[kBlock] = {0x80};
  // Padding brings the buffered length to 56 modulo 64, leaving room for the 8-byte count. At 20
  // bytes, 36 are added; at 60 bytes, 60 are added to reach 120.
  DWORD dwPadLen = dwPos < 56 ? 56 - dwPos : 120 - dwPos;
  if (!MD5Update(pContext, kPadding, dwPadLen)) return 0;

  DWORD dwWords[16];
  // The buffer now holds 56 bytes of the last block; words 14 and 15 are overwritten with the
  // saved count, low word first.
  BlockToWords(pContext->buffer, dwWords);
  dwWords[14] = dwBits[0];
  dwWords[15] = dwBits[1];
  if (!MD5Transform(dwWords, pContext->dwState)) return 0;

  // The digest is the four state words, each written low byte first.
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b < 4; ++b)
      pContext->digest[4 * i + b] = static_cast<BYTE>(pContext->dwState[i] >> (8 * b));
  }
  return 1;
}

int CMd5::MD5Transform(const DWORD* pdwInput, DWORD* pdwState) {
  if (!pdwInput || !pdwState) return 0;
  DWORD a = pdwState[0], b = pdwState[1], c = pdwState[2], d = pdwState[3];
  // Each round of 16 steps has its own function and word order. For example, step 17 (round 1)
  // reads word (5*17+1)%16 = 6.
  for (int i = 0; i < 64; ++i) {
    int nRound = i / 16;
    DWORD f;
    int g;
    switch (nRound) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    DWORD dwNext = b + RotateLeft(a + f + kT[i] + pdwInput[g], kShift[nRound][i % 4]);
    // The words rotate so the new value becomes b; after all 64 steps the block's result is added
    // into the state.
    a = d;
    d = c;
    c = b;
    b = dwNext;
  }
  pdwState[0] += a;
  pdwState[1] += b;
  pdwState[2] += c;
  pdwState[3] += d;
  return 1;
}

int CMd5::GetMD5OfBuffer(const void* pData, int nLen, BYTE* pDigest) {
  if (!pData || !pDigest || nLen < 0) return 0;
  MD5_CONTEXT context;
  // The context is zeroed first, since MD5Init sets only the counts and the state.
  std::memset(&context, 0, sizeof(context));
  if (!MD5Init(&context) ||
      !MD5Update(&context, static_cast<const BYTE*>(pData), static_cast<DWORD>(nLen)) ||
      !MD5Final(&context))
    return 0;
  std::memcpy(pDigest, context.digest, sizeof(context.digest));
  return 1;
}

int CMd5::GetMD5OfFile(const char* pszPath, BYTE* pDigest) {
  if (!pszPath || !pDigest) return 0;
  // The path goes through plat::NativePath before opening. The file is then read in 1024-byte
  // chunks, and InputFile closes it on every return.
  InputFile file(plat::NativePath(pszPath).c_str());
  if (!file.get()) return 0;
  MD5_CONTEXT context;
  std::memset(&context, 0, sizeof(context));
  if (!MD5Init(&context)) return 0;
  BYTE chunk[kFileChunk];
  size_t nRead;
  while ((nRead = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0) {
    if (!MD5Update(&context, chunk, static_cast<DWORD>(nRead))) return 0;
  }
  // A read error ends the loop just as end of file does, so ferror tells the two apart. An empty
  // file gives the digest of no bytes.
  if (std::ferror(file.get()) || !MD5Final(&context)) return 0;
  std::memcpy(pDigest, context.digest, sizeof(context.digest));
  return 1;
}

int CMd5::CompareMD5OfFile(const char* pszPath, const BYTE* pExpected, int* pnMatch) {
  if (!pszPath || !pExpected || !pnMatch) return 0;
  BYTE digest[16];
  // When no digest can be made, 0 is returned and *pnMatch is left unset. Otherwise 1 is returned
  // whatever the match, and the match goes to *pnMatch.
  if (!GetMD5OfFile(pszPath, digest)) return 0;
  *pnMatch = std::memcmp(digest, pExpected, sizeof(digest)) == 0 ? 1 : 0;
  return 1;
}

int CMd5::CompareMD5OfBuffer(const void* pData, int nLen, const BYTE* pExpected, int* pnMatch) {
  if (!pData || !pExpected || !pnMatch) return 0;
  BYTE digest[16];
  if (!GetMD5OfBuffer(pData, nLen, digest)) return 0;
  *pnMatch = std::memcmp(digest, pExpected, sizeof(digest)) == 0 ? 1 : 0;
  return 1;
}
