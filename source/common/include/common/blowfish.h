// Blowfish (16 rounds) in ECB mode over 8-byte blocks with count-valued
// padding: n bytes become n + 8 - (n mod 8) bytes, every pad byte holding the
// pad count (1 to 8). Block halves are big-endian.
#ifndef COMMON_BLOWFISH_H
#define COMMON_BLOWFISH_H

#include <platform/types.h>

#include "common/ciphertrace.h"

class CBlowFish {
public:
  // pTrace may be null (no trace lines).
  explicit CBlowFish(const ICipherTrace* pTrace = nullptr);
  CBlowFish(const CBlowFish&) = delete;
  CBlowFish& operator=(const CBlowFish&) = delete;
  ~CBlowFish();

  // The published key schedule; keys above 56 bytes are cut to 56. A length
  // of 0 leaves the cipher unkeyed, and Encrypt/Decrypt then refuse to work.
  void SetKey(const BYTE* pKey, DWORD dwKeyLen);
  DWORD GetOutputLength(DWORD dwInputLen) const;

  // *pdwOutLen: in, the capacity of pOut; out, the padded length. A null
  // pOut only reports the padded length.
  bool Encrypt(DWORD* pdwOutLen, DWORD dwInputLen, const BYTE* pInput, BYTE* pOut) const;
  // Deciphers dwInputLen bytes (a multiple of 8) into pOut and writes a
  // terminator where the padding began. dwOutCapacity must be at least
  // dwInputLen.
  bool Decrypt(BYTE* pOut, const BYTE* pInput, DWORD dwInputLen, DWORD dwOutCapacity) const;

  // Single blocks, exposed for the algorithm's published test vectors.
  void EncipherBlock(uint32_t* pLeft, uint32_t* pRight) const;
  void DecipherBlock(uint32_t* pLeft, uint32_t* pRight) const;

private:
  uint32_t F(uint32_t x) const;
  void Trace(DWORD dwLevel, const char* pszFunction, unsigned uLine, const char* pszMessage) const;

  uint32_t m_P[18];
  uint32_t m_S[4][256];
  bool m_bKeyed;
  const ICipherTrace* m_pTrace;
};

#endif
