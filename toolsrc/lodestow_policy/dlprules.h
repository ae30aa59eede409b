// The built-in detection rules of four confidential-data sub-categories,
// which the scheduled DLP scan of the policy document carries with their
// countries.
#ifndef LODESTOW_DLPRULES_H
#define LODESTOW_DLPRULES_H

#include <platform/win32.h>

struct DLP_BUILTIN_RULE {
  DWORD dwSubCatId;
  const char* pszThreat;      // "thrt"
  const char* pszName;        // "sctnm"
  const char* pszRegex;       // "rgx"
  const char* pszValidation;  // "loc2"
};

// The rule of the sub-category, or null (only 200 to 203 have one).
const DLP_BUILTIN_RULE* FindBuiltInRule(DWORD dwSubCatId);

#endif
