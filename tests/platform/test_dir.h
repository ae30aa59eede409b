// A fresh folder for one test, removed afterwards.
#ifndef ORV_TESTS_PLATFORM_TEST_DIR_H
#define ORV_TESTS_PLATFORM_TEST_DIR_H

#include <filesystem>
#include <fstream>
#include <string>

#include "orv_test_env.h"
#include "platform/text.h"

// Each instance owns one orvtest::TempFolder; folder_ is declared before path_, so it is
// constructed first and its path can be read in path_'s initializer.
class TestDir {
 public:
  // An empty name gives the folder itself; any other name is joined to it with the platform
  // separator by std::filesystem::path.
  std::string Path(const std::string& name = "") const {
    return name.empty() ? path_.string() : (path_ / name).string();
  }
  std::u16string WPath(const std::string& name = "") const { return plat::ToU16(Path(name)); }

  void Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement;
    // binary mode writes the bytes unchanged.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  orvtest::TempFolder folder_{"orv-platform"};
  const std::filesystem::path path_ = folder_.Path();
};

#endif
