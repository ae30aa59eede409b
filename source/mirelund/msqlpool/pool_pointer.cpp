/*
 * Keeps the process-wide pool pointer and thin forwarders, so callers without pool.h can take,
 * give back or drop pooled connections through GrabObj, ReleaseObj and EraseObject.
 */
#include "msqlpool/pool_pointer.h"

#include "msqlpool/pool.h"

std::atomic<CMySQLConnectionPool*> g_pMySQLConPool{nullptr};

void DestroyMySQLConnectionPool() {
  // Swapping in null before the delete means a second or concurrent call gets null and deletes
  // nothing.
  CMySQLConnectionPool* pPool = g_pMySQLConPool.exchange(nullptr);
  delete pPool;
}

CMySQLConnectionPool* MySqlPoolInstance() { return CMySQLConnectionPool::GetInstance(); }

bool GrabPooledConnection(CMySQLConnectionPool* pPool, mysqlpp::Connection** ppConnection) {
  POOLED_DB_OBJECT* pObject = pPool->GrabObj();
  // On failure *ppConnection is left as the caller set it.
  if (pObject == nullptr) return false;
  *ppConnection = pObject->dbObj.connection();
  return true;
}

bool ReleasePooledConnection(CMySQLConnectionPool* pPool, mysqlpp::Connection* pConnection) {
  return pPool->ReleaseObj(pConnection);
}

bool DiscardPooledConnection(CMySQLConnectionPool* pPool, mysqlpp::Connection* pConnection) {
  return pPool->EraseObject(pConnection);
}
