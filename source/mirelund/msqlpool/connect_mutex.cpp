// The pool's connect mutex: named from "MySQLConn_orv_con_pool" with the
// installed version, and open to every account so the service and the
// web-console programs share it.
#include "msqlpool/connect_mutex.h"

#include <common/world_access.h>
#include <tobrane/tobrane.h>

#include "shared/dblog.h"

namespace {

const WCHAR kConnectMutexBase[] = u"Global\\MySQLConn_orv_con_pool";
const DWORD kMutexAllAccess = 0x1F0001;

}  // namespace

CPoolConnectMutex::~CPoolConnectMutex() {
  if (m_bHeld) ReleaseMutex(m_hMutex);
  if (m_hMutex != nullptr) CloseHandle(m_hMutex);
}

bool CPoolConnectMutex::Acquire(DWORD dwWaitMs) {
  WCHAR wszName[MAX_PATH] = {};
  if (!GetEventNameByVersionW(kConnectMutexBase, wszName, MAX_PATH)) {
    DBLOG(DBLOG_ERROR, "GetEventNameByVersionW failed");
    wszName[0] = u'\0';
  }
  {
    CWorldAccessSecurityAttributes worldAccess;
    SECURITY_ATTRIBUTES sa = {};
    const bool bBuilt = worldAccess.Create(&sa, kMutexAllAccess);
    m_hMutex = CreateMutexW(bBuilt ? &sa : nullptr, FALSE, wszName);
  }
  if (m_hMutex == nullptr) {
    DBLOG(DBLOG_ERROR, "CreateMutex() failed with err (%lu)",
          static_cast<unsigned long>(GetLastError()));
    return false;
  }
  // A time-out fails this connect as an abandoned mutex does.
  const DWORD dwWait = WaitForSingleObject(m_hMutex, dwWaitMs);
  if (dwWait != WAIT_OBJECT_0) {
    DBLOG(DBLOG_ERROR, "WaitForSingleObject() failed (Err = %lu)",
          static_cast<unsigned long>(dwWait));
    if (dwWait == WAIT_ABANDONED) ReleaseMutex(m_hMutex);
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    return false;
  }
  m_bHeld = true;
  return true;
}
