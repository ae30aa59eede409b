#include "log_line.h"

#include <cstring>
#include <exception>

#include "widen.h"

namespace sandrel {
namespace {

constexpr size_t kModuleWidth = 12;

// Decimal with at least `width` digits, leading zeros.
void PutDecimal(char16_t*& p, unsigned value, int width) {
  char16_t digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) *p++ = u'0';
  while (n > 0) *p++ = digits[--n];
}

// Two digits of a clock value (below 100); a larger value is written whole.
inline void Put2(char16_t*& p, unsigned value) {
  if (value < 100) {
    p[0] = static_cast<char16_t>(u'0' + value / 10);
    p[1] = static_cast<char16_t>(u'0' + value % 10);
    p += 2;
  } else {
    PutDecimal(p, value, 2);
  }
}

void PutHex8(char16_t*& p, DWORD value) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) *p++ = kHex[(value >> shift) & 0xF];
}

// Copies text to p and returns the position after it. Names and tags are
// short: up to 16 units move in two overlapping fixed-size copies, which
// the compiler inlines, instead of a call into the C library.
char16_t* PutText(char16_t* p, std::u16string_view text) {
  const size_t n = text.size();
  const char16_t* s = text.data();
  if (n >= 8 && n <= 16) {
    std::memcpy(p, s, 16);
    std::memcpy(p + n - 8, s + n - 8, 16);
  } else if (n >= 4 && n < 8) {
    std::memcpy(p, s, 8);
    std::memcpy(p + n - 4, s + n - 4, 8);
  } else if (n > 16) {
    std::memcpy(p, s, n * sizeof(char16_t));
  } else {
    for (size_t i = 0; i < n; ++i) p[i] = s[i];
  }
  return p + n;
}

}  // namespace

std::u16string_view LevelTag(DWORD dwLevel) {
  constexpr size_t kTagLength = 7;
  if (dwLevel & 8) return std::u16string_view(u"[DEBUG]", kTagLength);
  if (dwLevel & 2) return std::u16string_view(u"[INFO] ", kTagLength);
  if (dwLevel & 1) return std::u16string_view(u"[ERROR]", kTagLength);
  return std::u16string_view(u"[WARN] ", kTagLength);
}

// Header and trailer are written straight into the line's room, reserved
// once for the whole piece.
bool AppendLineHeader(WideLine& line, const SYSTEMTIME& st, DWORD dwThreadId,
                      std::u16string_view module, DWORD dwLevel) {
  // "%02d-%02d %02d:%02d:%02d.%03d:%08X " takes at most 45 units (the
  // fields are WORDs: five digits at most); then the module right-aligned
  // in 12, a blank, the seven-character tag and a blank.
  if (!line.Reserve(45 + kModuleWidth + module.size() + 9)) return false;
  char16_t* const start = line.End();
  char16_t* p = start;
  Put2(p, st.wDay);
  *p++ = u'-';
  Put2(p, st.wMonth);
  *p++ = u' ';
  Put2(p, st.wHour);
  *p++ = u':';
  Put2(p, st.wMinute);
  *p++ = u':';
  Put2(p, st.wSecond);
  *p++ = u'.';
  PutDecimal(p, st.wMilliseconds, 3);
  *p++ = u':';
  PutHex8(p, dwThreadId);
  *p++ = u' ';
  for (size_t i = module.size(); i < kModuleWidth; ++i) *p++ = u' ';
  p = PutText(p, module);
  *p++ = u' ';
  p = PutText(p, LevelTag(dwLevel));
  *p++ = u' ';
  line.Commit(static_cast<size_t>(p - start));
  return true;
}

bool AppendLineTrailer(WideLine& line, std::u16string_view source, std::u16string_view function,
                       unsigned int uLine) {
  // " [" source " " function ":" up to ten digits "]\r\n".
  if (!line.Reserve(source.size() + function.size() + 17)) return false;
  char16_t* const start = line.End();
  char16_t* p = start;
  *p++ = u' ';
  *p++ = u'[';
  p = PutText(p, source);
  *p++ = u' ';
  p = PutText(p, function);
  *p++ = u':';
  PutDecimal(p, uLine, 1);
  p = PutText(p, u"]\r\n");
  line.Commit(static_cast<size_t>(p - start));
  return true;
}

// The message is formatted into a string kept from line to line; an
// allocation failure (or a width too large to hold) drops the line.
bool AppendMessageW(WideLine& line, const WCHAR* pszFormat, va_list args) {
  std::u16string& text = line.Scratch();
  text.clear();
  try {
    plat::FormatAppendV(text, pszFormat, args);
  } catch (const std::exception&) {
    return false;
  }
  return line.Append(text);
}

bool AppendMessageA(WideLine& line, NarrowText& scratch, const char* pszFormat, va_list args) {
  scratch.clear();
  try {
    plat::FormatAppendV(scratch, pszFormat, args);
  } catch (const std::exception&) {
    return false;
  }
  if (scratch.empty()) return true;  // an empty message is an empty field
  // UTF-8 never needs more UTF-16 units than it has bytes.
  if (!line.Reserve(scratch.size())) return false;
  size_t units = WidenInto(scratch.data(), scratch.size(), line.End());
  if (units == 0) return false;
  line.Commit(units);
  return true;
}

}  // namespace sandrel
