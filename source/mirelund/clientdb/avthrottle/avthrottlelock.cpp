/*
 * Provides a mutex shared across processes: its name comes from a fixed base plus the installed
 * version, and it is created with world-access security. Acquire creates or opens the mutex and
 * then waits for it without a time-out. The destructor releases the mutex only if that wait
 * succeeded, then closes the handle.
 */
#include "clientdb/avthrottle/avthrottlelock.h"

#include <common/world_access.h>
#include <tobrane/tobrane.h>

#include "shared/dblog.h"

namespace clientdb {

namespace {

const WCHAR kLockBase[] = u"Global\\ORV_AvThrottle_DB_Lock";
const DWORD kMutexAllAccess = 0x1F0001;

}  // namespace

CAvThrottleLock::~CAvThrottleLock() {
  if (m_bHeld) ReleaseMutex(m_hMutex);
  if (m_hMutex != nullptr) CloseHandle(m_hMutex);
}

bool CAvThrottleLock::Acquire() {
  WCHAR wszName[MAX_PATH] = {};
  if (!GetEventNameByVersionW(kLockBase, wszName, MAX_PATH)) {
    // Every process falls back alike, so the exclusion still holds; an
    // unnamed mutex would exclude nothing.
    DBLOG(DBLOG_ERROR, "GetEventNameByVersionW failed");
    lstrcpynW(wszName, kLockBase, MAX_PATH);
  }
  {
    CWorldAccessSecurityAttributes worldAccess;
    SECURITY_ATTRIBUTES sa = {};
    // If the world-access attributes cannot be built, the mutex is created with default security.
    const bool bBuilt = worldAccess.Create(&sa, kMutexAllAccess);
    m_hMutex = CreateMutexW(bBuilt ? &sa : nullptr, FALSE, wszName);
  }
  if (m_hMutex == nullptr) {
    DBLOG(DBLOG_ERROR, "CreateMutexW() failed (Err = %lu).",
          static_cast<unsigned long>(GetLastError()));
    return false;
  }
  const DWORD dwWait = WaitForSingleObject(m_hMutex, INFINITE);
  // A mutex abandoned by a dead holder still counts as owned.
  if (dwWait != WAIT_OBJECT_0 && dwWait != WAIT_ABANDONED) {
    DBLOG(DBLOG_ERROR, "WaitForSingleObject() failed (Err = %lu).",
          static_cast<unsigned long>(dwWait));
    return false;
  }
  m_bHeld = true;
  return true;
}

}  // namespace clientdb
