// The roaming-proxy twins on a handle the caller holds.
#ifndef MIRELUND_CLIENTDB_TWINS_H
#define MIRELUND_CLIENTDB_TWINS_H

#include <platform/types.h>

#include "wrappers/CppMySql.h"

// The number of RpClients rows. Error 1 for a null argument, 9 when the
// count fails.
bool Int_RpDBGetClientRecordCount(DWORD* pdwCount, CppMySqlDB* pHandle, DWORD* pdwError);

// Deletes the client's rows of RpClientav, RpClientos and RpClients in one
// transaction (no row is no failure). Error 1 for a null guid, 8 when a
// statement fails (nothing is deleted then).
bool Int_RpDBDeleteClientRecord(const char* pszGuid, CppMySqlDB* pHandle, DWORD* pdwError);

#endif
