#include "msqlpool/pool_pointer.h"

#include "msqlpool/pool.h"

std::atomic<CMySQLConnectionPool*> g_pMySQLConPool{nullptr};

namespace {
std::atomic<uint64_t> g_qwMySqlGeneration{0};
}  // namespace

uint64_t MySqlServerGeneration() { return g_qwMySqlGeneration.load(); }
void NewMySqlServerGeneration() { ++g_qwMySqlGeneration; }

void DestroyMySQLConnectionPool() {
  CMySQLConnectionPool* pPool = g_pMySQLConPool.exchange(nullptr);
  delete pPool;
  NewMySqlServerGeneration();
}

CMySQLConnectionPool* MySqlPoolInstance() { return CMySQLConnectionPool::GetInstance(); }

bool GrabPooledConnection(CMySQLConnectionPool* pPool, mysqlpp::Connection** ppConnection) {
  POOLED_DB_OBJECT* pObject = pPool->GrabObj();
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
