// The printf engine against a table of conversions in both widths, and the
// buffer rules of the C runtime wrappers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/win32.h"

// Allocations made by each thread, counted by replacing the program's
// allocation functions (the platform library's calls land here too).
thread_local long t_allocations = 0;

// Every allocation adds one to the calling thread's count before calling malloc, so a test can
// compare the count around a call to prove it allocated nothing. A request for zero bytes asks
// malloc for one, and failure throws bad_alloc.
void* operator new(std::size_t n) {
  ++t_allocations;
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
// The array form forwards to the scalar form, so it is counted once.
void* operator new[](std::size_t n) { return ::operator new(n); }
// The nothrow form counts the same way but returns null on failure instead of throwing.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(n != 0 ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept {
  return ::operator new(n, tag);
}
// Every delete frees through free to match malloc; freeing is not counted, since only allocations
// are measured.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// One row: a label shown on failure, the text the formatter produced, and the text expected.
struct NarrowCase {
  const char* what;
  std::string got;
  std::string want;
};

// The same row layout for UTF-16 results.
struct WideCase {
  const char* what;
  std::u16string got;
  std::u16string want;
};

// This is the target for %n; it stays 77, which shows that %n stores nothing.
int g_untouched = 77;

const NarrowCase kNarrow[] = {
    {"%d negative", plat::Format("%d", -42), "-42"},
    {"%i", plat::Format("%i", 7), "7"},
    {"width", plat::Format("%5d|", 42), "   42|"},
    {"left", plat::Format("%-5d|", 42), "42   |"},
    {"zero pad after sign", plat::Format("%05d", -42), "-0042"},
    {"plus", plat::Format("%+d %+d", 5, -5), "+5 -5"},
    {"space", plat::Format("% d", 5), " 5"},
    {"precision pads digits", plat::Format("%.3d", 7), "007"},
    {"precision 0 of 0", plat::Format("[%.0d]", 0), "[]"},
    {"precision beats zero flag", plat::Format("%06.3d", 7), "   007"},
    {"%u", plat::Format("%u", 4294967295u), "4294967295"},
    {"%lu reads 32 bits", plat::Format("%lu", DWORD{4000000000u}), "4000000000"},
    {"%ld reads 32 bits", plat::Format("%ld %ld", LONG{-5}, LONG{6}), "-5 6"},
    {"%lld", plat::Format("%lld", -9000000000LL), "-9000000000"},
    {"%llu", plat::Format("%llu", 18446744073709551615ULL), "18446744073709551615"},
    {"%I64d", plat::Format("%I64d", INT64{-1234567890123}), "-1234567890123"},
    {"%I64u", plat::Format("%I64u", UINT64{12345678901234}), "12345678901234"},
    {"%I32d", plat::Format("%I32d", -3), "-3"},
    {"%zu and %Iu", plat::Format("%zu %Iu", size_t{1} << 40, size_t{5}), "1099511627776 5"},
    {"%hd", plat::Format("%hd", 65537), "1"},
    {"%hu", plat::Format("%hu", 65535 + 2), "1"},
    {"%x", plat::Format("%x", 255), "ff"},
    {"%X", plat::Format("%X", 255), "FF"},
    {"%08X", plat::Format("%08X", 0xBEEFu), "0000BEEF"},
    {"%08X thread id", plat::Format("%08X", 0x89ABCDEFu), "89ABCDEF"},
    {"%#x", plat::Format("%#x %#X", 255, 255), "0xff 0XFF"},
    {"%#x of 0", plat::Format("%#x", 0), "0"},
    {"%#010x", plat::Format("%#010x", 255), "0x000000ff"},
    {"%o", plat::Format("%o %#o", 8, 8), "10 010"},
    {"%c", plat::Format("%c%3c", 'A', 'B'), "A  B"},
    {"%C wide char", plat::Format("%C", u'\u00e9'), "\xC3\xA9"},
    {"%lc wide char", plat::Format("%lc", u'\u20ac'), "\xE2\x82\xAC"},
    {"%hc", plat::Format("%hc", 'z'), "z"},
    {"%s", plat::Format("%s", "abc"), "abc"},
    {"%S wide text", plat::Format("%S", u"wide \u00e9\u20ac"), "wide \xC3\xA9\xE2\x82\xAC"},
    {"%hs", plat::Format("%hs", "narrow"), "narrow"},
    {"%ls and %ws", plat::Format("%ls %ws", u"a", u"b"), "a b"},
    {"%10s", plat::Format("%10s|", "abc"), "       abc|"},
    {"%-6s", plat::Format("%-6s|", "abc"), "abc   |"},
    {"%12s shorter than the text", plat::Format("%3s", "sandrel.dll"), "sandrel.dll"},
    {"%.2s", plat::Format("%.2s", "abcdef"), "ab"},
    {"%.3S cuts whole characters", plat::Format("%.3S", u"a\u00e9\u20ac"), "a\xC3\xA9"},
    {"%*d", plat::Format("%*d|", 5, 42), "   42|"},
    {"%*d negative width", plat::Format("%*d|", -5, 42), "42   |"},
    {"%.*s", plat::Format("%.*s", 2, "abc"), "ab"},
    {"%.*s negative precision", plat::Format("%.*s", -1, "abc"), "abc"},
    {"null text", plat::Format("%s %S", static_cast<const char*>(nullptr),
                               static_cast<const char16_t*>(nullptr)),
     "(null) (null)"},
    {"%p", plat::Format("%p", reinterpret_cast<void*>(0x1234)), "0000000000001234"},
    {"%f", plat::Format("%f", 3.14159), "3.141590"},
    {"%.2f", plat::Format("%.2f", 3.14159), "3.14"},
    {"%8.3f", plat::Format("%8.3f|", 3.14159), "   3.142|"},
    {"%-8.1f", plat::Format("%-8.1f|", -2.75), "-2.8    |"},
    {"%e", plat::Format("%e", 12345.678), "1.234568e+04"},
    {"%E", plat::Format("%.2E", 0.000123), "1.23E-04"},
    {"%g", plat::Format("%g %g", 0.0001, 1e20), "0.0001 1e+20"},
    {"%%", plat::Format("100%% %d", 1), "100% 1"},
    {"trailing %", plat::Format("100%"), "100%"},
    {"unknown conversion copied", plat::Format("%y%d", 3), "%y3"},
    {"%n writes nothing", plat::Format("a%nb%d", &g_untouched, 5), "ab5"},
    {"several arguments in order",
     plat::Format("%s=%d (%S) %I64u/%lu", "k", -1, u"w", UINT64{1} << 33, DWORD{9}),
     "k=-1 (w) 8589934592/9"},
    {"the log header",
     plat::Format("%02d-%02d %02d:%02d:%02d.%03d:%08X %12s %7s ", 5, 3, 9, 7, 6, 45, 0x1A2Bu,
                  "pellicor.dll", "INFO"),
     "05-03 09:07:06.045:00001A2B pellicor.dll    INFO "},
};

// In the wide form %s and %c take UTF-16, while %S and %C take narrow text converted from UTF-8;
// %hs and %ls keep their meaning in both widths. The emoji is two UTF-16 units, so a precision of
// 1 would split it, and "[]" shows it is dropped whole.
const WideCase kWide[] = {
    {"%d", plat::Format(u"%d|%5d|%-5d|%05d", -42, 42, 42, -42), u"-42|   42|42   |-0042"},
    {"%u %lu %ld", plat::Format(u"%u %lu %ld", 7u, DWORD{4000000000u}, LONG{-5}),
     u"7 4000000000 -5"},
    {"%lld %llu", plat::Format(u"%lld %llu", -9000000000LL, 18446744073709551615ULL),
     u"-9000000000 18446744073709551615"},
    {"%I64d %I64u", plat::Format(u"%I64d %I64u", INT64{-1}, UINT64{1} << 40),
     u"-1 1099511627776"},
    {"%x %X %08X %#x", plat::Format(u"%x %X %08X %#x", 255, 255, 0xBEEFu, 255),
     u"ff FF 0000BEEF 0xff"},
    {"%o", plat::Format(u"%o", 8), u"10"},
    {"%s takes wide text", plat::Format(u"%s", u"wide \u00e9"), u"wide \u00e9"},
    {"%S takes narrow text", plat::Format(u"%S", "narrow \xC3\xA9"), u"narrow \u00e9"},
    {"%hs narrow, %ls wide", plat::Format(u"%hs %ls", "n", u"w"), u"n w"},
    {"%ws", plat::Format(u"%ws", u"w"), u"w"},
    {"%c takes a wide char", plat::Format(u"%c", u'\u20ac'), u"\u20ac"},
    {"%C takes a narrow char", plat::Format(u"%C", 'x'), u"x"},
    {"%hc and %lc", plat::Format(u"%hc%lc", 'a', u'b'), u"ab"},
    {"%10s and %-6s", plat::Format(u"%10s|%-6s|", u"abc", u"abc"), u"       abc|abc   |"},
    {"%.2s", plat::Format(u"%.2s", u"abcdef"), u"ab"},
    {"%.1s keeps a surrogate pair whole", plat::Format(u"[%.1s]", u"\U0001F600"), u"[]"},
    {"%S of 4-byte UTF-8", plat::Format(u"%S", "\xF0\x9F\x98\x80"), u"\U0001F600"},
    {"%*d %.*s", plat::Format(u"%*d %.*s", 4, 1, 1, u"xy"), u"   1 x"},
    {"null text", plat::Format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
    {"%p", plat::Format(u"%p", reinterpret_cast<void*>(0xABC)), u"0000000000000ABC"},
    {"%f %.2f %e", plat::Format(u"%f %.2f %e", 1.5, 2.345, 12345.678),
     u"1.500000 2.35 1.234568e+04"},
    {"%%", plat::Format(u"%%"), u"%"},
    {"the log header",
     plat::Format(u"%02d-%02d %02d:%02d:%02d.%03d:%08X %12s %7s ", 5, 3, 9, 7, 6, 45, 0x1A2Bu,
                  u"mirelund.dll", u"ERROR"),
     u"05-03 09:07:06.045:00001A2B mirelund.dll   ERROR "},
    {"the log trailer", plat::Format(u" [%s %s:%u]\r\n", u"file.cpp", u"Fn", 12u),
     u" [file.cpp Fn:12]\r\n"},
};

TEST(FormatTable, NarrowConversions) {
  for (const auto& c : kNarrow) EXPECT_EQ(c.got, c.want) << c.what;
  // The stored value is checked after every row has been formatted, including the row that passed
  // its address to %n.
  EXPECT_EQ(g_untouched, 77);
}

TEST(FormatTable, WideConversions) {
  for (const auto& c : kWide) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(FormatBuffers, CountedFormsFollowTheCrt) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // When the text fits with room, the count excludes the terminator and the buffer is terminated.
  EXPECT_EQ(_snprintf(buf, 8, "%s", "abc"), 3);
  EXPECT_STREQ(buf, "abc");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(_snprintf(buf, 3, "%s", "abc"), 3);  // exactly fits: no terminator
  EXPECT_EQ(std::string(buf, 4), "abcx");
  // Two slots are too few for "abc", which gives -1.
  EXPECT_EQ(_snprintf(buf, 2, "%s", "abc"), -1);
  // A null buffer with size 0 returns the length needed, here the five digits of 12345.
  EXPECT_EQ(_snprintf(nullptr, 0, "%d", 12345), 5);
  // The count is in UTF-8 bytes, so é counts as 2.
  EXPECT_EQ(_scprintf("%S", u"\u00e9"), 2);

  char16_t w[6];
  EXPECT_EQ(_snwprintf(w, 6, u"%d", 42), 2);
  EXPECT_EQ(std::u16string(w), u"42");
  // "long" is four units and three slots cannot hold it, which gives -1.
  EXPECT_EQ(_snwprintf(w, 3, u"%s", u"long"), -1);
  EXPECT_EQ(_scwprintf(u"%s-%d", u"ab", 7), 4);
}

TEST(FormatBuffers, SecureFormsRefuseOrCut) {
  char buf[4] = "zz";
  // "123" and its terminator exactly fill the four bytes.
  EXPECT_EQ(sprintf_s(buf, sizeof buf, "%d", 123), 3);
  EXPECT_STREQ(buf, "123");
  // "1234" needs five bytes, so the call is refused rather than cut.
  EXPECT_EQ(sprintf_s(buf, sizeof buf, "%d", 1234), -1);
  EXPECT_STREQ(buf, "");  // refused: the buffer is emptied

  char16_t w[4];
  EXPECT_EQ(swprintf_s(w, 4, u"%s", u"abcd"), -1);
  EXPECT_EQ(w[0], 0);
  // _TRUNCATE keeps as much as fits with a terminator, three units here, yet still returns -1 to
  // mark the cut.
  EXPECT_EQ(_snwprintf_s(w, 4, _TRUNCATE, u"%s", u"abcd"), -1);
  EXPECT_EQ(std::u16string(w), u"abc");
  // A count of 2 caps the output at "ab" even though the buffer has room for more, and the return
  // is still -1.
  EXPECT_EQ(_snwprintf_s(w, 4, 2, u"%s", u"abcd"), -1);
  EXPECT_EQ(std::u16string(w), u"ab");
  EXPECT_EQ(_snprintf_s(buf, 4, _TRUNCATE, "%s", "ab"), 2);
  EXPECT_STREQ(buf, "ab");

  EXPECT_EQ(swprintf(w, 4, u"%d", 12), 2);
  EXPECT_EQ(std::u16string(w), u"12");
  // Unlike the secure forms, swprintf that runs out of room returns -1 but leaves the cut text
  // "123" terminated in the buffer.
  EXPECT_EQ(swprintf(w, 4, u"%d", 12345), -1);
  EXPECT_EQ(std::u16string(w), u"123");
}

// A va_list handed through a caller's own variadic function, as the log
// library does.
std::u16string Relay(const char16_t* fmt, ...) {
  // The va_list is started here and handed on, so FormatV must read u"a", then a 32-bit DWORD for
  // %lu, then a narrow text for %S, in that order.
  va_list ap;
  va_start(ap, fmt);
  std::u16string s = plat::FormatV(fmt, ap);
  va_end(ap);
  return s;
}

TEST(FormatBuffers, VaListFormsConsumeTheCallersArguments) {
  EXPECT_EQ(Relay(u"%s:%lu:%S", u"a", DWORD{5}, "b"), u"a:5:b");
}

// ---- the append form ----------------------------------------------------

std::string Appended(std::string out, const char* fmt, ...) {
  // The buffer is taken by value, appended to and returned, so a table row can build its result in
  // one expression.
  va_list ap;
  va_start(ap, fmt);
  plat::FormatAppendV(out, fmt, ap);
  va_end(ap);
  return out;
}

std::u16string Appended(std::u16string out, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  plat::FormatAppendV(out, fmt, ap);
  va_end(ap);
  return out;
}

// Text already in the buffer stays as it is: widths, zero padding and
// precision cuts apply to the new field only.
const NarrowCase kAppendNarrow[] = {
    {"empty buffer", Appended("", "%s=%d", "k", 5), "k=5"},
    {"after existing text", Appended("head ", "%s=%d", "k", 5), "head k=5"},
    {"width pads the new field", Appended("ab", "%5s|%-3d|%3c", "x", 7, 'z'), "ab    x|7  |  z"},
    {"zeros after the new sign", Appended("x", "%05d", -42), "x-0042"},
    {"zeros after 0x", Appended("=", "%#010x", 255), "=0x000000ff"},
    {"precision digits", Appended("#", "%.4u", 7u), "#0007"},
    {"precision cuts the new text only",
     Appended("\xC3\xA9", "%.3S|%.2s", u"a\u00e9\u20ac", "abc"), "\xC3\xA9" "a\xC3\xA9|ab"},
    {"wide text converted", Appended("n:", "%S%C", u"\u20ac", u'\u00e9'),
     "n:\xE2\x82\xAC\xC3\xA9"},
    {"pointer and float", Appended("p", "%p %.2f", reinterpret_cast<void*>(0x1F), 2.5),
     "p000000000000001F 2.50"},
    {"long literal runs", Appended("0123456789abcdef", "a literal run of some length %d and more", 1),
     "0123456789abcdefa literal run of some length 1 and more"},
    {"%% and unknown conversions", Appended("[", "%%%y%d]", 3), "[%%y3]"},
    {"format ending inside a conversion", Appended("p", "100%-"), "p100%-"},
    {"null format appends nothing", Appended("keep", nullptr), "keep"},
};

// Here "%#010X" of 255 gives "0X000000FF": the prefix counts toward the width of 10, and the zeros
// go after it. A precision of 1 on one emoji again appends nothing, even though the buffer already
// ends in a pair.
const WideCase kAppendWide[] = {
    {"empty buffer", Appended(u"", u"%s=%d", u"k", 5), u"k=5"},
    {"after existing text", Appended(u"head ", u"%s=%d", u"k", 5), u"head k=5"},
    {"width pads the new field", Appended(u"ab", u"%5s|%-3d|%3c", u"x", 7, u'z'),
     u"ab    x|7  |  z"},
    {"zeros after the new sign", Appended(u"x", u"%05d", -42), u"x-0042"},
    {"zeros after 0X", Appended(u"=", u"%#010X", 255), u"=0X000000FF"},
    {"precision cut keeps a pair whole", Appended(u"\U0001F600", u"[%.1s]", u"\U0001F600"),
     u"\U0001F600[]"},
    {"narrow text converted", Appended(u"w:", u"%S|%hs", "\xC3\xA9t\xC3\xA9", "n"),
     u"w:\u00e9t\u00e9|n"},
    {"64-bit and pointer", Appended(u"v", u"%I64u %p", UINT64{1} << 40, reinterpret_cast<void*>(0xABC)),
     u"v1099511627776 0000000000000ABC"},
    {"float", Appended(u"f", u"%8.3f|", 3.14159), u"f   3.142|"},
    {"null text", Appended(u"n", u"%s", static_cast<const char16_t*>(nullptr)), u"n(null)"},
    {"null format appends nothing", Appended(u"keep", nullptr), u"keep"},
};

TEST(FormatAppend, NarrowTable) {
  for (const auto& c : kAppendNarrow) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(FormatAppend, WideTable) {
  for (const auto& c : kAppendWide) EXPECT_EQ(c.got, c.want) << c.what;
}

// The string is taken by reference, so room it gains in one call is still there for the next.
void AppendTo(std::string& out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  plat::FormatAppendV(out, fmt, ap);
  va_end(ap);
}

void AppendTo(std::u16string& out, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  plat::FormatAppendV(out, fmt, ap);
  va_end(ap);
}

// A log line's worth of conversions, the texts longer than a string keeps
// without allocating: the first round grows the buffers, the second must
// not allocate at all.
TEST(FormatAppend, KeptBufferNeedsNoAllocation) {
  std::string narrow;
  std::u16string wide;
  long counted[2] = {0, 0};
  // Two rounds format the same long texts into the same strings after clear(). Whatever storage
  // the first round leaves, in the strings or kept by the formatter for the thread, must cover the
  // second.
  for (long& count : counted) {
    narrow.clear();
    wide.clear();
    // The counter is per thread, so allocations on other threads cannot change the difference.
    const long before = t_allocations;
    AppendTo(narrow, "%02d-%02d %s %12s|%08X|%S|%lu|%p|%c|%.1f", 5, 3, "C:\\Program Files\\ORV\\",
             "pellicor.dll", 0xBEEFu, u"w\u00e9de text longer than the small room", DWORD{7},
             static_cast<void*>(&narrow), 'x', 0.25);
    AppendTo(wide, u"%s %hs %5d %I64u|%.3s|%-20s|", u"a wide text longer than the small room",
             "narrow text longer than sixteen", -42, UINT64{1} << 40, u"abcdef", u"left");
    count = t_allocations - before;
  }
  EXPECT_GT(counted[0], 0);  // the buffers grew (and the counter counts)
  // Zero in the second round means a repeated log line costs no allocation once the buffers have
  // grown.
  EXPECT_EQ(counted[1], 0);
}

// The C runtime forms format into a buffer the thread keeps.
TEST(FormatAppend, CountedFormsAllocateNothingOnceWarm) {
  char buf[256];
  char16_t wbuf[256];
  long counted[2] = {0, 0};
  for (long& count : counted) {
    // These calls use texts longer than the small-string room. Only the second round's count is
    // checked, so the first may allocate while warming the thread's buffer.
    const long before = t_allocations;
    EXPECT_GT(_snprintf(buf, sizeof buf, "%s|%d|%S", "a narrow text longer than sixteen", 5,
                        u"a wide text longer than the small room"),
              0);
    EXPECT_GT(_snwprintf(wbuf, 256, u"%s|%hs|%08X", u"a wide text longer than the small room",
                         "narrow", 0xBEEFu),
              0);
    EXPECT_GT(_scwprintf(u"%s", u"a wide text longer than the small room"), 0);
    count = t_allocations - before;
  }
  EXPECT_EQ(counted[1], 0);
  // The wide output is checked as well: %hs converts the narrow text, and %08X of 0xBEEF pads to
  // eight uppercase digits.
  EXPECT_EQ(std::u16string(wbuf), u"a wide text longer than the small room|narrow|0000BEEF");
}

}  // namespace
