// Standard Base64 (A-Z a-z 0-9 + /, "=" fills the last group, no line
// breaks) as the stored cipher texts use it.
#ifndef COMMON_BASE64_H
#define COMMON_BASE64_H

#include <platform/types.h>

class CBase64Encoder {
public:
  // Writes the text and its terminator into pszOut of dwOutSize bytes.
  // 1 on success, 0 for no input, -1 for a null pointer or too small a
  // buffer (4 characters for every started 3 bytes, plus the terminator).
  static int Encode(DWORD dwInputLen, const BYTE* pInput, char* pszOut, DWORD dwOutSize);

  // Lenient decoding, as stored texts have always been read: a character
  // outside the alphabet counts as 63, and so does "=" in the first two
  // places of a group; "=" in the third or fourth place drops the second or
  // third byte of the group; a short last group is filled with "A".
  // *pdwOutLen: in, the capacity of pOut (3 bytes a started group); out, the
  // bytes written. 1 on success, 0 for no input, -1 for a null pointer or
  // too small a buffer.
  static int Decode(const char* pszInput, DWORD dwInputLen, BYTE* pOut, DWORD* pdwOutLen);

  static DWORD EncodedSize(DWORD dwInputLen) { return (dwInputLen + 2) / 3 * 4 + 1; }
  static DWORD DecodedCapacity(DWORD dwInputLen) { return (dwInputLen + 3) / 4 * 3; }
};

#endif
