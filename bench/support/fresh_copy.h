// A fresh copy of a prepared export file for each import (the policy
// imports rewrite ids inside the file they are given), written out to the
// disk before the import begins: as a file that was downloaded or copied
// some time before it is imported, its pages are clean, and the import's
// own syncs write only what the import changed.
#ifndef ORV_BENCH_FRESH_COPY_H
#define ORV_BENCH_FRESH_COPY_H

#include <fcntl.h>
#include <platform/io.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace orvbench {

// Syncs the file or folder; false when it cannot be opened or synced.
inline bool SyncPath(const std::filesystem::path& path, int nFlags) {
  const plat::UniqueFd fd(open(path.c_str(), nFlags | O_CLOEXEC));
  return fd.get() >= 0 && fsync(fd.get()) == 0;
}

// Copies prepared into a new file at target (what was there before, and a
// journal beside it, removed) and syncs the copy and its folder; false on
// any failure.
inline bool FreshCopy(const std::filesystem::path& prepared, const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::remove(target.string() + "-journal", ec);
  std::filesystem::remove(target, ec);
  if (!std::filesystem::copy_file(prepared, target, ec)) return false;
  return SyncPath(target, O_RDONLY) && SyncPath(target.parent_path(), O_RDONLY | O_DIRECTORY);
}

}  // namespace orvbench

#endif  // ORV_BENCH_FRESH_COPY_H
