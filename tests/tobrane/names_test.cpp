/*
 * Tests the library's versioned names: each kind is built from a base and the installed version
 * through its own export and through GetStringByVersionA/W, at the exact capacity and one short of
 * it, and read back by GetVersionByStringA/W. Further tests cover a missing or damaged file,
 * refused kinds and arguments, and the parser on its own: accepted and refused forms, the
 * 260-character limit and letters beyond ASCII. InstallVersion of the fixture puts the version
 * file in dir_, which the default exports read.
 */
#include <gtest/gtest.h>

#include "tobrane/tobrane.h"
#include "version_fixture.h"

namespace tobrane {
namespace {

using namespace testing_support;

// ---------------------------------------------------------------------------
// Every name kind, in both text widths, through the kind's own export and
// through GetStringByVersion, with the exact capacity and one short of it,
// and back through the parser.

using DefaultA = bool (*)(const char*, char*, DWORD);
using DefaultW = bool (*)(const WCHAR*, WCHAR*, DWORD);
using GivenA = bool (*)(const char*, char*, DWORD, const char*, const char*);
using GivenW = bool (*)(const WCHAR*, WCHAR*, DWORD, const WCHAR*, const WCHAR*);

// ExportsOf fills exactly one pair for each kind and leaves the other null; the test chooses by
// which pair is set.
struct KindExports {
  DefaultA defaultA;  // ordinals 1-12: the library's own "ver.cnf"
  DefaultW defaultW;
  GivenA givenA;  // ordinals 33-40: a given folder and file
  GivenW givenW;
};

// Binds the named exports directly for each of the ten kinds; GetStringByVersion is reached with
// the kind number instead.
KindExports ExportsOf(WORD kind) {
  switch (kind) {
    case VERSION_NAME_EVENT: return {GetEventNameByVersionA, GetEventNameByVersionW, nullptr, nullptr};
    case VERSION_NAME_MUTEX: return {GetMutexNameByVersionA, GetMutexNameByVersionW, nullptr, nullptr};
    case VERSION_NAME_WINDOW: return {GetWindowNameByVersionA, GetWindowNameByVersionW, nullptr, nullptr};
    case VERSION_NAME_REG_APP_PATH: return {GetRegAppPathByVersionA, GetRegAppPathByVersionW, nullptr, nullptr};
    case VERSION_NAME_REG_KEY: return {GetRegKeyNameByVersionA, GetRegKeyNameByVersionW, nullptr, nullptr};
    case VERSION_NAME_SERVICE: return {GetServiceNameByVersionA, GetServiceNameByVersionW, nullptr, nullptr};
    case VERSION_NAME_FILE: return {nullptr, nullptr, GetFileNameByVersionA, GetFileNameByVersionW};
    case VERSION_NAME_FOLDER: return {nullptr, nullptr, GetFolderNameByVersionA, GetFolderNameByVersionW};
    case VERSION_NAME_WEB: return {nullptr, nullptr, GetWebNameByVersionA, GetWebNameByVersionW};
    case VERSION_NAME_USER: return {nullptr, nullptr, GetUserNameByVersionA, GetUserNameByVersionW};
  }
  // Reached only by a kind outside the ten above, none of which kNameCases uses.
  return {};
}

struct NameCase {
  WORD kind;
  BYTE major, minor;
  const char* base;  // UTF-8
  // The full name expected for that version, UTF-8 too, and the text the parser must turn back
  // into major and minor.
  const char* name;
};

// Two forms appear: a blank and major.minor appended (events, mutexes, windows, registry keys,
// services, folders), or digits with the minor as two places, put before the last point or at the
// end when there is none (files, app paths, web and user names). 7.4 gives 704 and 12.10 gives
// 1210; web names drop a zero minor (7.0 gives orvweb7) while user names keep it (orvuser700).
const NameCase kNameCases[] = {
    {VERSION_NAME_EVENT, 7, 4, "Global\\ORV_AvThrottle_DB_Lock", "Global\\ORV_AvThrottle_DB_Lock 7.4"},
    {VERSION_NAME_EVENT, 255, 0, "Global\\Orv_Eventlog_Reload_Event", "Global\\Orv_Eventlog_Reload_Event 255.0"},
    {VERSION_NAME_MUTEX, 7, 10, "MySQLConn_orv_con_pool", "MySQLConn_orv_con_pool 7.10"},
    {VERSION_NAME_WINDOW, 12, 3, "ORV Console", "ORV Console 12.3"},
    {VERSION_NAME_REG_APP_PATH, 7, 4, "SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel.exe",
     "SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.exe"},
    {VERSION_NAME_REG_APP_PATH, 7, 4, "SOFTWARE|v.x|gantrel", "SOFTWARE|v704.x|gantrel"},  // last point wins
    {VERSION_NAME_REG_KEY, 7, 4, "SOFTWARE|ORV|Server", "SOFTWARE|ORV|Server 7.4"},
    {VERSION_NAME_SERVICE, 7, 4, "gantrel", "gantrel 7.4"},
    {VERSION_NAME_FILE, 7, 4, "orvsvc.log", "orvsvc704.log"},
    {VERSION_NAME_FILE, 12, 10, "archive.tar.gz", "archive.tar1210.gz"},
    {VERSION_NAME_FILE, 7, 4, "orvdata", "orvdata704"},  // no extension: digits at the end
    {VERSION_NAME_FILE, 7, 4, "Gr\xc3\xbc\xc3\x9f" "e.txt", "Gr\xc3\xbc\xc3\x9f" "e704.txt"},
    {VERSION_NAME_FOLDER, 7, 4, "ORV Server", "ORV Server 7.4"},
    {VERSION_NAME_WEB, 7, 4, "orvweb", "orvweb704"},
    {VERSION_NAME_WEB, 7, 0, "orvweb", "orvweb7"},
    {VERSION_NAME_WEB, 12, 10, "orvweb", "orvweb1210"},
    {VERSION_NAME_USER, 7, 0, "orvuser", "orvuser700"},
    {VERSION_NAME_USER, 7, 4, "orvuser", "orvuser704"},
};

// One run per entry of kNameCases, on a fresh fixture folder in dir_.
class VersionedNames : public VersionFolderTest, public ::testing::WithParamInterface<NameCase> {
 protected:
  // Capacity counts the terminator: length+1 must succeed and the bare length must fail. For
  // "gantrel 7.4", 11 characters, capacity 12 passes and 11 fails.
  template <class Ch, class Fn>
  void ExpectFitsExactly(const std::basic_string<Ch>& expected, Fn call) {
    // The '#' fill past the expected length shows up in the comparison if the terminator is not
    // written.
    std::basic_string<Ch> out(expected.size() + 8, Ch('#'));
    EXPECT_TRUE(call(out.data(), static_cast<DWORD>(expected.size() + 1)));
    // c_str stops at the first terminator, so anything written past it is ignored.
    EXPECT_EQ(std::basic_string<Ch>(out.c_str()), expected);
    EXPECT_FALSE(call(out.data(), static_cast<DWORD>(expected.size()))) << "one character short";
  }
};

// Both widths and both routes must give the same name; the narrow GetStringByVersion passes no
// file name and the wide one names "ver.cnf", so both spellings of the default file are covered.
TEST_P(VersionedNames, EveryKindInBothWidths) {
  const NameCase& c = GetParam();
  InstallVersion(c.major, c.minor);
  const std::string folderA = dir_.string();
  const std::u16string folderW = DirW();
  const std::u16string baseW = U16(c.base);
  const std::string nameA = c.name;
  const std::u16string nameW = U16(c.name);
  const KindExports fn = ExportsOf(c.kind);

  ExpectFitsExactly(nameA, [&](char* out, DWORD cap) {
    return GetStringByVersionA(c.kind, c.base, out, cap, folderA.c_str(), nullptr);
  });
  ExpectFitsExactly(nameW, [&](WCHAR* out, DWORD cap) {
    return GetStringByVersionW(c.kind, baseW.c_str(), out, cap, folderW.c_str(), u"ver.cnf");
  });
  // Kinds with a default pair take no folder; the others get null folder and file in the narrow
  // call and dir_ in the wide one, both meaning the same file.
  if (fn.defaultA) {
    ExpectFitsExactly(nameA, [&](char* out, DWORD cap) { return fn.defaultA(c.base, out, cap); });
    ExpectFitsExactly(nameW, [&](WCHAR* out, DWORD cap) { return fn.defaultW(baseW.c_str(), out, cap); });
  } else {
    ExpectFitsExactly(nameA, [&](char* out, DWORD cap) { return fn.givenA(c.base, out, cap, nullptr, nullptr); });
    ExpectFitsExactly(nameW, [&](WCHAR* out, DWORD cap) {
      return fn.givenW(baseW.c_str(), out, cap, folderW.c_str(), nullptr);
    });
  }

  // The parser needs no file: it reads the version out of the expected name alone.
  BYTE v[2] = {};
  ASSERT_TRUE(GetVersionByStringA(c.kind, c.name, v));
  EXPECT_EQ(Bytes(v, v + 2), (Bytes{c.major, c.minor}));
  // Cleared between widths so the wide call has to write both bytes itself.
  v[0] = v[1] = 0;
  ASSERT_TRUE(GetVersionByStringW(c.kind, nameW.c_str(), v));
  EXPECT_EQ(Bytes(v, v + 2), (Bytes{c.major, c.minor}));
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionedNames, ::testing::ValuesIn(kNameCases));

using NameExports = VersionFolderTest;

TEST_F(NameExports, NamesUseTheVersionNotThePatchVersion) {
  // The sample record carries patch 2.9 as well; names use only major.minor.
  InstallVersion(7, 4);  // patch 2.9
  WCHAR out[64];
  ASSERT_TRUE(GetServiceNameByVersionW(u"gantrel", out, 64));
  EXPECT_EQ(std::u16string(out), u"gantrel 7.4");
}

TEST_F(NameExports, AMissingOrDamagedFileFailsEveryName) {
  char out[64];
  // No InstallVersion here, so dir_ holds no ver.cnf yet.
  EXPECT_FALSE(GetEventNameByVersionA("evt", out, 64)) << "no ver.cnf";
  EXPECT_FALSE(GetWebNameByVersionA("web", out, 64, nullptr, nullptr));
  Bytes image = MakeImage(SampleRecord(7, 4, 2, 9));
  // One bit of byte 12, past the first 8 bytes the CRC is computed after, is enough to fail every
  // name.
  image[12] ^= 1;
  WriteBytes(VerCnf(), image);
  EXPECT_FALSE(GetEventNameByVersionA("evt", out, 64)) << "CRC mismatch";
  // Null folder and file read the same damaged default file.
  EXPECT_FALSE(GetStringByVersionA(VERSION_NAME_USER, "u", out, 64, nullptr, nullptr));
}

TEST_F(NameExports, UnknownKindsAndMissingArgumentsAreRefused) {
  InstallVersion(7, 4);
  const std::u16string folderW = DirW();
  // For each refused kind the outputs must keep what they held before.
  for (WORD kind : {WORD(0), WORD(11), WORD(0xFFFF)}) {
    WCHAR out[16] = u"keep";
    EXPECT_FALSE(GetStringByVersionW(kind, u"base", out, 16, folderW.c_str(), nullptr)) << kind;
    // A refused call writes nothing: the "keep" texts and the 9,9 bytes survive.
    EXPECT_EQ(std::u16string(out), u"keep");
    char outA[16] = "keep";
    EXPECT_FALSE(GetStringByVersionA(kind, "base", outA, 16, nullptr, nullptr)) << kind;
    EXPECT_STREQ(outA, "keep");
    BYTE v[2] = {9, 9};
    EXPECT_FALSE(GetVersionByStringW(kind, u"base 7.4", v)) << kind;
    EXPECT_FALSE(GetVersionByStringA(kind, "base 7.4", v)) << kind;
    EXPECT_EQ(Bytes(v, v + 2), (Bytes{9, 9}));
  }
  WCHAR out[16];
  EXPECT_FALSE(GetEventNameByVersionW(nullptr, out, 16));
  EXPECT_FALSE(GetEventNameByVersionW(u"e", nullptr, 16));
  // Capacity 0 is refused even with a valid base.
  EXPECT_FALSE(GetEventNameByVersionW(u"e", out, 0));
  EXPECT_FALSE(GetFileNameByVersionW(u"f.x", out, 0, nullptr, nullptr));
  // A folder that does not exist fails the call.
  EXPECT_FALSE(GetStringByVersionW(VERSION_NAME_FILE, u"f.x", out, 16, u"/nonexistent", nullptr));
  // The wide buffer is reused as 16 narrow bytes; the call fails because none.cnf is not in the
  // default folder.
  EXPECT_FALSE(GetUserNameByVersionA("u", reinterpret_cast<char*>(out), 16, nullptr, "none.cnf"));
  BYTE v[2];
  EXPECT_FALSE(GetVersionByStringW(VERSION_NAME_SERVICE, nullptr, v));
  EXPECT_FALSE(GetVersionByStringW(VERSION_NAME_SERVICE, u"s 7.4", nullptr));
}

// ---------------------------------------------------------------------------
// The parser on its own: accepted and refused names.

struct ParseCase {
  WORD kind;
  const char* name;  // UTF-8
  // Whether both parsers accept; when false the output must stay untouched.
  bool ok;
  // The expected bytes, ignored when ok is false.
  BYTE major, minor;
};

// Blank-form kinds read the text after the last blank: it needs a point, at most nine characters,
// and each number keeps only its low byte, so 1234 gives 0xD2 (1234 = 4*256 + 210) and 12345678
// gives 0x4E. Digit-form kinds read the digits after the last letter, up to the extension, at most
// nine: the last two are the minor and the rest the major, so 704 gives 7.4 and x123456789 gives
// major 1234567 as its low byte 0x87 and minor 89.
const ParseCase kParseCases[] = {
    // "base major.minor" kinds: the text after the last blank.
    {VERSION_NAME_SERVICE, "ORV Service 7.4", true, 7, 4},
    {VERSION_NAME_EVENT, "Global\\Evt 12.10", true, 12, 10},
    {VERSION_NAME_FOLDER, "Server 7.4.1", true, 7, 4},  // minor from the first point on
    {VERSION_NAME_MUTEX, "m 1234.5", true, 0xD2, 5},    // stored as the low byte
    {VERSION_NAME_WINDOW, "w 12345678.", true, 0x4E, 0},  // nine characters; no minor digits give 0
    {VERSION_NAME_REG_KEY, "k 7.x", true, 7, 0},
    {VERSION_NAME_SERVICE, "NoBlank7.4", false, 0, 0},
    {VERSION_NAME_SERVICE, "Service 74", false, 0, 0},           // no point
    {VERSION_NAME_SERVICE, "Service 123456789.4", false, 0, 0},  // more than nine characters
    {VERSION_NAME_SERVICE, "Service ", false, 0, 0},
    // Digits after the last letter, extension cut off.
    {VERSION_NAME_FILE, "orvsvc704.log", true, 7, 4},
    {VERSION_NAME_FILE, "orvsvc1210.log", true, 12, 10},
    {VERSION_NAME_REG_APP_PATH, "SOFTWARE|App Paths|gantrel704.exe", true, 7, 4},
    {VERSION_NAME_USER, "orvuser700", true, 7, 0},
    {VERSION_NAME_USER, "orvuser", true, 0, 0},        // no digits give 0
    {VERSION_NAME_USER, "704", true, 0, 4},            // no letter: from the second character
    {VERSION_NAME_FILE, "x123456789.log", true, 0x87, 89},   // nine digits
    {VERSION_NAME_FILE, "x1234567890.log", false, 0, 0},     // ten digits
    {VERSION_NAME_USER, "Gr\xc3\xbc\xc3\x9f" "e704", true, 7, 4},
    // Web names: two digits or fewer are the major alone.
    {VERSION_NAME_WEB, "orvweb7", true, 7, 0},
    {VERSION_NAME_WEB, "orvweb12", true, 12, 0},
    {VERSION_NAME_WEB, "orvweb704", true, 7, 4},
    {VERSION_NAME_WEB, "orvweb1234567890", false, 0, 0},
};

class VersionParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VersionParser, AcceptsAndRefusesInBothWidths) {
  const ParseCase& c = GetParam();
  // 0xEE marks bytes the parser did not write; a refused name must leave both.
  BYTE narrow[2] = {0xEE, 0xEE};
  BYTE wide[2] = {0xEE, 0xEE};
  EXPECT_EQ(GetVersionByStringA(c.kind, c.name, narrow), c.ok);
  EXPECT_EQ(GetVersionByStringW(c.kind, U16(c.name).c_str(), wide), c.ok);
  // On refusal both widths must leave their outputs as the 0xEE marks.
  const Bytes expected = c.ok ? Bytes{c.major, c.minor} : Bytes{0xEE, 0xEE};
  EXPECT_EQ(Bytes(narrow, narrow + 2), expected);
  EXPECT_EQ(Bytes(wide, wide + 2), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionParser, ::testing::ValuesIn(kParseCases));

// 259 characters, 260 less the terminator, are accepted; one more is refused, in both widths.
TEST(VersionParserLimits, NamesMustFitIn260Characters) {
  BYTE v[2] = {};
  // 255 letters and " 7.4" make the 259.
  const std::string fits = std::string(259 - 4, 'a') + " 7.4";
  EXPECT_TRUE(GetVersionByStringA(VERSION_NAME_EVENT, fits.c_str(), v));
  EXPECT_TRUE(GetVersionByStringW(VERSION_NAME_EVENT, U16(fits).c_str(), v));
  const std::string tooLong = "a" + fits;
  EXPECT_FALSE(GetVersionByStringA(VERSION_NAME_EVENT, tooLong.c_str(), v));
  EXPECT_FALSE(GetVersionByStringW(VERSION_NAME_EVENT, U16(tooLong).c_str(), v));
}

// The wide parser takes any Unicode letter as the last letter, one given as a surrogate pair
// included, and reads the digits after it.
TEST(VersionParserLimits, WideNamesTakeAnyUnicodeLetter) {
  BYTE v[2] = {};
  ASSERT_TRUE(GetVersionByStringW(VERSION_NAME_USER, u"\u65e5\u672c704", v));
  EXPECT_EQ(Bytes(v, v + 2), (Bytes{7, 4}));
  ASSERT_TRUE(GetVersionByStringW(VERSION_NAME_WEB, u"\u0391\u03b2\U0001D400" u"7", v));  // a letter beyond the BMP
  EXPECT_EQ(Bytes(v, v + 2), (Bytes{7, 0}));
}

}  // namespace
}  // namespace tobrane
