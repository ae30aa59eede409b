// Section 13, the file activity monitor: the switches of FAMSettings, the
// extension catalogue with the policy's drives for each extension, and the
// excluded paths. The catalogue (FAMCategories, FAMAllExtensions) is shared
// by every policy: the preconfigured policy's first write fills it, and
// category 0 holds the custom extensions that policies add, as long as one
// of them uses it.
#ifndef MIRELUND_POLSETT_FAM_SECTION_H
#define MIRELUND_POLSETT_FAM_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/fam_records.h"
#include "wrappers/CppSQLite3.h"

// Replaces the record's lists: every category of the catalogue with all its
// extensions (the policy's own only in category 0, which comes last).
BOOL GetFAMSettings(FAM_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError);
BOOL SetFAMSettings(CppSQLite3DB* pDB, const FAM_SETTINGS* pSettings, WORD wPolicyId,
                    DWORD* pdwError);

#endif
