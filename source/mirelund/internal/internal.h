// The face of the database core, which stands under every domain unit of
// the library. First its exports, which belong to no feature: the last
// AV-update failure of a client, the clients to update with their AV data,
// the master-or-slave value of a server's SQLite file, and one SQL text run
// as given. Then the services the core offers the units above it: opening
// of the two SQLite files and of pooled MySQL handles, the shared table
// helpers, and the core's kits, each a header of its own.
#ifndef MIRELUND_INTERNAL_H
#define MIRELUND_INTERNAL_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "internal/records.h"
#include "shared/errors.h"
#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"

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

// ---------------------------------------------------------------------------
// The core's services to the units above it (C++, no exports).

// Which SQLite file OpenDatabase(db, type, ...) opens.
#define DB_TYPE_RIZUVU 1
#define DB_TYPE_ADMIN_SETTINGS 2

// Table ids of CreateTableIfNotExists.
#define TABLE_ID_GROUP 3
#define TABLE_ID_POLICY 4

// The process-wide connections to "rizuvu.db" and "hestoril.db", usable
// once OpenDatabase(pdwError) has succeeded.
extern CppSQLite3DB g_RizUvuDB;
extern CppSQLite3DB g_AdminSettingsDB;

// Opens the shared pair once a process.
bool OpenDatabase(DWORD* pdwError);
// Opens one file (DB_TYPE_RIZUVU or DB_TYPE_ADMIN_SETTINGS) into the
// caller's handle; pair it with CloseDatabase.
bool OpenDatabase(CppSQLite3DB* pDB, int nType, DWORD* pdwError);
// The native path of the installation's file that OpenDatabase(db, nType,
// ...) opens now. On failure pdwError holds the code OpenDatabase would set.
bool DatabaseFilePath(int nType, std::string& strPath, DWORD* pdwError);
bool CloseDatabase(CppSQLite3DB* pDB);
bool CreateTableIfNotExists(CppSQLite3DB* pDB, DWORD* pdwError, int nTableId);
bool InsertDefaultPolicies(CppSQLite3DB* pDB, DWORD* pdwError);
bool InsertDefaultGroups(CppSQLite3DB* pDB, DWORD* pdwError);

// Takes a pooled connection into the handle (and refills empty MySQL
// policy and groups tables from "rizuvu.db"); pair it with
// CloseMySQLDatabase, which gives the connection back.
bool ThreadSafeConnectToMySQLDB(CppMySqlDB* pHandle, DWORD* pdwError);
bool OpenMySQLDatabase(CppMySqlDB* pHandle, DWORD* pdwError);
bool CloseMySQLDatabase(CppMySqlDB* pHandle);
bool InsertPoliciesMetaDataToMySQL(CppMySqlDB* pHandle, DWORD* pdwError);
bool InsertGroupsToMySQL(CppMySqlDB* pHandle, DWORD* pdwError);

// The row count of a table (0 when empty), or -1 with error 4 when it does
// not exist.
int IsTableExists(CppSQLite3DB* pDB, DWORD* pdwError, const char* pszTable);
int IsTableExists(CppMySqlDB* pHandle, DWORD* pdwError, const char* pszTable);
// For callers that only ask whether a table exists or is empty: 1 when it
// holds a row, 0 when it is empty, -1 when it does not exist, with the
// codes and log lines of IsTableExists. It looks at one row at most, where
// a count reads them all.
int TableRowPresence(CppSQLite3DB* pDB, DWORD* pdwError, const char* pszTable);
int TableRowPresence(CppMySqlDB* pHandle, DWORD* pdwError, const char* pszTable);
bool IsColumnExists(CppSQLite3DB* pDB, const char* pszTable, const char* pszColumn);

// The next free value (1 to 65534) of an id column.
bool GetNewDeviceId(CppSQLite3DB* pDB, WORD* pwDeviceId, const char* pszTable,
                    const char* pszColumn, DWORD* pdwError);
bool GetNextValueForColumn(CppSQLite3DB* pDB, DWORD* pdwNextValue, const char* pszTable,
                           const char* pszColumn, DWORD* pdwError);
bool GetNextValueForColumn(CppMySqlDB* pHandle, WORD* pwNextValue, const char* pszTable,
                           const char* pszColumn, DWORD* pdwError);

// Column name of a device-list sort order (1 to 5) into a 260-byte buffer.
bool GetDeviceColumn(char* pszSortOrder, BYTE bOrder);
// pszWhere carries its own "where"; empty or null deletes every row.
bool DeleteFromTable(CppSQLite3DB* pDB, const char* pszWhere, const char* pszTable);

struct UPDATE_COLUMN_VALUE {
  std::string strColumn;
  BIND_PARAM value;
};
bool ExecuteUpdateQuery(CppMySqlDB* pHandle, std::string strTable,
                        std::vector<UPDATE_COLUMN_VALUE> vtData, std::string strWhere);

struct CLIENT_ACTION_UPDATE {
  std::string strStatusColumn;
  int nStatusValue;
  std::string strKeyColumn;
  int nKeyValue;
  std::string strTimeColumn;
  int64_t llTimeLimit;
};
bool prepareQueryForClientActionTable(std::string* pstrQuery, CLIENT_ACTION_UPDATE stValues);

// The core's kits, each a header of its own that the units reach through
// this face: scoped SQLite files and pooled MySQL handles (dbhandles.h), the
// export skeletons (exportlist.h) and the MySQL catch families with the
// pooled-connection skeleton (exportcatch.h), the client-row readers and
// their columns (clientrows.h, clientcolumns.h), the patch servers
// (patchsrv.h), and the table list of "rizuvu.db" with its lookup indexes
// (schema_tables.h, lookup_indexes.h).
#include "internal/clientcolumns.h"
#include "internal/clientrows.h"
#include "internal/dbhandles.h"
#include "internal/exportcatch.h"
#include "internal/exportlist.h"
#include "internal/lookup_indexes.h"
#include "internal/patchsrv.h"
#include "internal/schema_tables.h"

#endif
