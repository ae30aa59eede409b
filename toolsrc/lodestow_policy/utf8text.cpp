#include "lodestow_policy/utf8text.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the character that starts with lead byte b, and the range
// its second byte must lie in; 0 for a byte no character starts with.
size_t LeadLength(unsigned char b, unsigned char* pLow, unsigned char* pHigh) {
  *pLow = 0x80;
  *pHigh = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) {
    if (b == 0xE0) *pLow = 0xA0;   // no overlong forms
    if (b == 0xED) *pHigh = 0x9F;  // no surrogates
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (b == 0xF0) *pLow = 0x90;
    if (b == 0xF4) *pHigh = 0x8F;  // nothing above U+10FFFF
    return 4;
  }
  return 0;
}

// The bytes of the well-formed character at text[i], or 0; *pSkip gets the
// bytes of the ill-formed part to replace when it is not.
size_t CharacterAt(std::string_view text, size_t i, size_t* pSkip) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  *pSkip = 1;
  if (b < 0x80) return 1;
  unsigned char low = 0, high = 0;
  const size_t nLength = LeadLength(b, &low, &high);
  if (nLength == 0) return 0;
  for (size_t k = 1; k < nLength; ++k) {
    if (i + k >= text.size()) return 0;
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    *pSkip = k + 1;
  }
  return nLength;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t nSkip = 0;
    const size_t nChar = CharacterAt(text, i, &nSkip);
    if (nChar != 0) {
      out.append(text.data() + i, nChar);
      i += nChar;
    } else {
      out += kReplacement;
      i += nSkip;
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0, nSkip = 0; i < text.size();) {
    const size_t nChar = CharacterAt(text, i, &nSkip);
    if (nChar == 0) return false;
    i += nChar;
  }
  return true;
}
