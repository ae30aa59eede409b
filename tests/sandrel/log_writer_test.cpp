// The log exports writing real files in a temporary folder: the bytes of a
// line, rotation, options and their failures, and the include/exclude
// lists of "orvlogcfg.ini".
#include <gtest/gtest.h>
#include <sandrel/sandrel.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "sandrel_test_util.h"

namespace sandreltest {
namespace {

// Fixture for tests that write real log files. TempDir `dir` is declared before `log` and `backup`
// because their initializers use it, so this member order must stay.
class LogWriterTest : public ::testing::Test {
 protected:
  // Removing orvlogcfg.ini and forcing this process to consume a reload means include or exclude
  // lists written by an earlier test no longer apply here.
  void SetUp() override {
    WriteLogConfig({});
    ReloadLogConfig();
  }
  void TearDown() override { WriteLogConfig({}); }

  // Passes both paths as UTF-16. `mask` holds the level bits and `maxSize` is the rotation limit
  // in bytes. Returns false when the library refuses the options.
  bool Open(DWORD mask, DWORD maxSize) {
    return SetEventLoggerOptions(U16(log).c_str(), U16(backup).c_str(), mask, maxSize);
  }
  // DecodeUtf16Le throws on an odd byte count, so only call this when the file holds
  // library-written lines alone.
  std::string LogText() const { return DecodeUtf16Le(ReadBytes(log)); }

  TempDir dir;
  fs::path log = dir / "server.log";
  fs::path backup = dir / "server.bak";
};

// "DD-MM hh:mm:ss.mmm:TTTTTTTT " then the rest of the line.
const std::regex kStamp(R"(^(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)\.(\d\d\d):([0-9A-F]{8}) )");

std::string EncodeUtf16Le(const std::string& utf8) {
  std::string bytes;
  for (char16_t c : plat::ToU16(utf8)) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Checks the time stamp against the clock and the thread id, then the whole
// file byte for byte.
void ExpectSingleLine(const fs::path& file, const SYSTEMTIME& before, const std::string& rest) {
  std::string bytes = ReadBytes(file);
  std::string text = DecodeUtf16Le(bytes);
  // m[0] is the whole stamp including its trailing space; group 7 is the thread id.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, kStamp)) << text;
  int day = std::stoi(m[1]), month = std::stoi(m[2]);
  // Only day and month are compared with the time read before the write; hours, minutes and
  // seconds are only range-checked.
  EXPECT_TRUE(day == before.wDay && month == before.wMonth) << text;
  EXPECT_LT(std::stoi(m[3]), 24);
  EXPECT_LT(std::stoi(m[4]), 60);
  EXPECT_LT(std::stoi(m[5]), 60);
  char tid[9];
  // Zero-padded uppercase hex of this thread's id, because the write ran on the calling thread.
  std::snprintf(tid, sizeof tid, "%08X", GetCurrentThreadId());
  EXPECT_EQ(m[7].str(), tid);
  // No byte-order mark, little-endian units, exactly one line.
  EXPECT_EQ(bytes, EncodeUtf16Le(m[0].str() + rest));
}

// Level 2 is tagged [INFO] and %S takes a wide string in the narrow format. The source path is cut
// to its file name, giving "[dirs.cpp GetAdmnConRootDir:42]". The module is right-aligned to 12
// characters and the tag is padded to 7 characters before a space, hence "[INFO]  root".
TEST_F(LogWriterTest, NarrowLineBytes) {
  ASSERT_TRUE(Open(15, 512000));
  SYSTEMTIME st;
  GetLocalTime(&st);
  ASSERT_TRUE(WriteToLogExA(2, "pellicor.dll", "GetAdmnConRootDir", "c:\\src\\pellicor\\dirs.cpp",
                            42, "root %s has %d entries, %S", "C:\\ORV", 3, u"w\u00e9de"));
  ExpectSingleLine(log, st,
                   "pellicor.dll [INFO]  root C:\\ORV has 3 entries, w\u00e9de "
                   "[dirs.cpp GetAdmnConRootDir:42]\r\n");
}

// Level 12 (bits 4 and 8) is tagged [DEBUG]. In the wide format %s takes a wide string and %hs a
// narrow one. The 11-character module gets one leading pad space, shown after the stamp's own
// space.
TEST_F(LogWriterTest, WideLineBytes) {
  ASSERT_TRUE(Open(15, 512000));
  SYSTEMTIME st;
  GetLocalTime(&st);
  ASSERT_TRUE(WriteToLogExW(12, "tobrane.dll", "GetVersion", "ver.cpp", 7,
                            u"%s=%lu (%hs) %I64d", u"\u00e4x", 4000000000u, "narrow",
                            static_cast<long long>(-5)));
  ExpectSingleLine(log, st,
                   " tobrane.dll [DEBUG] \u00e4x=4000000000 (narrow) -5 [ver.cpp GetVersion:7]\r\n");
}

// Empty module gives 12 pad spaces plus the separator, and the empty message sits between the two
// single spaces before "[ :0]".
TEST_F(LogWriterTest, EmptyNamesAndMessageLeaveEmptyFields) {
  ASSERT_TRUE(Open(15, 512000));
  SYSTEMTIME st;
  GetLocalTime(&st);
  ASSERT_TRUE(WriteToLogExA(1, "", "", "", 0, "%s", ""));
  ExpectSingleLine(log, st, "             [ERROR]  [ :0]\r\n");
}

// Level 0 carries no bit of any mask: only an included module writes it,
// under the warning tag.
TEST_F(LogWriterTest, LevelZeroOnlyForIncludedModule) {
  // The first write returns true yet writes nothing: level 0 matches no mask bit until "mire" is
  // included.
  ASSERT_TRUE(Open(15, 512000));
  ASSERT_TRUE(WriteToLogExA(0, "mirelund.dll", "F", "a.cpp", 1, "not written"));
  WriteLogConfig({"LOG_INCLUDE=mire"});
  ReloadLogConfig();
  ASSERT_TRUE(WriteToLogExA(0, "mirelund.dll", "F", "a.cpp", 2, "written"));
  std::vector<std::string> lines = SplitLines(LogText());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("mirelund.dll [WARN]  written [a.cpp F:2]"), std::string::npos);
}

// Each null argument makes the call fail, and no byte is written for any of the eight calls.
TEST_F(LogWriterTest, MissingPointersAreRefused) {
  ASSERT_TRUE(Open(15, 512000));
  EXPECT_FALSE(WriteToLogExA(1, nullptr, "f", "s", 1, "x"));
  EXPECT_FALSE(WriteToLogExA(1, "m", nullptr, "s", 1, "x"));
  EXPECT_FALSE(WriteToLogExA(1, "m", "f", nullptr, 1, "x"));
  EXPECT_FALSE(WriteToLogExA(1, "m", "f", "s", 1, nullptr));
  EXPECT_FALSE(WriteToLogExW(1, nullptr, "f", "s", 1, u"x"));
  EXPECT_FALSE(WriteToLogExW(1, "m", nullptr, "s", 1, u"x"));
  EXPECT_FALSE(WriteToLogExW(1, "m", "f", nullptr, 1, u"x"));
  EXPECT_FALSE(WriteToLogExW(1, "m", "f", "s", 1, nullptr));
  EXPECT_EQ(ReadBytes(log), "");
}

// The cases are, in order: null log, null backup, zero limit, a 264-character file name (over the
// 260 limit), an over-long backup name, and a log in a missing folder.
TEST_F(LogWriterTest, BadOptionsAreRefusedAndChangeNothing) {
  ASSERT_TRUE(Open(3, 512000));
  std::u16string other = U16(dir / "other.log");
  std::u16string bak = U16(backup);
  std::u16string tooLong = U16(dir / (std::string(260, 'x') + ".log"));
  std::u16string noFolder = U16(dir / "missing" / "x.log");
  struct Case {
    const WCHAR* log;
    const WCHAR* backup;
    DWORD max;
  } cases[] = {{nullptr, bak.c_str(), 100},
               {other.c_str(), nullptr, 100},
               {other.c_str(), bak.c_str(), 0},
               {tooLong.c_str(), bak.c_str(), 100},
               {other.c_str(), tooLong.c_str(), 100},
               {noFolder.c_str(), bak.c_str(), 100}};
  for (const Case& c : cases) EXPECT_FALSE(SetEventLoggerOptions(c.log, c.backup, 15, c.max));

  // The earlier file, mask (3: no debug) and limit (no rotation at 100
  // bytes) are still in force.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteToLogExA(1, "m", "f", "s", i, "kept file"));
  // Mask 3 lacks bit 8, so this debug line is dropped and only the three level-1 lines remain.
  ASSERT_TRUE(WriteToLogExA(8, "m", "f", "s", 9, "debug"));
  std::vector<std::string> lines = SplitLines(LogText());
  // Three lines in one file also shows the refused limit of 100 never took effect; the 512000
  // limit still holds.
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"server.log"});
}

// After switching, the first file keeps only the line written before the new options.
TEST_F(LogWriterTest, LaterOptionsSwitchToTheNewFile) {
  ASSERT_TRUE(Open(15, 512000));
  ASSERT_TRUE(WriteToLogExA(1, "m", "f", "s", 1, "first"));
  fs::path second = dir / "second.log";
  ASSERT_TRUE(SetEventLoggerOptions(U16(second).c_str(), U16(backup).c_str(), 15, 512000));
  ASSERT_TRUE(WriteToLogExA(1, "m", "f", "s", 2, "second"));
  EXPECT_EQ(SplitLines(LogText()).size(), 1u);
  std::string text = DecodeUtf16Le(ReadBytes(second));
  EXPECT_NE(text.find(" second [s f:2]"), std::string::npos);
}

// The lock keeps the lines of concurrent threads whole, rotation included.
TEST_F(LogWriterTest, ConcurrentThreadsWriteWholeLines) {
  // A line here is about 240 bytes in UTF-16, so the 1800 lines far exceed the 20000-byte limit
  // and rotation runs many times while threads write.
  ASSERT_TRUE(Open(15, 20000));
  constexpr int kThreads = 6, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        WriteToLogExW(2, "thread.dll", "Run", "t.cpp", t, u"thread %d line %d %s", t, i,
                      u"some padding text to make the lines longer");
    });
  }
  for (auto& th : threads) th.join();
  // Back-reference \1 requires the number after "Run:" to equal the thread digit, since each
  // thread passes t as the line number. The digit is single because t is below 6.
  const std::regex whole(
      R"(^\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d:[0-9A-F]{8}   thread\.dll \[INFO\]  thread (\d) line (\d+) some padding text to make the lines longer \[t\.cpp Run:\1\]$)");
  size_t total = 0;
  // Only the shape of each surviving line is checked, not count or order, because each rotation
  // discards the older backup.
  for (const fs::path& file : {backup, log}) {
    for (const std::string& line : SplitLines(DecodeUtf16Le(ReadBytes(file)))) {
      EXPECT_TRUE(std::regex_match(line, whole)) << line;
      ++total;
    }
  }
  // Two files hold only the newest lines; each has some, and none is torn.
  EXPECT_GT(total, 0u);
  // Rotation replaces the one backup instead of adding numbered files.
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"server.bak", "server.log"}));
}

// ---- rotation -------------------------------------------------------------

struct RotationCase {
  // Raw bytes written into the log before the options are set; 'E' bytes, not UTF-16 text.
  size_t existingBytes;
  DWORD maxSize;
  bool rotates;
};

void PrintTo(const RotationCase& c, std::ostream* os) {
  *os << c.existingBytes << " bytes, limit " << c.maxSize;
}

class RotationTest : public LogWriterTest, public ::testing::WithParamInterface<RotationCase> {};

// Rotation is decided on the size before the write, as the cases show. 512000 at a 512000 limit
// rotates but 511999 does not. 1002 at a 1000 limit rotates. An empty file at a limit of 1 does
// not rotate, even though the new line exceeds 1 byte.
TEST_P(RotationTest, RotatesOnlyAtTheLimit) {
  const RotationCase& c = GetParam();
  const std::string existing(c.existingBytes, 'E');
  WriteBytes(log, existing);
  WriteBytes(backup, "an older backup");
  ASSERT_TRUE(Open(15, c.maxSize));
  ASSERT_TRUE(WriteToLogExA(1, "m", "f", "s", 1, "new line"));

  std::string bytes = ReadBytes(log);
  // The whole log is decoded only when it rotated; the odd 511999-byte case stays on byte
  // comparisons.
  if (c.rotates) {
    // The old log becomes the backup byte for byte, replacing "an older backup".
    EXPECT_EQ(ReadBytes(backup), existing);
    EXPECT_EQ(SplitLines(DecodeUtf16Le(bytes)).size(), 1u);
  } else {
    EXPECT_EQ(ReadBytes(backup), "an older backup");
    // Without rotation the new line is appended after the untouched existing bytes.
    EXPECT_EQ(bytes.substr(0, existing.size()), existing);
    EXPECT_GT(bytes.size(), existing.size());
  }
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"server.bak", "server.log"}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RotationTest,
                         ::testing::Values(RotationCase{512000, 512000, true},
                                           RotationCase{511999, 512000, false},
                                           RotationCase{1000, 1000, true},
                                           RotationCase{1002, 1000, true},
                                           RotationCase{998, 1000, false},
                                           RotationCase{0, 1, false}));

// Each line here is about 134 bytes, so the log holds two lines and every third write rotates it.
TEST_F(LogWriterTest, EveryRotationKeepsOneBackup) {
  ASSERT_TRUE(Open(15, 200));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(WriteToLogExA(1, "m", "f", "s", i, "line %d", i));
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"server.bak", "server.log"}));
  // Each file got at least one whole line, the newest in the log.
  std::vector<std::string> lines = SplitLines(LogText());
  ASSERT_FALSE(lines.empty());
  // The line with i = 19 is the last written, so it must end the current log.
  EXPECT_NE(lines.back().find(" line 19 [s f:19]"), std::string::npos);
  EXPECT_FALSE(SplitLines(DecodeUtf16Le(ReadBytes(backup))).empty());
}

// The file's LOG_SIZE of 0 switches rotation off and LOG_LEVEL reaches the
// mask; options given later override both again.
TEST_F(LogWriterTest, ConfigFileSetsSizeAndLevel) {
  // Limit 100 and mask 3 (no debug), with 300 bytes already over the limit.
  ASSERT_TRUE(Open(3, 100));
  WriteBytes(log, std::string(300, 'E'));
  WriteLogConfig({"LOG_SIZE=0", "LOG_LEVEL=15"});
  ReloadLogConfig();
  ASSERT_TRUE(WriteToLogExA(8, "m", "f", "s", 1, "debug now"));
  // LOG_SIZE=0 stops rotation even though 300 bytes exceed the limit of 100.
  EXPECT_FALSE(fs::exists(backup));
  // Skipping the 300 'E' bytes, an even count, leaves only UTF-16 to decode.
  EXPECT_NE(DecodeUtf16Le(ReadBytes(log).substr(300)).find("debug now"), std::string::npos);

  // Options given again restore both mask 3 and limit 100 over the file's values.
  ASSERT_TRUE(Open(3, 100));
  ASSERT_TRUE(WriteToLogExA(8, "m", "f", "s", 2, "debug off"));
  ASSERT_TRUE(WriteToLogExA(1, "m", "f", "s", 3, "rotated"));
  EXPECT_TRUE(fs::exists(backup));
  // Only "rotated" is in the new log: the debug line was dropped by mask 3 before the rotation.
  EXPECT_EQ(SplitLines(LogText()).size(), 1u);
}

// ---- include and exclude lists ------------------------------------------

struct FilterCase {
  // Null means the key is absent, while "" writes the key with an empty value; the two differ, as
  // in the "" include case.
  const char* include;  // null: no such key
  const char* exclude;
  DWORD mask;
  const char* module;
  DWORD level;
  bool written;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << "include=" << (c.include ? c.include : "-") << " exclude=" << (c.exclude ? c.exclude : "-")
      << " mask=" << c.mask << " " << c.module << " level " << c.level;
}

class FilterTest : public LogWriterTest, public ::testing::WithParamInterface<FilterCase> {};

// The lists are loaded before Open, and the options do not clear them.
TEST_P(FilterTest, DecidesWhetherTheLineIsWritten) {
  const FilterCase& c = GetParam();
  std::vector<std::string> config;
  if (c.include) config.push_back(std::string("LOG_INCLUDE=") + c.include);
  if (c.exclude) config.push_back(std::string("LOG_EXCLUDE=") + c.exclude);
  WriteLogConfig(config);
  ReloadLogConfig();
  ASSERT_TRUE(Open(c.mask, 512000));
  ASSERT_TRUE(WriteToLogExA(c.level, c.module, "f", "s", 1, "the line"));
  EXPECT_EQ(SplitLines(LogText()).size(), c.written ? 1u : 0u);
}

// Matching ignores case ("PEL" includes pellicor.dll). The mask decides only for a module that is
// neither included nor excluded. An empty LOG_INCLUDE value does not override an exclusion.
INSTANTIATE_TEST_SUITE_P(
    Lists, FilterTest,
    ::testing::Values(
        // No file: the mask alone (3 = error and information).
        FilterCase{nullptr, nullptr, 3, "pellicor.dll", 1, true},
        FilterCase{nullptr, nullptr, 3, "pellicor.dll", 2, true},
        FilterCase{nullptr, nullptr, 3, "pellicor.dll", 4, false},
        FilterCase{nullptr, nullptr, 3, "pellicor.dll", 8, false},
        // An included prefix logs every level, even with mask 0.
        FilterCase{"pel", nullptr, 0, "pellicor.dll", 8, true},
        FilterCase{"PEL", nullptr, 0, "pellicor.dll", 4, true},
        FilterCase{"pel", nullptr, 0, "mirelund.dll", 1, false},
        // An excluded module is silent even for errors; inclusion wins.
        FilterCase{nullptr, "mire", 15, "mirelund.dll", 1, false},
        FilterCase{nullptr, "mire", 15, "pellicor.dll", 1, true},
        FilterCase{"mire", "mire", 0, "mirelund.dll", 8, true},
        FilterCase{"", "mire", 15, "mirelund.dll", 1, false},
        // Empty items (leading, doubled, trailing '*') match every module.
        FilterCase{"*tob", nullptr, 0, "anything.dll", 8, true},
        FilterCase{"a**b", nullptr, 0, "zzz.dll", 8, true},
        FilterCase{nullptr, "tob*", 15, "anything.dll", 1, false},
        FilterCase{"pel", "tob*", 15, "pellicor.dll", 8, true},
        // Over-long items never match by a shortened prefix.
        FilterCase{nullptr, "mirelund.dll.with.a.very.long.name", 15,
                   "mirelund.dll.with.a.very.long-2", 1, true}));

}  // namespace
}  // namespace sandreltest
