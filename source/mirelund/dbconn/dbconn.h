// The exports that let the management server hold a pooled MySQL handle
// across calls.
#ifndef MIRELUND_DBCONN_H
#define MIRELUND_DBCONN_H

#include <platform/win32.h>

class CppMySqlDB;

ORV_EXPORT bool WINAPI DBOpenMySQLDatabase(CppMySqlDB** phMySqlDb);
ORV_EXPORT bool WINAPI DBCloseMySQLDatabase(CppMySqlDB** phMySqlDb);

#endif
