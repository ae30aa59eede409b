// A private event log for one test program: its own runtime folder (so the
// level mask shared between processes is this program's alone) and a log
// file whose lines the tests read back.
#ifndef MIRELUND_CORE1_LOG_ENV_H
#define MIRELUND_CORE1_LOG_ENV_H

#include <gtest/gtest.h>

#include <sandrel/sandrel.h>
#include <platform/win32.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace core1 {

// Sets a variable, or unsets it when value is null, and on destruction puts back its earlier
// state. It cannot be copied, because two copies would each restore the variable.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string* value) : name_(name) {
    const char* old = ::getenv(name);
    // Kept apart from old_ because an unset variable and an empty one are restored differently.
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (hadOld_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

// mkdtemp replaces the XXXXXX in place inside tmpl's own buffer; an empty path means the folder
// could not be made.
inline std::string MakeTempDir(const char* stem) {
  std::string tmpl = std::string("/tmp/") + stem + "_XXXXXX";
  if (!mkdtemp(&tmpl[0])) return {};
  return tmpl;
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

class LogEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    dir_ = MakeTempDir("core1_log");
    ::setenv("ORV_RUNTIME_DIR", (dir_ + "/runtime").c_str(), 1);
    log_ = dir_ + "/test.log";
    // The log and backup paths are passed in UTF-16. ORV_RUNTIME_DIR is already set at this point.
    ASSERT_TRUE(SetEventLoggerOptions(plat::ToU16(log_).c_str(),
                                      plat::ToU16(dir_ + "/test.bak").c_str(), 0xF, 64u << 20));
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // The log's text so far, as UTF-8.
  static std::string Text() {
    std::ifstream in(log_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string wide;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return plat::ToUtf8(wide);
  }

private:
  std::string dir_;
  // Static, so the static Text can reach it; it is set only in SetUp, so Text reads the log only
  // after the environment is set up.
  static inline std::string log_;
};

}  // namespace core1

#endif
