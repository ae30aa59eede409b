/*
 * Holds the library's exported entry points for reading, writing and freeing a policy's settings
 * and for reading a client's settings. Each call runs inside GuardedExport, which has the error
 * pointer, or RunExport, which has none, and starts with exportentry::Open, which refuses a null
 * pvData. Reads go through the shared connection that OpenDatabase opens. Writes go through
 * grppol::CPolicyWriteDb, and WriteSection wraps them in one transaction. A client read first
 * finds the client's policy id, then reads the same way a policy read does.
 */
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/exports/front_door.h"
#include "polsett/polsett.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"

namespace {

// The null-argument line shared by the get, set and client calls; DBFreePolicySettings logs its
// own singular form.
constexpr char kNullParameters[] = "NULL parameters received.";

// The section written inside one transaction on pDB; a failed write rolls
// it back.
bool WriteSection(const mirelund_log::Site& site, CppSQLite3DB* pDB, WORD wPolicyId,
                  DWORD icSettingID, const void* pvData, const POLICY_SETTINGS_FILTER* pFilter,
                  DWORD* pdwError) {
  // Any CppSQLite3Exception from the begin, the write or the commit lands in the catch after the
  // transaction's destructor has run during unwinding.
  try {
    DBLOG_AS(site, DBLOG_DEBUG, "Before BEGIN TRANSACTION.");
    dbscope::CSqliteTransaction transaction(pDB);
    if (!SetPolicySettingsToDB(pdwError, pvData, pDB, wPolicyId, icSettingID, pFilter)) {
      DBLOG_AS(site, DBLOG_ERROR, "SetPolicySettingsToDB failed.");
      return false;  // the transaction's scope rolls back
    }
    // The commit runs only after the writer succeeded; the early return above leaves the
    // transaction to its scope.
    transaction.Commit();
    DBLOG_AS(site, DBLOG_DEBUG, "After COMMIT TRANSACTION.");
  } catch (const CppSQLite3Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.message());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  return true;
}

}  // namespace

bool WINAPI DBGetPolicySettings(WORD wPolicyId, DWORD icSettingID, void** pvData,
                                const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, pvData != nullptr,
                           exportentry::kOpening.Missing(kNullParameters)))
      return false;
    if (!OpenDatabase(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    // SECTION_ALL_SETTINGS reads every section into one ALL_POLICY_SETTINGS; pFilter is not passed
    // on this path.
    if (icSettingID == SECTION_ALL_SETTINGS) {
      DBLOG_AS(site, DBLOG_INFO, "SECTION_ALL_SETTINGS == icSettingID.");
      ALL_POLICY_SETTINGS* pAll = nullptr;
      // *pvData is assigned only on success, because ReadWholePolicy frees its partial reads and
      // leaves pAll untouched on failure.
      if (!polsett::ReadWholePolicy({polsett::Sections(), site, wPolicyId, pdwError}, &pAll))
        return false;
      *pvData = pAll;
    } else if (!GetPolicySettingsFromDB(wPolicyId, icSettingID, pvData, pFilter, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "GetPolicySettingsFromDB failed.");
      return false;
    }
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

bool WINAPI DBSetPolicySettings(WORD wPolicyId, DWORD icSettingID, const void* pvData,
                                const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, pvData != nullptr,
                           exportentry::kOpening.Missing(kNullParameters)))
      return false;
    // The policy writes' own connection, kept open between calls: opening,
    // checking and parsing the schema of the file cost more than a small
    // section's whole write.
    grppol::CPolicyWriteDb rizuvu;
    if (!rizuvu.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    // WriteSection commits or rolls back on its own, so nothing is left open here when it fails.
    if (!WriteSection(site, rizuvu.get(), wPolicyId, icSettingID, pvData, pFilter, pdwError))
      return false;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

// Releasing throws nothing, and the code is never written.
bool WINAPI DBFreePolicySettings(DWORD icSettingID, void** pvData,
                                 const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  // The error pointer is withheld from RunExport, so no failure it catches writes a code.
  return RunExport({__func__}, nullptr, [&] {
    if (!exportentry::Open(
            site, pdwError, pvData != nullptr,
            exportentry::kOpening.Missing("NULL parameter received.", exportentry::kKeepError)))
      return false;
    // Once the record is released, *pvData is nulled so that a repeated free of the same pointer
    // meets a null record, which is skipped.
    polsett::FreeSettingsRecord(polsett::Sections(), site, icSettingID, pFilter, *pvData);
    *pvData = nullptr;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

bool WINAPI DBGetClientSettings(const char* pszClientGuid, DWORD icSettingID, void** pvData,
                                DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, pvData != nullptr,
                           exportentry::kOpening.Missing(kNullParameters)))
      return false;
    WORD wPolicyId = 0;
    // The policy lookup runs before the shared connection is opened; a failed lookup returns with
    // the lookup's code.
    if (!polsett::FindClientPolicy(site, pszClientGuid, &wPolicyId, pdwError)) return false;
    if (!OpenDatabase(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      *pdwError = ERR_MIRELUND_DB_OPEN;
      return false;
    }
    // No filter is passed, so the whole section is read for the client's policy.
    if (!GetPolicySettingsFromDB(wPolicyId, icSettingID, pvData, nullptr, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "GetPolicySettingsFromDB failed.");
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
