/*
 * Writes one section's record. The call is opened with exportentry::Open, and SectionToRun picks
 * the section facts for the id and filter. The chosen part's tables that are missing are then
 * created in order, and the part's writer runs unless the part reads nothing. exportentry::Succeed
 * ends the call. The global-namespace overload forwards to this one with polsett::Sections().
 */
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/exports/front_door.h"
#include "shared/exportentry.h"

namespace polsett {

namespace {

// Makes the part's tables that are missing, in order.
bool CreateTables(const SectionPart& part, CppSQLite3DB* pDB, DWORD* pdwError) {
  // Stops at the first failure, and tables created before it stay. The log uses the table's own
  // message when it has one.
  for (size_t i = 0; i < part.nCreated; ++i) {
    const CreatedTable& table = part.aCreated[i];
    if (!CreatePolicySettingTable(pDB, table.dwTableId, pdwError)) {
      DBLOG(DBLOG_ERROR, "%s",
            table.pszFailed != nullptr ? table.pszFailed : "CreatePolicySettingTable failed.");
      return false;
    }
  }
  return true;
}

}  // namespace

BOOL SetPolicySettingsToDB(const SectionTable& table, DWORD* pdwError, const void* pvRecord,
                           CppSQLite3DB* pDB, WORD wPolicyId, DWORD dwSectionId,
                           const POLICY_SETTINGS_FILTER* pFilter) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, true, exportentry::kOpening)) return FALSE;
  const SectionFacts* pFacts = SectionToRun(DBLOG_HERE, table, dwSectionId, pFilter);
  if (pFacts == nullptr) {
    *pdwError = ERR_MIRELUND_INVALID_PARAM;  // every refused write says why
    return FALSE;
  }
  const SectionPart& part = pFacts->Part(pFilter);
  if (!CreateTables(part, pDB, pdwError)) return FALSE;
  // A part that reads nothing only gets its tables made.
  if (!part.ReadsNothing()) {
    if (!part.pfnWrite(pDB, pvRecord, wPolicyId, FilterOrNone(pFilter), pdwError)) {
      // pszWriter names the failed writer in the log.
      DBLOG(DBLOG_ERROR, "%s failed.", part.pszWriter);
      return FALSE;
    }
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

}  // namespace polsett

// Keeps the signature without a table argument and uses the library's own section table.
BOOL SetPolicySettingsToDB(DWORD* pdwError, const void* pvRecord, CppSQLite3DB* pDB, WORD wPolicyId,
                           DWORD dwSectionId, const POLICY_SETTINGS_FILTER* pFilter) {
  return polsett::SetPolicySettingsToDB(polsett::Sections(), pdwError, pvRecord, pDB, wPolicyId,
                                        dwSectionId, pFilter);
}
