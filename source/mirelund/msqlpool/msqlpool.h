// The exports of the MySQL connection settings the pool reads from
// "hestoril.db"; the pool itself is msqlpool/pool.h.
#ifndef MIRELUND_MSQLPOOL_H
#define MIRELUND_MSQLPOOL_H

#include <platform/win32.h>

#include "msqlpool/records.h"

ORV_EXPORT bool WINAPI DBGetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError);

// ---------------------------------------------------------------------------
// The service msqlpool offers the units above it (C++, no exports), a header
// of its own that they reach through this face: the process-wide pool
// pointer and the count of MySQL server changes (pool_pointer.h).
#include "msqlpool/pool_pointer.h"

#endif
