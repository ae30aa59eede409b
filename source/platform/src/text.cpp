/*
 * Windows and CRT text routines over UTF-16 (char16_t) and UTF-8. The code page conversions run
 * through the utf helpers and hand their result back through Deliver's size-query rule. The
 * bounded copy and append share CopyBounded. Case-insensitive comparisons fold with the Latin-1
 * ToLower further down. ParseNumber yields a magnitude and a sign, which ParseSigned and wcstoul
 * clamp to the range of their type.
 */
#include "platform/text.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/misc.h"
#include "utf.h"

namespace {

// Every accepted code page is converted as UTF-8.
bool KnownCodePage(UINT cp) { return cp == CP_ACP || cp == CP_THREAD_ACP || cp == CP_UTF8; }

// Hands a converted text to a Windows-style (dst, capacity) pair.
template <typename Char>
int Deliver(const std::basic_string<Char>& text, Char* dst, int capacity) {
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int n = static_cast<int>(text.size());
  // A capacity of 0 is a size query: the length is returned and nothing is written.
  if (capacity == 0) return n;
  if (n > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // No terminator is added; the text holds one only when the source length was -1, because Length
  // then counted it.
  std::memcpy(dst, text.data(), text.size() * sizeof(Char));
  return n;
}

template <typename Char>
size_t Length(const Char* s, int given) {
  if (given >= 0) return static_cast<size_t>(given);
  size_t n = 0;
  while (s[n]) ++n;
  // Example: "ab" with -1 gives 3.
  return n + 1;  // -1 takes the terminator along
}

template <typename Char>
int CompareFolded(const Char* a, const Char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // The cast goes through the unsigned type so that a char byte such as 0xE9 becomes U+00E9 and
    // not a negative value.
    const char16_t x = plat::ToLower(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(a[i])));
    const char16_t y = plat::ToLower(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(b[i])));
    if (x != y) return x < y ? -1 : 1;
    // x equals y at this point, so a zero means both strings ended together.
    if (x == 0) return 0;
  }
  return 0;
}

template <typename Char>
size_t Len(const Char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

template <typename Char>
int Compare(const Char* a, const Char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<std::make_unsigned_t<Char>>(a[i]);
    const auto y = static_cast<std::make_unsigned_t<Char>>(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

// strncpy_s / wcsncpy_s and friends share this: copy count units (or all
// of src) into dst of dstSize units with the terminator.
template <typename Char>
int CopyBounded(Char* dst, size_t dstSize, const Char* src, size_t count) {
  // A null or zero-size destination cannot even be emptied.
  if (!dst || dstSize == 0) return EINVAL;
  if (!src) {
    dst[0] = 0;
    return EINVAL;
  }
  size_t n = 0;
  while (n < count && src[n]) ++n;
  // n >= dstSize leaves no room for the terminator. With _TRUNCATE the first dstSize - 1 units are
  // kept (dstSize 4 and "abcdef" give "abc"); any other count empties dst.
  if (n >= dstSize) {
    if (count == _TRUNCATE) {
      std::memcpy(dst, src, (dstSize - 1) * sizeof(Char));
      dst[dstSize - 1] = 0;
      return STRUNCATE;
    }
    dst[0] = 0;
    return ERANGE;
  }
  std::memcpy(dst, src, n * sizeof(Char));
  dst[n] = 0;
  return 0;
}

template <typename Char>
int Append(Char* dst, size_t dstSize, const Char* src) {
  // Both failures below empty dst before returning EINVAL.
  if (!dst || dstSize == 0) return EINVAL;
  size_t used = 0;
  while (used < dstSize && dst[used]) ++used;
  if (used == dstSize || !src) {
    dst[0] = 0;
    return EINVAL;
  }
  // The count _TRUNCATE - 1 copies all of src but gives ERANGE, not truncation, when it does not
  // fit. A failure also wipes the text that was there before.
  const int rc = CopyBounded(dst + used, dstSize - used, src, _TRUNCATE - 1);
  if (rc != 0) dst[0] = 0;
  return rc;
}

// Space, plus tab through carriage return.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // 99 is above any base, so it ends the digit loop.
  return 99;
}

// The CRT's number parsing on UTF-16 text: the magnitude and its sign. A
// magnitude too large for 64 bits gives ULLONG_MAX and *overflow.
unsigned long long ParseNumber(const char16_t* s, const char16_t** end, int base, bool* negative,
                               bool* overflow) {
  const char16_t* p = s;
  while (IsBlank(*p)) ++p;
  *negative = false;
  if (*p == u'+' || *p == u'-') *negative = (*p++ == u'-');
  // "0x" is skipped only when a hex digit follows. "0xz" with base 0 is read as octal 0 and
  // parsing stops at 'x'.
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') &&
      DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // With base 0, a leading 0 selects octal and anything else selects decimal.
    base = (p[0] == u'0') ? 8 : 10;
  }
  unsigned long long value = 0;
  *overflow = false;
  const char16_t* digits = p;
  for (; DigitValue(*p) < base; ++p) {
    const unsigned digit = static_cast<unsigned>(DigitValue(*p));
    // value * base + digit would pass ULLONG_MAX exactly when value exceeds (ULLONG_MAX - digit) /
    // base. After an overflow the remaining digits are still consumed.
    if (value > (ULLONG_MAX - digit) / static_cast<unsigned>(base)) *overflow = true;
    value = *overflow ? ULLONG_MAX : value * base + digit;
  }
  // With no digits, end points back at s, before any blanks or sign.
  if (end) *end = (p == digits) ? s : p;
  return value;
}

// The CRT's signed readers (_wtoi, _wtoi64): the value, or the limit on its
// side when it doesn't fit, with errno ERANGE.
long long ParseSigned(const char16_t* s, long long min, long long max) {
  if (!s) return 0;
  bool negative, overflow;
  const unsigned long long magnitude = ParseNumber(s, nullptr, 10, &negative, &overflow);
  // For a negative result the limit is the magnitude of min, e.g. 2147483648 for INT_MIN.
  const unsigned long long limit = negative ? 0ull - static_cast<unsigned long long>(min)
                                            : static_cast<unsigned long long>(max);
  if (overflow || magnitude > limit) {
    errno = ERANGE;
    return negative ? min : max;
  }
  if (!negative) return static_cast<long long>(magnitude);
  // Negated in a form that stays in range for the smallest value too.
  return magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
}

}  // namespace

extern "C" {

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst,
                        int cchWideChar) {
  // A length of -1 means the source ends at its terminator; any other negative length, or a zero
  // length, is refused.
  if (!src || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!KnownCodePage(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::u16string out;
  if (!plat::utf::Utf8To16(std::string_view(src, Length(src, cbMultiByte)), out,
                           (flags & MB_ERR_INVALID_CHARS) != 0)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return Deliver(out, dst, cchWideChar);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!src || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !dst) || lpDefaultChar) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!KnownCodePage(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~WC_ERR_INVALID_CHARS) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
  std::string out;
  if (!plat::utf::Utf16To8(std::u16string_view(src, Length(src, cchWideChar)), out,
                           (flags & WC_ERR_INVALID_CHARS) != 0)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return Deliver(out, dst, cbMultiByte);
}

int lstrlenW(LPCWSTR s) { return s ? static_cast<int>(Len(s)) : 0; }

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n) {
  // n counts the terminator, so at most n - 1 units are copied.
  if (!dst || !src || n <= 0) return nullptr;
  int i = 0;
  for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  // A null string sorts before a non-null one; two nulls compare equal.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  // SIZE_MAX makes the comparison stop only at a difference or at the shared terminator.
  return CompareFolded(a, b, SIZE_MAX);
}

}  // extern "C"

size_t wcslen(const char16_t* s) { return Len(s); }
size_t wcsnlen(const char16_t* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}
int _wcsicmp(const char16_t* a, const char16_t* b) { return CompareFolded(a, b, SIZE_MAX); }
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n) { return CompareFolded(a, b, n); }

const char16_t* wcschr(const char16_t* s, char16_t c) {
  // The match is tested before the end test, so searching for 0 returns the terminator.
  for (;; ++s) {
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
char16_t* wcschr(char16_t* s, char16_t c) {
  return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c));
}
const char16_t* wcsrchr(const char16_t* s, char16_t c) {
  const char16_t* found = nullptr;
  for (;; ++s) {
    // The last match wins; a search for 0 also returns the terminator here.
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
char16_t* wcsrchr(char16_t* s, char16_t c) {
  return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c));
}
const char16_t* wcsstr(const char16_t* s, const char16_t* sub) {
  const size_t n = Len(sub);
  // An empty sub matches at the start of s.
  if (n == 0) return s;
  for (; *s; ++s) {
    // Near the end of s the comparison hits s's terminator and fails, so the search never reads
    // past s.
    if (Compare(s, sub, n) == 0) return s;
  }
  return nullptr;
}
char16_t* wcsstr(char16_t* s, const char16_t* sub) {
  return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), sub));
}

int wcscpy_s(char16_t* dst, size_t dstSize, const char16_t* src) {
  return CopyBounded(dst, dstSize, src, _TRUNCATE - 1);
}
int wcsncpy_s(char16_t* dst, size_t dstSize, const char16_t* src, size_t count) {
  return CopyBounded(dst, dstSize, src, count);
}
int wcscat_s(char16_t* dst, size_t dstSize, const char16_t* src) {
  return Append(dst, dstSize, src);
}

int _wtoi(const char16_t* s) { return static_cast<int>(ParseSigned(s, INT_MIN, INT_MAX)); }
long long _wtoi64(const char16_t* s) { return ParseSigned(s, LLONG_MIN, LLONG_MAX); }
unsigned long wcstoul(const char16_t* s, char16_t** end, int base) {
  bool negative, overflow;
  const char16_t* stop;
  const unsigned long long v = ParseNumber(s, &stop, base, &negative, &overflow);
  if (end) *end = const_cast<char16_t*>(stop);
  // v above ULONG_MAX also counts as overflow where unsigned long is narrower than 64 bits.
  if (overflow || v > ULONG_MAX) {
    errno = ERANGE;
    return ULONG_MAX;
  }
  // A negative value wraps as strtoul does: "-1" gives ULONG_MAX.
  return negative ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
}

int _stricmp(const char* a, const char* b) { return CompareFolded(a, b, SIZE_MAX); }
int strcpy_s(char* dst, size_t dstSize, const char* src) {
  return CopyBounded(dst, dstSize, src, _TRUNCATE - 1);
}
int strncpy_s(char* dst, size_t dstSize, const char* src, size_t count) {
  return CopyBounded(dst, dstSize, src, count);
}

namespace plat {

std::u16string ToU16(std::string_view utf8) {
  std::u16string out;
  utf::Utf8To16(utf8, out, false);
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out;
  utf::Utf16To8(utf16, out, false);
  return out;
}

bool TryToU16(std::string_view utf8, std::u16string& out) {
  // Unlike ToU16, which passes false and returns whatever the conversion produced, a failure here
  // leaves out empty.
  if (utf::Utf8To16(utf8, out, true)) return true;
  out.clear();
  return false;
}

bool TryToUtf8(std::u16string_view utf16, std::string& out) {
  if (utf::Utf16To8(utf16, out, true)) return true;
  out.clear();
  return false;
}

// ASCII, and Latin-1 letters U+00C0-U+00DE / U+00E0-U+00FE except the
// multiplication and division signs; U+00FF pairs with U+0178.
char16_t ToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  return c;
}

char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  // 0xD7 is excluded because it is the multiplication sign, not a letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  return c;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  // The common prefix is compared folded; if it matches, the shorter string sorts first ("ab"
  // against "ABC" gives -1). Zero units are compared like any other unit and do not end the
  // comparison.
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = ToLower(a[i]), y = ToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace plat
