// The tool's log file in a temporary folder for the scope of a test, and
// its lines as text.
#ifndef ORV_TESTS_LODESTOW_TOOL_LOG_FIXTURE_H
#define ORV_TESTS_LODESTOW_TOOL_LOG_FIXTURE_H

#include <string>
#include <vector>

#include "lodestow_policy/toollog.h"
#include "orv_test_env.h"

namespace lodestow_test {

class ToolLogFile {
 public:
  ToolLogFile() : env_(ORV_LODESTOW_LOG_ENV, Path().string()) {}

  const orvtest::fs::path& Folder() const { return folder_.Path(); }
  orvtest::fs::path Path() const { return folder_.Path() / "lodestow.log"; }
  bool Exists() const { return orvtest::fs::exists(Path()); }
  std::string Bytes() const { return orvtest::ReadText(Path()); }

  // The lines without their "\r\n"; a last line without one is kept.
  std::vector<std::u16string> Lines() const {
    const std::u16string text = orvtest::ReadUtf16Text(Path());
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(u"\r\n", start);
      if (end == std::u16string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // The part of each line after "<function> ".
  std::vector<std::u16string> Messages(const std::u16string& function) const {
    std::vector<std::u16string> out;
    const std::u16string marker = u" " + function + u" ";
    for (const std::u16string& line : Lines()) {
      const size_t at = line.find(marker);
      if (at != std::u16string::npos) out.push_back(line.substr(at + marker.size()));
    }
    return out;
  }

 private:
  orvtest::TempFolder folder_{"lodestow-log"};
  orvtest::ScopedEnv env_;
};

}  // namespace lodestow_test

#endif
