// A private event log for one test program: its own runtime folder (so the
// level mask shared between processes is this program's alone) and a log
// file whose lines the tests read back.
#ifndef MIRELUND_TEST_LOG_ENV_H
#define MIRELUND_TEST_LOG_ENV_H

#include <gtest/gtest.h>

#include <sandrel/sandrel.h>
#include <platform/win32.h>

#include <memory>
#include <string>

#include "orv_test_env.h"

namespace log_test {

using orvtest::ScopedEnv;
using orvtest::TempFolder;
using orvtest::WriteText;

class LogEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    dir_ = std::make_unique<TempFolder>("mirelund_log");
    runtime_ = std::make_unique<ScopedEnv>("ORV_RUNTIME_DIR", (dir_->Path() / "runtime").string());
    log_ = dir_->Path() / "test.log";
    ASSERT_TRUE(SetEventLoggerOptions(plat::ToU16(log_.string()).c_str(),
                                      plat::ToU16((dir_->Path() / "test.bak").string()).c_str(), 0xF,
                                      64u << 20));
  }
  void TearDown() override {
    runtime_.reset();
    dir_.reset();
  }

  // The log's text so far, as UTF-8.
  static std::string Text() { return plat::ToUtf8(orvtest::ReadUtf16Text(log_)); }

private:
  std::unique_ptr<TempFolder> dir_;
  std::unique_ptr<ScopedEnv> runtime_;
  static inline std::filesystem::path log_;
};

}  // namespace log_test

#endif
