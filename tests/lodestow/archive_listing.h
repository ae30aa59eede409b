// The entries of a zip archive as the installed 7-Zip lists them.
#ifndef ORV_TESTS_LODESTOW_ARCHIVE_LISTING_H
#define ORV_TESTS_LODESTOW_ARCHIVE_LISTING_H

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "orv_test_env.h"

namespace lodestow_test {

// The entries' paths, sorted; {"<not an archive>"} when 7-Zip refuses it.
inline std::vector<std::string> ArchiveEntries(const orvtest::fs::path& archive) {
  const orvtest::fs::path listing = archive.string() + ".txt";
  const std::string command = "/usr/bin/7zz l -ba -slt '" + archive.string() + "' > '" +
                              listing.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {"<not an archive>"};
  std::vector<std::string> names;
  std::istringstream lines(orvtest::ReadText(listing));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Path = ", 0) == 0) names.push_back(line.substr(7));
  orvtest::fs::remove(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// Unpacks the archive into folder (made anew); false when 7-Zip refuses it.
inline bool ExtractArchive(const orvtest::fs::path& archive, const orvtest::fs::path& folder) {
  orvtest::fs::remove_all(folder);
  const std::string command = "/usr/bin/7zz x -y '-o" + folder.string() + "' '" +
                              archive.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace lodestow_test

#endif
