// A private server installation for one test program: its own registry
// store, "ver.cnf" beside the libraries, and a server root folder with its
// configuration folder and the resource library "dorwin.dll".
//
// The configuration library keeps the root folder for the life of the
// process, so the installation is made once (a GoogleTest environment);
// tests that need a fresh root run child processes of the same program.
#ifndef MIRELUND_TEST_ENV_H
#define MIRELUND_TEST_ENV_H

#include <gtest/gtest.h>

#include <platform/win32.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "wrappers/CppSQLite3.h"
// By its path: the tests of other libraries include this header without the
// shared support folder on their include path.
#include "orv_test_env.h"

namespace mirelund_test {

namespace fs = std::filesystem;

using orvtest::kAppPathKey;
using orvtest::WriteBytes;
using orvtest::WriteText;

// The strings of the resource library, with or without the default name.
inline std::string DorwinStrings(bool bWithDefaultName) {
  std::string text = "ORV-STRINGTABLE 1\n3038 Root\n";
  if (bWithDefaultName) text += "3039 Default\n";
  return text;
}

// The variables a test sets for a child process it starts of the same
// program: that it is the child, and the parent's installation folder.
inline constexpr char kChildProcessVariable[] = "ORV_TEST_CHILD_PROCESS";
inline constexpr char kParentInstallationVariable[] = "ORV_TEST_PARENT_INSTALLATION";

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A child process started by a test uses its parent's installation,
    // which its environment names.
    if (IsChild()) {
      base_ = std::getenv(kParentInstallationVariable);
      return;
    }
    installation_ = std::make_unique<orvtest::ServerInstallation>("mirelund",
                                                                 orvtest::MemoryTempRoot());
    base_ = installation_->Base();
    ::setenv(kParentInstallationVariable, base_.c_str(), 1);
    MakeRoot(Root());
    ASSERT_TRUE(UseRoot(Root()));
  }
  void TearDown() override { installation_.reset(); }
  static bool IsChild() { return std::getenv(kChildProcessVariable) != nullptr; }

  // A root folder with an empty configuration folder and dorwin.dll.
  static void MakeRoot(const fs::path& root) {
    fs::create_directories(root / "config");
    WriteText(root / "dorwin.dll", DorwinStrings(true));
  }
  // Points the registry at a root folder (for processes started later: the
  // configuration library keeps the first root it read).
  static bool UseRoot(const fs::path& root) {
    return orvtest::ServerInstallation::SetRootValue(plat::ToU16(root.string()));
  }

  static fs::path Base() { return base_; }
  static fs::path Root() { return base_ / "server"; }
  static fs::path Config() { return Root() / "config"; }

  // Removes the two SQLite files (for tests that start from a new folder).
  static void ClearConfig() {
    fs::remove(Config() / "rizuvu.db");
    fs::remove(Config() / "hestoril.db");
  }

 private:
  static inline fs::path base_;
  std::unique_ptr<orvtest::ServerInstallation> installation_;
};

// The decoded bytes of a stored text-form value.
inline std::vector<std::uint8_t> Decode(const char* pszEncoded) {
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszEncoded);
  const unsigned char* p = blob.getBinary();
  return std::vector<std::uint8_t>(p, p + blob.binaryLength());
}

// A stored UTF-16 name as text.
inline std::u16string DecodeName(const char* pszEncoded) {
  const std::vector<std::uint8_t> bytes = Decode(pszEncoded);
  std::u16string name(bytes.size() / 2, u'\0');
  if (!name.empty()) std::memcpy(&name[0], bytes.data(), name.size() * 2);
  return name;
}

}  // namespace mirelund_test

#endif
