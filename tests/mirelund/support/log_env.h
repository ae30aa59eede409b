// A private event log for one test program: its own runtime folder (so the
// level mask shared between processes is this program's alone) and a log
// file whose lines the tests read back.
#ifndef MIRELUND_TEST_LOG_ENV_H
#define MIRELUND_TEST_LOG_ENV_H

#include <gtest/gtest.h>

#include <sandrel/sandrel.h>
#include <platform/win32.h>

#include <fstream>
#include <memory>
#include <mutex>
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

  // The log's text so far, as UTF-8. The log is only appended to (a
  // rotation starts it anew, and so does this text), so each call reads and
  // converts only what was written since the last: a program that reads the
  // log after each of many calls does not read it whole each time.
  static const std::string& Text() {
    std::lock_guard<std::mutex> lock(readLock_);
    std::ifstream in(log_, std::ios::binary | std::ios::ate);
    const std::streamoff cbSize = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (cbSize < cbRead_) {
      cbRead_ = 0;
      text_.clear();
    }
    std::u16string units(static_cast<size_t>(cbSize - cbRead_) / 2, u'\0');
    if (units.empty()) return text_;
    in.seekg(cbRead_);
    in.read(reinterpret_cast<char*>(&units[0]), static_cast<std::streamsize>(units.size() * 2));
    units.resize(static_cast<size_t>(in.gcount()) / 2);
    if (units.empty()) return text_;
    // A pair's first half waits for its second, so that the pair converts
    // as one character.
    if (units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
    cbRead_ += static_cast<std::streamoff>(units.size() * 2);
    text_ += plat::ToUtf8(units);
    return text_;
  }

private:
  std::unique_ptr<TempFolder> dir_;
  std::unique_ptr<ScopedEnv> runtime_;
  static inline std::filesystem::path log_;
  static inline std::mutex readLock_;
  static inline std::streamoff cbRead_ = 0;  // the bytes of the log in text_
  static inline std::string text_;
};

}  // namespace log_test

#endif
