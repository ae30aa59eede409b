// The OS statistics on a handle the caller holds, so that a deletion or a
// move records its clients' versions on its own connection (a second
// pooled one may not be free).
#ifndef MIRELUND_CLIENTDB_OSSTATS_H
#define MIRELUND_CLIENTDB_OSSTATS_H

#include <platform/types.h>

#include "wrappers/CppMySql.h"

// Records the version in orvStatOsInfo: a new row, or a handed-out row
// (IsUpdating 1) set back to 0. A row recorded and not yet handed out
// gives 10; an empty or unconvertible text 1; a database failure 6.
bool Int_DBAddOrvStatisticsData(const WCHAR* pcwszOsVersion, CppMySqlDB* pHandle, DWORD* pdwError);

#endif
