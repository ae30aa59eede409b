/*
 * Reads one section of a policy into a new record handed to the caller. The steps run in order:
 * open the front door, choose the section and the filter's part, run the part's main-table test,
 * then make and read the record. A unique_ptr with the part's deleter owns the record until the
 * read succeeds, so any later failure frees it and leaves *ppvOut null.
 */
#include <memory>

#include "internal/internal.h"
#include "polsett/exports/front_door.h"
#include "shared/exportentry.h"

namespace polsett {

namespace {

using OwnedRecord = std::unique_ptr<void, void (*)(void*)>;

// The main-table test of a part on the shared connection; a failure is
// logged and gives code 11.
bool PassesMainTest(const MainTest& test, DWORD* pdwError) {
  bool bPasses = true;
  switch (test.eKind) {
    case MainTest::Kind::None:
      return true;
    case MainTest::Kind::HasRows:
      // Zero rows fail the test, as does any result below one.
      bPasses = TableRowPresence(&g_RizUvuDB, pdwError, test.pszTable) >= 1;
      break;
    case MainTest::Kind::Defined:
      bPasses = g_RizUvuDB.hasTable(test.pszTable);
      break;
  }
  if (bPasses) return true;
  DBLOG(DBLOG_ERROR, "%s", test.pszFailed);
  if (test.pszFailedMore != nullptr) DBLOG(DBLOG_ERROR, "%s", test.pszFailedMore);
  *pdwError = ERR_MIRELUND_NO_RECORD;
  return false;
}

}  // namespace

BOOL GetPolicySettingsFromDB(const SectionTable& table, WORD wPolicyId, DWORD dwSectionId,
                             void** ppvOut, const POLICY_SETTINGS_FILTER* pFilter,
                             DWORD* pdwError) {
  // Every refusal below says "invalid" unless the step that failed says more.
  if (!exportentry::Open(DBLOG_HERE, pdwError, true, exportentry::kOpening.Preset())) return FALSE;
  *ppvOut = nullptr;
  const SectionFacts* pFacts = SectionToRun(DBLOG_HERE, table, dwSectionId, pFilter);
  if (pFacts == nullptr) return FALSE;
  const SectionPart& part = pFacts->Part(pFilter);
  if (!PassesMainTest(part.test, pdwError)) return FALSE;
  // A part that reads nothing still succeeds, with *ppvOut left null.
  if (!part.ReadsNothing()) {
    OwnedRecord record(part.pfnNew(), part.pfnDelete);
    if (!record) {
      DBLOG(DBLOG_ERROR, "new %s failed.", part.pszRecord);
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return FALSE;
    }
    if (!part.pfnRead(record.get(), wPolicyId, FilterOrNone(pFilter), pdwError)) {
      DBLOG(DBLOG_ERROR, "%s failed.", part.pszReader);
      return FALSE;
    }
    *ppvOut = record.release();
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

}  // namespace polsett

// The exported entry point reads against the process's section table.
BOOL GetPolicySettingsFromDB(WORD wPolicyId, DWORD dwSectionId, void** ppvOut,
                             const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  return polsett::GetPolicySettingsFromDB(polsett::Sections(), wPolicyId, dwSectionId, ppvOut,
                                          pFilter, pdwError);
}
