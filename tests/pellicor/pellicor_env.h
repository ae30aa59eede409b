// A private installation for one test: its own registry store, its own
// "ver.cnf" beside the libraries, and a server root folder with its
// configuration folder, all under a fresh temporary folder.
#ifndef PELLICOR_TESTS_PELLICOR_ENV_H
#define PELLICOR_TESTS_PELLICOR_ENV_H

#include <gtest/gtest.h>
#include <pellicor/pellicor.h>
#include <platform/win32.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "orv_test_env.h"
#include "root_dir.h"

namespace pellicor_test {

namespace fs = std::filesystem;
using orvtest::ReadText;
using orvtest::ScopedEnv;
using orvtest::WriteBytes;
using orvtest::WriteText;

inline std::string Utf8(const std::u16string& s) { return plat::ToUtf8(s); }
inline std::u16string U16(const std::string& s) { return plat::ToU16(s); }

inline constexpr const char16_t* kAppPathKey704 = orvtest::kAppPathKey;

class PellicorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<orvtest::ServerInstallation>("pellicor");
    base_ = server_->Base();
    root_ = server_->Root();
    SetRootValue(U16(root_.string()));
    pellicor::ProcessRootDirCache().Clear();
  }

  void TearDown() override {
    pellicor::ProcessRootDirCache().Clear();
    server_.reset();
  }

  void InstallVersion(std::uint8_t major, std::uint8_t minor) { server_->InstallVersion(major, minor); }

  void SetRootValue(const std::u16string& value, const char16_t* key = kAppPathKey704) {
    ASSERT_TRUE(orvtest::ServerInstallation::SetRootValue(value, key));
  }

  fs::path Config() const { return server_->Config(); }
  // The folder text the library gives for a folder under the root.
  std::u16string Folder(const std::string& relative) const {
    return U16(root_.string() + "/" + relative);
  }

  fs::path base_;
  fs::path root_;

 private:
  std::unique_ptr<orvtest::ServerInstallation> server_;
};

}  // namespace pellicor_test

#endif
