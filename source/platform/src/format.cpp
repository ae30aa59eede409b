// The printf engine with the Microsoft C runtime's rules (see format.h).
#include "platform/format.h"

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

template <typename Char>
void Pad(std::basic_string<Char>& out, int count, Char fill) {
  if (count > 0) out.append(static_cast<size_t>(count), fill);
}

// Places body into out with the width of spec; prefix (sign, 0x) goes before
// zero padding and after blank padding.
template <typename Char>
void Emit(std::basic_string<Char>& out, const Spec& spec, std::basic_string_view<Char> prefix,
          std::basic_string_view<Char> body, bool zeroPadAllowed) {
  const int len = static_cast<int>(prefix.size() + body.size());
  const int padding = spec.width > len ? spec.width - len : 0;
  if (spec.left) {
    out.append(prefix);
    out.append(body);
    Pad(out, padding, Char(' '));
  } else if (spec.zero && zeroPadAllowed) {
    out.append(prefix);
    Pad(out, padding, Char('0'));
    out.append(body);
  } else {
    Pad(out, padding, Char(' '));
    out.append(prefix);
    out.append(body);
  }
}

template <typename Char>
std::basic_string<Char> Widen(const std::string& ascii) {
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

bool IsSigned(char conv) { return conv == 'd' || conv == 'i'; }

// Reads an integer argument of the spec's size as a 64-bit pattern.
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
void FormatInteger(std::basic_string<Char>& out, Args& args, const Spec& spec) {
  bool negative = false;
  const unsigned long long value = ReadInteger(args, spec, &negative);
  const char c = spec.conv;
  const unsigned base = (c == 'o') ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
  const char* digitSet = (c == 'X') ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string digits;
  for (unsigned long long v = value; v != 0; v /= base) digits.insert(digits.begin(), digitSet[v % base]);
  if (spec.precision < 0 && digits.empty()) digits = "0";
  if (spec.precision >= 0 && static_cast<int>(digits.size()) < spec.precision)
    digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), '0');
  if (spec.alt && base == 8 && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
  std::string prefix;
  if (IsSigned(c)) {
    if (negative) prefix = "-";
    else if (spec.plus) prefix = "+";
    else if (spec.space) prefix = " ";
  }
  if (spec.alt && base == 16 && value != 0) prefix = (c == 'X') ? "0X" : "0x";
  const auto p = Widen<Char>(prefix), d = Widen<Char>(digits);
  Emit<Char>(out, spec, p, d, spec.precision < 0);
}

template <typename Char>
void FormatPointer(std::basic_string<Char>& out, Args& args, const Spec& spec) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(args.ap, void*))));
  Emit<Char>(out, spec, {}, Widen<Char>(digits), false);
}

template <typename Char>
void FormatFloat(std::basic_string<Char>& out, Args& args, const Spec& spec) {
  std::string f = "%";
  if (spec.left) f += '-';
  if (spec.plus) f += '+';
  if (spec.space) f += ' ';
  if (spec.alt) f += '#';
  if (spec.zero) f += '0';
  f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  std::string text;
  if (spec.size == Size::kLongDouble) {
    f += 'L';
    f += spec.conv;
    const long double v = va_arg(args.ap, long double);
    const int n = std::snprintf(nullptr, 0, f.c_str(), v);
    text.resize(n > 0 ? n : 0);
    std::snprintf(text.data(), text.size() + 1, f.c_str(), v);
  } else {
    f += spec.conv;
    const double v = va_arg(args.ap, double);
    const int n = std::snprintf(nullptr, 0, f.c_str(), v);
    text.resize(n > 0 ? n : 0);
    std::snprintf(text.data(), text.size() + 1, f.c_str(), v);
  }
  out.append(Widen<Char>(text));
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

// Cuts text to at most max units without splitting a character.
void CutUnits(std::string& s, size_t max) {
  if (s.size() <= max) return;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
}
void CutUnits(std::u16string& s, size_t max) {
  if (s.size() <= max) return;
  size_t n = max;
  if (n > 0 && s[n] >= 0xDC00 && s[n] <= 0xDFFF && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  s.resize(n);
}

void Convert(std::string_view in, std::string& out) { out.assign(in); }
void Convert(std::u16string_view in, std::u16string& out) { out.assign(in); }
void Convert(std::string_view in, std::u16string& out) { plat::utf::Utf8To16(in, out, false); }
void Convert(std::u16string_view in, std::string& out) { plat::utf::Utf16To8(in, out, false); }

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
  size_t n = 0;
  const size_t max = precision < 0 ? SIZE_MAX : static_cast<size_t>(precision);
  while (n < max && s[n]) ++n;
  std::basic_string_view<Src> text(s, n);
  return precision < 0 ? text : DropPartial(text);
}

template <typename Char>
void FormatString(std::basic_string<Char>& out, Args& args, const Spec& spec) {
  std::basic_string<Char> text;
  const void* p = va_arg(args.ap, const void*);
  if (!p) {
    Convert(Bounded("(null)", spec.precision), text);
  } else if (ArgIsWide<Char>(spec)) {
    Convert(Bounded(static_cast<const char16_t*>(p), spec.precision), text);
  } else {
    Convert(Bounded(static_cast<const char*>(p), spec.precision), text);
  }
  if (spec.precision >= 0) CutUnits(text, static_cast<size_t>(spec.precision));
  Emit<Char>(out, spec, {}, text, false);
}

template <typename Char>
void FormatChar(std::basic_string<Char>& out, Args& args, const Spec& spec) {
  std::basic_string<Char> text;
  const int value = va_arg(args.ap, int);
  if (ArgIsWide<Char>(spec)) {
    const char16_t c = static_cast<char16_t>(value);
    Convert(std::u16string_view(&c, 1), text);
  } else {
    const char c = static_cast<char>(value);
    Convert(std::string_view(&c, 1), text);
  }
  Emit<Char>(out, spec, {}, text, false);
}

// Parses the spec after '%'; returns the position after the conversion
// character, or null when the format ends inside the spec.
template <typename Char>
const Char* ParseSpec(const Char* p, Args& args, Spec& spec) {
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

template <typename Char>
std::basic_string<Char> Run(const Char* fmt, Args& args) {
  std::basic_string<Char> out;
  if (!fmt) return out;
  for (const Char* p = fmt; *p;) {
    if (*p != '%') {
      out += *p++;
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
      out.append(start);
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
        out.append(start, next);
        break;
    }
    p = next;
  }
  return out;
}

template <typename Char>
std::basic_string<Char> RunV(const Char* fmt, va_list ap) {
  Args args;
  va_copy(args.ap, ap);
  auto out = Run(fmt, args);
  va_end(args.ap);
  return out;
}

template <typename Char>
int Length(const std::basic_string<Char>& s) {
  return s.size() > INT32_MAX ? -1 : static_cast<int>(s.size());
}

// _vsnprintf rules.
template <typename Char>
int PutCounted(Char* buf, size_t count, const std::basic_string<Char>& s) {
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
int PutWhole(Char* buf, size_t size, const std::basic_string<Char>& s) {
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
int PutSecureCounted(Char* buf, size_t size, size_t count, std::basic_string<Char> s) {
  if (!buf || size == 0) return -1;
  bool cut = false;
  if (count == _TRUNCATE) {
    if (s.size() + 1 > size) s.resize(size - 1), cut = true;
  } else if (s.size() > count) {
    s.resize(count), cut = true;
  }
  if (PutWhole(buf, size, s) < 0) return -1;
  return cut ? -1 : Length(s);
}

// ISO swprintf rules.
template <typename Char>
int PutIso(Char* buf, size_t count, std::basic_string<Char> s) {
  if (!buf || count == 0) return -1;
  const bool cut = s.size() + 1 > count;
  if (cut) s.resize(count - 1);
  PutWhole(buf, count, s);
  return cut ? -1 : Length(s);
}

}  // namespace

namespace plat {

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

int _vscprintf(const char* fmt, va_list args) { return Length(RunV(fmt, args)); }
int _scprintf(const char* fmt, ...) { ORV_FORWARD(_vscprintf(fmt, ap)); }
int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args) {
  return PutCounted(buf, count, RunV(fmt, args));
}
int _snprintf(char* buf, size_t count, const char* fmt, ...) {
  ORV_FORWARD(_vsnprintf(buf, count, fmt, ap));
}
int vsprintf_s(char* buf, size_t size, const char* fmt, va_list args) {
  return PutWhole(buf, size, RunV(fmt, args));
}
int sprintf_s(char* buf, size_t size, const char* fmt, ...) {
  ORV_FORWARD(vsprintf_s(buf, size, fmt, ap));
}
int _vsnprintf_s(char* buf, size_t size, size_t count, const char* fmt, va_list args) {
  return PutSecureCounted(buf, size, count, RunV(fmt, args));
}
int _snprintf_s(char* buf, size_t size, size_t count, const char* fmt, ...) {
  ORV_FORWARD(_vsnprintf_s(buf, size, count, fmt, ap));
}

int _vscwprintf(const char16_t* fmt, va_list args) { return Length(RunV(fmt, args)); }
int _scwprintf(const char16_t* fmt, ...) { ORV_FORWARD(_vscwprintf(fmt, ap)); }
int _vsnwprintf(char16_t* buf, size_t count, const char16_t* fmt, va_list args) {
  return PutCounted(buf, count, RunV(fmt, args));
}
int _snwprintf(char16_t* buf, size_t count, const char16_t* fmt, ...) {
  ORV_FORWARD(_vsnwprintf(buf, count, fmt, ap));
}
int vswprintf_s(char16_t* buf, size_t size, const char16_t* fmt, va_list args) {
  return PutWhole(buf, size, RunV(fmt, args));
}
int swprintf_s(char16_t* buf, size_t size, const char16_t* fmt, ...) {
  ORV_FORWARD(vswprintf_s(buf, size, fmt, ap));
}
int _vsnwprintf_s(char16_t* buf, size_t size, size_t count, const char16_t* fmt, va_list args) {
  return PutSecureCounted(buf, size, count, RunV(fmt, args));
}
int _snwprintf_s(char16_t* buf, size_t size, size_t count, const char16_t* fmt, ...) {
  ORV_FORWARD(_vsnwprintf_s(buf, size, count, fmt, ap));
}
int vswprintf(char16_t* buf, size_t count, const char16_t* fmt, va_list args) {
  return PutIso(buf, count, RunV(fmt, args));
}
int swprintf(char16_t* buf, size_t count, const char16_t* fmt, ...) {
  ORV_FORWARD(vswprintf(buf, count, fmt, ap));
}
