// The settings front door inside the library: one section of a policy read
// into a new record, or written inside the caller's transaction, dispatched
// through the table of sections (section_table.h).
#ifndef MIRELUND_POLSETT_FRONT_DOOR_H
#define MIRELUND_POLSETT_FRONT_DOOR_H

#include <platform/win32.h>

#include "polsett/frame/section_records.h"
#include "polsett/frame/section_table.h"
#include "shared/dblog.h"

class CppSQLite3DB;

// Reads section dwSectionId (2 to 21) of the policy into a new record at
// *ppvOut (null when the filter selects nothing), through g_RizUvuDB, which
// the caller has opened. FALSE with *ppvOut null: 1 (not a connected
// section, no memory), 11 (the section's main table is missing or holds no
// row of any policy) or the reader's code.
BOOL GetPolicySettingsFromDB(WORD wPolicyId, DWORD dwSectionId, void** ppvOut,
                             const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError);

// Writes the record of section dwSectionId on the caller's connection,
// inside its transaction, after making the section's tables. FALSE: 1 (not
// a connected section), the code of a failed table creation, or the
// writer's code; the caller rolls back. A filter that selects nothing
// writes nothing and gives TRUE with 0.
BOOL SetPolicySettingsToDB(DWORD* pdwError, const void* pvRecord, CppSQLite3DB* pDB, WORD wPolicyId,
                           DWORD dwSectionId, const POLICY_SETTINGS_FILTER* pFilter);

namespace polsett {

// The two above over a table of the caller's.
BOOL GetPolicySettingsFromDB(const SectionTable& table, WORD wPolicyId, DWORD dwSectionId,
                             void** ppvOut, const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError);
BOOL SetPolicySettingsToDB(const SectionTable& table, DWORD* pdwError, const void* pvRecord,
                           CppSQLite3DB* pDB, WORD wPolicyId, DWORD dwSectionId,
                           const POLICY_SETTINGS_FILTER* pFilter);

// The policy of a client, found through MySQL by the client's GUID
// (GetPolicyIdFromClientGUID); its failure and the id found are logged under
// site. False with the lookup's code.
bool FindClientPolicy(const mirelund_log::Site& site, const char* pszClientGuid, WORD* pwPolicyId,
                      DWORD* pdwError);

// The section a read or write of dwSectionId with this filter runs, its
// enumerator logged under site; null, with "Invalid section Id. failed."
// logged, for an id that is no connected section (or whose selected part
// is not connected).
const SectionFacts* SectionToRun(const mirelund_log::Site& site, const SectionTable& table,
                                 DWORD dwSectionId, const POLICY_SETTINGS_FILTER* pFilter);

// A whole-policy read in progress: its table, the export it runs for (its
// failure lines carry the export's name), the policy and the error code.
struct WholeRead {
  const SectionTable& table;
  mirelund_log::Site site;
  WORD wPolicyId;
  DWORD* pdwError;
};

// Reads sections 2 to 21 of the policy into a new ALL_POLICY_SETTINGS. A
// failed section frees everything read so far, leaves *ppAll as it was and
// gives FALSE with the section's code.
bool ReadWholePolicy(const WholeRead& read, ALL_POLICY_SETTINGS** ppAll);

// Section 5 in a whole-policy read: both detectors hung into the record.
bool AddIdsIpsParts(const WholeRead& read, void* pvIdsIps);
// Releases an IDSIPS_SETTINGS with the detectors hung into it.
void DeleteIdsIpsWithParts(void* pvIdsIps);
// Section 8 in a whole-policy read: each category replaced by its tree.
bool ExpandAppCtrlCategories(const WholeRead& read, void* pvAppCtrl);

// Releases every slot's record, then the record itself.
void FreeWholePolicy(const SectionTable& table, ALL_POLICY_SETTINGS* pAll);

// Releases a record as the read of that section id and filter made it
// (section 1: every slot, then the ALL_POLICY_SETTINGS). A null record is
// skipped. Lines are logged under site.
void FreeSettingsRecord(const SectionTable& table, const mirelund_log::Site& site,
                        DWORD dwSectionId, const POLICY_SETTINGS_FILTER* pFilter, void* pvRecord);

}  // namespace polsett

#endif
