// The library's process-wide pool. The core sets it at load and destroys it
// at unload; the exports that hold a pooled handle (dbconn) use the same.
#ifndef MIRELUND_POOL_POINTER_H
#define MIRELUND_POOL_POINTER_H

#include <atomic>

class CMySQLConnectionPool;
namespace mysqlpp {
class Connection;
}

// Set at load; while null, every MySQL open tries to create the pool again.
extern std::atomic<CMySQLConnectionPool*> g_pMySQLConPool;

// Destroys the pool the way unloading the library does: waits until every
// handed-out connection has come back, then closes them all.
void DestroyMySQLConnectionPool();

// The pool as the core takes and gives back its connections, without the
// pool's own header: the single instance, created on first use (null when
// setting up the pool failed); the connection of a free pooled object,
// marked in use (false when no object could be had); a connection given
// back; and a connection given back broken (CppMySqlDB::broken), which the
// pool closes and drops.
CMySQLConnectionPool* MySqlPoolInstance();
bool GrabPooledConnection(CMySQLConnectionPool* pPool, mysqlpp::Connection** ppConnection);
bool ReleasePooledConnection(CMySQLConnectionPool* pPool, mysqlpp::Connection* pConnection);
bool DiscardPooledConnection(CMySQLConnectionPool* pPool, mysqlpp::Connection* pConnection);

#endif
