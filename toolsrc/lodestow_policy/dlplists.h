// The lists the DLP section and the scheduled DLP scan of the policy
// document write alike: confidential-data categories with their countries,
// and the selected dictionaries.
#ifndef LODESTOW_DLPLISTS_H
#define LODESTOW_DLPLISTS_H

#include "lodestow_policy/jsonfields.h"
#include "lodestow_policy/toollog.h"
#include "polsett/records.h"

// An array under pszKey, one object a category: "isnv" 0, "ctid", "subcat"
// (one object a sub-category: "isnv" 0, "sctid", "sts", "cntry"). A country
// carries its own status, except under a selected sub-category none of
// whose countries is selected: then every country is written selected
// (each selected country found logs "bCheckAtleastOneSelected:%d"). With
// bBuiltInRules a country of a sub-category that has a built-in rule
// carries it under "regex".
void WriteCDataCategories(CJsonOut& out, CToolLog& log, const char* pszKey,
                          const std::vector<DLP_CATEGORY_STATUS>& vtCategories,
                          bool bBuiltInRules);

// An array under pszKey; when bWanted, one entry a selected dictionary:
// "dict" ("dnm", "dictNameLower" "", "desc" "", "cont": the keywords, one
// a line in the store), then "sts".
void WriteDictionaries(CJsonOut& out, const char* pszKey,
                       const std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries, bool bWanted);

#endif
