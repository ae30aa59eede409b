// CreatePolicySettingTable and CreateGlobalTable: one table of the policy
// database by table id, from the statements of schema_tables.cpp.
#include "grppol/schema.h"

#include <string>

#include "wrappers/CppSQLite3.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "internal/internal.h"

namespace {

// Runs the statement of dwTableId when the id belongs to eKind. Its lines
// are logged under the caller's site.
BOOL CreateSchemaTable(CppSQLite3DB* pDB, DWORD dwTableId, TableKind eKind, DWORD* pdwError,
                       const mirelund_log::Site& site) {
  if (!exportentry::Open(site, pdwError, true, exportentry::kOpening.Entry(exportentry::kNoEntry)))
    return FALSE;
  const POLSCHEMA_TABLE* pTable = GetPolSchemaTable(dwTableId);
  if (pTable == nullptr || pTable->eKind != eKind) {
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM,
                             "Invalid Table Id. Failed.");
  }
  if (pDB == nullptr)
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "NULL == pDB.");

  DBLOG_AS(site, DBLOG_INFO, "Table Id == %s.", pTable->pszEnumName);
  if (dwTableId == POLSETT_TABLE_ID_EMAIL_TRUSTED_CLIENT_LIST) {
    DBLOG_AS(site, DBLOG_DEBUG, "Trusted client bufSQL:(%s)", pTable->pszCreateSql);
  }
  try {
    // A reader inside a whole-policy read makes its missing table outside
    // the read transaction, where the write lock is waited for.
    dbscope::CSqliteReaderWrite write(pDB);
    pDB->runStatement(pTable->pszCreateSql);
    const std::string strIndex = PolicyIdIndexSql(*pTable);
    if (!strIndex.empty()) pDB->runStatement(strIndex.c_str());
    const std::string strLookup = LookupIndexSql(*pTable);
    if (!strLookup.empty()) pDB->runStatement(strLookup.c_str());
    write.Commit();
  } catch (CppSQLite3Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    DBLOG_AS(site, DBLOG_ERROR, "%s", pTable->pszCreateSql);
    *pdwError = ERR_MIRELUND_CREATE_TABLE;
    return FALSE;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return TRUE;
}

}  // namespace

BOOL CreatePolicySettingTable(CppSQLite3DB* pDB, DWORD dwTableId, DWORD* pdwError) {
  return CreateSchemaTable(pDB, dwTableId, TableKind::PerPolicy, pdwError, DBLOG_HERE);
}

BOOL CreateGlobalTable(CppSQLite3DB* pDB, DWORD dwTableId, DWORD* pdwError) {
  return CreateSchemaTable(pDB, dwTableId, TableKind::Global, pdwError, DBLOG_HERE);
}
