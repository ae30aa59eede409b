#include "lodestow_policy/toollog.h"

#include <pthread.h>

#include <atomic>
#include <cstdarg>
#include <exception>
#include <string>

// The file holds UTF-16LE: the units are written as they lie in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UTF-16LE log lines");

namespace {

const WCHAR kModuleName[] = u"lodestow.exe";
const WCHAR kUnknownFunction[] = u"UNKNOWN";
const WCHAR kNoRoom[] = u"INSUFFICIENT BUFFER.";

// Writes the characters of a line in one write: a line cut short (a full
// disk, a size limit) ends where the file stopped taking it, so its "\r\n"
// is there only when the message before it was written completely.
void WriteLine(int fd, const std::u16string& wstrLine) {
  _write(fd, wstrLine.data(), static_cast<unsigned>(wstrLine.size() * sizeof(WCHAR)));
}

// Date and time, written together.
void StampParts(DWORD dwParts, WCHAR (&wszOut)[MAX_PATH]) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  wszOut[0] = 0;
  size_t n = 0;
  if (dwParts & TOOLLOG_PART_DATE)
    n += swprintf(wszOut, MAX_PATH, u"%02u-%02u-%02u ", st.wDay, st.wMonth, st.wYear % 100);
  if (dwParts & TOOLLOG_PART_TIME)
    swprintf(wszOut + n, MAX_PATH - n, u"%02u:%02u:%02u ", st.wHour, st.wMinute, st.wSecond);
}

// The process and thread ids of the calling thread's lines, asked of the
// system once a thread rather than twice a line (a policy on a server-size
// installation logs over a thousand lines). A forked child asks again: fork
// copies the parent's thread's values, which the handler makes stale.
std::atomic<unsigned> g_nForks{0};

void CountFork() { g_nForks.fetch_add(1, std::memory_order_relaxed); }

struct LineIds {
  unsigned nForks = ~0u;
  DWORD dwProcess = 0, dwThread = 0;
};

const LineIds& ThreadLineIds() {
  static const int nRegistered = pthread_atfork(nullptr, nullptr, &CountFork);
  (void)nRegistered;
  thread_local LineIds ids;
  const unsigned nForks = g_nForks.load(std::memory_order_relaxed);
  if (ids.nForks != nForks) ids = {nForks, GetCurrentProcessId(), GetCurrentThreadId()};
  return ids;
}

// Process id, thread id and module, written together.
void IdentityParts(DWORD dwParts, const WCHAR* pwszModule, WCHAR (&wszOut)[MAX_PATH]) {
  wszOut[0] = 0;
  size_t n = 0;
  const LineIds& ids = ThreadLineIds();
  if (dwParts & TOOLLOG_PART_PROCESS)
    n += swprintf(wszOut, MAX_PATH, u"%05lu ", ids.dwProcess);
  if (dwParts & TOOLLOG_PART_THREAD)
    n += swprintf(wszOut + n, MAX_PATH - n, u"%08X ", ids.dwThread);
  if (dwParts & TOOLLOG_PART_MODULE) swprintf(wszOut + n, MAX_PATH - n, u"%12s ", pwszModule);
}

}  // namespace

CRITICAL_SECTION& GetToolLogLock() {
  static CRITICAL_SECTION* const pLock = [] {
    CRITICAL_SECTION* p = new CRITICAL_SECTION;
    InitializeCriticalSection(p);
    return p;
  }();
  return *pLock;
}

std::u16string GetToolLogPath() {
  WCHAR wszPath[MAX_PATH] = {0};
  DWORD dwLen = GetEnvironmentVariableW(u"" ORV_LODESTOW_LOG_ENV, wszPath, MAX_PATH);
  if (dwLen == 0) return u"" ORV_LODESTOW_LOG_DEFAULT;
  // A cut path would name another file.
  if (dwLen >= MAX_PATH) return u"";
  return std::u16string(wszPath, dwLen);
}

CToolLog::CToolLog(const WCHAR* pwszFunction) : m_dwParts(TOOLLOG_ALL_PARTS) {
  wcscpy_s(m_wszLogPath, MAX_PATH, GetToolLogPath().c_str());
  wcscpy_s(m_wszModule, MAX_PATH, kModuleName);
  wcsncpy_s(m_wszFunction, MAX_PATH, pwszFunction ? pwszFunction : kUnknownFunction, _TRUNCATE);
}

void CToolLog::Write(DWORD dwLevel, const WCHAR* pwszFormat, ...) {
  if (!pwszFormat || (dwLevel & (TOOLLOG_ERROR | TOOLLOG_PROGRESS)) == 0) return;
  WCHAR wszMessage[TOOLLOG_MAX_MESSAGE + 1];
  va_list args;
  va_start(args, pwszFormat);
  int nLen = -1;
  try {
    nLen = _vsnwprintf_s(wszMessage, TOOLLOG_MAX_MESSAGE + 1, _TRUNCATE, pwszFormat, args);
  } catch (const std::exception&) {
    // The formatter could not hold the text: as good as too long.
  }
  va_end(args);
  AppendLine(nLen < 0 ? kNoRoom : wszMessage);
}

void CToolLog::AppendLine(const WCHAR* pwszMessage) {
  if (!pwszMessage || m_wszLogPath[0] == 0) return;
  plat::CriticalSectionLock lock(GetToolLogLock());
  int fd = -1;
  if (_wsopen_s(&fd, m_wszLogPath, _O_RDWR | _O_CREAT | _O_APPEND | _O_BINARY, _SH_DENYNO,
                _S_IREAD | _S_IWRITE) != 0)
    return;
  plat::UniqueFd file(fd);
  WCHAR wszPart[MAX_PATH];
  StampParts(m_dwParts, wszPart);
  std::u16string wstrLine = wszPart;
  IdentityParts(m_dwParts, m_wszModule, wszPart);
  wstrLine += wszPart;
  if (m_dwParts & TOOLLOG_PART_FUNCTION) {
    wstrLine += m_wszFunction;
    wstrLine += u" ";
  }
  wstrLine += pwszMessage;
  wstrLine += u"\r\n";
  WriteLine(file.get(), wstrLine);
}
