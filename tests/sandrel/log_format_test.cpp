// The pieces of a log line and the module lists, without files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "log_line.h"
#include "module_list.h"
#include "wide_name.h"
#include "widen.h"

namespace sandrel {
namespace {

// Converts exactly Length() units to UTF-8, without relying on a terminator, so expectations can
// be narrow literals.
std::string Text(const WideLine& line) {
  return plat::ToUtf8(std::u16string_view(line.Data(), line.Length()));
}

struct TagCase {
  DWORD level;
  const char* tag;
};

class LevelTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(LevelTagTest, PicksTheTagByPrecedence) {
  std::u16string_view tag = LevelTag(GetParam().level);
  EXPECT_EQ(plat::ToUtf8(tag), GetParam().tag);
  // Every tag is padded to 7 units, so the fields after it line up.
  EXPECT_EQ(tag.size(), 7u);
}

// The rows expect this precedence: bit 8 gives DEBUG over bit 2 (INFO), which wins over bit 1
// (ERROR). 3 gives INFO and 15 gives DEBUG. 0, 4 and 0x10 fall back to WARN.
INSTANTIATE_TEST_SUITE_P(Levels, LevelTagTest,
                         ::testing::Values(TagCase{0, "[WARN] "}, TagCase{1, "[ERROR]"},
                                           TagCase{2, "[INFO] "}, TagCase{3, "[INFO] "},
                                           TagCase{4, "[WARN] "}, TagCase{8, "[DEBUG]"},
                                           TagCase{12, "[DEBUG]"}, TagCase{15, "[DEBUG]"},
                                           TagCase{0x10, "[WARN] "}));

TEST(LogLineTest, HeaderHasFixedWidthFieldsAndRightAlignedModule) {
  // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, milliseconds, so
  // the header shows day-month "07-03" and 09:05:04.012.
  SYSTEMTIME st{2024, 3, 0, 7, 9, 5, 4, 12};
  struct Case {
    const char16_t* module;
    const char* expected;
  } cases[] = {
      {u"pellicor.dll", "07-03 09:05:04.012:00ABC0DE pellicor.dll [INFO]  "},
      {u"x.dll", "07-03 09:05:04.012:00ABC0DE        x.dll [INFO]  "},
      {u"ab", "07-03 09:05:04.012:00ABC0DE           ab [INFO]  "},
      {u"", "07-03 09:05:04.012:00ABC0DE              [INFO]  "},
      {u"averylongmodule.dll", "07-03 09:05:04.012:00ABC0DE averylongmodule.dll [INFO]  "},
  };
  // The thread id prints as 8 uppercase hex digits (0xABC0DE gives 00ABC0DE). The module is
  // right-aligned in 12 columns after one space: "x.dll" gets 7 pad spaces, "" gets 12, and longer
  // names are not cut.
  for (const Case& c : cases) {
    WideLine line;
    ASSERT_TRUE(AppendLineHeader(line, st, 0xABC0DE, c.module, 2));
    EXPECT_EQ(Text(line), c.expected) << plat::ToUtf8(c.module);
  }
}

TEST(LogLineTest, TrailerNamesSourceFunctionAndLine) {
  WideLine line;
  // The line number is the largest 32-bit value, so it must print unsigned in full; the trailer
  // ends with CRLF.
  ASSERT_TRUE(AppendLineTrailer(line, u"dirs.cpp", u"GetRoot", 4294967295u));
  EXPECT_EQ(Text(line), " [dirs.cpp GetRoot:4294967295]\r\n");
}

// Builds a va_list so tests can pass literal arguments to the va_list-taking appender.
bool AppendW(WideLine& line, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = AppendMessageW(line, format, args);
  va_end(args);
  return ok;
}

// Same for the narrow appender, which also takes a NarrowText scratch buffer besides the line.
bool AppendA(WideLine& line, NarrowText& scratch, const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = AppendMessageA(line, scratch, format, args);
  va_end(args);
  return ok;
}

// Messages longer than the room the buffer has must grow it, not be cut.
TEST(LogLineTest, MessagesGrowTheReusedBuffer) {
  std::string big(5000, 'q');
  std::u16string bigW(5000, u'w');
  WideLine line;
  NarrowText scratch;
  ASSERT_TRUE(line.Append(u"head "));
  // In the narrow format %S takes a UTF-16 string. In the wide format %s is UTF-16 and %hs is
  // narrow; its UTF-8 bytes must come out as ï. Each 5000-character argument checks that long
  // output is kept whole.
  ASSERT_TRUE(AppendA(line, scratch, "%s|%d|%S", big.c_str(), -3, u"\u00e9t\u00e9"));
  ASSERT_TRUE(AppendW(line, u"|%s|%hs|%08X", bigW.c_str(), "na\xc3\xafve", 0xBEEFu));
  EXPECT_EQ(Text(line), "head " + big + "|-3|\u00e9t\u00e9|" + std::string(5000, 'w') +
                            "|na\u00efve|0000BEEF");
}

TEST(LogLineTest, EmptyNarrowMessageAddsNothing) {
  WideLine line;
  NarrowText scratch;
  // A format that yields no characters still succeeds and leaves the line at length 0.
  ASSERT_TRUE(AppendA(line, scratch, "%s", ""));
  EXPECT_EQ(line.Length(), 0u);
}

TEST(WideNameTest, ConvertsShortAndLongNames) {
  // Covers the empty name, a short name, and a long name whose only non-ASCII letter is at the
  // very end.
  std::string longName(300, 'n');
  longName += "\xc3\xa4";  // a non-ASCII letter at the end
  const char* names[] = {"", "mirelund.dll", longName.c_str()};
  for (const char* name : names) {
    WideName wide;
    ASSERT_TRUE(wide.Assign(name));
    EXPECT_EQ(plat::ToUtf8(wide.View()), name);
  }
}

// ASCII is widened in blocks of 16 or 8, the last block overlapping the one
// before; a non-ASCII byte anywhere (inside any block or the overlap) must
// hand the whole text to the real conversion.
TEST(WideNameTest, WidensAsciiAndMixedTextAlike) {
  // The lengths straddle the 8 and 16 block sizes. at == length inserts no letter, so each length
  // is also tested as pure ASCII. out has one unit per byte, which is enough because each byte
  // yields at most one unit.
  for (size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 32u, 40u}) {
    for (size_t at = 0; at <= length; ++at) {
      std::string text(length, 'a');
      if (at < length) text.replace(at, 1, "\xc3\xa9");  // one letter of two bytes
      std::u16string out(text.size(), u'#');
      size_t units = WidenInto(text.data(), text.size(), out.data());
      out.resize(units);
      EXPECT_EQ(out, plat::ToU16(text)) << "length " << length << " at " << at;
    }
  }
}

TEST(WideNameTest, SourceBaseNameTakesTextAfterTheLastSeparator) {
  struct Case {
    const char* path;
    const char* base;
  } cases[] = {{"dirs.cpp", "dirs.cpp"},
               {"c:\\src\\pellicor\\dirs.cpp", "dirs.cpp"},
               {"/work/main/source/x.cpp", "x.cpp"},
               {"c:\\mixed/dir\\y.cpp", "y.cpp"},
               {"ends\\", ""},
               {"", ""}};
  // Backslash and slash both count as separators; a path ending in one gives "".
  for (const Case& c : cases) EXPECT_STREQ(SourceBaseName(c.path), c.base) << c.path;
}

// ---- module lists -------------------------------------------------------

std::vector<std::string> Items(const ModuleList& list) {
  // Only the first wCount entries of szItems hold items.
  std::vector<std::string> items;
  for (size_t i = 0; i < list.wCount; ++i) items.push_back(list.szItems[i]);
  return items;
}

struct ParseCase {
  std::string text;
  bool cut;
  bool loaded;
  std::vector<std::string> items;
};

class ParseModuleListTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseModuleListTest, SplitsAtStars) {
  const ParseCase& c = GetParam();
  // cut marks the text as a truncated prefix of a longer value, so its last item may be incomplete
  // and is dropped.
  ModuleList list = ParseModuleList(c.text, c.cut);
  // Only the empty text leaves bLoaded false; a lone "*" still loads two empty items.
  EXPECT_EQ(list.bLoaded, c.loaded);
  EXPECT_EQ(Items(list), c.items);
}

// Builds "item0*item1*..." for n items; RepeatItems gives the matching expected list.
std::string Repeat(const std::string& item, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? "*" : "") + item + std::to_string(i);
  return text;
}

std::vector<std::string> RepeatItems(const std::string& item, int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) items.push_back(item + std::to_string(i));
  return items;
}

// In the last row the 990-byte item is too long and is skipped. Cutting at 999 bytes leaves "*ab*"
// plus "cdefg", and the incomplete "cdefg" is dropped, so only "ab" remains.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseModuleListTest,
    ::testing::Values(
        ParseCase{"", false, false, {}},
        ParseCase{"mirelund", false, true, {"mirelund"}},
        ParseCase{"a*bc*def", false, true, {"a", "bc", "def"}},
        // Empty items are kept: they match every module.
        ParseCase{"*", false, true, {"", ""}},
        ParseCase{"a**b*", false, true, {"a", "", "b", ""}},
        // 29 characters fit; 30 are skipped rather than shortened.
        ParseCase{std::string(29, 'x') + "*" + std::string(30, 'y') + "*z", false, true,
                  {std::string(29, 'x'), "z"}},
        // Only the first 30 items are kept.
        ParseCase{Repeat("m", 40), false, true, RepeatItems("m", 30)},
        // A value cut from a longer one loses its incomplete last item.
        ParseCase{"a*b*partia", true, true, {"a", "b"}},
        ParseCase{"partia", true, true, {}},
        // Text past 999 bytes is cut the same way.
        ParseCase{std::string(990, 'L') + "*ab*cdefghijklmn", false, true, {"ab"}}));

// Classification: inclusion wins, items are case-insensitive prefixes.
struct ClassifyCase {
  const char* include;
  const char* exclude;
  const char* module;
  ModuleFilter expected;
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, MatchesItemsAsPrefixes) {
  const ClassifyCase& c = GetParam();
  // Include and exclude lists are replaced together by Replace and read by Classify.
  SharedModuleLists lists;
  lists.Replace(ParseModuleList(c.include, false), ParseModuleList(c.exclude, false));
  EXPECT_EQ(lists.Classify(c.module), c.expected)
      << "include '" << c.include << "' exclude '" << c.exclude << "' module " << c.module;
}

// "pellicor.dll.x" is longer than the module, so it is no prefix. A module in both lists is
// included. An empty item (from "x*" or "*") matches any module, and an empty module matches no
// non-empty item.
INSTANTIATE_TEST_SUITE_P(
    Lists, ClassifyTest,
    ::testing::Values(ClassifyCase{"", "", "pellicor.dll", kFilterNone},
                      ClassifyCase{"pel", "", "pellicor.dll", kFilterInclude},
                      ClassifyCase{"PELLICOR.DLL", "", "pellicor.dll", kFilterInclude},
                      ClassifyCase{"pellicor.dll.x", "", "pellicor.dll", kFilterNone},
                      ClassifyCase{"", "mire", "mirelund.dll", kFilterExclude},
                      ClassifyCase{"", "mire", "pellicor.dll", kFilterNone},
                      ClassifyCase{"mire", "mire", "mirelund.dll", kFilterInclude},
                      ClassifyCase{"tob*pel", "mire*pel", "pellicor.dll", kFilterInclude},
                      ClassifyCase{"tob", "mire*pel", "pellicor.dll", kFilterExclude},
                      ClassifyCase{"x*", "", "anything.dll", kFilterInclude},
                      ClassifyCase{"x", "*", "anything.dll", kFilterExclude},
                      ClassifyCase{"any", "*", "anything.dll", kFilterInclude},
                      ClassifyCase{"", "a", "", kFilterNone}));

TEST(ClassifyTest, ReplacementSwapsBothLists) {
  SharedModuleLists lists;
  lists.Replace(ParseModuleList("a", false), ParseModuleList("b", false));
  // This Replace also drops the old include "a", so a.dll is now only excluded, and b.dll,
  // previously excluded, matches nothing.
  lists.Replace(ParseModuleList("", false), ParseModuleList("a", false));
  EXPECT_EQ(lists.Classify("a.dll"), kFilterExclude);
  EXPECT_EQ(lists.Classify("b.dll"), kFilterNone);
}

// A re-read swaps "include m" for "exclude m". Each state classifies m.dll
// as included or excluded; only a half-replaced pair of lists could say
// neither, and no reader may ever see one.
TEST(ClassifyTest, ReadersNeverSeeAHalfReplacedPair) {
  SharedModuleLists lists;
  const ModuleList m = ParseModuleList("m", false);
  const ModuleList none = ParseModuleList("", false);
  // Starts in the "include m" state; the loop then alternates between the two complete states.
  lists.Replace(m, none);
  std::atomic<bool> stop{false};
  std::atomic<long> neither{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        // Counts every read that saw neither state, which only a half-replaced pair could give.
        if (lists.Classify("m.dll") == kFilterNone) ++neither;
      }
    });
  }
  // 20000 swaps while three readers classify continuously; a torn read is not guaranteed to show,
  // but would be counted if seen.
  for (int i = 0; i < 20000; ++i) {
    if (i % 2) {
      lists.Replace(m, none);
    } else {
      lists.Replace(none, m);
    }
  }
  // Set after the last Replace; joining before the check makes the count final.
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(neither.load(), 0);
}

}  // namespace
}  // namespace sandrel
