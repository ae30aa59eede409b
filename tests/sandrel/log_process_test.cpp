// Two real processes: the test and a child that loads the shared library.
// They share the level mask and the reload event (ORV_RUNTIME_DIR of the
// test) and read the same "orvlogcfg.ini" (ORV_MODULE_DIR).
#include <gtest/gtest.h>
#include <sandrel/sandrel.h>

#include <cstdlib>
#include <string>

#include "sandrel_test_util.h"

namespace sandreltest {
namespace {

class LogProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteLogConfig({});
    ReloadLogConfig();
    ASSERT_TRUE(SetEventLoggerOptions(U16(log).c_str(), U16(dir / "test.bak").c_str(), 3, 512000));
  }
  void TearDown() override { WriteLogConfig({}); }

  std::vector<std::string> ChildOpen(DWORD mask) {
    return {"open", childLog.string(), (dir / "child.bak").string(), std::to_string(mask),
            "512000"};
  }
  static std::vector<std::string> Then(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  static std::string Text(const fs::path& file) {
    return fs::exists(file) ? DecodeUtf16Le(ReadBytes(file)) : "";
  }
  static bool Has(const std::string& text, const std::string& message) {
    return text.find(" " + message + " [") != std::string::npos;
  }

  TempDir dir;
  fs::path log = dir / "test.log";
  fs::path childLog = dir / "child.log";
};

// A named event of the test, made before the child opens it.
class TestEvent {
 public:
  explicit TestEvent(const std::string& name)
      : m_name(name), m_event(CreateEventW(nullptr, TRUE, FALSE, plat::ToU16(name).c_str())) {}
  const std::string& name() const { return m_name; }
  bool Wait() const { return WaitForSingleObject(m_event.get(), 30000) == WAIT_OBJECT_0; }
  void Set() const { SetEvent(m_event.get()); }

 private:
  std::string m_name;
  plat::UniqueHandle m_event;
};

// Callers bind the exports by ordinal; the shared library's ordinals 1-4
// are the four exports, and its mask is the one this process shares.
TEST_F(LogProcessTest, SharedLibraryExportsTheOrdinals) {
  plat::UniqueModule library(LoadLibraryW(u"sandrel.dll"));
  ASSERT_TRUE(library);
  const char* names[] = {"SetEventLoggerOptions", "WriteToLogExA", "WriteToLogExW",
                         "ResetLogLevelAndLogSize"};
  for (int ordinal = 1; ordinal <= 4; ++ordinal) {
    FARPROC byOrdinal = GetProcAddress(library.get(), MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(byOrdinal, nullptr) << ordinal;
    EXPECT_EQ(byOrdinal, GetProcAddress(library.get(), names[ordinal - 1])) << ordinal;
  }
  EXPECT_EQ(GetProcAddress(library.get(), MAKEINTRESOURCEA(5)), nullptr);

  auto reset = reinterpret_cast<bool (*)(DWORD, DWORD)>(
      reinterpret_cast<void (*)()>(GetProcAddress(library.get(), MAKEINTRESOURCEA(4))));
  ASSERT_NE(reset, nullptr);
  EXPECT_TRUE(reset(8, 0));
  ASSERT_TRUE(WriteToLogExA(8, "parent.dll", "f", "s", 1, "debug-by-ordinal"));
  EXPECT_TRUE(Has(Text(log), "debug-by-ordinal"));
}

TEST_F(LogProcessTest, MaskSetInTheChildReachesThisProcess) {
  ASSERT_EQ(RunLogChild({"reset", "8"}), 0);
  ASSERT_TRUE(WriteToLogExA(8, "parent.dll", "f", "s", 1, "debug-after-child"));
  ASSERT_TRUE(WriteToLogExA(1, "parent.dll", "f", "s", 2, "error-after-child"));
  std::string text = Text(log);
  EXPECT_TRUE(Has(text, "debug-after-child")) << text;
  EXPECT_FALSE(Has(text, "error-after-child")) << text;
}

TEST_F(LogProcessTest, MaskSetHereReachesTheRunningChild) {
  TestEvent ready("sandrel-test-ready"), go("sandrel-test-go");
  int pid = SpawnLogChild(Then(ChildOpen(1), {"hold", ready.name(), go.name(), "log", "8",
                                              "child.dll", "debug-after-go", "log", "1",
                                              "child.dll", "error-after-go"}));
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ready.Wait());
  ResetLogLevelAndLogSize(8, 0);
  go.Set();
  ASSERT_EQ(WaitLogChild(pid), 0);
  std::string text = Text(childLog);
  EXPECT_TRUE(Has(text, "debug-after-go")) << text;
  EXPECT_FALSE(Has(text, "error-after-go")) << text;
}

// The first process of a machine finds the mask at 3. The child is alone in
// a fresh runtime folder; while it holds, this test maps the same value.
TEST_F(LogProcessTest, FirstProcessFindsTheInitialMask) {
  TempDir runtime;
  const char* ownRuntime = std::getenv("ORV_RUNTIME_DIR");
  std::string savedRuntime = ownRuntime ? ownRuntime : "";
  setenv("ORV_RUNTIME_DIR", runtime.path().c_str(), 1);
  {
    TestEvent ready("ready"), go("go");
    int pid = SpawnLogChild({"hold", ready.name(), go.name()});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ready.Wait());
    std::atomic<DWORD>* mask = plat::MapSharedDword(".ORV_Log", 99);
    EXPECT_EQ(mask->load(), 3u);
    plat::UnmapSharedDword(mask);
    go.Set();
    EXPECT_EQ(WaitLogChild(pid), 0);
  }
  if (ownRuntime) setenv("ORV_RUNTIME_DIR", savedRuntime.c_str(), 1);
  else unsetenv("ORV_RUNTIME_DIR");
}

TEST_F(LogProcessTest, LinesBeforeTheOptionsAreDroppedWithSuccess) {
  ASSERT_EQ(RunLogChild(Then({"log", "1", "child.dll", "too-early"},
                             Then(ChildOpen(15), {"log", "1", "child.dll", "in-time"}))),
            0);
  std::vector<std::string> lines = SplitLines(Text(childLog));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Has(lines[0], "in-time"));
}

// A signal is consumed by the first process that polls after it: that
// process re-reads the file; this one, polling after the reset, keeps its
// old lists, but the mask from LOG_LEVEL reaches it all the same.
TEST_F(LogProcessTest, SignalledReloadIsConsumedByTheFirstPoller) {
  WriteLogConfig({"LOG_EXCLUDE=noisy", "LOG_LEVEL=15"});
  SignalReload();
  // The child's first log call makes its event and reads the file; its
  // second polls the still signalled event and consumes it.
  ASSERT_EQ(RunLogChild(Then(ChildOpen(3), {"log", "1", "noisy.dll", "child-first", "log", "1",
                                            "noisy.dll", "child-second", "log", "8", "child.dll",
                                            "child-debug"})),
            0);
  EXPECT_FALSE(IsReloadSignalled());

  ASSERT_TRUE(WriteToLogExA(1, "noisy.dll", "f", "s", 1, "parent-noisy"));
  ASSERT_TRUE(WriteToLogExA(8, "parent.dll", "f", "s", 2, "parent-debug"));
  std::string parent = Text(log);
  EXPECT_TRUE(Has(parent, "parent-noisy")) << "the old lists were kept";
  EXPECT_TRUE(Has(parent, "parent-debug")) << "LOG_LEVEL reached this process";

  std::string child = Text(childLog);
  EXPECT_FALSE(Has(child, "child-first"));
  EXPECT_FALSE(Has(child, "child-second"));
  EXPECT_TRUE(Has(child, "child-debug"));

  // Signalled again, this process is the first to poll and re-reads.
  SignalReload();
  ASSERT_TRUE(WriteToLogExA(1, "noisy.dll", "f", "s", 3, "parent-noisy-again"));
  EXPECT_FALSE(IsReloadSignalled());
  EXPECT_FALSE(Has(Text(log), "parent-noisy-again"));
}

}  // namespace
}  // namespace sandreltest
