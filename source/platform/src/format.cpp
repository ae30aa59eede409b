// The printf engine with the Microsoft C runtime's rules (see format.h).
#include "platform/format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "utf.h"

namespace {

// A va_list wrapper that can be passed by reference on every ABI.
struct Args {
  va_list ap;
};

enum class Size { kNone, kHH, kH, kL, kLL, kLongDouble, kPtr, kI32, kI64, kW };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: none
  Size size = Size::kNone;
  char conv = 0;
};

// Copies n bytes that don't overlap. Short pieces (most of a format's) are
// moved in two overlapping fixed-size copies each, which the compiler
// inlines, instead of a call into the C library.
inline void CopyBytes(void* to, const void* from, size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (n >= 16 && n <= 32) {
    std::memcpy(d, s, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else if (n > 32) {
    std::memcpy(d, s, n);
  } else {
    if (n > 0) d[0] = s[0];
    if (n > 1) d[1] = s[1];
    if (n > 2) d[2] = s[2];
  }
}

// Where a run's text goes: pieces gather in a buffer on the stack and reach
// the caller's string a block at a time, so a literal run or a field costs
// no call into the string. Positions count from the start of the string
// (text it held before the run included).
template <typename Char>
class Sink {
 public:
  explicit Sink(std::basic_string<Char>& out) : out_(out) {}
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  size_t size() const { return out_.size() + len_; }
  Char operator[](size_t pos) const {
    return pos >= out_.size() ? buf_[pos - out_.size()] : out_[pos];
  }

  void append(const Char* s, size_t n) {
    if (n == 0) return;
    if (n > kRoom - len_) {
      Flush();
      if (n > kRoom) {
        out_.append(s, n);
        return;
      }
    }
    CopyBytes(buf_ + len_, s, n * sizeof(Char));
    len_ += n;
  }
  void append(std::basic_string_view<Char> s) { append(s.data(), s.size()); }
  void append(size_t n, Char c) {
    if (n > kRoom - len_) {
      Flush();
      if (n > kRoom) {
        out_.append(n, c);
        return;
      }
    }
    std::fill_n(buf_ + len_, n, c);
    len_ += n;
  }
  Sink& operator+=(Char c) {
    if (len_ == kRoom) Flush();
    buf_[len_++] = c;
    return *this;
  }
  // n units c at pos, moving the text after it.
  void insert(size_t pos, size_t n, Char c) {
    if (pos >= out_.size() && n <= kRoom - len_) {
      Char* at = buf_ + (pos - out_.size());
      std::memmove(at + n, at, static_cast<size_t>(buf_ + len_ - at) * sizeof(Char));
      std::fill_n(at, n, c);
      len_ += n;
      return;
    }
    Flush();
    out_.insert(pos, n, c);
  }
  // Drops the text from pos on.
  void resize(size_t pos) {
    if (pos >= out_.size()) {
      len_ = pos - out_.size();
    } else {
      len_ = 0;
      out_.resize(pos);
    }
  }

  void Flush() {
    if (len_ != 0) out_.append(buf_, len_);
    len_ = 0;
  }

 private:
  static constexpr size_t kRoom = 256;
  std::basic_string<Char>& out_;
  Char buf_[kRoom];
  size_t len_ = 0;
};

// Every conversion writes its field straight onto the end of out, then
// pads it in place: no temporary string per field.

// The field that starts at `start` in out (a prefix such as a sign or 0x of
// prefixLen units, then the body) padded to the conversion's width: blanks after
// it when left-aligned, zeros between prefix and body, or blanks before it.
template <typename Char>
void PadToWidth(Sink<Char>& out, size_t start, size_t prefixLen, const Spec& spec,
                bool zeroPadAllowed) {
  const size_t len = out.size() - start;
  if (static_cast<size_t>(spec.width) <= len) return;
  const size_t padding = static_cast<size_t>(spec.width) - len;
  if (spec.left) {
    out.append(padding, Char(' '));
  } else if (spec.zero && zeroPadAllowed) {
    out.insert(start + prefixLen, padding, Char('0'));
  } else {
    out.insert(start, padding, Char(' '));
  }
}

// Most fields have no width at all.
template <typename Char>
inline void PadField(Sink<Char>& out, size_t start, size_t prefixLen, const Spec& spec,
                     bool zeroPadAllowed) {
  if (spec.width > 0) PadToWidth(out, start, prefixLen, spec, zeroPadAllowed);
}

// ASCII text (digits, signs) in either width.
void AppendAscii(Sink<char>& out, const char* s, size_t n) { out.append(s, n); }
void AppendAscii(Sink<char16_t>& out, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) out += static_cast<unsigned char>(s[i]);
}

bool IsSigned(char conv) { return conv == 'd' || conv == 'i'; }

// Reads an integer argument of the conversion's size as a 64-bit pattern.
unsigned long long ReadInteger(Args& args, const Spec& spec, bool* negative) {
  const bool isSigned = IsSigned(spec.conv);
  long long s = 0;
  unsigned long long u = 0;
  switch (spec.size) {
    case Size::kLL:
    case Size::kI64:
    case Size::kLongDouble:
      if (isSigned) s = va_arg(args.ap, long long); else u = va_arg(args.ap, unsigned long long);
      break;
    case Size::kPtr:
      if (isSigned) s = va_arg(args.ap, intptr_t); else u = va_arg(args.ap, uintptr_t);
      break;
    case Size::kHH:
      if (isSigned) s = static_cast<signed char>(va_arg(args.ap, int));
      else u = static_cast<unsigned char>(va_arg(args.ap, unsigned));
      break;
    case Size::kH:
      if (isSigned) s = static_cast<short>(va_arg(args.ap, int));
      else u = static_cast<unsigned short>(va_arg(args.ap, unsigned));
      break;
    default:  // none, l, I32, w: 32 bits as on Windows
      if (isSigned) s = va_arg(args.ap, int); else u = va_arg(args.ap, unsigned);
      break;
  }
  *negative = isSigned && s < 0;
  if (isSigned) return *negative ? 0ull - static_cast<unsigned long long>(s) : static_cast<unsigned long long>(s);
  return u;
}

template <typename Char>
void FormatInteger(Sink<Char>& out, Args& args, const Spec& spec) {
  bool negative = false;
  const unsigned long long value = ReadInteger(args, spec, &negative);
  const char c = spec.conv;
  const unsigned base = (c == 'o') ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
  const char* digitSet = (c == 'X') ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];  // 64 bits take at most 22 octal digits
  char* const end = digits + sizeof digits;
  char* first = end;
  // Each base its own loop: a constant divisor needs no division.
  if (base == 10) {
    for (unsigned long long v = value; v != 0; v /= 10) *--first = static_cast<char>('0' + v % 10);
  } else {
    const unsigned shift = base == 16 ? 4 : 3;
    for (unsigned long long v = value; v != 0; v >>= shift) *--first = digitSet[v & (base - 1)];
  }
  if (spec.precision < 0 && first == end) *--first = '0';
  const size_t count = static_cast<size_t>(end - first);
  // The precision is a minimum number of digits.
  const size_t zeros = spec.precision > 0 && count < static_cast<size_t>(spec.precision)
                           ? static_cast<size_t>(spec.precision) - count
                           : 0;
  // '#' with octal: the digits start with a 0.
  const bool octalZero = spec.alt && base == 8 && zeros == 0 && (count == 0 || *first != '0');
  const char* prefix = "";
  if (IsSigned(c)) {
    if (negative) prefix = "-";
    else if (spec.plus) prefix = "+";
    else if (spec.space) prefix = " ";
  }
  if (spec.alt && base == 16 && value != 0) prefix = (c == 'X') ? "0X" : "0x";
  const size_t start = out.size();
  const size_t prefixLen = std::strlen(prefix);
  if (prefixLen != 0) AppendAscii(out, prefix, prefixLen);
  if (octalZero) out += Char('0');
  if (zeros != 0) out.append(zeros, Char('0'));
  AppendAscii(out, first, count);
  PadField(out, start, prefixLen, spec, spec.precision < 0);
}

template <typename Char>
void FormatPointer(Sink<Char>& out, Args& args, const Spec& spec) {
  char digits[16];
  auto v = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(args.ap, void*)));
  for (int i = 15; i >= 0; --i, v >>= 4) digits[i] = "0123456789ABCDEF"[v & 0xF];
  const size_t start = out.size();
  AppendAscii(out, digits, sizeof digits);
  PadField(out, start, 0, spec, false);
}

// Floating point goes through the C library with the same flags, width and
// precision; the usual text fits the stack buffer.
template <typename Char, typename Value>
void AppendFloatText(Sink<Char>& out, const char* cFormat, Value v) {
  char text[128];
  const int n = std::snprintf(text, sizeof text, cFormat, v);
  if (n <= 0) return;
  if (static_cast<size_t>(n) < sizeof text) {
    AppendAscii(out, text, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n), '\0');
  std::snprintf(big.data(), big.size() + 1, cFormat, v);
  AppendAscii(out, big.data(), big.size());
}

template <typename Char>
void FormatFloat(Sink<Char>& out, Args& args, const Spec& spec) {
  char f[48];
  int n = std::snprintf(f, sizeof f, "%%%s%s%s%s%s%d", spec.left ? "-" : "", spec.plus ? "+" : "",
                        spec.space ? " " : "", spec.alt ? "#" : "", spec.zero ? "0" : "",
                        spec.width);
  if (spec.precision >= 0) n += std::snprintf(f + n, sizeof f - n, ".%d", spec.precision);
  if (spec.size == Size::kLongDouble) f[n++] = 'L';
  f[n++] = spec.conv;
  f[n] = '\0';
  if (spec.size == Size::kLongDouble) {
    AppendFloatText(out, f, va_arg(args.ap, long double));
  } else {
    AppendFloatText(out, f, va_arg(args.ap, double));
  }
}

// Which width the text of %s/%c takes: true for UTF-16.
template <typename Char>
bool ArgIsWide(const Spec& spec) {
  if (spec.size == Size::kH || spec.size == Size::kHH) return false;
  if (spec.size == Size::kL || spec.size == Size::kW) return true;
  const bool upper = (spec.conv == 'S' || spec.conv == 'C');
  const bool wideFormat = sizeof(Char) == 2;
  return upper ? !wideFormat : wideFormat;
}

// Cuts the text after `start` to at most max units without splitting a
// character.
void CutUnits(Sink<char>& s, size_t start, size_t max) {
  if (s.size() - start <= max) return;
  size_t n = start + max;
  while (n > start && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
}
void CutUnits(Sink<char16_t>& s, size_t start, size_t max) {
  if (s.size() - start <= max) return;
  size_t n = start + max;
  if (n > start && s[n] >= 0xDC00 && s[n] <= 0xDFFF && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF)
    --n;
  s.resize(n);
}

// Appends text of either width, converted (UTF-8 <-> UTF-16) when the widths
// differ; an invalid sequence becomes U+FFFD.
void AppendText(std::string_view in, Sink<char>& out) { out.append(in); }
void AppendText(std::u16string_view in, Sink<char16_t>& out) { out.append(in); }
void AppendText(std::string_view in, Sink<char16_t>& out) {
  std::u16string encoded;  // one code point: never outgrows the string itself
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    if (!plat::utf::DecodeUtf8(in, i, cp)) cp = plat::utf::kReplacement;
    if (cp < 0x80) {
      out += static_cast<char16_t>(cp);
      continue;
    }
    encoded.clear();
    plat::utf::AppendUtf16(encoded, cp);
    out.append(encoded);
  }
}
void AppendText(std::u16string_view in, Sink<char>& out) {
  std::string encoded;  // one code point: never outgrows the string itself
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    if (!plat::utf::DecodeUtf16(in, i, cp)) cp = plat::utf::kReplacement;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    encoded.clear();
    plat::utf::AppendUtf8(encoded, cp);
    out.append(encoded);
  }
}

// A precision that ends inside a character drops the character's start.
std::string_view DropPartial(std::string_view s) {
  size_t start = s.size();
  while (start > 0 && (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return s;
  const auto lead = static_cast<unsigned char>(s[start - 1]);
  const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return s.size() - (start - 1) < need ? s.substr(0, start - 1) : s;
}
std::u16string_view DropPartial(std::u16string_view s) {
  return !s.empty() && s.back() >= 0xD800 && s.back() <= 0xDBFF ? s.substr(0, s.size() - 1) : s;
}

// The text of a %s argument: up to its terminator, or at most `precision`
// units (the text need not be terminated then).
template <typename Src>
std::basic_string_view<Src> Bounded(const Src* s, int precision) {
  if (precision < 0) return std::basic_string_view<Src>(s);
  size_t n = 0;
  const size_t max = static_cast<size_t>(precision);
  while (n < max && s[n]) ++n;
  return DropPartial(std::basic_string_view<Src>(s, n));
}

template <typename Char>
void FormatString(Sink<Char>& out, Args& args, const Spec& spec) {
  const size_t start = out.size();
  const void* p = va_arg(args.ap, const void*);
  if (!p) {
    AppendText(Bounded("(null)", spec.precision), out);
  } else if (ArgIsWide<Char>(spec)) {
    AppendText(Bounded(static_cast<const char16_t*>(p), spec.precision), out);
  } else {
    AppendText(Bounded(static_cast<const char*>(p), spec.precision), out);
  }
  if (spec.precision >= 0) CutUnits(out, start, static_cast<size_t>(spec.precision));
  PadField(out, start, 0, spec, false);
}

template <typename Char>
void FormatChar(Sink<Char>& out, Args& args, const Spec& spec) {
  const size_t start = out.size();
  const int value = va_arg(args.ap, int);
  if (ArgIsWide<Char>(spec)) {
    const char16_t c = static_cast<char16_t>(value);
    AppendText(std::u16string_view(&c, 1), out);
  } else {
    const char c = static_cast<char>(value);
    AppendText(std::string_view(&c, 1), out);
  }
  PadField(out, start, 0, spec, false);
}

// A conversion letter right after '%': no flags, width, precision or size.
template <typename Char>
bool IsBareConversion(Char c) {
  switch (c) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 's': case 'S':
    case 'c': case 'C': case 'p': case 'e': case 'E': case 'f': case 'F': case 'g':
    case 'G': case 'a': case 'A': case 'n':
      return true;
    default:
      return false;
  }
}

// Parses the conversion after '%'; returns the position after the conversion
// character, or null when the format ends inside it.
template <typename Char>
const Char* ParseSpec(const Char* p, Args& args, Spec& spec) {
  if (IsBareConversion(*p)) {  // the usual case
    spec.conv = static_cast<char>(*p);
    return p + 1;
  }
  for (;; ++p) {
    if (*p == '-') spec.left = true;
    else if (*p == '+') spec.plus = true;
    else if (*p == ' ') spec.space = true;
    else if (*p == '#') spec.alt = true;
    else if (*p == '0') spec.zero = true;
    else break;
  }
  if (*p == '*') {
    spec.width = va_arg(args.ap, int);
    if (spec.width < 0) {
      spec.left = true;
      spec.width = spec.width == INT32_MIN ? INT32_MAX : -spec.width;
    }
    ++p;
  } else {
    while (*p >= '0' && *p <= '9') spec.width = spec.width * 10 + (*p++ - '0');
  }
  if (*p == '.') {
    ++p;
    spec.precision = 0;
    if (*p == '*') {
      spec.precision = va_arg(args.ap, int);
      if (spec.precision < 0) spec.precision = -1;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') spec.precision = spec.precision * 10 + (*p++ - '0');
    }
  }
  if (p[0] == 'h' && p[1] == 'h') spec.size = Size::kHH, p += 2;
  else if (p[0] == 'h') spec.size = Size::kH, ++p;
  else if (p[0] == 'l' && p[1] == 'l') spec.size = Size::kLL, p += 2;
  else if (p[0] == 'l') spec.size = Size::kL, ++p;
  else if (p[0] == 'w') spec.size = Size::kW, ++p;
  else if (p[0] == 'L') spec.size = Size::kLongDouble, ++p;
  else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') spec.size = Size::kI64, p += 3;
  else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') spec.size = Size::kI32, p += 3;
  else if (p[0] == 'I' || p[0] == 'z' || p[0] == 't' || p[0] == 'j') spec.size = Size::kPtr, ++p;
  if (*p == 0) return nullptr;
  spec.conv = static_cast<char>(*p < 0x80 ? *p : '?');
  return p + 1;
}

// The end of the literal text at p: the next '%' or the terminator.
// Literal runs are short: scanned here rather than by a library call.
template <typename Char>
const Char* LiteralEnd(const Char* p) {
  while (*p && *p != Char('%')) ++p;
  return p;
}

template <typename Char>
void Run(const Char* fmt, Args& args, Sink<Char>& out) {
  if (!fmt) return;
  for (const Char* p = fmt; *p;) {
    if (*p != '%') {
      // The literal text up to the next conversion goes in with one append.
      const Char* q = LiteralEnd(p);
      out.append(p, static_cast<size_t>(q - p));
      p = q;
      continue;
    }
    const Char* start = p++;
    if (*p == '%') {
      out += Char('%');
      ++p;
      continue;
    }
    Spec spec;
    const Char* next = ParseSpec(p, args, spec);
    if (!next) {  // the format ends inside a conversion: copy it as text
      out.append(std::basic_string_view<Char>(start));
      break;
    }
    switch (spec.conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        FormatInteger(out, args, spec);
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        FormatFloat(out, args, spec);
        break;
      case 's': case 'S':
        FormatString(out, args, spec);
        break;
      case 'c': case 'C':
        FormatChar(out, args, spec);
        break;
      case 'p':
        FormatPointer(out, args, spec);
        break;
      case 'n':
        (void)va_arg(args.ap, void*);  // never written to
        break;
      default:
        out.append(start, static_cast<size_t>(next - start));
        break;
    }
    p = next;
  }
}

template <typename Char>
void AppendV(std::basic_string<Char>& out, const Char* fmt, va_list ap) {
  Args args;
  va_copy(args.ap, ap);
  Sink<Char> sink(out);
  Run(fmt, args, sink);
  sink.Flush();
  va_end(args.ap);
}

template <typename Char>
std::basic_string<Char> RunV(const Char* fmt, va_list ap) {
  std::basic_string<Char> out;
  AppendV(out, fmt, ap);
  return out;
}

// The C runtime forms format into a buffer that each thread keeps, so once
// it has grown they allocate nothing; an unusually long text doesn't stay.
constexpr size_t kKeptScratchUnits = 16384;

template <typename Char>
std::basic_string<Char>& Scratch() {
  thread_local std::basic_string<Char> scratch;
  return scratch;
}

// Formats into the thread's buffer and hands the text to put (one of the
// Put* rules below).
template <typename Char, typename Put>
int WithText(const Char* fmt, va_list ap, Put put) {
  std::basic_string<Char>& text = Scratch<Char>();
  text.clear();
  AppendV(text, fmt, ap);
  const int rc = put(std::basic_string_view<Char>(text));
  if (text.capacity() > kKeptScratchUnits) std::basic_string<Char>().swap(text);
  return rc;
}

template <typename Char>
int Length(std::basic_string_view<Char> s) {
  return s.size() > INT32_MAX ? -1 : static_cast<int>(s.size());
}

// _vsnprintf rules.
template <typename Char>
int PutCounted(Char* buf, size_t count, std::basic_string_view<Char> s) {
  if (!buf && count == 0) return Length(s);
  if (!buf) return -1;
  if (s.size() < count) {
    std::memcpy(buf, s.data(), s.size() * sizeof(Char));
    buf[s.size()] = 0;
    return Length(s);
  }
  std::memcpy(buf, s.data(), count * sizeof(Char));
  return s.size() == count ? Length(s) : -1;
}

// vsprintf_s rules.
template <typename Char>
int PutWhole(Char* buf, size_t size, std::basic_string_view<Char> s) {
  if (!buf || size == 0) return -1;
  if (s.size() + 1 > size) {
    buf[0] = 0;
    return -1;
  }
  std::memcpy(buf, s.data(), s.size() * sizeof(Char));
  buf[s.size()] = 0;
  return Length(s);
}

// _vsnprintf_s rules.
template <typename Char>
int PutSecureCounted(Char* buf, size_t size, size_t count, std::basic_string_view<Char> s) {
  if (!buf || size == 0) return -1;
  bool cut = false;
  if (count == _TRUNCATE) {
    if (s.size() + 1 > size) s = s.substr(0, size - 1), cut = true;
  } else if (s.size() > count) {
    s = s.substr(0, count), cut = true;
  }
  if (PutWhole(buf, size, s) < 0) return -1;
  return cut ? -1 : Length(s);
}

// ISO swprintf rules.
template <typename Char>
int PutIso(Char* buf, size_t count, std::basic_string_view<Char> s) {
  if (!buf || count == 0) return -1;
  const bool cut = s.size() + 1 > count;
  if (cut) s = s.substr(0, count - 1);
  PutWhole(buf, count, s);
  return cut ? -1 : Length(s);
}

}  // namespace

namespace plat {

void FormatAppendV(std::string& out, const char* fmt, va_list args) { AppendV(out, fmt, args); }
void FormatAppendV(std::u16string& out, const char16_t* fmt, va_list args) {
  AppendV(out, fmt, args);
}

std::string FormatV(const char* fmt, va_list args) { return RunV(fmt, args); }
std::u16string FormatV(const char16_t* fmt, va_list args) { return RunV(fmt, args); }

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = RunV(fmt, ap);
  va_end(ap);
  return s;
}

std::u16string Format(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string s = RunV(fmt, ap);
  va_end(ap);
  return s;
}

}  // namespace plat

// Each variadic wrapper forwards to its va_list twin.
#define ORV_FORWARD(call)  \
  va_list ap;              \
  va_start(ap, fmt);       \
  const int rc = call;     \
  va_end(ap);              \
  return rc

int _vscprintf(const char* fmt, va_list args) {
  return WithText(fmt, args, [](std::string_view s) { return Length(s); });
}
int _scprintf(const char* fmt, ...) { ORV_FORWARD(_vscprintf(fmt, ap)); }
int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args) {
  return WithText(fmt, args, [&](std::string_view s) { return PutCounted(buf, count, s); });
}
int _snprintf(char* buf, size_t count, const char* fmt, ...) {
  ORV_FORWARD(_vsnprintf(buf, count, fmt, ap));
}
int vsprintf_s(char* buf, size_t size, const char* fmt, va_list args) {
  return WithText(fmt, args, [&](std::string_view s) { return PutWhole(buf, size, s); });
}
int sprintf_s(char* buf, size_t size, const char* fmt, ...) {
  ORV_FORWARD(vsprintf_s(buf, size, fmt, ap));
}
int _vsnprintf_s(char* buf, size_t size, size_t count, const char* fmt, va_list args) {
  return WithText(fmt, args,
                  [&](std::string_view s) { return PutSecureCounted(buf, size, count, s); });
}
int _snprintf_s(char* buf, size_t size, size_t count, const char* fmt, ...) {
  ORV_FORWARD(_vsnprintf_s(buf, size, count, fmt, ap));
}

int _vscwprintf(const char16_t* fmt, va_list args) {
  return WithText(fmt, args, [](std::u16string_view s) { return Length(s); });
}
int _scwprintf(const char16_t* fmt, ...) { ORV_FORWARD(_vscwprintf(fmt, ap)); }
int _vsnwprintf(char16_t* buf, size_t count, const char16_t* fmt, va_list args) {
  return WithText(fmt, args, [&](std::u16string_view s) { return PutCounted(buf, count, s); });
}
int _snwprintf(char16_t* buf, size_t count, const char16_t* fmt, ...) {
  ORV_FORWARD(_vsnwprintf(buf, count, fmt, ap));
}
int vswprintf_s(char16_t* buf, size_t size, const char16_t* fmt, va_list args) {
  return WithText(fmt, args, [&](std::u16string_view s) { return PutWhole(buf, size, s); });
}
int swprintf_s(char16_t* buf, size_t size, const char16_t* fmt, ...) {
  ORV_FORWARD(vswprintf_s(buf, size, fmt, ap));
}
int _vsnwprintf_s(char16_t* buf, size_t size, size_t count, const char16_t* fmt, va_list args) {
  return WithText(fmt, args,
                  [&](std::u16string_view s) { return PutSecureCounted(buf, size, count, s); });
}
int _snwprintf_s(char16_t* buf, size_t size, size_t count, const char16_t* fmt, ...) {
  ORV_FORWARD(_vsnwprintf_s(buf, size, count, fmt, ap));
}
int vswprintf(char16_t* buf, size_t count, const char16_t* fmt, va_list args) {
  return WithText(fmt, args, [&](std::u16string_view s) { return PutIso(buf, count, s); });
}
int swprintf(char16_t* buf, size_t count, const char16_t* fmt, ...) {
  ORV_FORWARD(vswprintf(buf, count, fmt, ap));
}
