// The tool's JSON: texts built by the pretty writer, the value conventions
// (signed 32-bit numbers, identifiers as text, UTF-16 fields of packed
// records), and the one file helper: compact, one line, raw UTF-8, owner
// only, replaced whole, every failure reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "lodestow_policy/jsonfile.h"
#include "lodestow_policy/jsonwrite.h"
#include "lodestow_policy/utf8text.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::ToolLogFile;
namespace fs = orvtest::fs;

// Turns a path into the UTF-16 text that WriteJsonFile takes and that the log messages quote,
// going through its narrow string.
std::u16string W(const fs::path& path) { return plat::ToU16(path.string()); }

// Gives the permission bits of the entry itself. lstat does not follow a link, so a link left in
// place would show its own mode rather than its target's. A failing lstat is recorded as a test
// failure and yields 0 from the zeroed stat.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0);
  return st.st_mode & 0777;
}

#pragma pack(push, 1)
// Packed to one byte, so Name sits at offset 1, an odd address for its two-byte units, like the
// UTF-16 fields of the packed records the exporters read.
struct OddRecord {
  BYTE byFlag;
  WCHAR Name[4];  // at offset 1
  DWORD dwValue;
};
#pragma pack(pop)

// A document holding every kind of value the exporters write.
std::string SampleText() {
  JsonText text;
  JsonWriter writer(text);
  OddRecord record{};
  // With no terminator in the field, the count of 4 passed to WriteWideField below is the only
  // bound on the read.
  std::memcpy(record.Name, u"M\u00fcl\u2713", 8);  // four units, no terminator
  writer.StartObject();
  writer.Key("id");
  // The id goes out as text, so kCompactSample holds "12" quoted, not the number 12.
  WriteIdText(writer, 12);
  writer.Key("name");
  WriteWideField(writer, record.Name, 4);
  writer.Key("guid");
  writer.String("0A1b-\"q\"\\\x01");
  writer.Key("list");
  writer.StartArray();
  // WriteInt32 takes each unsigned value as a signed 32-bit number: 255 and 65535 stay, 2147483648
  // becomes -2147483648 and 4294967295 becomes -1, as kCompactSample expects.
  WriteInt32(writer, static_cast<BYTE>(255));
  WriteInt32(writer, static_cast<WORD>(65535));
  WriteInt32(writer, static_cast<DWORD>(2147483648u));
  WriteInt32(writer, static_cast<DWORD>(4294967295u));
  WriteInt32(writer, -5);
  writer.EndArray();
  writer.Key("empty");
  // An empty array must stay [] in both the pretty and the compact form.
  writer.StartArray();
  writer.EndArray();
  writer.EndObject();
  // GetSize bounds the copy, so the result does not depend on finding a terminator.
  return std::string(text.GetString(), text.GetSize());
}

const char kCompactSample[] =
    "{\"id\":\"12\",\"name\":\"M\xC3\xBCl\xE2\x9C\x93\",\"guid\":\"0A1b-\\\"q\\\"\\\\\\u0001\","
    "\"list\":[255,65535,-2147483648,-1,-5],\"empty\":[]}";

TEST(JsonText, PrettyTextUsesTheValueConventions) {
  std::string text = SampleText();
  // The pretty writer indents by four spaces, puts a space after each colon and writes the id
  // quoted.
  EXPECT_NE(text.find("{\n    \"id\": \"12\",\n    \"name\""), std::string::npos) << text;
  EXPECT_NE(text.find("-2147483648"), std::string::npos);
  EXPECT_NE(text.find("\"M\xC3\xBCl\xE2\x9C\x93\""), std::string::npos) << "raw UTF-8";
  EXPECT_NE(text.find("\"empty\": []"), std::string::npos);
}

// INT32_MIN checks that the most negative value keeps all its digits when written as text.
TEST(JsonText, IdentifiersAndWideFields) {
  struct IdCase {
    int nValue;
    const char* expected;
  } cases[] = {{0, "\"0\""}, {-1, "\"-1\""}, {65535, "\"65535\""}, {INT32_MIN, "\"-2147483648\""}};
  for (const IdCase& c : cases) {
    JsonText text;
    JsonWriter writer(text);
    WriteIdText(writer, c.nValue);
    EXPECT_EQ(std::string(text.GetString()), c.expected);
  }
  OddRecord record{};
  // The third unit is a terminator, so the 'z' in the fourth unit must not appear even though the
  // count allows four units.
  std::memcpy(record.Name, u"ab\0z", 8);
  JsonText text;
  JsonWriter writer(text);
  WriteWideField(writer, record.Name, 4);
  EXPECT_EQ(std::string(text.GetString()), "\"ab\"") << "read up to the terminator";
}

TEST(JsonFile, WritesOneCompactLineWithoutBomOrLineEnd) {
  orvtest::TempFolder folder("lodestow-json");
  // SampleText is pretty-printed; the file must hold exactly its compact form, with no bytes
  // before or after.
  ASSERT_TRUE(WriteJsonFile(W(folder.Path() / "Group.dat"), SampleText()));
  EXPECT_EQ(orvtest::ReadText(folder.Path() / "Group.dat"), kCompactSample);
  // 0600 means read and write for the owner only.
  EXPECT_EQ(ModeOf(folder.Path() / "Group.dat"), 0600u);
  // Exactly one entry must remain in the folder, so nothing WriteJsonFile wrote on the way may be
  // left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1)
      << "no temporary file stays";
}

TEST(JsonFile, ReplacesAnOldFileWholeAndNeverFollowsALink) {
  orvtest::TempFolder folder("lodestow-json");
  const fs::path file = folder.Path() / "Device.dat";
  // The old file is 5000 bytes long, so any of it surviving past the short new text would show up.
  orvtest::WriteText(file, std::string(5000, 'o'));
  // The old mode is 0744; the rewritten file must still be 0600, so the old mode is not carried
  // over.
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  // A stale .part file beside the target must neither block the write nor remain after it.
  orvtest::WriteText(folder.Path() / "Device.dat.part", "stale");
  ASSERT_TRUE(WriteJsonFile(W(file), "[1, 2]"));
  EXPECT_EQ(orvtest::ReadText(file), "[1,2]");
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_FALSE(fs::exists(folder.Path() / "Device.dat.part"));

  const fs::path elsewhere = folder.Path() / "elsewhere.txt";
  orvtest::WriteText(elsewhere, "keep");
  // Custapp.dat is a link to elsewhere.txt. The write must put a regular file in place of the link
  // itself and leave the target's text as it was.
  fs::create_symlink(elsewhere, folder.Path() / "Custapp.dat");
  ASSERT_TRUE(WriteJsonFile(W(folder.Path() / "Custapp.dat"), "{}"));
  EXPECT_EQ(orvtest::ReadText(elsewhere), "keep");
  EXPECT_FALSE(fs::is_symlink(folder.Path() / "Custapp.dat"));
  EXPECT_EQ(orvtest::ReadText(folder.Path() / "Custapp.dat"), "{}");
}

// Ill-formed sequences become one U+FFFD for each maximal part that could
// begin a character; well-formed text, ASCII and 4-byte characters, stays.
TEST(Utf8Text, IllFormedBytesAreReplaced) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } const cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80", "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"M\xFCller", "M" + R + "ller"},                      // Latin-1
      {"\x80\xBF", R + R},                                  // lone continuation bytes
      {"\xC0\xAF", R + R},                                  // overlong '/'
      {"\xE0\x80\xAF", R + R + R},                          // overlong 3-byte form
      {"\xED\xA0\x80", R + R + R},                          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},                  // above U+10FFFF
      {"\xE2\x82", R},                                      // cut at the end
      {"\xE2\x82x", R + "x"},                               // cut before ASCII
      {"\xF0\x9F\x98", R},                                  // 4-byte form cut
      {"a\xFF" "b\xFE" "c", "a" + R + "b" + R + "c"},
      {std::string("nul\0in", 6), std::string("nul\0in", 6)},
  };
  // Each case checks three things: the repaired text, that IsValidUtf8 accepts exactly the inputs
  // that come back unchanged, and that repaired text always passes. A valid lead byte cut short
  // gives one replacement, while in an overlong or surrogate form no prefix can begin a character,
  // so each byte gives its own. The NUL case shows that the whole length is read, not text up to a
  // terminator.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ValidUtf8(c.in), c.out);
    EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
    EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.in)));
  }
}

TEST(JsonFile, NarrowTextsThatAreNotUtf8AreReplacedInTheFile) {
  ToolLogFile log;
  orvtest::TempFolder folder("lodestow-json");
  const fs::path file = folder.Path() / "Device.dat";
  // Each of the three bytes after "USB " is ill-formed on its own and gets its own replacement.
  // The well-formed value of "n" is kept, and the write still succeeds.
  ASSERT_TRUE(WriteJsonFile(W(file), "[{\"dvnm\": \"USB \xE4\xF6\xFC\", \"n\": \"\xC3\xA4\"}]"));
  EXPECT_EQ(orvtest::ReadText(file),
            "[{\"dvnm\":\"USB \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\",\"n\":\"\xC3\xA4\"}]");
  // Exactly one line is logged, and it names the file in the UTF-16 form that was passed in.
  EXPECT_EQ(log.Messages(u"WriteJsonFile"),
            std::vector<std::u16string>{u"Bytes that are not UTF-8 replaced in " + W(file) + u"."});
}

TEST(JsonFile, TextsThatDoNotParseWriteNothing) {
  ToolLogFile log;
  orvtest::TempFolder folder("lodestow-json");
  const fs::path file = folder.Path() / "Client.dat";
  // The file starts as [0]; every failed write below must leave it untouched.
  orvtest::WriteText(file, "[0]");
  // Empty text, an unclosed object, trailing text, a trailing comma and a missing colon: each must
  // fail and log one line.
  for (const char* text : {"", "{", "{} x", "[1,]", "{\"a\" 1}"}) {
    EXPECT_FALSE(WriteJsonFile(W(file), text)) << text;
    EXPECT_EQ(orvtest::ReadText(file), "[0]") << text;
  }
  const std::vector<std::u16string> lines = log.Messages(u"WriteJsonFile");
  ASSERT_EQ(lines.size(), 5u);
  // Only the prefix is checked: the line for "{" must report offset 1, and the parser's own words
  // after it are left open.
  EXPECT_EQ(lines[1].rfind(u"Json of " + W(file) + u" does not parse at offset 1: ", 0), 0u)
      << plat::ToUtf8(lines[1]);
}

TEST(JsonFile, FilesThatCannotBeCreatedOrWrittenAreReported) {
  ToolLogFile log;
  orvtest::TempFolder folder("lodestow-json");
  const fs::path missing = folder.Path() / "Export" / "Group.dat";
  // The parent folder Export does not exist, so creating the file fails.
  EXPECT_FALSE(WriteJsonFile(W(missing), "[]"));
  EXPECT_FALSE(fs::exists(missing.parent_path())) << "the folder is never created";

  // A folder in the file's place cannot be replaced by the file.
  const fs::path occupied = folder.Path() / "Policy";
  fs::create_directory(occupied);
  orvtest::WriteText(occupied / "inside", "x");
  // A non-empty folder stands at the target path. This failure is logged as Cannot write, not
  // Cannot create, and no Policy.part may be left behind.
  EXPECT_FALSE(WriteJsonFile(W(occupied), "[]"));
  EXPECT_EQ(orvtest::ReadText(occupied / "inside"), "x");
  EXPECT_FALSE(fs::exists(folder.Path() / "Policy.part"));

  const std::vector<std::u16string> lines = log.Messages(u"WriteJsonFile");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], u"Cannot create " + W(missing) + u". Error(3)");
  // Only the prefix is compared, because the error code of this failure is left open.
  EXPECT_EQ(lines[1].rfind(u"Cannot write " + W(occupied) + u". Error(", 0), 0u);
}

}  // namespace
