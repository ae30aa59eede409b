// The tables of "hestoril.db" that hold the administrator settings, by
// table id. The ids share one space with the library's other table ids;
// the creation texts lay out a file other programs read and write too, so
// they never change.
#ifndef MIRELUND_ACADMNST_TABLES_H
#define MIRELUND_ACADMNST_TABLES_H

#include <platform/types.h>

#include "wrappers/CppSQLite3.h"

constexpr DWORD TABLE_ID_EVT_MASTER_DB = 8;
constexpr DWORD TABLE_ID_EVT_CFG = 9;
constexpr DWORD TABLE_ID_EVT_CONTACTS = 10;
constexpr DWORD TABLE_ID_EVT_MISC = 11;
constexpr DWORD TABLE_ID_EVT_VIR_OUTBREAK_INFO = 12;
constexpr DWORD TABLE_ID_SMTP = 13;
constexpr DWORD TABLE_ID_AC_REDIRECT = 14;
constexpr DWORD TABLE_ID_SMS_INFO = 15;
constexpr DWORD TABLE_ID_CLIENT_INST = 16;
constexpr DWORD TABLE_ID_WEBCON_USERS = 17;
constexpr DWORD TABLE_ID_WEBCON_GENERAL = 18;
constexpr DWORD TABLE_ID_CLACTION_VIRSCAN = 19;
constexpr DWORD TABLE_ID_CLACTION_TUNEUP = 20;
constexpr DWORD TABLE_ID_CLACTION_APPSCAN = 21;
constexpr DWORD TABLE_ID_CLACTION_VULSCAN = 22;
constexpr DWORD TABLE_ID_REPORTS = 23;
constexpr DWORD TABLE_ID_REPORTS_CONTACTS = 24;
constexpr DWORD TABLE_ID_ASSET_MANAGEMENT = 25;
constexpr DWORD TABLE_ID_ASSET_ACCOUNTING = 26;
constexpr DWORD TABLE_ID_ORV_MESSENGER = 27;
constexpr DWORD TABLE_ID_INACTIVE_CLIENT = 28;
constexpr DWORD TABLE_ID_SERVER_INTERNET_SETTINGS = 30;
constexpr DWORD TABLE_ID_BACKUP_SCHEDULE_SETTINGS = 31;
constexpr DWORD TABLE_ID_CLACTION_RW_BACKUP_SETTINGS = 43;

struct ADMIN_SETT_TABLE {
  DWORD dwTableId;
  const char* pszEnumName;  // logged as "Table Id == <name>."
  const char* pszTableName;
  const char* pszCreateSql;
};

// The entry of a table id, or nullptr for an id without a settings table.
const ADMIN_SETT_TABLE* FindAdminSettTable(DWORD dwTableId);

// Creates the table of dwTableId when it is missing. Failures set
// *pdwError: 1 for an id without a table, 5 when the statement fails.
bool CreateAdminSettTable(CppSQLite3DB* pDB, DWORD dwTableId, DWORD* pdwError);

// Deletes the rows of pszTable that pszCondition selects (a text with its
// own "where"; null or empty for every row). False only for a missing
// table name: an SQLite error throws, so that the export reports it as the
// SQLite failure it is rather than as a failed step.
bool ClearAdminSettTable(CppSQLite3DB* pDB, const char* pszCondition, const char* pszTable);

#endif
