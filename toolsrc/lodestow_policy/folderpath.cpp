/*
 * Turns the user's folder argument into one absolute path ending in '/'. realpath resolves a
 * folder that exists; otherwise the path is kept if it starts with '/', or else put after the
 * current folder. For example, "out" in /home/x gives "/home/x/out/".
 */
#include "lodestow_policy/folderpath.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

std::string CurrentFolder() {
  // getcwd with a null buffer allocates the text, which FreeDeleter releases; on failure the
  // result is empty.
  std::unique_ptr<char, FreeDeleter> cwd(getcwd(nullptr, 0));
  return cwd != nullptr ? cwd.get() : std::string();
}

}  // namespace

std::string AbsoluteFolder(const std::string& path) {
  if (path.empty()) return path;
  std::unique_ptr<char, FreeDeleter> real(realpath(path.c_str(), nullptr));
  std::string folder = real != nullptr ? std::string(real.get())
                       : path[0] == '/' ? path
                                        : CurrentFolder() + "/" + path;
  if (folder.back() != '/') folder += '/';
  return folder;
}
