// The process's log file: where lines go, its size, and the rotation to one
// backup file. Every member runs with the log lock held.
#ifndef SANDREL_EVENT_LOG_FILE_H
#define SANDREL_EVENT_LOG_FILE_H

#include <platform/win32.h>

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "log_line.h"

namespace sandrel {

// The converted names of one log call.
struct LogLineNames {
  std::u16string_view module;
  std::u16string_view function;
  std::u16string_view source;  // base name of the source file
};

class CEventLogFile {
 public:
  CEventLogFile() = default;
  ~CEventLogFile() { Close(); }
  CEventLogFile(const CEventLogFile&) = delete;
  CEventLogFile& operator=(const CEventLogFile&) = delete;

  // Opens the path for binary append. On failure (or a path longer than 259
  // characters) false, and the current file and path are kept; on success
  // the previous file is closed.
  bool Open(const WCHAR* pszPath);
  // The size of the open file in bytes; false when no file is open or the
  // size can't be read.
  bool GetSize(ULONGLONG* pSize) const;
  // Moves the log file to the backup path (replacing an older backup) and
  // starts a new one. False, with the old file reopened when possible, when
  // no new file could be opened.
  bool Rotate(const WCHAR* pszBackupPath);

  // Write one whole line (rotating first when the file has reached the
  // limit). False when the line was dropped.
  bool WriteLineW(DWORD dwLevel, const SYSTEMTIME& st, const LogLineNames& names,
                  unsigned int uLine, const WCHAR* pszFormat, va_list args);
  bool WriteLineA(DWORD dwLevel, const SYSTEMTIME& st, const LogLineNames& names,
                  unsigned int uLine, const char* pszFormat, va_list args);

  const WCHAR* Path() const { return m_szPath; }

 private:
  void Close();
  // Opens for append and takes the file's size.
  FILE* OpenForAppend(const WCHAR* pszPath);
  bool BeginLine(DWORD dwLevel, const SYSTEMTIME& st, const LogLineNames& names);
  bool FinishLine(const LogLineNames& names, unsigned int uLine);
  bool RotateIfFull();

  FILE* m_pFile = nullptr;
  WCHAR m_szPath[MAX_PATH] = {};
  ULONGLONG m_size = 0;
  bool m_bSizeKnown = false;
  // Reused from line to line.
  WideLine m_line;
  NarrowText m_message;
};

}  // namespace sandrel

#endif
