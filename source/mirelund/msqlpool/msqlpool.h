// The process-wide pool of MySQL connections and the connection settings it
// reads from "hestoril.db".
#ifndef MIRELUND_MSQLPOOL_H
#define MIRELUND_MSQLPOOL_H

#include <platform/win32.h>

#include <atomic>
#include <vector>

#include "wrappers/CppMySql.h"

#pragma pack(push, 1)
// Kept byte for byte (with the password enciphered) in the one row of
// MySqlSettings in "hestoril.db".
struct MYSQL_SETTINGS {
  DWORD port;          // 0: the client library's default
  char user[100];
  char password[100];  // plain in memory, enciphered text when stored
  char server[260];
  BYTE reserved[520];  // only stored
  char database[100];

  MYSQL_SETTINGS();
};
#pragma pack(pop)
static_assert(sizeof(MYSQL_SETTINGS) == 1084, "MYSQL_SETTINGS is a stored record");
static_assert(offsetof(MYSQL_SETTINGS, password) == 104, "MYSQL_SETTINGS layout");
static_assert(offsetof(MYSQL_SETTINGS, server) == 204, "MYSQL_SETTINGS layout");
static_assert(offsetof(MYSQL_SETTINGS, reserved) == 464, "MYSQL_SETTINGS layout");
static_assert(offsetof(MYSQL_SETTINGS, database) == 984, "MYSQL_SETTINGS layout");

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

ORV_EXPORT bool WINAPI DBGetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError);

#endif
