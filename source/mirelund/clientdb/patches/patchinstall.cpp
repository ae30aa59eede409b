// Installation states and automatic-installation selection of a client's
// patches, one statement a patch, without a transaction.
#include "clientdb/patches/patchinstall.h"

#include <string>

#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

// Runs body(last) where last keeps the statement being run; a MySQL
// exception logs pszFailed (one %s) and that statement and gives 9.
template <typename Body>
bool RunStatements(const mirelund_log::Site& site, DWORD* pdwError, const char* pszFailed,
                   Body&& body) {
  // Set by body before each statement runs, so on an exception it names the statement that was
  // running.
  std::string strLast;
  try {
    body(strLast);
    return true;
  } catch (const mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, pszFailed, e.what());
    DBLOG_AS(site, DBLOG_ERROR, "Query: %s", strLast.c_str());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
}

std::string PatchGuid(const PATCH_INFO& patch) {
  return FieldText(patch.patch_guid, sizeof(patch.patch_guid));
}

// The client's id, or -1 when the client is unknown.
long long ClientId(CppMySqlDB* pHandle, const char* pszGuid, std::string& strLast) {
  mirelund_sql::SqlText sql;
  strLast = sql.Format("select * from client_master where guid=%Q;", pszGuid);
  CppMySqlTable tbl = pHandle->runQuery(strLast.c_str());
  // Only the first matching row is used; a guid with no row gives -1, which
  // DBSelectPatchForAutomaticInstall turns into no record.
  if (tbl.numRows() == 0) return -1;
  tbl.setRow(0);
  return ParseInt64Text(tbl.fieldText("client_id"));
}

// Selects the client's scan rows of one patch; a patch unknown to the
// patch master is logged and skipped.
void SelectPatch(CppMySqlDB* pHandle, long long llClientId, const PATCH_INFO& patch,
                 int nMinSeverity, std::string& strLast) {
  // The patch is found by guid and revision together; a revision the master lacks is skipped like
  // an unknown guid.
  const std::string strGuid = PatchGuid(patch);
  mirelund_sql::SqlText sql;
  strLast =
      sql.Format("select * from pm_patch_master where patch_guid =%Q AND patch_revision =%lu;",
                 strGuid.c_str(), patch.patch_revision);
  CppMySqlTable tbl = pHandle->runQuery(strLast.c_str());
  if (tbl.numRows() == 0) {
    // An unknown patch does not stop the export; it still returns success if the rest runs.
    DBLOG(DBLOG_WARN, "No record found for patch guid: %s with revision: %lu.", strGuid.c_str(),
          static_cast<unsigned long>(patch.patch_revision));
    return;
  }
  tbl.setRow(0);
  // Both ids are 64-bit columns: written in full, never cut to 32 bits.
  const long long llPatchId = ParseInt64Text(tbl.fieldText("patch_id"));
  // Rows of this client and patch with severity_id at or above nMinSeverity are set to 1; lower
  // ones keep their value and none is cleared. Example: nMinSeverity 3 marks rows of severity 3
  // and 4 and leaves 2 as it was.
  strLast = sql.Format(
      "UPDATE pm_patch_scan_fact SET is_patch_selected4installation = %d  WHERE client_id = %lld "
      "AND patch_id = %lld AND severity_id >= %d;",
      1, llClientId, llPatchId, nMinSeverity);
  pHandle->runStatement(strLast.c_str());
}

// The opening checks both exports share, up to the open handle.
bool OpenForPatches(const mirelund_log::Site& site, const char* pszClientGuid,
                    const PATCH_INFO_LIST* pPatchList, dbscope::CMySqlHandle& handle,
                    DWORD* pdwError) {
  // The && opens the pool only after the parameter checks pass.
  return exportentry::Open(
             site, pdwError, {pszClientGuid, pPatchList},
             clientdb::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")) &&
         exportlist::OpenPooled(site, handle, pdwError);
}

}  // namespace

// One CALL a patch, in list order, each with the same bStatus and dwValue; a failing call stops
// the loop and leaves earlier calls applied.
bool WINAPI DBSetPatchInstallStatus(const char* pszClientGuid, PATCH_INFO_LIST* pPatchList,
                                    BYTE bStatus, DWORD dwValue, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CMySqlHandle handle;
    if (!OpenForPatches(site, pszClientGuid, pPatchList, handle, pdwError)) return false;
    const bool bDone =
        RunStatements(site, pdwError, "MySQL Exception:(Error => %s).", [&](std::string& strLast) {
          mirelund_sql::SqlText sql;
          for (const PATCH_INFO& patch : pPatchList->vtPatchInfo) {
            // The procedure takes client guid, patch guid, revision, status and value in that
            // order; bStatus is promoted to int for %d.
            strLast = sql.Format("CALL %s(%Q, %Q, %lu, %d, %lu);",
                                 "pm_update_installation_status_pr", pszClientGuid,
                                 PatchGuid(patch).c_str(), patch.patch_revision, bStatus, dwValue);
            handle.get()->runStatement(strLast.c_str());
          }
        });
    return bDone && exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBSelectPatchForAutomaticInstall(const char* pszClientGuid, PATCH_INFO_LIST* pPatchList,
                                             int nMinSeverity, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CMySqlHandle handle;
    if (!OpenForPatches(site, pszClientGuid, pPatchList, handle, pdwError)) return false;
    // Starts true so only a completed lookup that found no client turns it false.
    bool bKnown = true;
    const bool bDone =
        RunStatements(site, pdwError, "MySQL Exception: %s.", [&](std::string& strLast) {
          const long long llClientId = ClientId(handle.get(), pszClientGuid, strLast);
          bKnown = llClientId >= 0;
          // An unknown client leaves the loop unrun, so no scan row is touched.
          if (!bKnown) return;
          for (const PATCH_INFO& patch : pPatchList->vtPatchInfo)
            SelectPatch(handle.get(), llClientId, patch, nMinSeverity, strLast);
        });
    // An exception has already set the query code through RunStatements.
    if (!bDone) return false;
    if (!bKnown)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                               "No record found for client.");
    return exportentry::Succeed(site, pdwError);
  });
}
