/*
 * Converts bytes to Base64 text and back, using the standard alphabet and '=' padding. Encode
 * writes four characters for every three bytes, then a terminator. Decode looks each character up
 * in a precomputed table. It decodes the leading whole groups directly and leaves the last group,
 * and any group with padding, to a second loop.
 */
#include "common/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each character, looked up: a stored password is decoded
// every time a user list is read or a users file checked. '/' and every
// character outside the alphabet count as 63.
struct ValueTable {
  BYTE abValue[256];
  constexpr ValueTable() : abValue() {
    for (int c = 0; c < 256; ++c) abValue[c] = 63;
    for (int i = 0; i < 64; ++i)
      abValue[static_cast<unsigned char>(kAlphabet[i])] = static_cast<BYTE>(i);
  }
};

constexpr ValueTable kValues;

BYTE ValueOf(char c) { return kValues.abValue[static_cast<unsigned char>(c)]; }

}  // namespace

int CBase64Encoder::Encode(DWORD dwInputLen, const BYTE* pInput, char* pszOut, DWORD dwOutSize) {
  if (!pInput || !pszOut) return -1;
  if (dwInputLen == 0) return 0;
  // The length cap keeps the four-thirds growth of the input below 2^32. An output buffer smaller
  // than EncodedSize is refused before anything is written.
  if (dwInputLen > 0xBFFFFFF0u || dwOutSize < EncodedSize(dwInputLen)) return -1;
  DWORD j = 0;
  for (DWORD i = 0; i < dwInputLen; i += 3) {
    DWORD nLeft = dwInputLen - i;
    // Example: "Ma" (0x4D, 0x61) gives group 0x4D6100 and indices 19, 22 and 4, plus a pad, so the
    // output is "TWE=". A lone final byte gives two characters and two '='.
    uint32_t group = uint32_t(pInput[i]) << 16;
    if (nLeft > 1) group |= uint32_t(pInput[i + 1]) << 8;
    if (nLeft > 2) group |= pInput[i + 2];
    pszOut[j++] = kAlphabet[(group >> 18) & 63];
    pszOut[j++] = kAlphabet[(group >> 12) & 63];
    pszOut[j++] = nLeft > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    pszOut[j++] = nLeft > 2 ? kAlphabet[group & 63] : '=';
  }
  pszOut[j] = 0;
  return 1;
}

int CBase64Encoder::Decode(const char* pszInput, DWORD dwInputLen, BYTE* pOut, DWORD* pdwOutLen) {
  if (!pszInput || !pOut || !pdwOutLen) return -1;
  if (dwInputLen == 0) {
    *pdwOutLen = 0;
    return 0;
  }
  // *pdwOutLen is the caller's buffer size on entry; on success it is replaced by the number of
  // bytes written.
  if (*pdwOutLen < DecodedCapacity(dwInputLen)) return -1;
  DWORD j = 0;
  DWORD i = 0;
  // The whole groups before the last: four characters, no "=" among them.
  for (; dwInputLen - i > 4; i += 4) {
    const char* c = pszInput + i;
    // A '=' inside an earlier group hands the rest of the input to the tail loop, which handles
    // padding group by group.
    if (c[2] == '=' || c[3] == '=') break;
    const uint32_t group = (uint32_t(ValueOf(c[0])) << 18) | (uint32_t(ValueOf(c[1])) << 12) |
                           (uint32_t(ValueOf(c[2])) << 6) | ValueOf(c[3]);
    pOut[j] = static_cast<BYTE>(group >> 16);
    pOut[j + 1] = static_cast<BYTE>(group >> 8);
    pOut[j + 2] = static_cast<BYTE>(group);
    j += 3;
  }
  for (; i < dwInputLen; i += 4) {
    char c[4];
    // Missing characters of a short last group read as 'A', whose value is 0.
    for (DWORD k = 0; k < 4; ++k) c[k] = i + k < dwInputLen ? pszInput[i + k] : 'A';
    bool bThirdIsPad = c[2] == '=';
    bool bFourthIsPad = c[3] == '=';
    uint32_t group = (uint32_t(ValueOf(c[0])) << 18) | (uint32_t(ValueOf(c[1])) << 12) |
                     (bThirdIsPad ? 0 : uint32_t(ValueOf(c[2])) << 6) |
                     (bFourthIsPad ? 0 : ValueOf(c[3]));
    pOut[j++] = static_cast<BYTE>(group >> 16);
    // A pad in third place drops the second and third bytes, so "TWE=" yields only 0x4D 0x61.
    if (!bThirdIsPad) pOut[j++] = static_cast<BYTE>(group >> 8);
    if (!bFourthIsPad) pOut[j++] = static_cast<BYTE>(group);
  }
  *pdwOutLen = j;
  return 1;
}
