// The converters of stored values into record fields: IPv6 text to words,
// and the bounded copies (text, bytes, UTF-8 and ANSI text into UTF-16
// fields). Every field sits between guard bytes that must stay untouched.
#include "shared/fieldconv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const WORD kUnset = 0xBEEF;

struct IPv6Case {
  const char* text;
  bool result;
  WORD words[8];
};

class IPv6Text : public ::testing::TestWithParam<IPv6Case> {};

TEST_P(IPv6Text, ToWords) {
  const IPv6Case& c = GetParam();
  WORD words[8];
  for (WORD& w : words) w = kUnset;
  EXPECT_EQ(ConvertIPv6StringToWords(c.text, words), c.result);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], c.words[i]) << "word " << i;
}

const WORD U = kUnset;

INSTANTIATE_TEST_SUITE_P(
    Forms, IPv6Text,
    ::testing::Values(
        IPv6Case{"2001:0db8:0000:0000:0000:ff00:0042:8329",
                 true,
                 {0x2001, 0x0DB8, 0, 0, 0, 0xFF00, 0x0042, 0x8329}},
        IPv6Case{"FE80:0000:0000:0000:0202:B3FF:FE1E:8329",
                 true,
                 {0xFE80, 0, 0, 0, 0x0202, 0xB3FF, 0xFE1E, 0x8329}},
        // Short forms are refused and leave every word as it was.
        IPv6Case{"::1", false, {U, U, U, U, U, U, U, U}},
        IPv6Case{"2001:db8::1", false, {U, U, U, U, U, U, U, U}},
        IPv6Case{"", false, {U, U, U, U, U, U, U, U}},
        IPv6Case{"2001:0db8:0000:0000:0000:ff00:0042:832", false, {U, U, U, U, U, U, U, U}},
        // Long enough, but with fewer pieces: only those words are written.
        IPv6Case{
            "2001::::::::::::::::::::::::::::::::0db8", true, {0x2001, 0x0DB8, U, U, U, U, U, U}},
        // A piece that is not a number gives 0; a longer one is cut to 16 bits.
        IPv6Case{"zzzz:0db8:0000:0000:0000:ff00:0042:12345",
                 true,
                 {0, 0x0DB8, 0, 0, 0, 0xFF00, 0x0042, 0x2345}},
        // Pieces of other forms are read as strtoul reads them.
        IPv6Case{"0x1F:0DB8:00a0:0000:0000:Ff00:0042: -01",
                 true,
                 {0x1F, 0x0DB8, 0x00A0, 0, 0, 0xFF00, 0x0042, 0xFFFF}},
        // Nine groups: the ninth is not stored.
        IPv6Case{"0001:0002:0003:0004:0005:0006:0007:0008:0009", true, {1, 2, 3, 4, 5, 6, 7, 8}}));

TEST(IPv6TextLimits, NullTextOrWordsAreRefused) {
  WORD words[8] = {};
  EXPECT_FALSE(ConvertIPv6StringToWords(nullptr, words));
  EXPECT_FALSE(ConvertIPv6StringToWords("2001:0db8:0000:0000:0000:ff00:0042:8329", nullptr));
}

// A text of 260 characters or more is read from its first 259.
TEST(IPv6TextLimits, OverlongTextIsReadFromItsStart) {
  std::string text = "2001:0db8:0000:0000:0000:ff00:0042:8329";
  text += std::string(400, ':');
  WORD words[8] = {};
  EXPECT_TRUE(ConvertIPv6StringToWords(text.c_str(), words));
  EXPECT_EQ(words[0], 0x2001);
  EXPECT_EQ(words[7], 0x8329);

  // Past the cut nothing is read: 259 characters of colons, then a group.
  std::string late = std::string(259, ':') + "abcd:0001:0002:0003:0004:0005:0006:0007";
  for (WORD& w : words) w = kUnset;
  EXPECT_TRUE(ConvertIPv6StringToWords(late.c_str(), words));
  for (WORD w : words) EXPECT_EQ(w, kUnset);
}

TEST(ParseInt64Text, ValuesOfStoredIntegers) {
  EXPECT_EQ(ParseInt64Text(nullptr), 0);
  EXPECT_EQ(ParseInt64Text(""), 0);
  EXPECT_EQ(ParseInt64Text("x12"), 0);
  EXPECT_EQ(ParseInt64Text("3232235777"), 3232235777LL);
  EXPECT_EQ(ParseInt64Text("-5"), -5);
  EXPECT_EQ(ParseInt64Text("9223372036854775807"), INT64_MAX);
}

// Plain decimals are read without strtoll; every text gives what strtoll
// gives, on either side of the 18 digits read directly.
TEST(ParseInt64Text, ReadsAsStrtollDoes) {
  const char* const texts[] = {
      "0", "-0", "-", "+7", " 42", "12abc", "007", "1e5", "0x10",
      "999999999999999999", "-999999999999999999", "1000000000000000000",
      "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
      "99999999999999999999999",
  };
  for (const char* text : texts)
    EXPECT_EQ(ParseInt64Text(text), static_cast<int64_t>(std::strtoll(text, nullptr, 10))) << text;
}

// A stored bit mask of a BIGINT UNSIGNED column keeps its high bit.
TEST(ParseUInt64Text, ReadsUnsignedMasks) {
  const struct {
    const char* text;
    uint64_t value;
  } cases[] = {{nullptr, 0},
               {"", 0},
               {"12", 12},
               {"9223372036854775808", 0x8000000000000000ULL},
               {"18446744073709551615", UINT64_MAX}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseUInt64Text(c.text), c.value) << (c.text ? c.text : "NULL");
}

// Stored 32-bit values read as atoi would: what does not fit the range
// stops at its ends instead of wrapping.
TEST(ParseInt32Text, StopsAtTheEndsOfTheRange) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {nullptr, 0},          {"", 0},
      {"17", 17},            {"-17", -17},
      {"12abc", 12},         {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN}, {"99999999999999999999", INT32_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseInt32Text(c.text), c.value) << (c.text ? c.text : "NULL");
}

// A field takes its signed and its unsigned values; one past either end
// does not fit.
TEST(FitsIntegerField, FromTheSignedLowestToTheUnsignedHighest) {
  const struct {
    int64_t value;
    size_t bytes;
    bool fits;
  } cases[] = {
      {255, 1, true},          {256, 1, false},        {-128, 1, true},
      {-129, 1, false},        {65535, 2, true},       {65536, 2, false},
      {-32768, 2, true},       {-32769, 2, false},     {4294967295, 4, true},
      {4294967296, 4, false},  {INT32_MIN, 4, true},   {int64_t{INT32_MIN} - 1, 4, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitsIntegerField(c.value, c.bytes), c.fits) << c.value << " in " << c.bytes;
  EXPECT_EQ(IntegerFieldLowest(4), INT32_MIN);
  EXPECT_EQ(IntegerFieldHighest(2), 65535);
}

// A field of N bytes between two guards of 8 bytes each.
template <size_t N>
struct Guarded {
  unsigned char before[8];
  char field[N];
  unsigned char after[8];

  explicit Guarded(char fill = '#') {
    std::memset(before, 0xA5, sizeof(before));
    std::memset(field, fill, sizeof(field));
    std::memset(after, 0xA5, sizeof(after));
  }
  bool GuardsIntact() const {
    for (size_t i = 0; i < 8; ++i)
      if (before[i] != 0xA5 || after[i] != 0xA5) return false;
    return true;
  }
};

struct TextCase {
  std::string text;
  bool keepUtf8;
  std::string expected;  // what the field holds up to its terminator
};

TEST(CopyTextToField, CutsToTheField) {
  const TextCase cases[] = {
      {"", false, ""},
      {"abc", false, "abc"},
      {std::string(17, 'm'), false, std::string(17, 'm')},
      {std::string(18, 'm'), false, std::string(17, 'm')},
      {std::string(64, 'g'), false, std::string(17, 'g')},
      // 16 ASCII bytes and a two-byte letter: byte-exact cut splits it ...
      {std::string(16, 'a') + "\xC3\xA9", false, std::string(16, 'a') + "\xC3"},
      // ... unless the text must stay UTF-8.
      {std::string(16, 'a') + "\xC3\xA9", true, std::string(16, 'a')},
      {std::string(15, 'a') + "\xE2\x82\xAC", true, std::string(15, 'a')},
  };
  for (const TextCase& c : cases) {
    Guarded<18> g;
    CopyTextToField("macid1", c.text.c_str(), g.field, sizeof(g.field), c.keepUtf8);
    EXPECT_EQ(std::string(g.field), c.expected) << c.text;
    EXPECT_TRUE(g.GuardsIntact()) << c.text;
  }
}

TEST(CopyTextToField, NullTextLeavesTheField) {
  Guarded<14> g('x');
  CopyTextToField("InstallerLog", nullptr, g.field, sizeof(g.field));
  EXPECT_EQ(std::string(g.field, sizeof(g.field)), std::string(14, 'x'));
}

TEST(CopyBytesToField, CopiesTheValueAndNoMore) {
  const std::vector<unsigned char> value = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct {
    size_t cbData;
    size_t cbCopied;
  } const cases[] = {{0, 0}, {4, 4}, {10, 10}, {12, 10}};
  for (const auto& c : cases) {
    Guarded<10> g('\x77');
    CopyBytesToField("version", value.data(), c.cbData, g.field, sizeof(g.field));
    EXPECT_EQ(std::memcmp(g.field, value.data(), c.cbCopied), 0) << c.cbData;
    for (size_t i = c.cbCopied; i < sizeof(g.field); ++i)
      EXPECT_EQ(g.field[i], '\x77') << "byte " << i << " past a value of " << c.cbData;
    EXPECT_TRUE(g.GuardsIntact()) << c.cbData;
  }
}

std::u16string WideFieldText(const char* field, size_t cch) {
  std::u16string out(cch, u'\0');
  std::memcpy(&out[0], field, cch * sizeof(char16_t));
  return out.substr(0, out.find(u'\0'));
}

TEST(CopyUtf8ToWideField, CutsTo259CharactersAndATerminator) {
  const struct {
    std::string text;
    std::u16string expected;
  } cases[] = {
      {"W\xC3\xB6rkstation", u"W\u00F6rkstation"},
      {std::string(259, 'c'), std::u16string(259, u'c')},
      {std::string(300, 'c'), std::u16string(259, u'c')},
      // A letter outside the basic plane at the cut is dropped whole.
      {std::string(258, 'c') + "\xF0\x9F\x98\x80", std::u16string(258, u'c')},
  };
  for (const auto& c : cases) {
    Guarded<520> g;
    ASSERT_TRUE(CopyUtf8ToWideField("computer_name", c.text.c_str(), g.field, 260));
    EXPECT_EQ(WideFieldText(g.field, 260), c.expected);
    EXPECT_TRUE(g.GuardsIntact());
  }
  Guarded<520> g;
  EXPECT_FALSE(CopyUtf8ToWideField("computer_name", nullptr, g.field, 260));
  EXPECT_EQ(g.field[0], '#');
}

// Only the text and its terminator are written, whichever letters it has.
TEST(CopyUtf8ToWideField, LeavesTheRestOfTheField) {
  for (const char* text : {"WS-07", "W\xC3\xB6rk"}) {
    Guarded<20> g;
    ASSERT_TRUE(CopyUtf8ToWideField("computer_name", text, g.field, 10));
    const size_t cbWritten = (WideFieldText(g.field, 10).size() + 1) * 2;
    EXPECT_EQ(std::string(g.field + cbWritten, 20 - cbWritten), std::string(20 - cbWritten, '#'))
        << text;
    EXPECT_TRUE(g.GuardsIntact()) << text;
  }
}

TEST(CopyAnsiToWideField, TextThatDoesNotFitLeavesTheField) {
  Guarded<520> g;
  ASSERT_TRUE(CopyAnsiToWideField("ProductName", "Orv Endpoint", g.field, 260));
  EXPECT_EQ(WideFieldText(g.field, 260), u"Orv Endpoint");
  // Only the text and its terminator are written.
  EXPECT_EQ(g.field[13 * 2], '#');

  Guarded<520> letters;
  ASSERT_TRUE(CopyAnsiToWideField("ProductName", "Prot\xC3\xA9g\xC3\xA9", letters.field, 260));
  EXPECT_EQ(WideFieldText(letters.field, 260), u"Prot\u00E9g\u00E9");

  Guarded<520> full;
  EXPECT_TRUE(CopyAnsiToWideField("ProductName", std::string(259, 'p').c_str(), full.field, 260));
  EXPECT_EQ(WideFieldText(full.field, 260), std::u16string(259, u'p'));

  Guarded<520> over;
  EXPECT_FALSE(CopyAnsiToWideField("ProductName", std::string(260, 'p').c_str(), over.field, 260));
  EXPECT_EQ(std::string(over.field, sizeof(over.field)), std::string(520, '#'));
  EXPECT_TRUE(over.GuardsIntact());
  EXPECT_FALSE(CopyAnsiToWideField("ProductName", nullptr, over.field, 260));
}

}  // namespace
