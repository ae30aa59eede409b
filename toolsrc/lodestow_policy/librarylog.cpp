#include "lodestow_policy/librarylog.h"

#include <fcntl.h>
#include <unistd.h>

#include <platform/sync.h>
#include <platform/text.h>
#include <sandrel/sandrel.h>

#include <cstdlib>

namespace {

const char kDefaultName[] = "lodestow-library.log";
// The library's own default limit; one backup beside the file.
const DWORD kMaxLogSize = 512000;

// The backup takes the place of the extension, as the server's logs do.
std::string BackupPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t point = path.rfind('.');
  if (point == std::string::npos || (slash != std::string::npos && point < slash))
    return path + ".bak";
  return path.substr(0, point) + ".bak";
}

DWORD CurrentLevelMask() {
  std::atomic<DWORD>* pMask =
      plat::MapSharedDword(ORV_LOG_LEVEL_MASK_NAME, ORV_LOG_LEVEL_MASK_INITIAL);
  const DWORD dwMask = pMask->load(std::memory_order_relaxed);
  plat::UnmapSharedDword(pMask);
  return dwMask;
}

}  // namespace

std::string LibraryLogPath() {
  const char* pszSetting = std::getenv(ORV_LODESTOW_LIBRARY_LOG_ENV);
  if (pszSetting != nullptr && *pszSetting != 0) return pszSetting;
  std::u16string wstrToolLog = GetToolLogPath();
  if (wstrToolLog.empty()) wstrToolLog = u"" ORV_LODESTOW_LOG_DEFAULT;
  const std::string toolLog = plat::ToUtf8(wstrToolLog);
  const size_t slash = toolLog.rfind('/');
  return (slash == std::string::npos ? std::string() : toolLog.substr(0, slash + 1)) +
         kDefaultName;
}

bool OpenLibraryLog(CToolLog& log) {
  const std::string path = LibraryLogPath();
  // The library appends with the process's umask; its lines may hold data of
  // the server, so a new file is made owner-only first.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  if (fd < 0 || !SetEventLoggerOptions(plat::ToU16(path).c_str(),
                                       plat::ToU16(BackupPath(path)).c_str(), CurrentLevelMask(),
                                       kMaxLogSize)) {
    log.Write(TOOLLOG_ERROR, u"The database library's log %hs cannot be opened.", path.c_str());
    return false;
  }
  log.Write(TOOLLOG_PROGRESS, u"Database library log: %hs", path.c_str());
  return true;
}
