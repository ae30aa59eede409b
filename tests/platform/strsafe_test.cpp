// The bounded copies report a text that does not fit.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

namespace {

// One table row. cch is the destination size in characters including the terminator; start is used
// only by the Cat test; after is the expected destination text.
struct CchCase {
  const char* name;
  const char16_t* start;  // the destination's text before the call (Cat only)
  const char16_t* src;
  size_t cch;
  HRESULT result;
  const char16_t* after;
};

// Copy writes at most cch - 1 characters plus a terminator and reports
// STRSAFE_E_INSUFFICIENT_BUFFER when it had to cut. "rizuvu.db" has 9 characters, so it fits in
// 10, but in 9 it becomes "rizuvu.d" plus the terminator.
TEST(StringCch, CopyFitsOrReportsTheCut) {
  const CchCase cases[] = {
      {"fits", nullptr, u"rizuvu.db", 10, S_OK, u"rizuvu.db"},
      {"one short", nullptr, u"rizuvu.db", 9, STRSAFE_E_INSUFFICIENT_BUFFER, u"rizuvu.d"},
      {"empty source", nullptr, u"", 1, S_OK, u""},
      {"room for the terminator only", nullptr, u"a", 1, STRSAFE_E_INSUFFICIENT_BUFFER, u""},
  };
  for (const CchCase& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t buffer[16];
    // The '#' fill makes any stray write visible, so buffer[cch] must still be '#' after the call.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(StringCchCopyW(buffer, c.cch, c.src), c.result);
    EXPECT_EQ(std::u16string(buffer), c.after);
    EXPECT_EQ(buffer[c.cch], u'#');  // nothing written past the size given
  }
}

// Cat counts the text already there against cch. "ab" plus "cdef" in 5 keeps "abcd"; "abcd"
// already fills 5, so nothing is added, yet the cut is still reported.
TEST(StringCch, CatAppendsOrReportsTheCut) {
  const CchCase cases[] = {
      {"fits", u"config/", u"polschma.dat", 20, S_OK, u"config/polschma.dat"},
      {"exactly", u"ab", u"cd", 5, S_OK, u"abcd"},
      {"cut", u"ab", u"cdef", 5, STRSAFE_E_INSUFFICIENT_BUFFER, u"abcd"},
      {"full already", u"abcd", u"e", 5, STRSAFE_E_INSUFFICIENT_BUFFER, u"abcd"},
  };
  for (const CchCase& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    std::u16string start(c.start);
    // The start text is copied with its terminator so that Cat can find where to append.
    std::copy(start.c_str(), start.c_str() + start.size() + 1, buffer);
    EXPECT_EQ(StringCchCatW(buffer, c.cch, c.src), c.result);
    EXPECT_EQ(std::u16string(buffer), c.after);
  }
}

// Printf cuts the way Copy does: 8 characters hold "Web - 1" and the terminator, and buffer[8]
// keeps its '#'. A size of 0 or a null buffer is refused as an invalid parameter.
TEST(StringCch, PrintfFitsOrReportsTheCut) {
  char16_t buffer[16];
  EXPECT_EQ(StringCchPrintfW(buffer, 16, u"%s - %s", u"Web", u"In"), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"Web - In");
  // The buffer is refilled so that the check of buffer[8] sees only what the cut call wrote.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(StringCchPrintfW(buffer, 8, u"%s - %d", u"Web", 12345), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"Web - 1");
  EXPECT_EQ(buffer[8], u'#');
  EXPECT_EQ(StringCchPrintfW(buffer, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchPrintfW(nullptr, 4, u"x"), STRSAFE_E_INVALID_PARAMETER);
}

TEST(StringCch, NarrowPrintfFitsOrReportsTheCut) {
  char buffer[16];
  EXPECT_EQ(StringCchPrintfA(buffer, 16, "%s = %u;", "Id", 637u), S_OK);
  EXPECT_EQ(std::string(buffer), "Id = 637;");
  std::fill(std::begin(buffer), std::end(buffer), '#');
  EXPECT_EQ(StringCchPrintfA(buffer, 8, "%s = %d;", "Id", 12345), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(buffer), "Id = 12");
  EXPECT_EQ(buffer[8], '#');
  EXPECT_EQ(StringCchPrintfA(buffer, 0, "x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchPrintfA(nullptr, 4, "x"), STRSAFE_E_INVALID_PARAMETER);
}

// A size of 0, a null destination, a null source and a size above STRSAFE_MAX_CCH are each
// refused. Cat also refuses a destination with no terminator within its size and leaves it
// untouched.
TEST(StringCch, RefusesBadArguments) {
  char16_t buffer[4] = {u'x', u'y', u'z', u'w'};
  EXPECT_EQ(StringCchCopyW(buffer, 0, u"a"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchCopyW(nullptr, 4, u"a"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchCopyW(buffer, 4, nullptr), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchCopyW(buffer, size_t{STRSAFE_MAX_CCH} + 1, u"a"), STRSAFE_E_INVALID_PARAMETER);
  // No terminator within the size: the text is not touched.
  EXPECT_EQ(StringCchCatW(buffer, 4, u"a"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(std::u16string(buffer, 4), u"xyzw");
}

}  // namespace
