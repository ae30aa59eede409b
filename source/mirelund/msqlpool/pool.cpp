// The process-wide MySQL connection pool: hands a free connection to each
// caller, opens new ones up to the configured limit, replaces connections
// that went bad, closes surplus idle ones and closes everything at unload.
// The pool's lock is never held while a connection is being made, so a
// server that stops answering holds up only the callers that talk to it.
#include <pellicor/pellicor.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>

#include "msqlpool/connect_mutex.h"
#include "msqlpool/msqlpool.h"
#include "msqlpool/pool.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"

namespace {

// Serialises the creation of the single instance.
std::mutex g_mtxPoolCreation;

const char kSessionTimeZone[] = "SET @@session.time_zone = '+00:00';";
const int kSessionAttempts = 3;
// Releases keep at most this many idle connections before trimming...
const DWORD kMaxFreeConnections = 15;
// ...and a trim closes this many of them.
const DWORD kTrimCount = 5;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// The manual-reset event of an unload, or null when it can't be made (a
// failed allocation included).
HANDLE NewDeInitEvent() noexcept {
  try {
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::atomic<CMySQLConnectionPool*> CMySQLConnectionPool::m_pInstance{nullptr};

MYSQL_SETTINGS::MYSQL_SETTINGS() { std::memset(this, 0, sizeof(*this)); }

CMySQLConnectionPool::CMySQLConnectionPool()
    : m_dwMaxConCnt(0),
      m_dwFreeConCnt(0),
      m_bIsLocaORVserver(true),
      m_bDeInitializing(false),
      m_hDeInitEvent(nullptr) {
  InitializeCriticalSection(&m_csPool);
}

CMySQLConnectionPool::~CMySQLConnectionPool() {
  if (m_pInstance.load() == this) {
    // Runs at unload: nothing may leave a destructor.
    try {
      DeInitConPool();
    } catch (...) {
      DBLOG(DBLOG_ERROR, "Exception: %s.", "unknown");
    }
    m_pInstance.store(nullptr);
  }
  DeleteCriticalSection(&m_csPool);
}

namespace {

// The wrappers' report of a timeout setting they cannot use, logged under
// the wrappers' own place.
void ReportUnusableTimeout(const MySqlTimeoutSite& where, const char* pszName,
                           unsigned long ulMaxSeconds, unsigned int uDefaultSeconds) {
  const mirelund_log::Site site{where.pszFunction, where.pszUnit, where.uLine};
  DBLOG_AS(site, DBLOG_ERROR, "%s is not a number of seconds from 1 to %lu, so using %u.",
           pszName, ulMaxSeconds, uDefaultSeconds);
}

}  // namespace

CMySQLConnectionPool* CMySQLConnectionPool::GetInstance() {
  std::lock_guard<std::mutex> guard(g_mtxPoolCreation);
  SetMySqlTimeoutReport(&ReportUnusableTimeout);
  if (m_pInstance.load() != nullptr) return m_pInstance.load();
  try {
    std::unique_ptr<CMySQLConnectionPool> pPool(new CMySQLConnectionPool());
    if (!pPool->InitConPool()) return nullptr;
    m_pInstance.store(pPool.release());
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "Exception : %s", e.what());
    return nullptr;
  }
  return m_pInstance.load();
}

bool CMySQLConnectionPool::InitConPool() {
  if (m_dwMaxConCnt != 0) {
    DBLOG(DBLOG_ERROR, "Connection pool is already initialized...");
    return false;
  }
  DWORD dwError = 0;
  if (!DBGetMySqlSettings(&m_stMySqlSettings, &dwError)) {
    DBLOG(DBLOG_ERROR, "GetMySqlSettings failed. Error (%d)", static_cast<int>(dwError));
    return false;
  }
  DBLOG(DBLOG_INFO, "m_bIsLocaORVserver: %d.", m_bIsLocaORVserver ? 1 : 0);
  uint32_t dwLimit = 0;
  if (!GetDBConnectionObjectLimit(0, &dwLimit)) {
    DBLOG(DBLOG_ERROR, "GetDBConnectionObjectLimit failed.");
    return false;
  }
  m_dwMaxConCnt = dwLimit;
  return true;
}

void CMySQLConnectionPool::DestroyObject(POOLED_DB_OBJECT* pObject) {
  mysqlpp::Connection* pConnection = pObject->dbObj.connection();
  pObject->dbObj.setConnection(nullptr);
  if (pConnection != nullptr) {
    try {
      if (pConnection->connected()) pConnection->disconnect();
    } catch (...) {
      // The connection is deleted whatever its state.
    }
    delete pConnection;
  }
  delete pObject;
}

// A new object marked in use, with a connection not yet connected, placed
// in the vector: it holds its place against the limit while its connection
// is made without m_csPool (ConnectReserved). Runs with m_csPool held.
// Until the vector holds it, the half-made object owns its connection.
POOLED_DB_OBJECT* CMySQLConnectionPool::ReserveObject() {
  std::unique_ptr<POOLED_DB_OBJECT, void (*)(POOLED_DB_OBJECT*)> pObject(new POOLED_DB_OBJECT(),
                                                                         &DestroyObject);
  pObject->dbObj.setConnection(new mysqlpp::Connection(true));
  pObject->bInUse = TRUE;
  m_vecDBObjects.push_back(pObject.get());
  return pObject.release();
}

// Connects a reserved object. m_csPool is not held, so a server that is slow
// to answer holds up only this caller: the pool's other callers go on
// taking and giving back connections. A failure, an exception included,
// takes the reservation back.
bool CMySQLConnectionPool::ConnectReserved(POOLED_DB_OBJECT* pObject) {
  bool bConnected = false;
  try {
    DWORD dwError = 0;
    bConnected = ConnectMySQlObject(pObject, &dwError);
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "Exception: %s.", e.what());
  } catch (...) {
    DBLOG(DBLOG_ERROR, "Exception: %s.", "unknown");
  }
  if (!bConnected) {
    EraseObject(pObject->dbObj.connection());
    return false;
  }
  plat::CriticalSectionLock lock(m_csPool);
  pObject->tmLastUsed = Now();
  DBLOG(DBLOG_INFO, "%d object created.", static_cast<int>(m_vecDBObjects.size()));
  return true;
}

// The first free object, or a reserved new one (*pbReserved) when none is
// free and the limit leaves room; null otherwise.
POOLED_DB_OBJECT* CMySQLConnectionPool::TakeOrReserveObject(bool* pbReserved) {
  *pbReserved = false;
  plat::CriticalSectionLock lock(m_csPool);
  if (m_bDeInitializing) {
    DBLOG(DBLOG_ERROR, "Connection pool is Deinitializing...");
    return nullptr;
  }
  if (m_pInstance.load() == nullptr) {
    DBLOG(DBLOG_ERROR, "Connection pool is not initialized.");
    return nullptr;
  }
  try {
    for (size_t i = 0; i < m_vecDBObjects.size(); ++i) {
      POOLED_DB_OBJECT* pObject = m_vecDBObjects[i];
      if (pObject->bInUse) continue;
      --m_dwFreeConCnt;
      pObject->bInUse = TRUE;
      mysqlpp::Connection* pConnection = pObject->dbObj.connection();
      DBLOG(DBLOG_INFO, "Got %d object.", static_cast<int>(i));
      DBLOG(DBLOG_INFO, "connected: %d .", pConnection && pConnection->connected() ? 1 : 0);
      return pObject;
    }
    if (m_vecDBObjects.size() < m_dwMaxConCnt) {
      POOLED_DB_OBJECT* pObject = ReserveObject();
      *pbReserved = true;
      return pObject;
    }
    DBLOG(DBLOG_ERROR, "DB objects full! (%lu).", static_cast<unsigned long>(m_dwMaxConCnt));
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "Exception: %s.", e.what());
  } catch (...) {
    DBLOG(DBLOG_ERROR, "Exception: %s.", "unknown");
  }
  return nullptr;
}

// Every handed-out connection works in UTC. A connection that the server
// dropped fails here and is replaced by the caller. Any failure counts as a
// failed attempt (a failed allocation too): nothing may leave while the
// object is marked in use, or it would never come back to the pool.
bool CMySQLConnectionPool::PrepareSession(POOLED_DB_OBJECT* pObject) {
  for (int attempt = 0; attempt < kSessionAttempts; ++attempt) {
    try {
      pObject->dbObj.runStatement(kSessionTimeZone);
      return true;
    } catch (const std::exception& e) {  // mysqlpp::Exception among them
      DBLOG(DBLOG_ERROR, "Exception: %s.", e.what());
    } catch (...) {
      DBLOG(DBLOG_ERROR, "Exception: %s.", "unknown");
    }
  }
  return false;
}

POOLED_DB_OBJECT* CMySQLConnectionPool::GrabObj() {
  for (int restart = 0; restart <= kMaxGrabRestarts; ++restart) {
    bool bReserved = false;
    POOLED_DB_OBJECT* pObject = TakeOrReserveObject(&bReserved);
    if (pObject == nullptr) return nullptr;
    if (bReserved && !ConnectReserved(pObject)) return nullptr;
    const ULONGLONG ullStart = GetTickCount64();
    if (PrepareSession(pObject)) return pObject;
    const ULONGLONG ullWaited = GetTickCount64() - ullStart;
    EraseObject(pObject->dbObj.connection());
    {
      plat::CriticalSectionLock lock(m_csPool);
      DBLOG(DBLOG_ERROR, "After EraseObject: ObjCnt: %d", static_cast<int>(m_vecDBObjects.size()));
    }
    // A server that let the set-up wait out the read time-out would keep
    // the next idle connection waiting just as long: the call fails now.
    const unsigned int uReadSeconds = MySqlTimeouts().uReadSeconds;
    if (ullWaited >= 1000ull * uReadSeconds) {
      DBLOG(DBLOG_ERROR, "MySQL server did not answer within %u s.", uReadSeconds);
      return nullptr;
    }
  }
  // A server that accepts connections but refuses the session set-up would
  // otherwise keep the caller here for ever.
  DBLOG(DBLOG_ERROR, "No usable connection after %d restarts.", kMaxGrabRestarts);
  return nullptr;
}

bool CMySQLConnectionPool::ConnectMySQlObject(POOLED_DB_OBJECT* pObject, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError,
                         !(pObject == nullptr || pObject->dbObj.connection() == nullptr),
                         exportentry::kOpening.Entry(exportentry::kNoEntry)
                             .NullError("NULL == pdwError, so returning FALSE")
                             .Missing("Invalid parameter.", exportentry::kKeepError)))
    return false;
  if (m_pInstance.load() == nullptr) {
    DBLOG(DBLOG_ERROR, "Connection pool is not initialized.");
    return false;
  }
  // Long enough for the holder's own connect to end (it is bounded by the
  // connect time-out too) and then some.
  CPoolConnectMutex connectMutex;
  if (!connectMutex.Acquire(2 * 1000 * MySqlTimeouts().uConnectSeconds)) return false;
  try {
    if (!pObject->dbObj.connect(m_stMySqlSettings.database, m_stMySqlSettings.server,
                                m_stMySqlSettings.user, m_stMySqlSettings.password,
                                m_stMySqlSettings.port)) {
      DBLOG(DBLOG_ERROR, "MySQL Connect failed...");
      return false;
    }
  } catch (const mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Exception: %s", e.what());
    return false;
  }
  return true;
}

void CMySQLConnectionPool::TrimFreeObjects() {
  DBLOG(DBLOG_INFO, "In Free object case...");
  const DWORD dwTarget = m_dwFreeConCnt - kTrimCount;
  DBLOG(DBLOG_INFO, "iRelCnt: %d, m_dwFreeConCnt: %d", static_cast<int>(dwTarget),
        static_cast<int>(m_dwFreeConCnt));
  for (size_t i = 0; i < m_vecDBObjects.size() && m_dwFreeConCnt > dwTarget;) {
    POOLED_DB_OBJECT* pObject = m_vecDBObjects[i];
    if (pObject->bInUse) {
      ++i;
      continue;
    }
    m_vecDBObjects.erase(m_vecDBObjects.begin() + static_cast<std::ptrdiff_t>(i));
    DestroyObject(pObject);
    --m_dwFreeConCnt;
  }
}

bool CMySQLConnectionPool::ReleaseObj(mysqlpp::Connection* pConnection) {
  if (pConnection == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  plat::CriticalSectionLock lock(m_csPool);
  for (size_t i = 0; i < m_vecDBObjects.size(); ++i) {
    POOLED_DB_OBJECT* pObject = m_vecDBObjects[i];
    if (pObject->dbObj.connection() != pConnection) continue;
    if (!pObject->bInUse) {
      DBLOG(DBLOG_INFO, "Already release %d object.", static_cast<int>(i));
      DBLOG(DBLOG_INFO, "Free object count: %d", static_cast<int>(m_dwFreeConCnt));
      return true;
    }
    ++m_dwFreeConCnt;
    pObject->bInUse = FALSE;
    pObject->tmLastUsed = Now();
    DBLOG(DBLOG_INFO, "Release %d object.", static_cast<int>(i));
    DBLOG(DBLOG_INFO, "Free object count: %d", static_cast<int>(m_dwFreeConCnt));
    break;
  }
  if (m_bDeInitializing) {
    SignalDeInitWhenIdle();
  } else if (m_dwFreeConCnt > kMaxFreeConnections) {
    TrimFreeObjects();
  }
  return true;
}

// Wakes an unload that waits for the connections in use, once none is.
// Runs with m_csPool held.
void CMySQLConnectionPool::SignalDeInitWhenIdle() {
  if (m_dwFreeConCnt == m_vecDBObjects.size() && m_hDeInitEvent != nullptr) {
    DBLOG(DBLOG_INFO, "Set event for Deinit.");
    SetEvent(m_hDeInitEvent);
  }
}

bool CMySQLConnectionPool::EraseObject(mysqlpp::Connection* pConnection) {
  plat::CriticalSectionLock lock(m_csPool);
  for (size_t i = 0; i < m_vecDBObjects.size(); ++i) {
    POOLED_DB_OBJECT* pObject = m_vecDBObjects[i];
    if (pObject->dbObj.connection() != pConnection) continue;
    m_vecDBObjects.erase(m_vecDBObjects.begin() + static_cast<std::ptrdiff_t>(i));
    DestroyObject(pObject);
    break;
  }
  // The erased object was in use: an unload may have been waiting for it.
  if (m_bDeInitializing) SignalDeInitWhenIdle();
  return true;
}

bool CMySQLConnectionPool::DeInitConPool() {
  if (m_pInstance.load() == nullptr) {
    DBLOG(DBLOG_ERROR, "MySQL pool is not initialied...");
    return false;
  }
  bool bWait = false;
  {
    plat::CriticalSectionLock lock(m_csPool);
    m_bDeInitializing = true;
    m_hDeInitEvent = NewDeInitEvent();
    bWait = m_vecDBObjects.size() != m_dwFreeConCnt;
    // Without the event nobody could wake the wait; with nothing in use
    // there is nothing to wait for, and the connections are closed all the
    // same.
    if (m_hDeInitEvent == nullptr) {
      DBLOG(DBLOG_ERROR, "CreateEvent Failed (ErrorNo = %u)", static_cast<unsigned>(GetLastError()));
      if (bWait) return false;
    }
  }
  if (bWait) {
    DBLOG(DBLOG_INFO, "Some connection objects are in use, So waiting...");
    const DWORD dwResult = WaitForSingleObject(m_hDeInitEvent, INFINITE);
    DBLOG(DBLOG_INFO, "Wait results: (%d)", static_cast<int>(dwResult));
  }
  plat::CriticalSectionLock lock(m_csPool);
  while (!m_vecDBObjects.empty()) {
    POOLED_DB_OBJECT* pObject = m_vecDBObjects.back();
    m_vecDBObjects.pop_back();
    DestroyObject(pObject);
    DBLOG(DBLOG_INFO, "%d Connection is deleted", static_cast<int>(m_vecDBObjects.size()));
  }
  if (m_hDeInitEvent != nullptr) CloseHandle(m_hDeInitEvent);
  m_hDeInitEvent = nullptr;
  m_dwFreeConCnt = 0;
  m_bDeInitializing = false;
  m_dwMaxConCnt = 0;
  return true;
}
