// The four exports of the event log library.
#include <sandrel/sandrel.h>

#include <atomic>
#include <cstdarg>

#include "event_log_file.h"
#include "level_mask.h"
#include "log_filter.h"
#include "wide_name.h"
#include "writer_state.h"

namespace sandrel {
namespace {

// Whether the options have ever opened a log file in this process. Until
// then no line can reach a file, so none is prepared; once set it stays, and
// a line finds out under the lock whether the file is still there.
std::atomic<bool> g_bFileEverOpened{false};

// Lines of a suppressed level, and every line of a process that has no log
// file, cost only this test: no allocation, conversion, formatting or lock.
// The classification comes first: it also picks up a re-read configuration.
bool IsSuppressed(DWORD dwLevel, const char* pszModule) {
  ModuleFilter filter = GetModuleLogFilter(pszModule);
  if (filter == kFilterExclude) return true;
  if (!g_bFileEverOpened.load(std::memory_order_acquire)) return true;
  return filter == kFilterNone && (dwLevel & GetLevelMask()) == 0;
}

template <typename CharT>
bool WriteToLog(DWORD dwLevel, const char* pszModule, const char* pszFunction,
                const char* pszSourceFile, unsigned int uLine, const CharT* pszFormat,
                va_list args) {
  if (pszModule == nullptr || pszFunction == nullptr || pszSourceFile == nullptr ||
      pszFormat == nullptr) {
    return false;
  }
  if (IsSuppressed(dwLevel, pszModule)) return true;

  // Time and names are taken before the lock, so lines of concurrent threads
  // may reach the file slightly out of time order.
  SYSTEMTIME st;
  GetLocalTime(&st);
  WideName module, function, source;
  if (!module.Assign(pszModule) || !function.Assign(pszFunction) ||
      !source.Assign(SourceBaseName(pszSourceFile))) {
    return false;
  }
  LogLineNames names{module.View(), function.View(), source.View()};

  LogLock lock;
  if (!lock) return false;
  CEventLogFile* pLogFile = GetEventLogFile();
  if (pLogFile == nullptr) return false;
  // A dropped line (no file yet, a failed rotation...) is not the caller's
  // fault: the call still succeeds.
  if constexpr (sizeof(CharT) == 1) {
    pLogFile->WriteLineA(dwLevel, st, names, uLine, pszFormat, args);
  } else {
    pLogFile->WriteLineW(dwLevel, st, names, uLine, pszFormat, args);
  }
  return true;
}

}  // namespace
}  // namespace sandrel

using namespace sandrel;

ORV_EXPORT bool SetEventLoggerOptions(const WCHAR* pcwszLogFile, const WCHAR* pcwszBackupFile,
                                      DWORD dwLogLevel, DWORD dwMaxLogSize) {
  if (pcwszLogFile == nullptr || pcwszBackupFile == nullptr || dwMaxLogSize == 0) return false;
  // Paths are kept in buffers of 260 characters: a longer one is refused
  // whole instead of being cut to another file's name.
  if (wcsnlen(pcwszLogFile, MAX_PATH) >= MAX_PATH ||
      wcsnlen(pcwszBackupFile, MAX_PATH) >= MAX_PATH) {
    return false;
  }
  LogLock lock;
  if (!lock) return false;
  CEventLogFile* pLogFile = GetEventLogFile();
  if (pLogFile == nullptr || !pLogFile->Open(pcwszLogFile)) return false;
  g_bFileEverOpened.store(true, std::memory_order_release);
  SetLevelMask(dwLogLevel);
  SetMaxLogSize(dwMaxLogSize);
  SetBackupPath(pcwszBackupFile);
  return true;
}

ORV_EXPORT bool WriteToLogExA(DWORD dwLevel, const char* pszModule, const char* pszFunction,
                              const char* pszSourceFile, unsigned int uLine,
                              const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  bool bResult = WriteToLog(dwLevel, pszModule, pszFunction, pszSourceFile, uLine, pszFormat, args);
  va_end(args);
  return bResult;
}

ORV_EXPORT bool WriteToLogExW(DWORD dwLevel, const char* pszModule, const char* pszFunction,
                              const char* pszSourceFile, unsigned int uLine,
                              const WCHAR* pcwszFormat, ...) {
  va_list args;
  va_start(args, pcwszFormat);
  bool bResult =
      WriteToLog(dwLevel, pszModule, pszFunction, pszSourceFile, uLine, pcwszFormat, args);
  va_end(args);
  return bResult;
}

ORV_EXPORT bool ResetLogLevelAndLogSize(DWORD dwLogLevel, DWORD /*dwUnused*/) {
  SetLevelMask(dwLogLevel);
  return true;
}
