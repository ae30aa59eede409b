#include <new>

#include "polsett/exports/front_door.h"

namespace polsett {

void FreeWholePolicy(const SectionTable& table, ALL_POLICY_SETTINGS* pAll) {
  for (const SectionFacts& facts : table) {
    void* pvRecord = facts.pfnGetSlot(*pAll);
    if (pvRecord == nullptr) continue;
    (facts.pfnDeleteInWhole != nullptr ? facts.pfnDeleteInWhole : facts.whole.pfnDelete)(pvRecord);
  }
  delete pAll;
}

void FreeSettingsRecord(const SectionTable& table, const mirelund_log::Site& site,
                        DWORD dwSectionId, const POLICY_SETTINGS_FILTER* pFilter, void* pvRecord) {
  if (dwSectionId == SECTION_ALL_SETTINGS) {
    DBLOG_AS(site, DBLOG_INFO, "SECTION_ALL_SETTINGS.");
    if (pvRecord != nullptr) FreeWholePolicy(table, static_cast<ALL_POLICY_SETTINGS*>(pvRecord));
    return;
  }
  const SectionFacts* pFacts = table.Find(dwSectionId);
  if (pFacts == nullptr) {
    // No read makes a record of an unknown section: the memory goes back
    // as it is.
    DBLOG_AS(site, DBLOG_ERROR, "In Default case.");
    ::operator delete(pvRecord);
    return;
  }
  DBLOG_AS(site, DBLOG_INFO, "%s.", pFacts->pszName);
  if (pvRecord == nullptr) return;
  const SectionPart& part = pFacts->Part(pFilter);
  // A part that reads nothing hands out no record; one given back anyway
  // can only be of the section's own kind.
  if (part.ReadsNothing()) DBLOG_AS(site, DBLOG_INFO, "pvData is not null.");
  part.pfnDelete(pvRecord);
}

}  // namespace polsett
