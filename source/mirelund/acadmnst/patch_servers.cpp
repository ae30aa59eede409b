// The console's patch-management settings on the MySQL side: the list of
// patch servers, and the restart of patch downloads when the administrator
// selects a language that a patch server does not synchronise yet.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

namespace {

// Stored procedure that ResetDownloadStatus runs with no arguments, formatted into "CALL %s();",
// at most once per call.
const char kResetProcedure[] = "pm_all_reset_patch_download_status";

// The first selected language that the server does not synchronise yet, or
// null.
const PM_LANGUAGE_ENTRY* FirstNewSelection(const std::vector<PM_LANGUAGE_ENTRY>& vtLanguages,
                                           const std::vector<int>& vtSynchronised) {
  // Entries are scanned in vector order, and only a selected value of exactly 1 counts. With
  // synchronised ids {1, 3} and selected entries for ids 3 and 4, the entry of id 4 is returned.
  for (const PM_LANGUAGE_ENTRY& entry : vtLanguages) {
    if (entry.selected != 1) continue;
    if (std::find(vtSynchronised.begin(), vtSynchronised.end(), entry.language_id) ==
        vtSynchronised.end())
      return &entry;
  }
  // Null when nothing is selected or every selected id is already synchronised; the caller then
  // skips the reset.
  return nullptr;
}

// Checks the arguments, opens a MySQL handle and fills *pvtServers through GetAllPatchServerList.
// A failed open or list read returns false with *pdwError as that call left it; success is set
// only after both have worked.
bool ReadServers(const mirelund_log::Site& site, std::vector<PATCH_SERVER_INFO>* pvtServers,
                 DWORD* pdwError) {
  // Returns false before any database work when exportentry::Open refuses pdwError or pvtServers.
  if (!exportentry::Open(site, pdwError, {pvtServers},
                         exportentry::kOpening.Entry(DBLOG_INFO, "Called...")
                             .NullError("NULL == pdwError")
                             .Preset()
                             .Missing("Invalid parameter.")))
    return false;
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed, Error: %lu.", *pdwError);
    return false;
  }
  if (!GetAllPatchServerList(mysql.get(), pvtServers, pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "GetAllPatchServerList failed, Error : %lu.", *pdwError);
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  mysql.Release();
  DBLOG_AS(site, DBLOG_INFO, "Success.");
  return true;
}

// Reads the language ids the server already synchronises and runs the reset procedure once if a
// selected language is missing from them. A server with no rows in pm_sync_languages fails with
// ERR_MIRELUND_NO_RECORD, and nothing is reset, whatever is selected.
bool ResetDownloadStatus(const mirelund_log::Site& site, PM_LANGUAGE_SELECTION* pSelection,
                         DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, {pSelection},
                         exportentry::kOpening.NullError("NULL == pdwError")
                             .Preset()
                             .Missing("Invalid parameter.")))
    return false;
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed. Error(%d)", static_cast<int>(*pdwError));
    return false;
  }
  mirelund_sql::SqlText selectSql;
  mirelund_sql::SqlText callSql;
  // Both texts start empty so that the catch block logs an empty query for a statement not yet
  // formatted when the exception came.
  const char* pszSelect = "";
  const char* pszCall = "";
  try {
    pszSelect =
        selectSql.Format("select language_id from pm_sync_languages where pm_server_guid = %Q",
                         pSelection->pm_server_guid.c_str());
    CppMySqlTable tbl = mysql.get()->runQuery(pszSelect);
    if (tbl.numRows() == 0) {
      DBLOG_AS(site, DBLOG_ERROR, "No language ids configured.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    std::vector<int> vtSynchronised;
    // Collects column 0, the language_id, of every row.
    for (int i = 0; i < tbl.numRows(); ++i) vtSynchronised.push_back(tbl.getIntField(i, 0, 0));
    // The procedure resets every language's downloads, so once is enough.
    const PM_LANGUAGE_ENTRY* pNew = FirstNewSelection(pSelection->languages, vtSynchronised);
    if (pNew != nullptr) {
      pszCall = callSql.Format("CALL %s();", kResetProcedure);
      mysql.get()->runStatement(pszCall);
      DBLOG_AS(site, DBLOG_DEBUG, "New language added.(%s) Resetting download status for patch",
               pNew->language_name.c_str());
    }
  } catch (const std::exception& e) {
    // Any std::exception from the select or the call ends here with ERR_MIRELUND_QUERY, after both
    // query texts are logged.
    DBLOG_AS(site, DBLOG_ERROR, "Exception: %s", e.what());
    DBLOG_AS(site, DBLOG_ERROR, "Select Query: %s", pszSelect);
    DBLOG_AS(site, DBLOG_ERROR, "Update Query: %s", pszCall);
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  mysql.Release();
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace

bool WINAPI DBGetAdmnPatchMgmtServers(std::vector<PATCH_SERVER_INFO>* pvtServers,
                                      DWORD* pdwError) {
  // The site is taken here in the export and passed down, so the helper's log lines are written
  // against this location.
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] { return ReadServers(site, pvtServers, pdwError); });
}

bool WINAPI DBResetPatchDownloadStatus(PM_LANGUAGE_SELECTION* pSelection, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError,
                       [&] { return ResetDownloadStatus(site, pSelection, pdwError); });
}
