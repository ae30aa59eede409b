/*
 * Implements the Blowfish block cipher on 8-byte blocks read as big-endian word pairs, with 16
 * Feistel rounds keyed by an 18-word P-array and four 256-entry S-boxes. SetKey must run first: it
 * builds the schedule from the initial tables and sets the flag that Encrypt and Decrypt check.
 * Encrypt pads to whole blocks, each pad byte holding the pad count. Decrypt reverses the blocks,
 * reads the count from the last byte and puts a terminator where the padding starts.
 */
#include "common/blowfish.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "blowfish_tables.h"

namespace {

const DWORD kBlockSize = 8;
const DWORD kMaxKeyLen = 56;
const int kRounds = 16;

// The first four bytes become the left word and the next four the right, most significant first;
// BlockToBytes writes them back in the same order.
void BytesToBlock(const BYTE* p, uint32_t* pLeft, uint32_t* pRight) {
  *pLeft = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  *pRight = (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
}

void BlockToBytes(uint32_t left, uint32_t right, BYTE* p) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<BYTE>(left >> (24 - 8 * i));
    p[4 + i] = static_cast<BYTE>(right >> (24 - 8 * i));
  }
}

// Key material must not linger in freed memory.
void Wipe(void* p, size_t n) {
  // Writing through a volatile pointer keeps the zeroing stores from being dropped, even though
  // the memory is released right after.
  volatile unsigned char* q = static_cast<volatile unsigned char*>(p);
  while (n--) *q++ = 0;
}

}  // namespace

// Starts zeroed and unkeyed, so Encrypt and Decrypt fail until SetKey succeeds; the trace object
// may be null and is not deleted here.
CBlowFish::CBlowFish(const ICipherTrace* pTrace) : m_bKeyed(false), m_pTrace(pTrace) {
  std::memset(m_P, 0, sizeof(m_P));
  std::memset(m_S, 0, sizeof(m_S));
}

CBlowFish::~CBlowFish() {
  Wipe(m_P, sizeof(m_P));
  Wipe(m_S, sizeof(m_S));
}

void CBlowFish::Trace(DWORD dwLevel, const char* pszFunction, unsigned uLine,
                      const char* pszMessage) const {
  if (m_pTrace) m_pTrace->Trace(dwLevel, pszFunction, uLine, pszMessage);
}

// Splits x into four bytes, high byte first, each indexing its own S-box; the additions wrap
// modulo 2^32.
uint32_t CBlowFish::F(uint32_t x) const {
  uint32_t a = m_S[0][x >> 24];
  uint32_t b = m_S[1][(x >> 16) & 0xff];
  uint32_t c = m_S[2][(x >> 8) & 0xff];
  uint32_t d = m_S[3][x & 0xff];
  return ((a + b) ^ c) + d;
}

void CBlowFish::EncipherBlock(uint32_t* pLeft, uint32_t* pRight) const {
  uint32_t l = *pLeft;
  uint32_t r = *pRight;
  for (int i = 0; i < kRounds; ++i) {
    l ^= m_P[i];
    r ^= F(l);
    std::swap(l, r);
  }
  // Undoes the last round's swap before the final two P words are mixed in.
  std::swap(l, r);
  r ^= m_P[kRounds];
  l ^= m_P[kRounds + 1];
  *pLeft = l;
  *pRight = r;
}

void CBlowFish::DecipherBlock(uint32_t* pLeft, uint32_t* pRight) const {
  Trace(CIPHER_TRACE_DEBUG, "Decrypt", __LINE__, "Entry...");
  uint32_t l = *pLeft;
  uint32_t r = *pRight;
  // The P words are applied in reverse: P[17] down to P[2] in the rounds, then P[1] and P[0],
  // which undoes EncipherBlock.
  for (int i = kRounds + 1; i > 1; --i) {
    l ^= m_P[i];
    r ^= F(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= m_P[1];
  l ^= m_P[0];
  *pLeft = l;
  *pRight = r;
  Trace(CIPHER_TRACE_DEBUG, "Decrypt", __LINE__, "Exit.");
}

void CBlowFish::SetKey(const BYTE* pKey, DWORD dwKeyLen) {
  // A null or empty key returns early and leaves the cipher's previous schedule and keyed state
  // unchanged.
  if (!pKey || dwKeyLen == 0) {
    Trace(CIPHER_TRACE_ERROR, "SetKey", __LINE__, "Invalid parameter...");
    return;
  }
  if (dwKeyLen > kMaxKeyLen) {
    Trace(CIPHER_TRACE_INFO, "SetKey", __LINE__,
          "Key length exceeds 56 hence setting key length to 56.");
    // Key bytes past the 56th are ignored.
    dwKeyLen = kMaxKeyLen;
  }
  std::memcpy(m_P, kBlowfishInitialP, sizeof(m_P));
  std::memcpy(m_S, kBlowfishInitialS, sizeof(m_S));

  // XOR the P-array with the key read cyclically as big-endian words.
  DWORD j = 0;
  for (int i = 0; i < kRounds + 2; ++i) {
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
      // The key wraps around. A 3-byte key "abc" fills the first word with a, b, c, a, and the
      // next word starts at b.
      word = (word << 8) | pKey[j];
      j = (j + 1) % dwKeyLen;
    }
    m_P[i] ^= word;
  }

  // Replace P, then the S-boxes, by successive encipherments of zero.
  uint32_t l = 0;
  uint32_t r = 0;
  for (int i = 0; i < kRounds + 2; i += 2) {
    EncipherBlock(&l, &r);
    m_P[i] = l;
    m_P[i + 1] = r;
  }
  for (int box = 0; box < 4; ++box) {
    for (int i = 0; i < 256; i += 2) {
      EncipherBlock(&l, &r);
      m_S[box][i] = l;
      m_S[box][i + 1] = r;
    }
  }
  m_bKeyed = true;
}

DWORD CBlowFish::GetOutputLength(DWORD dwInputLen) const {
  Trace(CIPHER_TRACE_DEBUG, "GetOutputLength", __LINE__, "Entry...");
  // Always adds 1 to 8 bytes: 5 bytes give 8, and 16 give 24, which is a whole block of padding.
  DWORD dwOut = dwInputLen + kBlockSize - (dwInputLen % kBlockSize);
  Trace(CIPHER_TRACE_DEBUG, "GetOutputLength", __LINE__, "Exit.");
  return dwOut;
}

bool CBlowFish::Encrypt(DWORD* pdwOutLen, DWORD dwInputLen, const BYTE* pInput,
                        BYTE* pOut) const {
  if (!pdwOutLen || !pInput || dwInputLen == 0 || !m_bKeyed) return false;
  // The padded length must not wrap around.
  if (dwInputLen > 0xFFFFFFFFu - kBlockSize) return false;
  DWORD dwPadded = GetOutputLength(dwInputLen);
  // A null output only asks for the padded length.
  if (!pOut) {
    *pdwOutLen = dwPadded;
    return true;
  }
  if (*pdwOutLen < dwPadded) return false;

  std::vector<BYTE> work(dwPadded);
  std::memcpy(work.data(), pInput, dwInputLen);
  // Every pad byte holds the pad count. For example, 5 input bytes are followed by three bytes of
  // 3.
  BYTE bPad = static_cast<BYTE>(dwPadded - dwInputLen);
  std::memset(work.data() + dwInputLen, bPad, bPad);
  for (DWORD off = 0; off < dwPadded; off += kBlockSize) {
    uint32_t l, r;
    BytesToBlock(work.data() + off, &l, &r);
    EncipherBlock(&l, &r);
    BlockToBytes(l, r, pOut + off);
  }
  Wipe(work.data(), work.size());
  *pdwOutLen = dwPadded;
  return true;
}

bool CBlowFish::Decrypt(BYTE* pOut, const BYTE* pInput, DWORD dwInputLen,
                        DWORD dwOutCapacity) const {
  if (!pOut || !pInput || !m_bKeyed) {
    Trace(CIPHER_TRACE_ERROR, "Decrypt", __LINE__, "Invalid parameter...");
    return false;
  }
  if (dwInputLen == 0 || dwInputLen % kBlockSize != 0) {
    Trace(CIPHER_TRACE_ERROR, "Decrypt", __LINE__, "Buffer length is not even mod 8");
    return false;
  }
  if (dwOutCapacity < dwInputLen) {
    Trace(CIPHER_TRACE_ERROR, "Decrypt", __LINE__, "Insufficient output buffer size.");
    return false;
  }
  for (DWORD off = 0; off < dwInputLen; off += kBlockSize) {
    uint32_t l, r;
    BytesToBlock(pInput + off, &l, &r);
    DecipherBlock(&l, &r);
    BlockToBytes(l, r, pOut + off);
  }
  // Only the last byte is read as the pad count. A value outside 1 to 8 means a wrong key or
  // damaged text.
  DWORD dwPad = pOut[dwInputLen - 1];
  if (m_pTrace) {
    Trace(CIPHER_TRACE_DEBUG, "Decrypt", __LINE__,
          ("Padded bytes: (" + std::to_string(dwPad) + ").").c_str());
  }
  if (dwPad < 1 || dwPad > kBlockSize) {
    Trace(CIPHER_TRACE_ERROR, "Decrypt", __LINE__, "Invalid encrypted string");
    return false;
  }
  // The terminator overwrites the first pad byte, so the output reads as a C string of the
  // original length. For example, 16 bytes with a pad of 3 end at offset 13.
  pOut[dwInputLen - dwPad] = 0;
  return true;
}
