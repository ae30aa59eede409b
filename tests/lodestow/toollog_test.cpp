// The tool's log file: the bytes of a line, the levels written, the
// function name, the message limit, the missing folder, the setting, and
// whole lines from several threads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "tool_log_fixture.h"

namespace {

using lodestow_test::ToolLogFile;
namespace fs = orvtest::fs;

// UTF-8 form for gtest messages and std::regex, which work on narrow strings.
std::string Narrow(const std::u16string& text) { return plat::ToUtf8(text); }

// Expected stamp: day, month, year % 100, hour, minute, second, each two digits, then a space: 8 +
// 1 + 8 + 1 = 18 units, matching substr(0, 18) below.
std::u16string Stamp(const SYSTEMTIME& st) {
  return plat::Format(u"%02u-%02u-%02u %02u:%02u:%02u ", st.wDay, st.wMonth, st.wYear % 100,
                      st.wHour, st.wMinute, st.wSecond);
}

TEST(ToolLogLine, BytesFollowTheLayout) {
  ToolLogFile file;
  SYSTEMTIME before, after;
  // The time is read before and after the write, so the stamp matches one of the two even if a
  // second ticks over in between.
  GetLocalTime(&before);
  CToolLog(u"GetPolicyJsonById").Write(TOOLLOG_PROGRESS, u"wszJsonExpFile:%s Error(%d)",
                                       u"Policy/M\u00fcller.dat", -5);
  GetLocalTime(&after);

  const std::string bytes = file.Bytes();
  ASSERT_GE(bytes.size(), 4u);
  // An even byte count, because the file holds UTF-16 code units only.
  EXPECT_EQ(bytes.size() % 2, 0u);
  EXPECT_NE(bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << "no byte-order mark";
  // Little-endian units: the date's first digit, then its high byte 0.
  EXPECT_EQ(bytes[1], '\0');
  // The line ends in CR LF as little-endian UTF-16: each character is followed by a zero byte.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));

  const std::u16string line = orvtest::ReadUtf16Text(file.Path());
  const std::u16string stamp = line.substr(0, 18);
  EXPECT_TRUE(stamp == Stamp(before) || stamp == Stamp(after)) << Narrow(stamp);
  EXPECT_TRUE(std::regex_match(Narrow(stamp), std::regex(R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d )")));
  // After the stamp: process id in at least five decimal digits, thread id as eight uppercase hex
  // digits, the fixed program name, the function name, then the formatted message.
  const std::u16string rest =
      plat::Format(u"%05lu %08X lodestow.exe ", GetCurrentProcessId(), GetCurrentThreadId()) +
      u"GetPolicyJsonById wszJsonExpFile:Policy/M\u00fcller.dat Error(-5)\r\n";
  EXPECT_EQ(Narrow(line.substr(18)), Narrow(rest));
}

// One level passed to Write and whether a line should appear for it.
struct LevelCase {
  DWORD dwLevel;
  bool bWritten;
};

class ToolLogLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ToolLogLevels, OnlyLevelsWithBitZeroOrOneAreWritten) {
  ToolLogFile file;
  CToolLog(u"Levels").Write(GetParam().dwLevel, u"level %lu", GetParam().dwLevel);
  EXPECT_EQ(file.Exists(), GetParam().bWritten);
  if (GetParam().bWritten) {
    EXPECT_EQ(file.Messages(u"Levels"),
              std::vector<std::u16string>{plat::Format(u"level %lu", GetParam().dwLevel)});
  }
}

// 1, 2, 3 and 6 each have bit 0 or bit 1 set and are written; 4, 8, 12 and 0 have neither, for
// example 12 = 0b1100.
INSTANTIATE_TEST_SUITE_P(Table, ToolLogLevels,
                         ::testing::Values(LevelCase{1, true}, LevelCase{2, true},
                                           LevelCase{3, true}, LevelCase{6, true},
                                           LevelCase{4, false}, LevelCase{8, false},
                                           LevelCase{12, false}, LevelCase{0, false}));

TEST(ToolLogLine, NamesAndNullFormats) {
  ToolLogFile file;
  // A null function name is logged as "UNKNOWN", and a null format writes no line at all.
  CToolLog unnamed(nullptr);
  unnamed.Write(TOOLLOG_ERROR, u"first");
  unnamed.Write(TOOLLOG_PROGRESS, u"second");
  unnamed.Write(TOOLLOG_ERROR, nullptr);
  EXPECT_EQ(file.Messages(u"UNKNOWN"), (std::vector<std::u16string>{u"first", u"second"}));

  const std::u16string longName(300, u'f');
  CToolLog(longName.c_str()).Write(TOOLLOG_ERROR, u"cut");
  // The 300-character name appears cut to its first 259 characters.
  EXPECT_EQ(file.Messages(longName.substr(0, 259)), std::vector<std::u16string>{u"cut"});
  // Three lines: the two unnamed writes and the cut-name write; the null format added none.
  EXPECT_EQ(file.Lines().size(), 3u);
}

TEST(ToolLogLine, MessagesOfUpTo1023CharactersAreWrittenWhole) {
  ToolLogFile file;
  CToolLog log(u"Limit");
  // 1023 characters fit. The 1024-character text, and 1023 plus "!" (also 1024), are each replaced
  // by "INSUFFICIENT BUFFER.".
  const std::u16string fits(1023, u'x'), tooLong(1024, u'y');
  log.Write(TOOLLOG_ERROR, u"%s", fits.c_str());
  log.Write(TOOLLOG_ERROR, u"%s", tooLong.c_str());
  log.Write(TOOLLOG_ERROR, u"%s!", fits.c_str());
  EXPECT_EQ(file.Messages(u"Limit"),
            (std::vector<std::u16string>{fits, u"INSUFFICIENT BUFFER.", u"INSUFFICIENT BUFFER."}));
}

TEST(ToolLogFile, AMissingFolderDropsTheLineAndIsNotCreated) {
  orvtest::TempFolder base("lodestow-nolog");
  const fs::path missing = base.Path() / "logs";
  orvtest::ScopedEnv env(ORV_LODESTOW_LOG_ENV, (missing / "lodestow.log").string());
  CToolLog(u"Missing").Write(TOOLLOG_ERROR, u"dropped");
  // The logger does not create missing directories; the line is simply lost.
  EXPECT_FALSE(fs::exists(missing));
}

TEST(ToolLogFile, LinesAreAppendedToAFileOnlyItsOwnerMayRead) {
  ToolLogFile file;
  // A line "e" already in the file, in UTF-16LE with CR LF; later writes must append after it, not
  // overwrite it.
  orvtest::WriteText(file.Path(), std::string("e\0\r\0\n\0", 6));
  CToolLog(u"Append").Write(TOOLLOG_ERROR, u"one");
  CToolLog(u"Append").Write(TOOLLOG_ERROR, u"two");
  EXPECT_EQ(file.Lines().front(), u"e");
  EXPECT_EQ(file.Messages(u"Append"), (std::vector<std::u16string>{u"one", u"two"}));

  fs::remove(file.Path());
  // With umask 0 the checked mode is exactly what the logger requests, 0600, and not a value
  // masked by the process umask.
  const mode_t old = umask(0);
  CToolLog(u"Append").Write(TOOLLOG_ERROR, u"new file");
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(file.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ToolLogFile, TheSettingNamesTheFile) {
  {
    orvtest::ScopedEnv unset(ORV_LODESTOW_LOG_ENV, nullptr);
    // u"" followed by the macro's literal makes a UTF-16 literal out of the narrow default path.
    EXPECT_EQ(GetToolLogPath(), u"" ORV_LODESTOW_LOG_DEFAULT);
  }
  {
    orvtest::ScopedEnv empty(ORV_LODESTOW_LOG_ENV, "");
    EXPECT_EQ(GetToolLogPath(), u"" ORV_LODESTOW_LOG_DEFAULT);
  }
  // A path that does not fit is refused, never cut into another name.
  orvtest::TempFolder base("lodestow-longlog");
  // A 260-character file name alone is too long for the path buffer, so the path is rejected
  // whole.
  const std::string longPath = (base.Path() / std::string(260, 'l')).string();
  orvtest::ScopedEnv tooLong(ORV_LODESTOW_LOG_ENV, longPath);
  EXPECT_EQ(GetToolLogPath(), u"");
  CToolLog(u"Long").Write(TOOLLOG_ERROR, u"dropped");
  // Nothing was created under base, so the rejected path did not fall back to some other file.
  EXPECT_TRUE(fs::is_empty(base.Path()));
}

// The file size limit cuts the message short: the line then gets no "\r\n".
TEST(ToolLogFile, AMessageCutShortEndsWithoutLineEnd) {
  ToolLogFile file;
  CToolLog(u"Cut").Write(TOOLLOG_ERROR, u"whole");
  // The file's byte size after one line. header is that line minus "whole" (5 units), so it is the
  // prefix the next line will repeat.
  const rlim_t size = fs::file_size(file.Path());
  const std::u16string header = file.Lines().front().substr(0, file.Lines().front().size() - 5);

  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  // SIGXFSZ is ignored, so exceeding the size limit makes the write come up short instead of
  // killing the test process.
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // header.size() * 2 turns UTF-16 units into bytes; the extra 6 bytes allow exactly 3 two-byte
  // units.
  limit.rlim_cur = size + header.size() * 2 + 6;  // three units of the message
  setrlimit(RLIMIT_FSIZE, &limit);
  CToolLog(u"Cut").Write(TOOLLOG_ERROR, u"message");
  // The limit and handler are restored before the checks, so later writes and other tests are not
  // capped.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);

  const std::vector<std::u16string> messages = file.Messages(u"Cut");
  EXPECT_EQ(messages, (std::vector<std::u16string>{u"whole", u"mes"}));
  const std::string bytes = file.Bytes();
  EXPECT_NE(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
}

TEST(ToolLogFile, LinesOfSeveralThreadsStayWhole) {
  ToolLogFile file;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      CToolLog log(u"Thread");
      for (int i = 0; i < 50; ++i) log.Write(TOOLLOG_PROGRESS, u"thread %d line %d", t, i);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::u16string> lines = file.Lines();
  // 4 threads × 50 lines = 200. A line matches the full pattern only if no other thread's write
  // was interleaved into it.
  ASSERT_EQ(lines.size(), 200u);
  const std::regex whole(R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d \d{5,} [0-9A-F]{8} lodestow\.exe )"
                         R"(Thread thread \d line \d+)");
  for (const std::u16string& line : lines) EXPECT_TRUE(std::regex_match(Narrow(line), whole));
}

// Each line carries the ids of the thread and process that wrote it, also
// in a child forked after the parent has written.
TEST(ToolLogFile, LinesCarryTheirWritersIds) {
  ToolLogFile file;
  // Builds the text that should follow a line's 18-unit stamp for the given ids.
  const auto ids = [](DWORD dwProcess, DWORD dwThread) {
    return Narrow(plat::Format(u"%05lu %08X lodestow.exe Ids ", dwProcess, dwThread));
  };
  CToolLog(u"Ids").Write(TOOLLOG_PROGRESS, u"parent");
  DWORD dwOther = 0;
  std::thread other([&dwOther] {
    dwOther = GetCurrentThreadId();
    CToolLog(u"Ids").Write(TOOLLOG_PROGRESS, u"thread");
  });
  other.join();
  const pid_t child = fork();
  if (child == 0) {
    CToolLog(u"Ids").Write(TOOLLOG_PROGRESS, u"child");
    // _exit ends the child at once, so it does not return into the test body and repeat the
    // assertions or the fixture cleanup.
    _exit(0);
  }
  ASSERT_GT(child, 0);
  int nStatus = 1;
  ASSERT_EQ(waitpid(child, &nStatus, 0), child);
  const DWORD dwChild = static_cast<DWORD>(child);
  const std::vector<std::u16string> lines = file.Lines();
  ASSERT_EQ(lines.size(), 3u);
  const std::string strParent = ids(GetCurrentProcessId(), GetCurrentThreadId()) + "parent";
  const std::string strThread = ids(GetCurrentProcessId(), dwOther) + "thread";
  // The child's line must carry the child's own pid for both ids, not the ids the parent had when
  // it last wrote.
  const std::string strChild = ids(dwChild, dwChild) + "child";
  EXPECT_EQ(Narrow(lines[0]).substr(18), strParent);
  EXPECT_EQ(Narrow(lines[1]).substr(18), strThread);
  EXPECT_EQ(Narrow(lines[2]).substr(18), strChild);
}

}  // namespace
