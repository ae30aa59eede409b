/*
 * Turns stored texts into the fixed fields of packed records, parses stored integers and checks
 * which integers fit a field. Every copy is bounded by the field's size, and each cut is logged as
 * a DBLOG warning through LogCut under the column's name. Wide fields are written with memcpy, one
 * UTF-16 unit at a time, because they may sit unaligned. The UTF-8 and ANSI copies both try
 * WidenFittingAscii first and fall back to a full conversion only when that gives false. Integer
 * texts go through a short decimal loop first and through strtoll when the loop cannot decide.
 */
#include "shared/fieldconv.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/dblog.h"
#include "shared/textconv.h"

namespace {

// Eight groups of four hexadecimal digits and the seven colons between them: 8 * 4 + 7 = 39
// characters.
const size_t kIPv6FullFormLength = 39;
// A text of this length or more is read only from its first kIPv6BufferSize - 1 characters, and
// the cut is logged.
const size_t kIPv6BufferSize = 260;

// A UTF-8 continuation byte has the form 10xxxxxx; for example 0xA9 & 0xC0 gives 0x80.
bool IsUtf8Continuation(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

// A cut just after a high surrogate would strand it without its low half.
bool IsHighSurrogate(WCHAR ch) { return ch >= 0xD800 && ch <= 0xDBFF; }

// Only 'a' to 'z' are folded; every other unit, ASCII or not, comes back as it was.
WCHAR FoldAscii(WCHAR ch) { return (ch >= u'a' && ch <= u'z') ? WCHAR(ch - u'a' + u'A') : ch; }

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// One piece of an IPv6 text as a hexadecimal number cut to 16 bits. The
// usual one to four digits are read directly; any other piece (a sign,
// blanks, "0x", a longer run) goes through strtoul, which decides for it.
WORD ReadHexPiece(const char* pPiece, size_t nPiece) {
  // In the direct path the loop stops at the first byte that is not a hex digit, and i == nPiece
  // means every byte was a digit; for example "0db8" gives 0x0DB8.
  if (nPiece <= 4) {
    unsigned value = 0;
    size_t i = 0;
    for (; i < nPiece; ++i) {
      const int nDigit = HexDigit(pPiece[i]);
      if (nDigit < 0) break;
      value = value << 4 | static_cast<unsigned>(nDigit);
    }
    if (i == nPiece) return static_cast<WORD>(value);
  }
  // The piece is copied because it is not terminated where it ends at a colon. strtoul gives 0
  // when no number starts the piece, and the mask keeps the low 16 bits, so "12345" gives 0x2345.
  const std::string strPiece(pPiece, nPiece);
  return static_cast<WORD>(std::strtoul(strPiece.c_str(), nullptr, 16) & 0xFFFF);
}

// The length of a text made only of ASCII characters, or -1 when it has any
// other byte. Every code page turns such a text into the same UTF-16
// characters, one for each byte, so it needs no conversion buffers.
ptrdiff_t AsciiLength(const char* pszText) {
  // Stops at the terminator, or at the first byte of 0x80 or more.
  const char* p = pszText;
  for (; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return -1;
  return p - pszText;
}

// nLength ASCII characters and their terminator into a UTF-16 field that
// may sit unaligned.
void WidenAsciiToField(const char* pszText, size_t nLength, void* pvField) {
  BYTE* pOut = static_cast<BYTE*>(pvField);
  // The loop runs to i == nLength, so the terminator is written too; each byte is zero-extended to
  // one unit.
  for (size_t i = 0; i <= nLength; ++i) {
    const WCHAR ch = static_cast<unsigned char>(pszText[i]);
    std::memcpy(pOut + i * sizeof(WCHAR), &ch, sizeof(WCHAR));
  }
}

// An ASCII text that fits the field with its terminator goes in directly;
// false for any other text, which takes the full conversion.
bool WidenFittingAscii(const char* pszText, void* pvField, size_t cchField) {
  const ptrdiff_t nAscii = AsciiLength(pszText);
  // The field needs room for the terminator: with cchField 8, at most 7 ASCII characters go in
  // this way.
  if (nAscii < 0 || static_cast<size_t>(nAscii) >= cchField) return false;
  WidenAsciiToField(pszText, static_cast<size_t>(nAscii), pvField);
  return true;
}

void LogCut(const char* pszColumn, size_t nFrom, size_t nTo, const char* pszUnit) {
  // A null column name is printed as "?".
  DBLOG(DBLOG_WARN, "Value of column %s cut to fit its field (%zu to %zu %s).",
        pszColumn ? pszColumn : "?", nFrom, nTo, pszUnit);
}

}  // namespace

bool ConvertIPv6StringToWords(const char* pszText, WORD wWords[8]) {
  if (pszText == nullptr || wWords == nullptr) return false;
  size_t nLength = std::strlen(pszText);
  // A short text is rejected before any word is touched.
  if (nLength < kIPv6FullFormLength) return false;
  if (nLength >= kIPv6BufferSize) {
    LogCut("ip_v6_address", nLength, kIPv6BufferSize - 1, "bytes");
    nLength = kIPv6BufferSize - 1;
  }
  size_t nWord = 0;
  size_t nPos = 0;
  // memchr is bounded by nLength, so nothing past a cut is read. An empty piece, as between the
  // colons of "::", has nEnd == nPos and writes no word. nPos = nEnd + 1 steps over the colon, and
  // after the last piece it passes nLength and ends the loop. True is returned even when fewer
  // than eight words were written.
  while (nWord < 8 && nPos < nLength) {
    const void* pColon = std::memchr(pszText + nPos, ':', nLength - nPos);
    const size_t nEnd =
        pColon != nullptr ? static_cast<size_t>(static_cast<const char*>(pColon) - pszText)
                          : nLength;
    if (nEnd > nPos) wWords[nWord++] = ReadHexPiece(pszText + nPos, nEnd - nPos);
    nPos = nEnd + 1;
  }
  return true;
}

int64_t ParseInt64Text(const char* pszText) {
  if (pszText == nullptr) return 0;
  // A plain decimal of up to 18 digits, the way the servers send integers,
  // needs none of strtoll's blanks, signs, bases or overflow checks.
  const char* p = pszText;
  // At most 18 digits are read, and 10^18 - 1 cannot overflow int64_t. A text with more digits
  // ends the loop on a digit rather than on '\0', so it goes to strtoll.
  const bool bNegative = *p == '-';
  if (bNegative) ++p;
  const char* pDigits = p;
  int64_t llValue = 0;
  for (; *p >= '0' && *p <= '9' && p - pDigits < 18; ++p) llValue = llValue * 10 + (*p - '0');
  // A lone "-" leaves p == pDigits, as does an empty text, and both take strtoll, which gives 0.
  if (*p == '\0' && p != pDigits) return bNegative ? -llValue : llValue;
  // strtoll handles leading blanks, a '+' sign and trailing junk ("12ab" gives 12), and stops at
  // LLONG_MIN or LLONG_MAX on overflow.
  return static_cast<int64_t>(std::strtoll(pszText, nullptr, 10));
}

int ParseInt32Text(const char* pszText) {
  const int64_t llValue = ParseInt64Text(pszText);
  // For example "3000000000" gives INT32_MAX and "-3000000000" gives INT32_MIN.
  if (llValue > INT32_MAX) return INT32_MAX;
  if (llValue < INT32_MIN) return INT32_MIN;
  return static_cast<int>(llValue);
}

uint64_t ParseUInt64Text(const char* pszText) {
  if (pszText == nullptr) return 0;
  return static_cast<uint64_t>(std::strtoull(pszText, nullptr, 10));
}

void CopyTextToField(const char* pszColumn, const char* pszText, char* pszField, size_t cbField,
                     bool bKeepUtf8) {
  if (pszText == nullptr || pszField == nullptr || cbField == 0) return;
  const size_t nLength = std::strlen(pszText);
  size_t nCopy = nLength;
  // The copy must leave room for the terminator: with cbField 5, "hello" is cut to "hell".
  if (nLength >= cbField) {
    nCopy = cbField - 1;
    // Steps back while the byte at the cut is a continuation byte, so the cut falls before the
    // lead byte of a split sequence. For example "a\xC3\xA9" with cbField 3 starts at nCopy 2,
    // finds 0xA9 there and keeps only "a".
    if (bKeepUtf8)
      while (nCopy > 0 && IsUtf8Continuation(pszText[nCopy])) --nCopy;
    LogCut(pszColumn, nLength, nCopy, "bytes");
  }
  // Only the text and its terminator are written; the field's later bytes keep their old values.
  std::memcpy(pszField, pszText, nCopy);
  pszField[nCopy] = '\0';
}

void CopyBytesToField(const char* pszColumn, const void* pData, size_t cbData, void* pField,
                      size_t cbField) {
  // No terminator is added, and a cbData of 0 copies nothing.
  if (pData == nullptr || pField == nullptr) return;
  size_t nCopy = cbData;
  if (cbData > cbField) {
    nCopy = cbField;
    LogCut(pszColumn, cbData, nCopy, "bytes");
  }
  std::memcpy(pField, pData, nCopy);
}

void CopyWideToField(const char* pszColumn, const std::u16string& wstrText, void* pvField,
                     size_t cchField, const char* pszCutLine) {
  if (pvField == nullptr || cchField == 0) return;
  size_t nCopy = wstrText.size();
  // For example, with cchField 4 and a 5-unit text whose unit 2 is a high surrogate, nCopy becomes
  // 3 and then 2, so the pair is dropped whole.
  if (nCopy >= cchField) {
    nCopy = cchField - 1;
    if (nCopy > 0 && IsHighSurrogate(wstrText[nCopy - 1])) --nCopy;
    // The given line is logged before the standard cut line.
    if (pszCutLine != nullptr) DBLOG(DBLOG_WARN, "%s", pszCutLine);
    LogCut(pszColumn, wstrText.size(), nCopy, "characters");
  }
  unsigned char* pBytes = static_cast<unsigned char*>(pvField);
  std::memcpy(pBytes, wstrText.data(), nCopy * sizeof(WCHAR));
  std::memset(pBytes + nCopy * sizeof(WCHAR), 0, sizeof(WCHAR));
}

bool CopyUtf8ToWideField(const char* pszColumn, const char* pszText, void* pvField,
                         size_t cchField, const char* pszCutLine) {
  if (pszText == nullptr || pvField == nullptr || cchField == 0) return false;
  // A text that is not ASCII, or is too long for the field, takes the conversion below, and
  // CopyWideToField does the cutting.
  if (WidenFittingAscii(pszText, pvField, cchField)) return true;
  std::u16string wstrText;
  // A failed conversion is logged as an error and leaves the field as it was.
  if (!ConvertUTF8ToWString(pszText, wstrText)) {
    DBLOG(DBLOG_ERROR, "Value of column %s is not UTF-8 text.", pszColumn ? pszColumn : "?");
    return false;
  }
  CopyWideToField(pszColumn, wstrText, pvField, cchField, pszCutLine);
  return true;
}

bool CopyAnsiToWideField(const char* pszColumn, const char* pszText, void* pvField,
                         size_t cchField) {
  if (pszText == nullptr || pvField == nullptr || cchField == 0) return false;
  if (WidenFittingAscii(pszText, pvField, cchField)) return true;
  // The buffer starts as cchField zero units, and ConvertToWideChar writes into it.
  std::u16string wstrBuffer(cchField, u'\0');
  if (!ConvertToWideChar(pszText, &wstrBuffer[0], static_cast<int>(cchField))) {
    DBLOG(DBLOG_WARN, "Value of column %s does not fit its field of %zu characters; not read.",
          pszColumn ? pszColumn : "?", cchField);
    return false;
  }
  // Only the text and its terminator: the rest of the field keeps its bytes.
  const size_t nLength = std::min(wstrBuffer.find(u'\0'), cchField - 1);
  std::memcpy(pvField, wstrBuffer.data(), (nLength + 1) * sizeof(WCHAR));
  return true;
}

void StoreIntegerField(void* pvField, size_t cbField, int64_t llValue) {
  // Sizes 1, 2 and 4 keep only the value's low bytes (300 in one byte reads 44); the default
  // copies all eight bytes of the value.
  switch (cbField) {
    case 1: {
      const uint8_t v = static_cast<uint8_t>(llValue);
      std::memcpy(pvField, &v, 1);
      break;
    }
    case 2: {
      const uint16_t v = static_cast<uint16_t>(llValue);
      std::memcpy(pvField, &v, 2);
      break;
    }
    case 4: {
      const uint32_t v = static_cast<uint32_t>(llValue);
      std::memcpy(pvField, &v, 4);
      break;
    }
    default:
      std::memcpy(pvField, &llValue, sizeof(llValue));
      break;
  }
}

// For one byte this is -(1 << 7) = -128.
int64_t IntegerFieldLowest(size_t cbField) { return -(int64_t{1} << (cbField * 8 - 1)); }

// For one byte this is (1 << 8) - 1 = 255; for four bytes it is 4294967295.
int64_t IntegerFieldHighest(size_t cbField) { return (int64_t{1} << (cbField * 8)) - 1; }

bool FitsIntegerField(int64_t llValue, size_t cbField) {
  // For one byte this accepts -128 to 255.
  return llValue >= IntegerFieldLowest(cbField) && llValue <= IntegerFieldHighest(cbField);
}

bool FitsUnsignedField(int64_t llValue, size_t cbField) {
  return llValue >= 0 && llValue <= IntegerFieldHighest(cbField);
}

void WipeText(std::u16string& wstrText) {
  // Writes through a volatile pointer are not dropped as dead stores before clear. An empty text
  // gives a null pointer, and the loop then never runs.
  volatile WCHAR* p = wstrText.empty() ? nullptr : &wstrText[0];
  for (size_t i = 0; i < wstrText.size(); ++i) p[i] = 0;
  wstrText.clear();
}

void UpperAsciiLetters(std::u16string& wstrText) {
  for (WCHAR& ch : wstrText) ch = FoldAscii(ch);
}

bool EqualIgnoringAsciiCase(const std::u16string& wstrA, const std::u16string& wstrB) {
  // Texts of different lengths are never equal; equal lengths are then compared unit by unit after
  // folding.
  if (wstrA.size() != wstrB.size()) return false;
  for (size_t i = 0; i < wstrA.size(); ++i)
    if (FoldAscii(wstrA[i]) != FoldAscii(wstrB[i])) return false;
  return true;
}
