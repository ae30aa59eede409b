/*
 * Holds a fixed table of four built-in rules keyed by sub-category id, and finds one by linear
 * search.
 */
#include "lodestow_policy/dlprules.h"

namespace {

// Raw strings: every backslash is one character of the rule.
const DLP_BUILTIN_RULE kRules[] = {
    {200, "Drug_Enforcement_Agency_(DEA)", "Drug Enforcement Agency (DEA)",
     R"([A-HJ-MPR-UX]\s*[A-Z9]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d])",
     "fnValidateDEA"},
    {201, "Australia_Tax_File_Number", "Australia Tax File Number",
     R"([\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]?)", "fnValidateTFN"},
    {202, "Australian_Business_Number", "Australian Business Number",
     R"([\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d])",
     "fnValidateABN"},
    {203, "Australia_Medical_Account_Number", "Australia Medical Account Number",
     R"([2-6]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\s*[\d]\/*\-*\s*[\d][\d]?)",
     "fnValidateAMA"},
};

}  // namespace

const DLP_BUILTIN_RULE* FindBuiltInRule(DWORD dwSubCatId) {
  // Returns the first entry whose id matches. The pointer refers into the static table, so it
  // stays valid for the whole run.
  for (const DLP_BUILTIN_RULE& rule : kRules)
    if (rule.dwSubCatId == dwSubCatId) return &rule;
  return nullptr;
}
