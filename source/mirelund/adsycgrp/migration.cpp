// One migration flag a group, kept for the server's processes in
// `groupmigration`, a table this library creates itself.
#include <string>

#include "adsycgrp/adsycgrp.h"
#include "adsycgrp/util.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

namespace {

// Used by the existence check and the update. The create and select statements in this file spell
// the name out themselves.
const char kTableName[] = "groupmigration";
// Only DBGetMigrationFlagForGroup runs this, and only when IsTableExists returns below zero.
const char kCreateTable[] =
    "create table IF NOT EXISTS groupmigration (GroupId integer, MigrationFlag integer ) "
    "ENGINE=InnoDB;";

// The flag goes into a signed integer column: 4294967295 is stored as -1.
int SignedFlag(DWORD dwFlag) { return static_cast<int>(dwFlag); }

}  // namespace

// Records the group's flag only when the group has no row yet; an existing flag is kept even if it
// differs. This function opens its own connection rather than a pooled one, and does not create
// the table itself.
bool WINAPI DBApplyMigrationForGroup(GROUP_MIGRATION* pGroupMigration, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pGroupMigration},
                           exportentry::kOpening.NullError("NULL == pdwError")
                               .Preset()
                               .Missing("NULL parameter found.")))
      return false;
    CMySqlHandle handle;
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed.");
      *pdwError = ERR_MIRELUND_DB_OPEN;
      return false;
    }
    const int nGroupId = static_cast<int>(pGroupMigration->GroupId);
    // Holds the statement last formatted so that the catch block can log the exact SQL that
    // failed.
    std::string strSql;  // the statement last formatted, for the failure line
    try {
      mirelund_sql::SqlText bufSql;
      strSql = bufSql.Format("select * from groupmigration where GroupId = %d;", nGroupId);
      CppMySqlTable tbl = handle.get()->runQuery(strSql.c_str());
      // A group's flag is recorded once; a later apply leaves it as it is.
      if (tbl.numRows() == 0) {
        // Example: GroupId 3 with flag 4294967295 gives "insert into groupmigration (GroupId,
        // MigrationFlag ) values (3, -1);".
        strSql =
            bufSql.Format("insert into groupmigration (GroupId, MigrationFlag ) values (%d, %d);",
                          nGroupId, SignedFlag(pGroupMigration->MigrationFlag));
        DBLOG_AS(site, DBLOG_INFO, "Query: %s", strSql.c_str());
        handle.get()->runStatement(strSql.c_str());
      } else {
        DBLOG_AS(site, DBLOG_INFO, "Query: %s", strSql.c_str());
      }
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception:(Error => %s).", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s", strSql.c_str());
      *pdwError = adsync::kErrUpdate;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// Reads the group's flag, creating the table first if needed. *pdwMigrationFlag is zeroed before
// the connection is opened, so every later failure leaves 0 in it.
bool WINAPI DBGetMigrationFlagForGroup(WORD wGroupId, DWORD* pdwMigrationFlag, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pdwMigrationFlag},
                           exportentry::kOpening.Joint()
                               .Missing("NULL parameter(s) found.", exportentry::kKeepError)
                               .Accepted()))
      return false;
    *pdwMigrationFlag = 0;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      DWORD dwTableError = 0;
      if (IsTableExists(handle.get(), &dwTableError, kTableName) < 0) {
        DBLOG_AS(site, DBLOG_INFO, "Create table groupmigration");
        handle.get()->runStatement(kCreateTable);
      }
      mirelund_sql::SqlText bufSql;
      const char* pszSql =
          bufSql.Format("select MigrationFlag from groupmigration where GroupId =%d;",
                        static_cast<int>(wGroupId));
      DBLOG_AS(site, DBLOG_DEBUG, "Query=%s.", pszSql);
      CppMySqlTable tbl = handle.get()->runQuery(pszSql);
      // A freshly created table has no rows, so the first call on a new database ends here with
      // ERR_MIRELUND_NO_RECORD.
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No Record found in TABLE_NAME_GROUPMIGRATION table");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      tbl.setRow(0);
      // The signed column gives -1 for 4294967295: the low 32 bits are the flag.
      *pdwMigrationFlag = static_cast<DWORD>(ParseInt64Text(tbl.fieldText(0)));
      DBLOG_AS(site, DBLOG_DEBUG, "MigrationFlag: %d.", SignedFlag(*pdwMigrationFlag));
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// Changes only an existing row. A group with no row is left as it is, and the call still succeeds,
// because the affected count is not checked.
bool WINAPI DBUpdateMigrationFlapForGroup(WORD wGroupId, DWORD dwMigrationFlag, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {},
                           exportentry::kOpening.NullError("NULL parameter found.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    mirelund_sql::SqlText bufSql;
    // Example: group 3 and flag 5 give "update groupmigration set MigrationFlag = 5 where GroupId
    // = 3;".
    const char* pszSql =
        bufSql.Format("update %s set %s = %d where %s = %d;", kTableName, "MigrationFlag",
                      SignedFlag(dwMigrationFlag), "GroupId", static_cast<int>(wGroupId));
    DBLOG_AS(site, DBLOG_DEBUG, "Query formed is = %s", pszSql);
    try {
      handle.get()->runStatement(pszSql);
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception: (Error => %s).", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s.", pszSql);
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
