// The library's process-wide pool pointer and the exports that let the
// management server hold a pooled MySQL handle across calls.
#ifndef MIRELUND_DBCONN_H
#define MIRELUND_DBCONN_H

#include <platform/win32.h>

#include <atomic>
#include <cstdint>

#include "wrappers/CppMySql.h"

class CMySQLConnectionPool;

// Set at load; while null, every MySQL open tries to create the pool again.
extern std::atomic<CMySQLConnectionPool*> g_pMySQLConPool;

// Destroys the pool the way unloading the library does: waits until every
// handed-out connection has come back, then closes them all.
void DestroyMySQLConnectionPool();

// Counts the changes of the MySQL server the library talks to: a new pool or
// new stored settings. What is kept from the server's answers (the list of
// update managers) is valid only for the count it was read under.
uint64_t MySqlServerGeneration();
void NewMySqlServerGeneration();

ORV_EXPORT bool WINAPI DBOpenMySQLDatabase(CppMySqlDB** phMySqlDb);
ORV_EXPORT bool WINAPI DBCloseMySQLDatabase(CppMySqlDB** phMySqlDb);

#endif
