// The quote-free text form of binary values. It is the stored format of every
// binary column and UTF-16 text in the SQLite files, so it must stay byte for
// byte what earlier builds wrote.
//
// The first byte is an offset e (never NUL or an apostrophe); every input
// byte b is written as (b - e) mod 256, except that the three results that
// must not appear (0, 1 as the escape byte itself, and 39, the apostrophe)
// are written as 0x01 followed by 0x01, 0x02 or 0x03. The offset is chosen to
// make those escapes rare.
#include "wrappers/CppSQLite3.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const unsigned char kEscape = 0x01;
const int kApostrophe = 39;

int ChooseOffset(const unsigned char* in, int n) {
  int anCount[256] = {0};
  for (int i = 0; i < n; ++i) ++anCount[in[i]];
  int nBest = n;
  int nOffset = 0;
  for (int i = 1; i < 256; ++i) {
    if (i == kApostrophe) continue;
    int nSum = anCount[i] + anCount[(i + 1) & 0xff] + anCount[(i + kApostrophe) & 0xff];
    if (nSum < nBest) {
      nBest = nSum;
      nOffset = i;
      if (nBest == 0) break;
    }
  }
  return nOffset;
}

}  // namespace

int EncodedCapacity(int nLen) {
  if (nLen < 0) nLen = 0;
  int64_t llCapacity = 3 + (257 * static_cast<int64_t>(nLen)) / 254;
  return llCapacity > INT_MAX ? -1 : static_cast<int>(llCapacity);
}

int EncodeBinary(const unsigned char* in, int n, unsigned char* out) {
  if (n <= 0) {
    out[0] = 'x';
    out[1] = 0;
    return 1;
  }
  int nOffset = ChooseOffset(in, n);
  int j = 0;
  out[j++] = static_cast<unsigned char>(nOffset);
  for (int i = 0; i < n; ++i) {
    int c = (in[i] - nOffset) & 0xff;
    if (c == 0) {
      out[j++] = kEscape;
      out[j++] = 0x01;
    } else if (c == 1) {
      out[j++] = kEscape;
      out[j++] = 0x02;
    } else if (c == kApostrophe) {
      out[j++] = kEscape;
      out[j++] = 0x03;
    } else {
      out[j++] = static_cast<unsigned char>(c);
    }
  }
  out[j] = 0;
  return j;
}

// Stored values are mostly runs of plain bytes between rare escapes: each
// run ends at the next escape or the terminator, which one library scan
// finds, and is shifted back in one loop the compiler vectorises. Decoding in place (out == in) stays correct, as the
// output never overtakes the input.
int DecodeBinary(const unsigned char* in, unsigned char* out) {
  const unsigned char nOffset = in[0];
  if (nOffset == 0) return 0;
  const unsigned char* p = in + 1;
  unsigned char* q = out;
  for (;;) {
    const char* pszRun = reinterpret_cast<const char*>(p);
    const size_t nRun = static_cast<size_t>(strchrnul(pszRun, kEscape) - pszRun);
    for (size_t k = 0; k < nRun; ++k) q[k] = static_cast<unsigned char>(p[k] + nOffset);
    p += nRun;
    q += nRun;
    if (*p == 0) return static_cast<int>(q - out);
    int c;
    switch (p[1]) {
      case 0x01:
        c = 0;
        break;
      case 0x02:
        c = 1;
        break;
      case 0x03:
        c = kApostrophe;
        break;
      default:
        return -1;
    }
    *q++ = static_cast<unsigned char>(c + nOffset);
    p += 2;
  }
}

CppSQLite3BlobBuffer::CppSQLite3BlobBuffer()
    : m_pBuf(nullptr), m_nBinaryLen(0), m_nBufferLen(0), m_nEncodedLen(0), m_bEncoded(false) {}

CppSQLite3BlobBuffer::~CppSQLite3BlobBuffer() { clear(); }

unsigned char* CppSQLite3BlobBuffer::allocBuffer(int nLen) {
  clear();
  int nCapacity = EncodedCapacity(nLen);
  unsigned char* pBuf = nLen < 0 || nCapacity < 0
                            ? nullptr
                            : static_cast<unsigned char*>(std::malloc(nCapacity));
  if (!pBuf) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
  m_pBuf = pBuf;
  m_nBinaryLen = nLen;
  m_nBufferLen = nCapacity;
  m_bEncoded = false;
  return m_pBuf;
}

void CppSQLite3BlobBuffer::setBinary(const unsigned char* pBytes, int nLen) {
  unsigned char* pBuf = allocBuffer(nLen);
  if (nLen > 0) std::memcpy(pBuf, pBytes, nLen);
}

void CppSQLite3BlobBuffer::setEncoded(const char* pszText) {
  clear();
  size_t nTextLen = pszText ? std::strlen(pszText) : 0;
  if (nTextLen >= static_cast<size_t>(INT_MAX))
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
  unsigned char* pBuf = static_cast<unsigned char*>(std::malloc(nTextLen + 1));
  if (!pBuf) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
  if (nTextLen > 0) std::memcpy(pBuf, pszText, nTextLen);
  pBuf[nTextLen] = 0;
  m_pBuf = pBuf;
  m_nBufferLen = static_cast<int>(nTextLen + 1);
  m_nEncodedLen = static_cast<int>(nTextLen);
  m_bEncoded = true;
}

const char* CppSQLite3BlobBuffer::getEncoded() {
  if (!m_bEncoded) {
    // The text form is longer than the bytes, and a buffer that came from
    // setEncoded/getBinary is only as long as the old text, so encode into a
    // fresh buffer of the worst-case size.
    int nCapacity = EncodedCapacity(m_nBinaryLen);
    unsigned char* pText =
        nCapacity < 0 ? nullptr : static_cast<unsigned char*>(std::malloc(nCapacity));
    if (!pText) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
    m_nEncodedLen = EncodeBinary(m_pBuf, m_nBinaryLen, pText);
    std::free(m_pBuf);
    m_pBuf = pText;
    m_nBufferLen = nCapacity;
    m_bEncoded = true;
  }
  return reinterpret_cast<const char*>(m_pBuf);
}

const unsigned char* CppSQLite3BlobBuffer::getBinary() {
  if (m_bEncoded) {
    int nLen = DecodeBinary(m_pBuf, m_pBuf);
    if (nLen == -1) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot decode binary");
    m_nBinaryLen = nLen;
    m_bEncoded = false;
  }
  return m_pBuf;
}

void CppSQLite3BlobBuffer::clear() {
  std::free(m_pBuf);
  m_pBuf = nullptr;
  m_nBinaryLen = 0;
  m_nBufferLen = 0;
  m_nEncodedLen = 0;
  m_bEncoded = false;
}
