/*
 * Builds the lists of patches a client should download or install, by calling stored procedures on
 * a pooled MySQL connection. RunPatchProcedure is the one place where rows become PATCH_INFO
 * entries. HandOutList wraps it for the install and auto-download exports: it allocates the list,
 * fills it, and hands it to the caller only on success. The scheduled-download path first reads
 * the policy's patch-management schedule from the local SQLite file for its severity, closes that
 * file, and then calls its procedure. Lists handed out are later passed back through
 * DBClearPatchInfoList.
 */
#include "polsett/sections/patch_lists.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "internal/internal.h"
#include "polsett/exports/front_door.h"
#include "polsett/sections/schedule_sections.h"
#include "shared/sqlformat.h"
#include "shared/exportguard.h"
#include "shared/domain.h"
#include "shared/exportentry.h"
#include "polsett/polsett.h"

namespace {

// These names are spliced into each CALL statement with %s, not quoted.
constexpr char kScheduleProcedure[] = "pm_get_not_downloaded_patches_for_schedule_pr";
constexpr char kInstallProcedure[] = "pm_get_patches_for_installation_pr";
constexpr char kAutoDownloadProcedure[] = "pm_get_not_downloaded_patches_for_autodownload_pr";

// The client_status bit of a roaming client.
// The value the installation list sends as -1.
constexpr DWORD kInstallValueAll = 4;
// The scan type of every patch of the scheduled download.
constexpr BYTE kScheduleScanType = 2;

using OwnedList = std::unique_ptr<PATCH_INFO_LIST>;

// How the rows of a procedure become a list's entries: each row's own
// scan_type, or one for every entry.
struct ScanTypeSource {
  // True reads scan_type from each row; false stamps byScanType on every entry.
  bool bFromRow;
  BYTE byScanType;
};

// Runs the procedure's CALL on the pooled connection and fills the list
// from its rows. No row: "No record found.", 11, false.
bool RunPatchProcedure(const mirelund_log::Site& site, CppMySqlDB& db, const char* pszCall,
                       ScanTypeSource scanType, PATCH_INFO_LIST& list, DWORD* pdwError) {
  // The full statement is logged at debug level before it runs.
  DBLOG_AS(site, DBLOG_DEBUG, "Query: %s", pszCall);
  CppMySqlTable tbl = db.runQuery(pszCall);
  // An empty result leaves the list untouched, including any earlier entries, because the clear
  // below comes after this check.
  if (tbl.numRows() == 0) {
    DBLOG_AS(site, DBLOG_ERROR, "No record found.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  tbl.setRow(0);
  // pmserver_id is taken from the first row only.
  list.pmserver_id = tbl.getStringField("pmserver_id", "");
  // Cleared so that a reused list holds only this call's patches.
  list.vtPatchInfo.clear();
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    PATCH_INFO info;
    // Read as a 64-bit integer and narrowed to DWORD.
    info.patch_revision = static_cast<DWORD>(tbl.getInt64Field(nRow, "patch_revision", 0));
    // Copies at most one byte less than the buffer, so the copy never writes the last byte.
    std::strncpy(info.patch_guid, tbl.getStringField("patch_guid", ""),
                 sizeof(info.patch_guid) - 1);
    // The install list takes each row's scan_type; the scheduled and auto-download lists put one
    // value on every entry.
    info.scan_type = scanType.bFromRow ? static_cast<BYTE>(tbl.getIntField("scan_type", 0))
                                       : scanType.byScanType;
    list.vtPatchInfo.push_back(info);
  }
  return true;
}

// The opening of the list exports: every failure after it says "invalid"
// unless the step that failed says more.
constexpr exportentry::ExportOpening kListOpening =
    exportentry::kOpening.Preset().Missing("NULL parameters received.");

// Both ends of a list export: the arguments checked, the list made and
// handed out only when body(db, list) succeeded on a pooled connection.
template <typename Body>
bool HandOutList(const mirelund_log::Site& site, const char* pszClientGuid,
                 PATCH_INFO_LIST** ppList, DWORD* pdwError, Body&& body) {
  // The arguments are checked first. The out pointer is nulled only after that check passes, so
  // every later failure leaves *ppList null.
  if (!exportentry::Open(site, pdwError, pszClientGuid != nullptr && ppList != nullptr,
                         kListOpening))
    return false;
  *ppList = nullptr;
  // If the MySQL connection fails, pdwError keeps the code that Open set.
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed");
    return false;
  }
  // Held in a unique_ptr so every early return below frees it.
  OwnedList pList(new (std::nothrow) PATCH_INFO_LIST());
  if (!pList) {
    DBLOG_AS(site, DBLOG_ERROR, "Memory alloca failed.");
    return false;
  }
  // The body stores each statement here before running it, so the catch can log the one that
  // threw.
  std::string strCall;
  try {
    if (!body(*mysql.get(), *pList, strCall)) return false;
  } catch (const std::exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "Exception : %s", e.what());
    DBLOG_AS(site, DBLOG_ERROR, "Query : %s", strCall.c_str());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  // Ownership passes to the caller only after the body has succeeded.
  DBLOG_AS(site, DBLOG_DEBUG, "No. of Patches to be downloaded is %d.",
           static_cast<int>(pList->vtPatchInfo.size()));
  *ppList = pList.release();
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

// The roaming flag of the client (1 when its client_status has the
// roaming bit); false with 11 when the client is unknown.
bool ReadRoamingFlag(const mirelund_log::Site& site, CppMySqlDB& db, const char* pszClientGuid,
                     std::string& strQuery, int& nRoaming, DWORD* pdwError) {
  // The guid is bound with %Q as quoted text. The statement is kept in strQuery before it runs so
  // the caller's exception handler can log it.
  strQuery = mirelund_sql::FormatSql("select * from client_master where guid=%Q;", {pszClientGuid});
  CppMySqlTable tbl = db.runQuery(strQuery.c_str());
  if (tbl.numRows() == 0) {
    DBLOG_AS(site, DBLOG_ERROR, "No record found for client.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  tbl.setRow(0);
  // Any status with the roaming bit set gives 1, whatever other bits it has; the install procedure
  // receives this as its last argument.
  nRoaming = (tbl.getInt64Field(0, "client_status", 0) & kClientStatusRoaming) != 0 ? 1 : 0;
  return true;
}

}  // namespace

bool GetNotDownloadedPatchesForSchedule(const char* pszClientGuid, WORD wPolicyId,
                                        PATCH_INFO_LIST* pList, DWORD* pdwError) {
  // Its lines carry the name of the lookup it serves.
  const mirelund_log::Site site{"GetPolicyIdFromClientGUID", DBLOG_SOURCE, __LINE__};
  // Both pointers must be non-null.
  if (!exportentry::Open(site, pdwError, {pszClientGuid, pList},
                         exportentry::kOpening.Joint().Missing("Invalid input parameters specified.",
                                                               exportentry::kKeepError)))
    return false;
  // Only this schedule's severity is used, as the procedure's second argument.
  SCHD_PATCH_MANAGEMENT_SETTINGS schedule;
  {
    // The SQLite file is opened for this block and closed when the block ends, before the MySQL
    // handle is taken.
    dbscope::CSqliteFile file;
    if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      *pdwError = ERR_MIRELUND_DB_OPEN;
      return false;
    }
    // On failure, pdwError keeps the code the schedule reader set.
    if (!GetSchedulePatchManagementSetting(&schedule, file.get(), wPolicyId, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "GetSchedulePatchManagementSetting failed, Error: %lu.",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
  }  // closed before a MySQL connection is taken
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG_AS(site, DBLOG_INFO, "OpenMySQLDatabase failed");
    return false;
  }
  // The procedure receives the client guid and the schedule's severity, and every patch it returns
  // gets scan type 2.
  const std::string strCall = mirelund_sql::FormatSql(
      "CALL %s(%Q, %d);", {kScheduleProcedure, pszClientGuid, static_cast<int>(schedule.severity)});
  try {
    // Fills the caller's list directly; the caller owns it.
    if (!RunPatchProcedure(site, *mysql.get(), strCall.c_str(), {false, kScheduleScanType}, *pList,
                           pdwError))
      return false;
  } catch (const std::exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "Exception : %s", e.what());
    DBLOG_AS(site, DBLOG_ERROR, "Query : %s", strCall.c_str());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

// Resolves the client's policy, then fills a new list through the scheduled path and hands it to
// the caller.
bool WINAPI DBGetPMDownloadPatchList(const char* pszClientGuid, PATCH_INFO_LIST** ppList,
                                     DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, pszClientGuid != nullptr && ppList != nullptr,
                           kListOpening))
      return false;
    *ppList = nullptr;
    WORD wPolicyId = 0;
    // An unknown client or policy ends the call here, with the lookup's error.
    if (!polsett::FindClientPolicy(site, pszClientGuid, &wPolicyId, pdwError)) return false;
    OwnedList pList(new (std::nothrow) PATCH_INFO_LIST());
    if (!pList) {
      DBLOG_AS(site, DBLOG_ERROR, "Memory alloca failed.");
      return false;
    }
    if (!GetNotDownloadedPatchesForSchedule(pszClientGuid, wPolicyId, pList.get(), pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "GetPMDownloadPatchList failed, Error: %lu.",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    DBLOG_AS(site, DBLOG_DEBUG, "No. of Patches to be downloaded is %d.",
             static_cast<int>(pList->vtPatchInfo.size()));
    *ppList = pList.release();
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBGetPMInstallPatchList(const char* pszClientGuid, BYTE byScanType, DWORD dwValue,
                                    PATCH_INFO_LIST** ppList, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return HandOutList(
        site, pszClientGuid, ppList, pdwError,
        [&](CppMySqlDB& db, PATCH_INFO_LIST& list, std::string& strCall) {
          // 4 means all and is sent as -1; any other value, for example 3, is passed unchanged.
          const int nValue = dwValue == kInstallValueAll ? -1 : static_cast<int>(dwValue);
          int nRoaming = 0;
          // The roaming bit is read first, so an unknown client fails with 11 before the procedure
          // runs.
          if (!ReadRoamingFlag(site, db, pszClientGuid, strCall, nRoaming, pdwError)) return false;
          strCall = mirelund_sql::FormatSql(
              "CALL %s(%Q, %d, %d, %d);",
              {kInstallProcedure, pszClientGuid, byScanType, nValue, nRoaming});
          // Install lists keep each row's own scan_type.
          return RunPatchProcedure(site, db, strCall.c_str(), {true, 0}, list, pdwError);
        });
  });
}

bool WINAPI DBGetPMMissingDownloadPatches(const char* pszClientGuid, BYTE byScanType, DWORD dwValue,
                                          PATCH_INFO_LIST** ppList, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return HandOutList(
        site, pszClientGuid, ppList, pdwError,
        [&](CppMySqlDB& db, PATCH_INFO_LIST& list, std::string& strCall) {
          // Unlike the install list, dwValue is sent as given with no -1 mapping, and the client's
          // roaming status is not read.
          strCall = mirelund_sql::FormatSql(
              "CALL %s(%Q, %d, %d);",
              {kAutoDownloadProcedure, pszClientGuid, byScanType, static_cast<int>(dwValue)});
          // Every entry gets the caller's byScanType rather than a value from its row.
          return RunPatchProcedure(site, db, strCall.c_str(), {false, byScanType}, list, pdwError);
        });
  });
}

// Any exception on the way gives FALSE with "exception caught.".
bool WINAPI DBClearPatchInfoList(PATCH_INFO_LIST* pPMPatchInfoList) {
  const mirelund_log::Site site = DBLOG_HERE;
  const ExportFrame frame{__func__, ERR_MIRELUND_QUERY, ERR_MIRELUND_INVALID_PARAM,
                          "exception caught."};
  return RunExport(frame, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    // Passes a list handed out by the exports above to FreeResult; a null list is reported with
    // this message.
    return exportlist::FreeResult(site, pPMPatchInfoList, "pPMPatchInfoList == NULL.");
  });
}
