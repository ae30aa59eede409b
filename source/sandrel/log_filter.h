// Which modules are always or never traced: the include and exclude lists
// of "orvlogcfg.ini", re-read whenever some process signals the machine-wide
// reload event.
#ifndef SANDREL_LOG_FILTER_H
#define SANDREL_LOG_FILTER_H

#include <platform/win32.h>

#include "module_list.h"

namespace sandrel {

inline constexpr const WCHAR* kReloadEventName = u"Global\\Orv_Eventlog_Reload_Event";

// 1 (kFilterInclude) when the module is included, 2 (kFilterExclude) when
// excluded, 0 when neither. The first call of the process makes the reload
// event and reads the file; every later call polls the event with a zero
// wait, and the first poller after a signal resets it and re-reads.
ModuleFilter GetModuleLogFilter(const char* pszModule);

// At unload: the event is closed and never polled or made again.
void CloseReloadEvent();

}  // namespace sandrel

#endif
