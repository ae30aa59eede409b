#include "event_log_file.h"

#include "writer_state.h"

namespace sandrel {
namespace {

// Room for a usual line, taken once so later lines don't grow the buffer.
constexpr size_t kInitialLineUnits = 512;

// The thread id, asked of the system once a thread.
DWORD CurrentThreadId() {
  thread_local const DWORD dwThreadId = GetCurrentThreadId();
  return dwThreadId;
}

}  // namespace

void CEventLogFile::Close() {
  if (m_pFile != nullptr) fclose(m_pFile);
  m_pFile = nullptr;
}

bool CEventLogFile::Open(const WCHAR* pszPath) {
  if (pszPath == nullptr || wcsnlen(pszPath, MAX_PATH) >= MAX_PATH) return false;
  const ULONGLONG oldSize = m_size;
  const bool bOldSizeKnown = m_bSizeKnown;
  FILE* pFile = OpenForAppend(pszPath);
  if (pFile == nullptr) {
    m_size = oldSize;  // the current file stays, and so does its size
    m_bSizeKnown = bOldSizeKnown;
    return false;
  }
  Close();
  m_pFile = pFile;
  wcscpy_s(m_szPath, MAX_PATH, pszPath);
  return true;
}

// The position of the append stream: the size of the file when it was
// opened plus what this process has written since, kept here so that a line
// costs no extra system call.
bool CEventLogFile::GetSize(ULONGLONG* pSize) const {
  if (m_pFile == nullptr || !m_bSizeKnown) return false;
  *pSize = m_size;
  return true;
}

FILE* CEventLogFile::OpenForAppend(const WCHAR* pszPath) {
  FILE* pFile = _wfopen(pszPath, u"ab");
  if (pFile == nullptr) return nullptr;
  // Unbuffered: lines go to the descriptor (FinishLine), and nothing may
  // wait in the stream's buffer behind them.
  setvbuf(pFile, nullptr, _IONBF, 0);
  long size = ftell(pFile);  // an append stream starts at the end
  m_bSizeKnown = size >= 0;
  m_size = m_bSizeKnown ? static_cast<ULONGLONG>(size) : 0;
  return pFile;
}

bool CEventLogFile::Rotate(const WCHAR* pszBackupPath) {
  if (m_pFile == nullptr) return false;
  Close();
  if (GetFileAttributesW(pszBackupPath) != INVALID_FILE_ATTRIBUTES) DeleteFileW(pszBackupPath);
  // When the move fails, the reopen below continues the same full file and
  // the next line tries again.
  MoveFileW(m_szPath, pszBackupPath);
  m_pFile = OpenForAppend(m_szPath);
  if (m_pFile != nullptr) return true;
  MoveFileW(pszBackupPath, m_szPath);
  m_pFile = OpenForAppend(m_szPath);
  return false;
}

bool CEventLogFile::RotateIfFull() {
  ULONGLONG size = 0;
  if (!GetSize(&size)) return false;
  DWORD dwMax = GetMaxLogSize();
  if (dwMax != 0 && size >= dwMax) return Rotate(GetBackupPath());
  return true;
}

bool CEventLogFile::BeginLine(DWORD dwLevel, const SYSTEMTIME& st, const LogLineNames& names) {
  m_line.Clear();
  return m_line.Reserve(kInitialLineUnits) &&
         AppendLineHeader(m_line, st, CurrentThreadId(), names.module, dwLevel);
}

// The line leaves at once, in one system call on the stream's descriptor,
// so a trace survives a crash of the process and lines of other processes
// appending to the file never split it. The stream is unbuffered and only
// ever written here, so nothing of it waits in the C library: its
// fwrite+fflush would make the same call behind a chain of indirect calls
// that cost a log line more than all its formatting.
bool CEventLogFile::FinishLine(const LogLineNames& names, unsigned int uLine) {
  if (!AppendLineTrailer(m_line, names.source, names.function, uLine)) return false;
  if (!RotateIfFull()) return false;
  size_t written = 0;
  const bool bOk = plat::WriteUnbuffered(m_pFile, m_line.Data(),
                                         m_line.Length() * sizeof(char16_t), &written);
  m_size += static_cast<ULONGLONG>(written);
  return bOk;
}

bool CEventLogFile::WriteLineW(DWORD dwLevel, const SYSTEMTIME& st, const LogLineNames& names,
                               unsigned int uLine, const WCHAR* pszFormat, va_list args) {
  if (m_pFile == nullptr) return false;
  return BeginLine(dwLevel, st, names) && AppendMessageW(m_line, pszFormat, args) &&
         FinishLine(names, uLine);
}

bool CEventLogFile::WriteLineA(DWORD dwLevel, const SYSTEMTIME& st, const LogLineNames& names,
                               unsigned int uLine, const char* pszFormat, va_list args) {
  if (m_pFile == nullptr) return false;
  return BeginLine(dwLevel, st, names) && AppendMessageA(m_line, m_message, pszFormat, args) &&
         FinishLine(names, uLine);
}

}  // namespace sandrel
