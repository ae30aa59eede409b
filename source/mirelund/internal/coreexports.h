// Exports of the database library that belong to no feature: the last
// AV-update failure of a client, the clients to update with their AV data,
// the master-or-slave value of a server's SQLite file, and one SQL text run
// as given.
#ifndef MIRELUND_COREEXPORTS_H
#define MIRELUND_COREEXPORTS_H

#include <platform/types.h>

#include "internal/records.h"

// Row of GenericData that holds the server-type record; its first byte is
// the master-or-slave value.
#define GENERIC_DATA_ID_ORV_SERVER_TYPE_INFO 11u
// Longest server-type record.
#define SERVER_TYPE_INFO_SIZE 8788u

// Records the failure through the procedure pr_insert_clntav_upderrinfo.
// Error 1 (null argument), 15 (fileinfo not convertible), the error of the
// open, or 9.
ORV_EXPORT bool WINAPI DBSetAVUpdateErrorInfo(const char* pszClientGuid,
                                              const AV_UPDATE_ERROR_INFO* pInfo, DWORD* pdwError);

// The master-or-slave value of the SQLite file at pcwszDbPath, opened for
// reading only (a missing file is not created). Error 1 (null argument),
// 15 (path not convertible), 3 (the file cannot be opened as a database),
// 4 (no GenericData table), 11 (no server-type row) or 9 (query failed).
ORV_EXPORT bool WINAPI DBGetMasterOrSlaveValue(int* piMasterOrSlave, DWORD* pdwError,
                                               const WCHAR* pcwszDbPath);

// The clients not marked deleted whose client_type shares a bit with the
// mask and that have an AV row and an update-error row, as one malloc'ed
// array freed with DBFreeUpdateClientInfo. No such client: true, error 11,
// a null array and a count of 0.
ORV_EXPORT bool WINAPI DBGetUpdateClientInfo(const DWORD* pdwClientTypeMask,
                                             UPDATE_CLIENT_INFO** ppInfo, DWORD* pdwCount,
                                             DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeUpdateClientInfo(UPDATE_CLIENT_INFO* pInfo);

// Runs the caller's SQL text unchanged (its backslashes doubled like every
// statement's) on a pooled connection.
ORV_EXPORT bool WINAPI MysqlExecuteGivenCommand(const char* pszCommand, DWORD* pdwError);

#endif
