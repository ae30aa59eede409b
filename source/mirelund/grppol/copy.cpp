// CopySettingsFromPolicyOnDB and DeletePolicySettings: the walks over the
// per-policy tables in the orders of copy_statements.cpp.
#include "grppol/copy.h"

#include <string>

#include "grppol/copy_statements.h"
#include "grppol/grppol.h"
#include "grppol/writedb.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"
#include "grppol/id_lists.h"

namespace {

// Error code of a failed delete statement.
constexpr DWORD kDeleteFailed = 8;

// True when the table exists and holds rows. TableRowPresence writes its
// own code (0, or 4 for a missing table) through pdwError; a missing table
// is no failure here, the callers set the final code.
bool HasRows(CppSQLite3DB* pDB, DWORD* pdwError, const char* pszTable) {
  return TableRowPresence(pDB, pdwError, pszTable) > 0;
}

// The checks the copy functions share: FALSE for a null pdwError, 1 for a
// null database.
bool AcceptCopyInputs(CppSQLite3DB* pDB, DWORD* pdwError) {
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, {pDB},
          exportentry::kOpening.Entry(exportentry::kNoEntry).Missing("NULL == pDB.")))
    return false;
  return true;
}

void LogCopyFailure(CppSQLite3Exception& e, const char* pszSql) {
  DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.message());
  DBLOG(DBLOG_ERROR, "%s", pszSql);
}

// The insert-selects of the copy, in order, on a connection inside a
// transaction; a failed statement throws.
void RunCopySteps(CppSQLite3DB* pDB, WORD wNewPolicyId, WORD wRefPolicyId, DWORD* pdwError,
                  mirelund_sql::SqlText& bufSql, const char*& pszSql) {
  size_t nSteps = 0;
  const POLCOPY_STEP* pSteps = GetPolicyCopySteps(&nSteps);
  for (size_t i = 0; i < nSteps; ++i) {
    const POLCOPY_STEP& step = pSteps[i];
    if (!HasRows(pDB, pdwError, step.pszTable)) continue;
    pszSql = bufSql.Format(step.pszInsertSelect, static_cast<int>(wNewPolicyId),
                           static_cast<int>(wRefPolicyId));
    if (step.pszLogBefore != nullptr) {
      DBLOG(step.dwLogLevel, step.pszLogBefore, pszSql);
    }
    pDB->runStatement(pszSql);
    if (step.pszLogAfter != nullptr) DBLOG(step.dwLogLevel, "%s", step.pszLogAfter);
  }
}

}  // namespace

BOOL CopySettingsInTransaction(CppSQLite3DB* pDB, WORD wNewPolicyId, WORD wRefPolicyId,
                               DWORD* pdwError) {
  if (!AcceptCopyInputs(pDB, pdwError)) return FALSE;
  DBLOG(DBLOG_INFO, "wNewPolicyId : %d, wRefPolicyId : %d", wNewPolicyId, wRefPolicyId);
  mirelund_sql::SqlText bufSql;
  const char* pszSql = "";
  try {
    RunCopySteps(pDB, wNewPolicyId, wRefPolicyId, pdwError, bufSql, pszSql);
  } catch (CppSQLite3Exception& e) {
    LogCopyFailure(e, pszSql);
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return TRUE;
}

BOOL CopySettingsFromPolicyOnDB(CppSQLite3DB* pDB, WORD wNewPolicyId, WORD wRefPolicyId,
                                DWORD* pdwError) {
  if (!AcceptCopyInputs(pDB, pdwError)) return FALSE;
  try {
    dbscope::CSqliteTransaction transaction(pDB);
    if (!CopySettingsInTransaction(pDB, wNewPolicyId, wRefPolicyId, pdwError)) return FALSE;
    transaction.Commit();
  } catch (CppSQLite3Exception& e) {
    LogCopyFailure(e, "");
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return TRUE;
}

BOOL DeletePolicySettings(CppSQLite3DB* pDB, const std::vector<WORD>& vtPolicyIDs,
                          DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, !(pDB == nullptr || vtPolicyIDs.empty()),
                         exportentry::kOpening.Missing("No database or no policy id given.")))
    return false;

  const std::string strIdList = BuildIdListText(vtPolicyIDs);
  size_t nSteps = 0;
  const POLDELETE_STEP* pSteps = GetPolicyDeleteSteps(&nSteps);
  mirelund_sql::SqlText bufSql;
  try {
    for (size_t i = 0; i < nSteps; ++i) {
      const POLDELETE_STEP& step = pSteps[i];
      if (!HasRows(pDB, pdwError, step.pszTable)) continue;
      const char* pszSql = step.pszDeleteSql != nullptr
                               ? bufSql.Format(step.pszDeleteSql, strIdList.c_str())
                               : bufSql.Format("delete from %s where PolicyId IN %s;",
                                               step.pszTable, strIdList.c_str());
      if (step.pszLogBefore != nullptr) DBLOG(DBLOG_INFO, step.pszLogBefore, pszSql);
      pDB->runStatement(pszSql);
      if (step.pszLogAfter != nullptr) DBLOG(DBLOG_INFO, "%s", step.pszLogAfter);
    }
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "Delete operation failed (Error -> %s)", e.message());
    *pdwError = kDeleteFailed;
    return FALSE;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return TRUE;
}

BOOL CopySettingsFromPolicyByID(WORD wNewPolicyId, WORD wRefPolicyId, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {}, exportentry::kOpening)) return false;
  // The policy writes' own connection: the copy takes the write lock for its
  // whole transaction and must not share one with the settings readers.
  grppol::CPolicyWriteDb rizuvu;
  if (!rizuvu.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenDatabase failed.");
    return FALSE;
  }
  const BOOL bResult =
      CopySettingsFromPolicyOnDB(rizuvu.get(), wNewPolicyId, wRefPolicyId, pdwError);
  DBLOG(DBLOG_INFO, "Exit.");
  return bResult;
}
