/*
 * Builds the names of the tool's temporary files and removes those left behind. Both path builders
 * start names with LODESTOW_TEMP_PREFIX and include the process id. RemoveDeadRunFiles lists the
 * export folder and its "Policy" folder and deletes each non-folder whose name has that prefix or
 * the older archive form.
 */
#include "lodestow_policy/tempfiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <platform/files.h>
#include <platform/text.h>

#include <atomic>
#include <cctype>
#include <cstring>

namespace {

// The temporary archive's name before the tool's temporary names had a
// prefix of their own; dead runs of that time may have left one.
bool IsOldTemporaryArchive(const std::string& name) {
  const std::string head = ".Export.", tail = ".zip";
  // At least one character must lie between ".Export." and ".zip", and the loop needs all of them
  // to be digits: ".Export.42.zip" matches, while ".Export..zip" and ".Export.4a.zip" do not.
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  for (size_t i = head.size(); i < name.size() - tail.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool IsTemporary(const std::string& name) {
  return name.compare(0, std::strlen(LODESTOW_TEMP_PREFIX), LODESTOW_TEMP_PREFIX) == 0 ||
         IsOldTemporaryArchive(name);
}

void RemoveTemporariesIn(CToolLog& log, const std::string& folder) {
  DIR* pDir = opendir(folder.c_str());
  if (pDir == nullptr) return;
  while (const dirent* pEntry = readdir(pDir)) {
    const std::string name = pEntry->d_name;
    struct stat st;
    const std::string path = folder + name;
    // Only files (or links planted in their place); a folder is never ours.
    if (!IsTemporary(name) || lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (unlink(path.c_str()) == 0)
      log.Write(TOOLLOG_PROGRESS, u"Removed %hs, left by a run that did not end.", path.c_str());
    else
      log.Write(TOOLLOG_ERROR, u"DeleteFile failed for %hs, Error = %lu", path.c_str(),
                static_cast<unsigned long>(errno));
  }
  closedir(pDir);
}

std::string WithSeparator(std::string folder) {
  // "out" and "out/" both give "out/", so names can be appended directly.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::u16string TemporaryPathBeside(const std::u16string& wstrFinalPath, const char* pszSuffix) {
  // Atomic, so each call takes a distinct n even across threads; the pid keeps names apart across
  // processes.
  static std::atomic<unsigned> s_uNext{0};
  size_t nFolderEnd = wstrFinalPath.size();
  while (nFolderEnd > 0 && !plat::IsPathSep(wstrFinalPath[nFolderEnd - 1])) --nFolderEnd;
  const std::string name = LODESTOW_TEMP_PREFIX + std::to_string(getpid()) + "-" +
                           std::to_string(s_uNext++) + pszSuffix;
  return wstrFinalPath.substr(0, nFolderEnd) + plat::ToU16(name);
}

std::string TemporaryArchivePath(const std::string& strFolder) {
  // There is no counter here, so every call in one run gives the same path.
  return WithSeparator(strFolder) + LODESTOW_TEMP_PREFIX "Export." + std::to_string(getpid()) +
         ".zip";
}

void RemoveDeadRunFiles(CToolLog& log, const std::string& strFolder) {
  const std::string folder = WithSeparator(strFolder);
  RemoveTemporariesIn(log, folder);
  // Only these two folders are searched, not their other subfolders.
  RemoveTemporariesIn(log, folder + "Policy/");
}
