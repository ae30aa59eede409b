// Code-page conversions with the Windows return and error rules, and the
// UTF-16 string helpers.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/win32.h"

namespace {

// One row of the MultiByteToWideChar table: the call's arguments, the expected result and, for
// failing rows, the expected last-error code.
struct ToWideCase {
  const char* what;
  UINT codePage;
  DWORD flags;
  std::string input;
  int inputLength;  // -1: up to and with the terminator
  // 0 makes the row a size query: the test then passes a null output buffer.
  int capacity;
  int wantResult;
  DWORD wantError;  // checked when wantResult is 0
  // Compared only for successful rows with capacity above zero, over the n units returned, so a
  // terminator counted in n must appear here as an explicit u'\0'.
  std::u16string wantText;
};

// With -1 the count includes the terminator: "abc" gives 4, and with length 3 it gives 3. "abcd"
// with its terminator needs 5 units, so capacity 4 fails. Zero-length input fails with
// ERROR_INVALID_PARAMETER instead of returning 0 units.
const ToWideCase kToWide[] = {
    {"size query with -1 counts the terminator", CP_UTF8, 0, "abc", -1, 0, 4, 0, u""},
    {"size query with a length", CP_UTF8, 0, "abc", 3, 0, 3, 0, u""},
    {"converts with the terminator", CP_UTF8, 0, "h\xC3\xA9", -1, 10, 3, 0, {u'h', u'\u00e9', u'\0'}},
    {"the ANSI code page is UTF-8", CP_ACP, MB_PRECOMPOSED, "\xE2\x82\xAC", -1, 10, 2, 0,
     {u'\u20ac', u'\0'}},
    {"a surrogate pair", CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, 10, 2, 0, u"\U0001F600"},
    {"too small", CP_UTF8, 0, "abcd", -1, 4, 0, ERROR_INSUFFICIENT_BUFFER, u""},
    {"invalid input refused", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF" "b", 3, 10, 0,
     ERROR_NO_UNICODE_TRANSLATION, u""},
    {"overlong form refused", CP_UTF8, MB_ERR_INVALID_CHARS, "\xC0\xAF", 2, 10, 0,
     ERROR_NO_UNICODE_TRANSLATION, u""},
    {"encoded surrogate refused", CP_UTF8, MB_ERR_INVALID_CHARS, "\xED\xA0\x80", 3, 10, 0,
     ERROR_NO_UNICODE_TRANSLATION, u""},
    {"cut sequence refused", CP_ACP, MB_ERR_INVALID_CHARS, "a\xE2\x82", 3, 10, 0,
     ERROR_NO_UNICODE_TRANSLATION, u""},
    {"invalid input replaced without the flag", CP_UTF8, 0, "a\xFF" "b", 3, 10, 3, 0,
     u"a\uFFFDb"},
    {"unknown code page", 1252, 0, "a", 1, 10, 0, ERROR_INVALID_PARAMETER, u""},
    {"unknown flag", CP_UTF8, 0x100, "a", 1, 10, 0, ERROR_INVALID_FLAGS, u""},
    {"empty input is an error", CP_UTF8, 0, "", 0, 10, 0, ERROR_INVALID_PARAMETER, u""},
};

TEST(MultiByteToWideChar, Table) {
  for (const auto& c : kToWide) {
    char16_t out[16] = {};
    // Cleared so a stale error from an earlier row cannot satisfy the wantError check.
    SetLastError(0);
    const int n = MultiByteToWideChar(c.codePage, c.flags, c.input.c_str(), c.inputLength,
                                      c.capacity ? out : nullptr, c.capacity);
    EXPECT_EQ(n, c.wantResult) << c.what;
    // Failing rows check only the error code; size queries have no text to compare.
    if (c.wantResult == 0) {
      EXPECT_EQ(GetLastError(), c.wantError) << c.what;
    } else if (c.capacity > 0) {
      EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), c.wantText) << c.what;
    }
  }
}

TEST(WideCharToMultiByte, SizesTerminatorAndErrors) {
  const char16_t* text = u"h\u00e9\u20ac";
  // 'h' takes 1 byte, é 2, € 3, and the terminator 1, giving 7.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 7);
  char out[8];
  BOOL usedDefault = TRUE;
  // Every character maps, so the used-default flag, preset to TRUE, must come back FALSE.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 8, nullptr, &usedDefault), 7);
  EXPECT_STREQ(out, "h\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(usedDefault, FALSE);

  SetLastError(0);
  // 6 bytes is one short of the 7 needed, so the call returns 0 and sets the error.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 6, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // 0xD800 is a high surrogate with no low surrogate after it.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // Without the flag the lone surrogate becomes U+FFFD (3 bytes), so a, U+FFFD, b and the
  // terminator make 6.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, 8, nullptr, nullptr), 6);
  EXPECT_STREQ(out, "a\xEF\xBF\xBD" "b");
}

TEST(Utf16Strings, StrTrimWRemovesBothEnds) {
  struct Case {
    const char16_t* text;
    const char16_t* trim;
    BOOL removed;
    const char16_t* after;
  };
  // The trim argument is a set of characters, not a substring: " \t" strips any mix of spaces and
  // tabs from both ends. An empty set, or nothing to strip, returns FALSE and leaves the text as
  // it was.
  const Case cases[] = {
      {u"  HTTP  ", u" ", TRUE, u"HTTP"},
      {u"HTTP", u" ", FALSE, u"HTTP"},
      {u"   ", u" ", TRUE, u""},
      {u"", u" ", FALSE, u""},
      {u" \tA B\t ", u" \t", TRUE, u"A B"},
      {u" A ", u"", FALSE, u" A "},
  };
  for (const Case& c : cases) {
    std::u16string text(c.text);
    EXPECT_EQ(StrTrimW(&text[0], c.trim), c.removed);
    // Rebuilt through c_str() so the comparison stops at the terminator StrTrimW wrote, not at the
    // string's original size.
    EXPECT_EQ(std::u16string(text.c_str()), c.after);
  }
  EXPECT_FALSE(StrTrimW(nullptr, u" "));
}

TEST(Utf16Strings, LengthCopyAndCompare) {
  EXPECT_EQ(wcslen(u"abc"), 3u);
  EXPECT_EQ(lstrlenW(u"abcd"), 4);
  EXPECT_EQ(lstrlenW(nullptr), 0);

  char16_t buf[4];
  // The count 4 includes the terminator, so only three characters are copied.
  lstrcpynW(buf, u"abcdef", 4);
  EXPECT_EQ(std::u16string(buf), u"abc");

  EXPECT_EQ(_wcsicmp(u"Gantrel.EXE", u"gantrel.exe"), 0);
  EXPECT_EQ(_wcsicmp(u"\u00c9T\u00c9", u"\u00e9t\u00e9"), 0);  // Latin-1 letters fold
  // Ordering follows the folded letters ('c' before 'd' whatever the case), and an equal prefix
  // puts the longer string after.
  EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
  EXPECT_GT(_wcsicmp(u"abcd", u"ABC"), 0);
  EXPECT_EQ(_wcsnicmp(u"sandrel.dll", u"SAND", 4), 0);
  EXPECT_NE(_wcsnicmp(u"sandrel.dll", u"SANE", 4), 0);
  EXPECT_LT(_wcsicmp(u"\u00d7", u"\u00f7"), 0);  // the signs are not letters
  EXPECT_EQ(lstrcmpiW(u"Root", u"ROOT"), 0);
  EXPECT_EQ(_stricmp("Connectionmodetls", "CONNECTIONMODETLS"), 0);
  EXPECT_EQ(plat::CompareNoCase(u"ab", u"AB"), 0);
  EXPECT_LT(plat::CompareNoCase(u"ab", u"ABC"), 0);
}

TEST(Utf16Strings, SecureCopiesRefuseOrCut) {
  char16_t buf[4];
  // The size 4 counts the terminator, so "abc" fits exactly, while "abcd" fails with ERANGE and
  // leaves the buffer empty.
  EXPECT_EQ(wcscpy_s(buf, 4, u"abc"), 0);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(wcscpy_s(buf, 4, u"abcd"), ERANGE);
  EXPECT_EQ(buf[0], 0);
  // _TRUNCATE copies as much as fits and reports STRUNCATE instead of failing.
  EXPECT_EQ(wcsncpy_s(buf, 4, u"abcdef", _TRUNCATE), STRUNCATE);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(wcsncpy_s(buf, 4, u"abcdef", 2), 0);
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(wcscat_s(buf, 4, u"c"), 0);
  EXPECT_EQ(std::u16string(buf), u"abc");
  // Appending "d" would need 5 units; the failure empties the buffer instead of leaving "abc".
  EXPECT_EQ(wcscat_s(buf, 4, u"d"), ERANGE);
  EXPECT_EQ(buf[0], 0);

  char nb[3];
  EXPECT_EQ(strcpy_s(nb, 3, "abc"), ERANGE);
  EXPECT_EQ(strncpy_s(nb, 3, "abc", _TRUNCATE), STRUNCATE);
  EXPECT_STREQ(nb, "ab");
}

TEST(Utf16Strings, SearchAndNumbers) {
  const char16_t* path = u"C:\\Server\\gantrel.exe";
  // In this path the backslashes sit at index 2 and 9, and "gantrel" starts at 10.
  EXPECT_EQ(wcsrchr(path, u'\\'), path + 9);
  EXPECT_EQ(wcschr(path, u'\\'), path + 2);
  EXPECT_EQ(wcschr(path, u'#'), nullptr);
  EXPECT_EQ(wcsstr(path, u"gantrel"), path + 10);
  char16_t* end = nullptr;
  // Base 0 takes the base from the prefix, so "0x1F" reads as 31 and end stops at the space.
  EXPECT_EQ(wcstoul(u"0x1F rest", &end, 0), 31ul);
  EXPECT_EQ(std::u16string(end), u" rest");
}

// The integer readers as the CRT reads them: a value out of range gives the
// limit on its side and ERANGE, never a wrapped number.
TEST(Utf16Strings, IntegerReadersSaturate) {
  // These rows expect a 64-bit unsigned long; wcstoul negates negative input in unsigned
  // arithmetic, so "-42" gives 0ul - 42ul.
  const struct {
    const char16_t* text;
    int i;
    long long i64;
    unsigned long ul;
    bool range;  // ERANGE from _wtoi64
  } cases[] = {
      {u"  -42xyz", -42, -42, 0ul - 42ul, false},
      {u"abc", 0, 0, 0, false},
      {u"9000000000", INT_MAX, 9000000000LL, 9000000000ul, false},
      {u"-9000000000", INT_MIN, -9000000000LL, 0ul - 9000000000ul, false},
      {u"2147483647", INT_MAX, 2147483647LL, 2147483647ul, false},
      {u"-2147483648", INT_MIN, -2147483648LL, 0ul - 2147483648ul, false},
      {u"9223372036854775807", INT_MAX, LLONG_MAX, 9223372036854775807ul, false},
      {u"-9223372036854775808", INT_MIN, LLONG_MIN, 9223372036854775808ul, false},
      {u"9223372036854775808", INT_MAX, LLONG_MAX, 9223372036854775808ul, true},
      {u"-9223372036854775809", INT_MIN, LLONG_MIN, 0ul - 9223372036854775809ul, true},
      {u"18446744073709551615", INT_MAX, LLONG_MAX, ULONG_MAX, true},
      {u"18446744073709551616", INT_MAX, LLONG_MAX, ULONG_MAX, true},
      {u"-99999999999999999999999", INT_MIN, LLONG_MIN, ULONG_MAX, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    EXPECT_EQ(_wtoi(c.text), c.i);
    // Reset first because a successful call does not clear errno, and a leftover ERANGE would
    // match a row that expects none.
    errno = 0;
    EXPECT_EQ(_wtoi64(c.text), c.i64);
    EXPECT_EQ(errno == ERANGE, c.range);
    EXPECT_EQ(wcstoul(c.text, nullptr, 10), c.ul);
  }
}

TEST(Utf8Strings, LenientAndStrictConversions) {
  // ToU16 is lenient, so the cut sequence "a\xC3" becomes U+FFFD; TryToU16 refuses the same text
  // and empties its output instead of keeping "keep".
  EXPECT_EQ(plat::ToU16("gr\xC3\xBC\xC3\x9F"), u"gr\u00fc\u00df");
  EXPECT_EQ(plat::ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(plat::ToU16("a\xC3"), u"a\uFFFD");
  std::u16string w = u"keep";
  EXPECT_FALSE(plat::TryToU16("a\xC3", w));
  EXPECT_TRUE(w.empty());
  std::string n;
  const char16_t lone[] = {0xDC00, 0};
  // 0xDC00 is a low surrogate with no high one before it, so the strict conversion fails.
  EXPECT_FALSE(plat::TryToUtf8(lone, n));
  EXPECT_TRUE(plat::TryToUtf8(u"ok", n));
  EXPECT_EQ(n, "ok");
}

}  // namespace
