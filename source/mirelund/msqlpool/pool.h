// The process-wide pool of MySQL connections.
#ifndef MIRELUND_MSQLPOOL_POOL_H
#define MIRELUND_MSQLPOOL_POOL_H

#include <platform/win32.h>

#include <atomic>
#include <vector>

#include "msqlpool/records.h"
#include "wrappers/CppMySql.h"

// One pooled connection. Its handle never owns the connection: the pool
// creates and deletes it.
struct POOLED_DB_OBJECT {
  CppMySqlDB dbObj;
  int64_t tmLastUsed = 0;
  BOOL bInUse = FALSE;
};

class CMySQLConnectionPool {
 public:
  CMySQLConnectionPool();
  ~CMySQLConnectionPool();
  CMySQLConnectionPool(const CMySQLConnectionPool&) = delete;
  CMySQLConnectionPool& operator=(const CMySQLConnectionPool&) = delete;

  // The single instance, created and initialised on first use; null when
  // setting up the pool failed (a later call tries again).
  static CMySQLConnectionPool* GetInstance();

  bool InitConPool();
  POOLED_DB_OBJECT* GrabObj();
  bool ConnectMySQlObject(POOLED_DB_OBJECT* pObject, DWORD* pdwError);
  bool ReleaseObj(mysqlpp::Connection* pConnection);
  bool EraseObject(mysqlpp::Connection* pConnection);
  bool DeInitConPool();

  // How often GrabObj starts over with a new connection after a handed-out
  // one failed its session set-up three times.
  static const int kMaxGrabRestarts = 3;

 private:
  POOLED_DB_OBJECT* TakeOrReserveObject(bool* pbReserved);
  POOLED_DB_OBJECT* ReserveObject();
  bool ConnectReserved(POOLED_DB_OBJECT* pObject);
  bool PrepareSession(POOLED_DB_OBJECT* pObject);
  void TrimFreeObjects();
  void SignalDeInitWhenIdle();
  static void DestroyObject(POOLED_DB_OBJECT* pObject);

  DWORD m_dwMaxConCnt;
  DWORD m_dwFreeConCnt;
  bool m_bIsLocaORVserver;
  CRITICAL_SECTION m_csPool;
  bool m_bDeInitializing;
  HANDLE m_hDeInitEvent;
  std::vector<POOLED_DB_OBJECT*> m_vecDBObjects;
  MYSQL_SETTINGS m_stMySqlSettings;

  static std::atomic<CMySQLConnectionPool*> m_pInstance;
};

#endif
