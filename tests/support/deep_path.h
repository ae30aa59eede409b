// A path of a chosen length in bytes, for a file named deep in folders: the
// folders are made, the file is not.
#ifndef ORV_TESTS_SUPPORT_DEEP_PATH_H
#define ORV_TESTS_SUPPORT_DEEP_PATH_H

#include <filesystem>
#include <string>

namespace orvtest {

// base/ddd…/ddd…/name, exactly nBytes long (base and name made absolute
// first): folders of at most 200 characters, the last one as long as
// what is left needs. Empty when base and name alone are longer.
inline std::filesystem::path DeepPath(const std::filesystem::path& base, size_t nBytes,
                                      const std::string& strName) {
  namespace fs = std::filesystem;
  fs::path folder = fs::absolute(base);
  const auto left = [&] { return nBytes - folder.string().size() - 1 - strName.size(); };
  if (folder.string().size() + 1 + strName.size() > nBytes) return {};
  // Each folder adds its name and a slash; none may leave one byte over,
  // which no folder could take.
  if (left() == 1) return {};
  while (left() > 0) {
    size_t nFolder = left() - 1;
    if (nFolder > 200) nFolder = left() - 201 == 1 ? 199 : 200;
    folder /= std::string(nFolder, 'd');
    fs::create_directory(folder);
  }
  return folder / strName;
}

}  // namespace orvtest

#endif
