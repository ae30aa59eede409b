#include <pellicor/pellicor.h>
#include <platform/win32.h>

#include <string>

#include "shared/dblog.h"
#include "shared/guidres.h"

// Builds the full path of a file in the server's root folder and loads it as a data file. Each
// failing step is logged and returns NULL.
HMODULE LoadLibraryFile(const WCHAR* pcwszFile) {
  DBLOG(DBLOG_DEBUG, "Entry...");
  if (!pcwszFile) {
    DBLOG(DBLOG_ERROR, "NULL == pcwszFile.");
    return nullptr;
  }
  WCHAR wszRoot[MAX_PATH] = {0};
  if (!GetAdmnConRootDir(wszRoot, static_cast<int>(sizeof(wszRoot)))) {
    DBLOG(DBLOG_ERROR, "GetAdmnConRootDir failed.");
    return nullptr;
  }
  // The last unit is forced to zero, so the root text ends inside the buffer whatever
  // GetAdmnConRootDir wrote.
  wszRoot[MAX_PATH - 1] = 0;
  std::u16string path(wszRoot);
  // A backslash is added only when the root is empty or does not already end in a separator.
  if (path.empty() || !plat::IsPathSep(path.back())) path += u'\\';
  path += pcwszFile;
  // A cut path would name another file: refuse it instead.
  if (path.size() >= MAX_PATH) {
    DBLOG(DBLOG_ERROR, "Path of the file is too long.");
    return nullptr;
  }
  DBLOGW(DBLOG_DEBUG, u"Loading file: %s", path.c_str());

  HMODULE hModule = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!hModule) {
    DBLOG(DBLOG_ERROR, "LoadLibraryExW failed (Error = %lu).", GetLastError());
    return nullptr;
  }
  DBLOG(DBLOG_DEBUG, "Exit.");
  return hModule;
}
