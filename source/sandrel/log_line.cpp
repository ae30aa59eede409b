#include "log_line.h"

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

// Two digits of a value below 100.
void Put2(char16_t*& p, unsigned value) {
  if (value > 99) {  // not a clock value: written whole
    PutDecimal(p, value, 2);
    return;
  }
  *p++ = static_cast<char16_t>(u'0' + value / 10);
  *p++ = static_cast<char16_t>(u'0' + value % 10);
}

void PutHex8(char16_t*& p, DWORD value) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) *p++ = kHex[(value >> shift) & 0xF];
}

bool AppendUnsigned(WideLine& line, unsigned value) {
  char16_t text[10];
  char16_t* p = text;
  PutDecimal(p, value, 1);
  return line.Append(std::u16string_view(text, static_cast<size_t>(p - text)));
}

}  // namespace

std::u16string_view LevelTag(DWORD dwLevel) {
  if (dwLevel & 8) return u"[DEBUG]";
  if (dwLevel & 2) return u"[INFO] ";
  if (dwLevel & 1) return u"[ERROR]";
  return u"[WARN] ";
}

bool AppendLineHeader(WideLine& line, const SYSTEMTIME& st, DWORD dwThreadId,
                      std::u16string_view module, DWORD dwLevel) {
  // "%02d-%02d %02d:%02d:%02d.%03d:%08X " takes at most 33 units here (the
  // fields are WORDs: five digits at most).
  if (!line.Reserve(64)) return false;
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
  line.Commit(static_cast<size_t>(p - start));

  if (module.size() < kModuleWidth) {
    static const char16_t kBlanks[] = u"            ";
    if (!line.Append(std::u16string_view(kBlanks, kModuleWidth - module.size()))) return false;
  }
  return line.Append(module) && line.Append(u" ") && line.Append(LevelTag(dwLevel)) &&
         line.Append(u" ");
}

bool AppendLineTrailer(WideLine& line, std::u16string_view source, std::u16string_view function,
                       unsigned int uLine) {
  return line.Append(u" [") && line.Append(source) && line.Append(u" ") &&
         line.Append(function) && line.Append(u":") && AppendUnsigned(line, uLine) &&
         line.Append(u"]\r\n");
}

bool AppendMessageW(WideLine& line, const WCHAR* pszFormat, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int written = _vsnwprintf(line.End(), line.Spare(), pszFormat, copy);
  va_end(copy);
  if (written < 0) {
    // Too long for the room left: measure, grow once, format again.
    va_copy(copy, args);
    int needed = _vscwprintf(pszFormat, copy);
    va_end(copy);
    if (needed < 0 || !line.Reserve(static_cast<size_t>(needed) + 1)) return false;
    va_copy(copy, args);
    written = _vsnwprintf(line.End(), line.Spare(), pszFormat, copy);
    va_end(copy);
    if (written < 0) return false;
  }
  line.Commit(static_cast<size_t>(written));
  return true;
}

bool AppendMessageA(WideLine& line, NarrowText& scratch, const char* pszFormat, va_list args) {
  scratch.Clear();
  if (!scratch.Reserve(256)) return false;
  va_list copy;
  va_copy(copy, args);
  int written = _vsnprintf(scratch.End(), scratch.Spare(), pszFormat, copy);
  va_end(copy);
  if (written < 0) {
    va_copy(copy, args);
    int needed = _vscprintf(pszFormat, copy);
    va_end(copy);
    if (needed < 0 || !scratch.Reserve(static_cast<size_t>(needed) + 1)) return false;
    va_copy(copy, args);
    written = _vsnprintf(scratch.End(), scratch.Spare(), pszFormat, copy);
    va_end(copy);
    if (written < 0) return false;
  }
  if (written == 0) return true;  // an empty message is an empty field
  // UTF-8 never needs more UTF-16 units than it has bytes.
  if (!line.Reserve(static_cast<size_t>(written))) return false;
  size_t units = WidenInto(scratch.Data(), static_cast<size_t>(written), line.End());
  if (units == 0) return false;
  line.Commit(units);
  return true;
}

}  // namespace sandrel
