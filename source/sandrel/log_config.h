// Reading "orvlogcfg.ini", the log configuration beside the library.
#ifndef SANDREL_LOG_CONFIG_H
#define SANDREL_LOG_CONFIG_H

#include <platform/win32.h>

#include "module_list.h"

namespace sandrel {

inline constexpr const WCHAR* kLogConfigFileName = u"orvlogcfg.ini";

// What one read of the file gives.
struct LogConfig {
  DWORD dwMaxLogSize = 0;
  DWORD dwLevelMask = 0;
  ModuleList include;
  ModuleList exclude;
};

// The folder of the library's own file plus "orvlogcfg.ini". False when the
// path can't be had whole (it is then not read at all rather than read cut).
bool GetLogConfigPath(WCHAR (&szPath)[MAX_PATH]);

// Section LOG_CONFIG: LOG_SIZE and LOG_LEVEL default to the current values,
// LOG_INCLUDE and LOG_EXCLUDE to empty lists; a missing file gives exactly
// those defaults.
LogConfig ReadLogConfig(const WCHAR* pszPath, DWORD dwCurrentMaxSize, DWORD dwCurrentMask);

}  // namespace sandrel

#endif
