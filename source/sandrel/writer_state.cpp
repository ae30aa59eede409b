#include "writer_state.h"

#include <atomic>
#include <new>

#include "event_log_file.h"
#include "level_mask.h"
#include "log_filter.h"

namespace sandrel {
namespace {

CRITICAL_SECTION g_logLock;
std::atomic<bool> g_bLockReady{false};
CEventLogFile* g_pLogFile = nullptr;
WCHAR g_szBackupPath[MAX_PATH] = {};
std::atomic<DWORD> g_dwMaxLogSize{kDefaultMaxLogSize};

// Load: the log lock is made and the shared mask mapped. Unload: the reload
// event is closed, the log file closed and destroyed, the lock deleted and
// the shared mask left; log calls that still come are refused.
struct LibraryLifetime {
  LibraryLifetime() {
    InitializeCriticalSection(&g_logLock);
    SharedLevelMask();
    g_bLockReady.store(true, std::memory_order_release);
  }
  ~LibraryLifetime() {
    EnterCriticalSection(&g_logLock);
    g_bLockReady.store(false, std::memory_order_release);
    delete g_pLogFile;
    g_pLogFile = nullptr;
    LeaveCriticalSection(&g_logLock);
    DeleteCriticalSection(&g_logLock);
    CloseReloadEvent();
    ReleaseLevelMask();
  }
};
LibraryLifetime g_lifetime;

}  // namespace

DWORD GetMaxLogSize() { return g_dwMaxLogSize.load(std::memory_order_relaxed); }
void SetMaxLogSize(DWORD dwMaxSize) { g_dwMaxLogSize.store(dwMaxSize, std::memory_order_relaxed); }

LogLock::LogLock() : m_bHeld(false) {
  if (!g_bLockReady.load(std::memory_order_acquire)) return;
  EnterCriticalSection(&g_logLock);
  m_bHeld = g_bLockReady.load(std::memory_order_acquire);
  if (!m_bHeld) LeaveCriticalSection(&g_logLock);
}

LogLock::~LogLock() {
  if (m_bHeld) LeaveCriticalSection(&g_logLock);
}

CEventLogFile* GetEventLogFile() {
  if (g_pLogFile == nullptr && g_bLockReady.load(std::memory_order_acquire))
    g_pLogFile = new (std::nothrow) CEventLogFile;
  return g_pLogFile;
}

const WCHAR* GetBackupPath() { return g_szBackupPath; }

bool SetBackupPath(const WCHAR* pszBackupPath) {
  if (wcsnlen(pszBackupPath, MAX_PATH) >= MAX_PATH) return false;  // keeps the old one
  return wcscpy_s(g_szBackupPath, MAX_PATH, pszBackupPath) == 0;
}

}  // namespace sandrel
