#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/exports/front_door.h"
#include "polsett/polsett.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"

namespace {

constexpr char kNullParameters[] = "NULL parameters received.";

}  // namespace

// The bodies of the exports, under the exports' own names so that their
// lines carry them; the exports below run them inside GuardedExport.
namespace unguarded {

bool DBGetPolicySettings(WORD wPolicyId, DWORD icSettingID, void** pvData,
                         const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, pvData != nullptr,
                         exportentry::kOpening.Missing(kNullParameters)))
    return false;
  if (!OpenDatabase(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenDatabase failed.");
    return false;
  }
  if (icSettingID == SECTION_ALL_SETTINGS) {
    DBLOG(DBLOG_INFO, "SECTION_ALL_SETTINGS == icSettingID.");
    ALL_POLICY_SETTINGS* pAll = nullptr;
    if (!polsett::ReadWholePolicy({polsett::Sections(), DBLOG_HERE, wPolicyId, pdwError}, &pAll))
      return false;
    *pvData = pAll;
  } else if (!GetPolicySettingsFromDB(wPolicyId, icSettingID, pvData, pFilter, pdwError)) {
    DBLOG(DBLOG_ERROR, "GetPolicySettingsFromDB failed.");
    return false;
  }
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool DBSetPolicySettings(WORD wPolicyId, DWORD icSettingID, const void* pvData,
                         const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, pvData != nullptr,
                         exportentry::kOpening.Missing(kNullParameters)))
    return false;
  // The policy writes' own connection, kept open between calls: opening,
  // checking and parsing the schema of the file cost more than a small
  // section's whole write.
  grppol::CPolicyWriteDb rizuvu;
  if (!rizuvu.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenDatabase failed.");
    return false;
  }
  try {
    DBLOG(DBLOG_DEBUG, "Before BEGIN TRANSACTION.");
    dbscope::CSqliteTransaction transaction(rizuvu.get());
    if (!SetPolicySettingsToDB(pdwError, pvData, rizuvu.get(), wPolicyId, icSettingID, pFilter)) {
      DBLOG(DBLOG_ERROR, "SetPolicySettingsToDB failed.");
      return false;  // the transaction's scope rolls back
    }
    transaction.Commit();
    DBLOG(DBLOG_DEBUG, "After COMMIT TRANSACTION.");
  } catch (const CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.message());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool DBFreePolicySettings(DWORD icSettingID, void** pvData, const POLICY_SETTINGS_FILTER* pFilter,
                          DWORD* pdwError) {
  // The code is never written.
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, pvData != nullptr,
          exportentry::kOpening.Missing("NULL parameter received.", exportentry::kKeepError)))
    return false;
  polsett::FreeSettingsRecord(polsett::Sections(), DBLOG_HERE, icSettingID, pFilter, *pvData);
  *pvData = nullptr;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool DBGetClientSettings(const char* pszClientGuid, DWORD icSettingID, void** pvData,
                         DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, pvData != nullptr,
                         exportentry::kOpening.Missing(kNullParameters)))
    return false;
  WORD wPolicyId = 0;
  if (!polsett::FindClientPolicy(DBLOG_HERE, pszClientGuid, &wPolicyId, pdwError)) return false;
  if (!OpenDatabase(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenDatabase failed.");
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  if (!GetPolicySettingsFromDB(wPolicyId, icSettingID, pvData, nullptr, pdwError)) {
    DBLOG(DBLOG_ERROR, "GetPolicySettingsFromDB failed.");
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI DBGetPolicySettings(WORD wPolicyId, DWORD icSettingID, void** pvData,
                                const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBGetPolicySettings(wPolicyId, icSettingID, pvData, pFilter, pdwError);
  });
}

bool WINAPI DBSetPolicySettings(WORD wPolicyId, DWORD icSettingID, const void* pvData,
                                const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBSetPolicySettings(wPolicyId, icSettingID, pvData, pFilter, pdwError);
  });
}

// Releasing throws nothing, and the code is never written.
bool WINAPI DBFreePolicySettings(DWORD icSettingID, void** pvData,
                                 const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  return RunExport({__func__}, nullptr, [&] {
    return unguarded::DBFreePolicySettings(icSettingID, pvData, pFilter, pdwError);
  });
}

bool WINAPI DBGetClientSettings(const char* pszClientGuid, DWORD icSettingID, void** pvData,
                                DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBGetClientSettings(pszClientGuid, icSettingID, pvData, pdwError);
  });
}
