// CreatePolicySettingTable and CreateGlobalTable: one table of the policy
// database by table id, from the statements of schema_tables.cpp.
#include "grppol/schema.h"

#include <string>

#include "wrappers/CppSQLite3.h"
#include "shared/dblog.h"
#include "internal/internal.h"
#include "internal/lookup_indexes.h"
#include "internal/schema_tables.h"

// Lines of the shared creator carry the name of the export that called it.
#define LOG_AS(level, pszFunction, ...)                                                   \
  WriteToLogExA((level), "mirelund.dll", (pszFunction), DBLOG_SOURCE, __LINE__, __VA_ARGS__)

namespace {

// Runs the statement of dwTableId when the id belongs to eKind.
BOOL CreateSchemaTable(CppSQLite3DB* pDB, DWORD dwTableId, TableKind eKind, DWORD* pdwError,
                       const char* pszCaller) {
  if (pdwError == nullptr) {
    LOG_AS(DBLOG_ERROR, pszCaller, "NULL == pdwError.");
    return FALSE;
  }
  const POLSCHEMA_TABLE* pTable = GetPolSchemaTable(dwTableId);
  if (pTable == nullptr || pTable->eKind != eKind) {
    LOG_AS(DBLOG_ERROR, pszCaller, "Invalid Table Id. Failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return FALSE;
  }
  if (pDB == nullptr) {
    LOG_AS(DBLOG_ERROR, pszCaller, "NULL == pDB.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return FALSE;
  }

  LOG_AS(DBLOG_INFO, pszCaller, "Table Id == %s.", pTable->pszEnumName);
  if (dwTableId == POLSETT_TABLE_ID_EMAIL_TRUSTED_CLIENT_LIST) {
    LOG_AS(DBLOG_DEBUG, pszCaller, "Trusted client bufSQL:(%s)", pTable->pszCreateSql);
  }
  try {
    pDB->runStatement(pTable->pszCreateSql);
    const std::string strIndex = PolicyIdIndexSql(*pTable);
    if (!strIndex.empty()) pDB->runStatement(strIndex.c_str());
    const std::string strLookup = LookupIndexSql(*pTable);
    if (!strLookup.empty()) pDB->runStatement(strLookup.c_str());
  } catch (CppSQLite3Exception& e) {
    LOG_AS(DBLOG_ERROR, pszCaller, "CppSQLite3Exception: %s", e.message());
    LOG_AS(DBLOG_ERROR, pszCaller, "%s", pTable->pszCreateSql);
    *pdwError = ERR_MIRELUND_CREATE_TABLE;
    return FALSE;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return TRUE;
}

}  // namespace

BOOL CreatePolicySettingTable(CppSQLite3DB* pDB, DWORD dwTableId, DWORD* pdwError) {
  return CreateSchemaTable(pDB, dwTableId, TableKind::PerPolicy, pdwError, __func__);
}

BOOL CreateGlobalTable(CppSQLite3DB* pDB, DWORD dwTableId, DWORD* pdwError) {
  return CreateSchemaTable(pDB, dwTableId, TableKind::Global, pdwError, __func__);
}
