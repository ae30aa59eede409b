// Text conversions, XML escaping and the temporary-name generator.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <platform/win32.h>

#include "orv_test_env.h"
#include "shared/textconv.h"

namespace {

// Short adapters over the platform conversions, used only to build inputs and readable failure
// messages, so the functions under test are never checked against themselves.
std::u16string U16(const std::string& s) { return plat::ToU16(s); }
std::string U8(const std::u16string& s) { return plat::ToUtf8(s); }

TEST(FixedBufferConversion, CapacityOneShortFails) {
  struct {
    std::u16string text;
    int needed;  // bytes with the terminator
  } cases[] = {{u"abcde", 6}, {u"", 1}, {u"h\u00e9\u20ac", 7}};
  for (auto& c : cases) {
    // The buffer has one spare element and is filled with 'Z', so a missing terminator shows up as
    // stray 'Z's in the string comparison.
    std::vector<char> buf(c.needed + 1, 'Z');
    EXPECT_FALSE(ConvertToMultiByte(c.text.c_str(), buf.data(), c.needed - 1)) << U8(c.text);
    ASSERT_TRUE(ConvertToMultiByte(c.text.c_str(), buf.data(), c.needed)) << U8(c.text);
    EXPECT_EQ(std::string(buf.data()), U8(c.text));

    std::string narrow = U8(c.text);
    // The wide size is one unit per char16_t plus the terminator: 3+1=4 for the third case,
    // whatever its UTF-8 length.
    int wideNeeded = static_cast<int>(c.text.size()) + 1;
    std::vector<WCHAR> wbuf(wideNeeded + 1, u'Z');
    EXPECT_FALSE(ConvertToWideChar(narrow.c_str(), wbuf.data(), wideNeeded - 1));
    ASSERT_TRUE(ConvertToWideChar(narrow.c_str(), wbuf.data(), wideNeeded));
    EXPECT_EQ(std::u16string(wbuf.data()), c.text);
  }
  char buf[4];
  WCHAR wbuf[4];
  // A null source or a null destination fails, even when the capacity is large enough.
  EXPECT_FALSE(ConvertToMultiByte(nullptr, buf, 4));
  EXPECT_FALSE(ConvertToMultiByte(u"a", nullptr, 4));
  EXPECT_FALSE(ConvertToWideChar(nullptr, wbuf, 4));
  EXPECT_FALSE(ConvertToWideChar("a", nullptr, 4));
}

TEST(Utf8Conversion, EmptyVersusNull) {
  std::string out = "kept";
  // An empty source succeeds and clears the output. A null source fails and leaves the previous
  // contents untouched.
  EXPECT_TRUE(ConvertWideCharToUTF8(u"", out));
  EXPECT_EQ(out, "");
  out = "kept";
  EXPECT_FALSE(ConvertWideCharToUTF8(nullptr, out));
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(ConvertWStringToUTF8(u"", out));
  EXPECT_EQ(out, "");
  std::u16string wout = u"kept";
  EXPECT_TRUE(ConvertUTF8ToWString("", wout));
  EXPECT_EQ(wout, u"");
}

TEST(Utf8Conversion, RoundTripsOutsideAscii) {
  // Latin-1, CJK and a character outside the BMP (a surrogate pair).
  const std::u16string text = u"Gr\u00fc\u00dfe \u6771\u4eac \U0001F600";
  std::string utf8;
  ASSERT_TRUE(ConvertWideCharToUTF8(text.c_str(), utf8));
  EXPECT_EQ(utf8, "Gr\xc3\xbc\xc3\x9f" "e \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80");
  std::string viaString;
  ASSERT_TRUE(ConvertWStringToUTF8(text, viaString));
  EXPECT_EQ(viaString, utf8);
  std::u16string back;
  ASSERT_TRUE(ConvertUTF8ToWString(utf8, back));
  EXPECT_EQ(back, text);
}

// Counted without converting, as many units as the conversion makes: one
// per ASCII byte, two for a character past the BMP, one per byte that is
// no UTF-8 (converted to U+FFFD).
TEST(Utf8Conversion, LengthInUnitsIsTheConvertedLength) {
  for (const char* pszText : {"", "ascii", "Gr\xc3\xbc\xc3\x9f" "e", "\xf0\x9f\x98\x80x",
                              "a\xff\xfe", "\xe6\x9d"}) {
    std::u16string wstrConverted;
    ASSERT_TRUE(ConvertUTF8ToWString(pszText, wstrConverted));
    // It starts at 999, so a call that reports success without writing the count fails the
    // comparison.
    size_t cchText = 999;
    ASSERT_TRUE(Utf16Length(pszText, cchText)) << pszText;
    EXPECT_EQ(cchText, wstrConverted.size()) << pszText;
  }
}

TEST(Utf8Conversion, IntoBufferLeavesItZeroOnFailure) {
  WCHAR buf[6];
  for (auto& c : buf) c = u'Z';
  // Five characters need six units plus a terminator, so capacity 6 fails and the whole buffer is
  // zeroed rather than left partly written.
  EXPECT_FALSE(ConvertUTF8ToWideChar("abcdef", 6, buf));  // 7 units needed
  for (WCHAR c : buf) EXPECT_EQ(c, 0);
  ASSERT_TRUE(ConvertUTF8ToWideChar("abcde", 6, buf));
  EXPECT_EQ(std::u16string(buf), u"abcde");
  // The three UTF-8 bytes of the euro sign become a single unit, and buf[1] is the terminator.
  ASSERT_TRUE(ConvertUTF8ToWideChar("\xe2\x82\xac", 6, buf));
  EXPECT_EQ(std::u16string(buf), u"\u20ac");
  EXPECT_EQ(buf[1], 0);
  // Zero capacity and a null buffer are both rejected.
  EXPECT_FALSE(ConvertUTF8ToWideChar("a", 0, buf));
  EXPECT_FALSE(ConvertUTF8ToWideChar("a", 6, nullptr));
}

TEST(XmlEscape, EveryCharacterOfTheSix) {
  struct {
    std::string in, out;
  } cases[] = {
      {"a<b&c%d", "a&lt;b&amp;c&#37;d"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it&apos;s"},
      {"x>y", "x&gt;y"},
      {"<>&\"'%", "&lt;&gt;&amp;&quot;&apos;&#37;"},
      {"plain text 123", "plain text 123"},
      {"", ""},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
  };
  for (auto& c : cases) {
    // The narrow and wide escapers must give the same output. Multi-byte UTF-8 in the last case
    // passes through byte for byte.
    EXPECT_EQ(EscapeXmlString(c.in), c.out) << c.in;
    EXPECT_EQ(U8(EscapeXmlStringW(U16(c.in))), c.out) << c.in;
  }
  // The input is const and the result is returned, so the source string keeps its '&'.
  const std::string in = "a&b";
  EscapeXmlString(in);
  EXPECT_EQ(in, "a&b");
}

class TempFolder : public ::testing::Test {
protected:
  // Entries starting with '.' are skipped, which drops "." and "..", so the count covers only the
  // files the generator created.
  size_t FileCount() const {
    size_t n = 0;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
  }
  // folder_ is declared before dir_, so it is built first. dir_ reads its path during
  // initialisation and depends on that order.
  orvtest::TempFolder folder_{"mirelund_temp"};
  const std::string dir_ = folder_.Path().string();
};

TEST_F(TempFolder, NameHasFolderPrefixFiletimeAndTmp) {
  // With or without a trailing backslash, the regex expects exactly one backslash between the
  // folder and the prefix.
  for (const std::u16string& folder : {U16(dir_), U16(dir_) + u"\\"}) {
    WCHAR out[MAX_PATH];
    ASSERT_TRUE(GetTempFileName(folder.c_str(), u"exp", out, MAX_PATH));
    std::string name = U8(out);
    std::regex form(dir_ + R"(\\exp(\d+)\.tmp)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, form)) << name;
    // A FILETIME of this century: 100-ns units since 1601.
    EXPECT_GT(std::stoll(m[1].str()), 130000000000000000LL);
    // The name is claimed: the file exists (empty) for the caller to use.
    struct stat st;
    ASSERT_EQ(stat(plat::NativePath(std::u16string(out)).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_size, 0);
  }
}

TEST_F(TempFolder, ConsecutiveCallsNeverShareAName) {
  std::vector<std::u16string> names;
  for (int i = 0; i < 50; ++i) {
    WCHAR out[MAX_PATH];
    // Fifty calls in quick succession. After sorting, std::unique returns end only if no two
    // adjacent names are equal.
    ASSERT_TRUE(GetTempFileName(U16(dir_).c_str(), u"p", out, MAX_PATH));
    names.push_back(out);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  // The file count proves each call created its own file, not just returned a name.
  EXPECT_EQ(FileCount(), 50u);
}

// Two processes asking at the same time: every name is handed out once,
// because a name counts as taken only when its file could be created anew.
TEST_F(TempFolder, TwoProcessesNeverShareAName) {
  const int kEach = 300;
  // After fork, parent and child both run the loop on the same folder. The child reports its
  // result only through its exit status.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  bool ok = true;
  for (int i = 0; i < kEach; ++i) {
    WCHAR out[MAX_PATH];
    // The call comes before && so it still runs after an earlier failure; short-circuiting would
    // skip it.
    ok = GetTempFileName(U16(dir_).c_str(), u"x", out, MAX_PATH) && ok;
  }
  if (child == 0) _exit(ok ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(ok);
  // 2 × 300 = 600 files means no name was claimed twice.
  EXPECT_EQ(FileCount(), 2u * kEach);
}

TEST_F(TempFolder, TooSmallCapacityFailsAtOnce) {
  WCHAR out[MAX_PATH];
  for (auto& c : out) c = u'Z';
  // Folder, separator, prefix, 18 digits and ".tmp" do not fit in 30.
  EXPECT_FALSE(GetTempFileName(U16(dir_).c_str(), u"exp", out, 30));
  EXPECT_EQ(FileCount(), 0u);
  EXPECT_EQ(out[0], u'Z');
}

TEST_F(TempFolder, BadArgumentsAndMissingFolderFail) {
  WCHAR out[MAX_PATH];
  // MAX_PATH characters plus the terminator cannot fit as either a folder or a prefix.
  std::u16string longText(MAX_PATH, u'a');
  EXPECT_FALSE(GetTempFileName(nullptr, u"p", out, MAX_PATH));
  EXPECT_FALSE(GetTempFileName(U16(dir_).c_str(), nullptr, out, MAX_PATH));
  EXPECT_FALSE(GetTempFileName(U16(dir_).c_str(), u"p", nullptr, MAX_PATH));
  EXPECT_FALSE(GetTempFileName(longText.c_str(), u"p", out, MAX_PATH));
  EXPECT_FALSE(GetTempFileName(U16(dir_).c_str(), longText.c_str(), out, MAX_PATH));
  // A folder that does not exist fails instead of being created.
  EXPECT_FALSE(GetTempFileName(U16(dir_ + "/missing").c_str(), u"p", out, MAX_PATH));
}

}  // namespace
