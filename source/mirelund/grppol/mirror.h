// The policy mirror as the units that change policies in "rizuvu.db" ask
// for it once their change has committed.
#ifndef MIRELUND_GRPPOL_MIRROR_H
#define MIRELUND_GRPPOL_MIRROR_H

#include <platform/win32.h>

#include <vector>

#include "shared/dblog.h"

// Mirrors the names and GUIDs of the listed policies into MySQL
// (UpdatePolicyMetaDataToMySQL). A failure is logged under site at dwLevel,
// "UpdatePolicyMetaDataToMySQL failed, Error: <code>." followed by
// pszAfter when given, and gives false with the mirror's code in *pdwError
// (kept nowhere when pdwError is null). The change in "rizuvu.db" stands
// either way.
bool MirrorPolicies(const mirelund_log::Site& site, std::vector<WORD>* pvtIds, DWORD dwLevel,
                    const char* pszAfter = nullptr, DWORD* pdwError = nullptr);

#endif
