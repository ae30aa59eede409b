// The server's root folder: the "Path" value of the versioned App Paths key
// of the service executable, kept for the life of the process once found.
#ifndef PELLICOR_ROOT_DIR_H
#define PELLICOR_ROOT_DIR_H

#include <atomic>
#include <optional>
#include <string>

namespace pellicor {

// Longest root folder, separator included, without terminator.
inline constexpr std::size_t kRootDirMaxChars = 259;

// Written by whichever thread finds the root first; the path is complete
// before readers can see it, and a later registry change is not seen.
class RootDirCache {
 public:
  ~RootDirCache();
  std::optional<std::u16string> Get() const;
  // False (and nothing stored) for a path longer than kRootDirMaxChars.
  bool Store(const std::u16string& path);
  // Forgets the path, as a fresh load of the library would.
  void Clear();

 private:
  std::atomic<const std::u16string*> path_{nullptr};
};

RootDirCache& ProcessRootDirCache();

}  // namespace pellicor

#endif
