// Process-wide state of the log writer: the log lock, the log file object,
// the backup path and the size limit, and the library's load and unload.
#ifndef SANDREL_WRITER_STATE_H
#define SANDREL_WRITER_STATE_H

#include <platform/win32.h>

namespace sandrel {

class CEventLogFile;

inline constexpr DWORD kDefaultMaxLogSize = 512000;

// The size limit of the log file in bytes; 0 switches rotation off. Read
// under the log lock, written by the options and by a configuration re-read.
DWORD GetMaxLogSize();
void SetMaxLogSize(DWORD dwMaxSize);

// Holds the log lock for one scope. Converts to false (and holds nothing)
// once the library is being unloaded.
class LogLock {
 public:
  LogLock();
  ~LogLock();
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;
  explicit operator bool() const { return m_bHeld; }

 private:
  bool m_bHeld;
};

// With the log lock held: the process's log file object, made on first use
// (an empty object: no file, empty path); null when it can't be allocated
// (a later call tries again) or after unload.
CEventLogFile* GetEventLogFile();

// With the log lock held: the backup path (at most 259 characters).
const WCHAR* GetBackupPath();
bool SetBackupPath(const WCHAR* pszBackupPath);

}  // namespace sandrel

#endif
