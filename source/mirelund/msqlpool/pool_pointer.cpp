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
