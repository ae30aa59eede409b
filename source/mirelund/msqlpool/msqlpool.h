// The exports of the MySQL connection settings the pool reads from
// "hestoril.db"; the pool itself is msqlpool/pool.h.
#ifndef MIRELUND_MSQLPOOL_H
#define MIRELUND_MSQLPOOL_H

#include <platform/win32.h>

#include "msqlpool/records.h"

ORV_EXPORT bool WINAPI DBGetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError);

#endif
