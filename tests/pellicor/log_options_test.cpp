// The log-option setters drive the real event log library: lines written
// afterwards land in the configured file, filtered by the configured mask.
#include <sandrel/sandrel.h>

#include "pellicor_env.h"

namespace pellicor_test {
namespace {

// Each test rewrites acasconf.ini, calls a setter, and then probes the real log library to see
// which file it now writes and which levels pass.
class LogOptionsTest : public PellicorTest {
 protected:
  // Replaces the whole file with this one section, so keys from an earlier case never carry over
  // into the next one.
  void WriteSection(const char* section,
                    const std::vector<std::pair<const char*, std::string>>& keys) {
    std::string text = std::string("[") + section + "]\n";
    for (const auto& [key, value] : keys) text += std::string(key) + "=" + value + "\n";
    WriteText(Config() / "acasconf.ini", text);
  }

  // Every configured log file name is looked up in the eventlog folder under the test root.
  fs::path EventLog(const char* file) const { return root_ / "eventlog" / file; }

  // Writes one line a level and tells which levels reached the file.
  DWORD ProbeMask(const fs::path& file) {
    // Each level is written as its own line, so a line that is missing from the file shows exactly
    // which level the mask filtered out.
    static const DWORD kLevels[] = {ORV_LOG_ERROR, ORV_LOG_INFO, ORV_LOG_WARN, ORV_LOG_DEBUG};
    std::string tags[4];
    for (int i = 0; i < 4; ++i) {
      // The counter keeps growing for the whole fixture, so old lines left in the same file can't
      // match. For example, the third probe tags its error line "probe-9-level-" followed by the
      // ORV_LOG_ERROR value.
      tags[i] = "probe-" + std::to_string(++probe_) + "-level-" + std::to_string(kLevels[i]);
      WriteToLogExA(kLevels[i], "pellicor_test", "ProbeMask", "log_options_test", __LINE__, "%s",
                    tags[i].c_str());
    }
    // The file is read as UTF-16, so each tag is converted with U16 before it is searched for.
    const std::u16string text = orvtest::ReadUtf16Text(file);
    DWORD mask = 0;
    for (int i = 0; i < 4; ++i) {
      if (text.find(U16(tags[i])) != std::u16string::npos) mask |= kLevels[i];
    }
    return mask;
  }

  // Never reset within a test, which keeps tags unique across repeated probes of one file.
  int probe_ = 0;
};

TEST_F(LogOptionsTest, WithoutASectionTheDefaultsReachTheLogLibrary) {
  WriteText(Config() / "acasconf.ini", "");
  ASSERT_TRUE(SetAdmnConAdmnSrvLogOptions());
  // With an empty file, the defaults are error and warn only, written to gantrel.log.
  EXPECT_EQ(ProbeMask(EventLog("gantrel.log")), ORV_LOG_ERROR | ORV_LOG_WARN);
}

TEST_F(LogOptionsTest, EachSetterUsesItsOwnSectionAndDefaultFile) {
  struct SetterCase {
    bool (*fn)();
    const char* section;
    const char* defaultFile;
  } cases[] = {
      {SetAdmnConAdmnSrvLogOptions, "ADMIN_CONSOLE_LOG_SECTION", "gantrel.log"},
      {SetAdmnConWebConLogOptions, "WEB_CONSOLE_LOG_SECTION", "websrvc.log"},
      {SetORVRemoteInstallLogOptions, "ORV_REMOTE_INSTALL_LOG_SECTION", "rminst.log"},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.section);
    WriteText(Config() / "acasconf.ini", "");
    ASSERT_TRUE(c.fn());
    // Without the section, each setter falls back to its own default file name; with it, the named
    // file and the added info level take effect.
    EXPECT_EQ(ProbeMask(EventLog(c.defaultFile)), ORV_LOG_ERROR | ORV_LOG_WARN);

    WriteSection(c.section, {{"logfile", "own.txt"}, {"logtracelevel_info", "1"}});
    ASSERT_TRUE(c.fn());
    EXPECT_EQ(ProbeMask(EventLog("own.txt")), ORV_LOG_ERROR | ORV_LOG_WARN | ORV_LOG_INFO);
  }
}

// Each level key is tried missing, empty, "1", "0", "yes" and "11". Only exactly "1" turns a level
// on, and any other written value turns it off, even for error and warn, which are on by default.
TEST_F(LogOptionsTest, EveryLevelKeyMissingEmptyAndSet) {
  struct LevelCase {
    const char* key;
    DWORD bit;
    bool onByDefault;
  } cases[] = {
      {"logtracelevel_error", ORV_LOG_ERROR, true},
      {"logtracelevel_warn", ORV_LOG_WARN, true},
      {"logtracelevel_debug", ORV_LOG_DEBUG, false},
      {"logtracelevel_info", ORV_LOG_INFO, false},
  };
  const DWORD defaults = ORV_LOG_ERROR | ORV_LOG_WARN;
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.key);
    // Worked example: for logtracelevel_debug, on is ERROR|WARN|DEBUG and off stays ERROR|WARN;
    // for logtracelevel_error, off leaves only WARN.
    const DWORD on = defaults | c.bit;
    const DWORD off = defaults & ~c.bit;
    const DWORD byDefault = c.onByDefault ? on : off;
    const std::pair<const char*, DWORD> values[] = {
        {nullptr, byDefault}, {"", byDefault}, {"1", on}, {"0", off}, {"yes", off}, {"11", off}};
    for (const auto& [value, mask] : values) {
      SCOPED_TRACE(value ? value : "(missing)");
      std::vector<std::pair<const char*, std::string>> keys = {{"logfile", "levels.log"}};
      if (value) keys.push_back({c.key, value});
      WriteSection("ADMIN_CONSOLE_LOG_SECTION", keys);
      ASSERT_TRUE(SetAdmnConAdmnSrvLogOptions());
      EXPECT_EQ(ProbeMask(EventLog("levels.log")), mask);
    }
  }
}

TEST_F(LogOptionsTest, EmptyValuesGiveTheDefaults) {
  WriteSection("ADMIN_CONSOLE_LOG_SECTION", {{"logfile", ""},
                                             {"logfilesize", ""},
                                             {"logtracelevel_error", ""},
                                             {"logtracelevel_warn", ""},
                                             {"logtracelevel_debug", ""},
                                             {"logtracelevel_info", ""}});
  ASSERT_TRUE(SetAdmnConAdmnSrvLogOptions());
  EXPECT_EQ(ProbeMask(EventLog("gantrel.log")), ORV_LOG_ERROR | ORV_LOG_WARN);
}

// The backup name swaps the part after the last point for ".bak", so "my.trace.log" gives
// "my.trace.bak". A name without a point uses the section's fixed backup name.
TEST_F(LogOptionsTest, RotationUsesTheBackupNameMadeFromTheLogFile) {
  struct BackupCase {
    const char* logfile;
    const char* backup;
  } cases[] = {
      {"trace.txt", "trace.bak"},
      {"my.trace.log", "my.trace.bak"},
      {"trace", "gantrel.bak"},  // no point: the section's fixed name
  };
  for (const BackupCase& c : cases) {
    SCOPED_TRACE(c.logfile);
    // A small logfilesize, so that a few probe lines are enough to exceed it and force a rotation.
    WriteSection("ADMIN_CONSOLE_LOG_SECTION", {{"logfile", c.logfile}, {"logfilesize", "400"}});
    ASSERT_TRUE(SetAdmnConAdmnSrvLogOptions());
    // Stops as soon as the backup appears and after at most 20 lines, so a rotation that never
    // happens ends the loop instead of hanging it.
    for (int i = 0; i < 20 && !fs::exists(EventLog(c.backup)); ++i) {
      WriteToLogExA(ORV_LOG_ERROR, "pellicor_test", "Rotation", "log_options_test", __LINE__,
                    "filling line %d of the log file", i);
    }
    EXPECT_TRUE(fs::exists(EventLog(c.backup)));
  }
}

// A logfilesize of 0 makes the whole call fail without applying any of its other keys: the lines
// still go to first.log, debug stays off, and second.log is never created.
TEST_F(LogOptionsTest, RefusedSizeKeepsTheEarlierOptions) {
  WriteSection("ADMIN_CONSOLE_LOG_SECTION", {{"logfile", "first.log"}});
  ASSERT_TRUE(SetAdmnConAdmnSrvLogOptions());

  WriteSection("ADMIN_CONSOLE_LOG_SECTION",
               {{"logfile", "second.log"}, {"logfilesize", "0"}, {"logtracelevel_debug", "1"}});
  EXPECT_FALSE(SetAdmnConAdmnSrvLogOptions());
  EXPECT_EQ(ProbeMask(EventLog("first.log")), ORV_LOG_ERROR | ORV_LOG_WARN);
  EXPECT_FALSE(fs::exists(EventLog("second.log")));
}

TEST_F(LogOptionsTest, NoRootFolderFailsEverySetter) {
  // An empty root path value leaves no folder for the log file, so every setter reports failure.
  SetRootValue(u"");
  EXPECT_FALSE(SetAdmnConAdmnSrvLogOptions());
  EXPECT_FALSE(SetAdmnConWebConLogOptions());
  EXPECT_FALSE(SetORVRemoteInstallLogOptions());
}

}  // namespace
}  // namespace pellicor_test
