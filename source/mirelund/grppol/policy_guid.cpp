// A new GUID for a policy: the mark that tells agents and other policy
// databases that the policy's settings changed.
#include "wrappers/CppSQLite3.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "grppol/grppol.h"
#include "grppol/util.h"
#include "shared/guidres.h"
#include "internal/internal.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"
#include "grppol/mirror.h"
#include "grppol/policy.h"

// No transaction is opened or committed here. The update runs on pDB as it stands, and an id with
// no row changes nothing and still returns true.
bool ChangePolicyGUID(CppSQLite3DB* pDB, WORD wPolicyId, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pDB},
                         exportentry::kOpening.Entry(DBLOG_INFO, "Entry")
                             .NullError("pdwError == NULL.")
                             .Missing("NULL parameter found.")))
    return false;
  try {
    // Checking for the table first gives its own error code, instead of a generic failure from the
    // update.
    if (!pDB->hasTable("policy")) {
      DBLOG(DBLOG_ERROR, "Policy Table does not exists.");
      *pdwError = ERR_MIRELUND_NO_TABLE;
      return false;
    }
    // The buffer starts zeroed, so the text stays terminated if GenerateGUID writes fewer
    // characters.
    char szGuid[40] = {};
    if (!GenerateGUID(szGuid)) {
      DBLOG(DBLOG_ERROR, "GenarateGUID failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    DBLOG(DBLOG_DEBUG, "%s", szGuid);
    mirelund_sql::SqlText bufSql;
    // %Q quotes the GUID text as SQLite's printf does; the id is formatted unsigned.
    const char* pszSql = bufSql.Format("update policy set GUID=%Q where PolicyId=%u", szGuid,
                                       static_cast<unsigned>(wPolicyId));
    DBLOG(DBLOG_DEBUG, "%s", pszSql);
    pDB->runStatement(pszSql);
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

// The order of steps is fixed: open a private connection, change the GUID in a transaction,
// commit, close, then mirror to MySQL. mirror.h requires that the mirror run after the commit and
// outside any transaction.
bool WINAPI DBChangePolicyGUID(WORD wPolicyId, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {},
                           exportentry::kOpening.NullError("pdwError == NULL.")))
      return false;
    dbscope::CSqliteFile connection;
    if (!connection.Open(DB_TYPE_RIZUVU, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    try {
      // Commit is reached only when ChangePolicyGUID succeeded.
      dbscope::CSqliteTransaction transaction(connection.get());
      if (!ChangePolicyGUID(connection.get(), wPolicyId, pdwError)) {
        DBLOG_AS(site, DBLOG_ERROR, "ChangePolicyGUID failed.");
        return false;
      }
      transaction.Commit();
    } catch (CppSQLite3Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
      *pdwError = ERR_MIRELUND_UPDATE;
      return false;
    }
    // The connection is closed before the MySQL mirror runs, so no handle of "rizuvu.db" stays
    // open during it.
    connection.Close();
    // The new GUID has already been committed, so a mirror failure does not undo it. The call
    // still reports false, and the mirror's code is overwritten with the invalid-parameter code.
    if (!UpdateSinglePolicyMetaDataToMySQL(wPolicyId, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "UpdatePolicyMetaDataToMySQL failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
