// The library's process-wide pool pointer (msqlpool/pool_pointer.h) and the exports that let the
// management server hold a pooled MySQL handle across calls.
#ifndef MIRELUND_DBCONN_H
#define MIRELUND_DBCONN_H

#include <platform/win32.h>

#include "msqlpool/pool_pointer.h"
#include "wrappers/CppMySql.h"

ORV_EXPORT bool WINAPI DBOpenMySQLDatabase(CppMySqlDB** phMySqlDb);
ORV_EXPORT bool WINAPI DBCloseMySQLDatabase(CppMySqlDB** phMySqlDb);

#endif
