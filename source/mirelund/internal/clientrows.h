// Readers that fill the parts of a client record from the current row of a
// MySQL result (the caller has chosen the row with setRow). Each part's
// columns are looked up by name once per result and then read by index;
// every copy is bounded by its field. They return true for
// every table id, filling nothing for an id they do not handle; false only
// for a null record. Exceptions of the result table pass to the caller.
#ifndef MIRELUND_CLIENTROWS_H
#define MIRELUND_CLIENTROWS_H

#include <platform/types.h>

#include "wrappers/CppMySql.h"
#include "internal/records.h"

// TABLE_ID_CLIENTS: CLIENTAGENTINFO; TABLE_ID_CLIENTAV: CLIENTAVINFO;
// TABLE_ID_CLIENTOS: CLIENTOSINFO; TABLE_ID_AVTHROTTLE: AVTHROTTLE_INFO.
bool GetDataFromTable(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord);

// The reduced sets of the console lists. TABLE_ID_CLIENTS fills a
// CLIENTAGENTINFO_UTF (with ip_v6_address), TABLE_ID_CLIENTAV a
// CLIENTAVINFO, TABLE_ID_CLIENTOS the OsPlatform of a CLIENTOSINFO.
bool GetDataFromTableForActionUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord);
// As GetDataFromTableForActionUI without ip_v6_address, and with
// TABLE_ID_AVTHROTTLE as GetDataFromTable.
bool GetDataFromTableForUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord);

// The last AV-update failure of a client (avupderror, winerror and, when
// not NULL, fileinfo) from the current row.
void ReadUpdateErrorInfo(CppMySqlTable& tbl, AV_UPDATE_ERROR_INFO* pInfo);

#endif
