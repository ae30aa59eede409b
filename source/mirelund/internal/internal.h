// The internal functions of the database core that every other part of the
// library uses: opening of the two SQLite files and of pooled MySQL
// handles, and the shared table helpers.
#ifndef MIRELUND_INTERNAL_H
#define MIRELUND_INTERNAL_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "shared/errors.h"
#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"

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

#endif
