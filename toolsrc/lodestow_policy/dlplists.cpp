/*
 * Writes the confidential-data category tree and the selected-dictionary list that two sections of
 * the policy document share. WriteCDataCategories walks categories, sub-categories and countries.
 * For each sub-category it uses AllCountriesSelected to decide whether countries keep their own
 * status, and, when asked, FindBuiltInRule to attach a fixed "regex" object to every country.
 * WriteDictionaries filters entries by a flag and by status, and splits keyword text into lines.
 */
#include "lodestow_policy/dlplists.h"

#include "lodestow_policy/dlprules.h"
#include "lodestow_policy/textsplit.h"

namespace {

const BYTE kSelected = 1;

void WriteRule(CJsonOut& out, const DLP_BUILTIN_RULE& rule) {
  out.BeginObject("regex");
  // Only the threat, name, pattern and validation differ between rules; every rule gets the same
  // fixed strings for the other fields.
  out.Text("addChk", "1");
  out.Text("len", "512");
  out.Text("chtp", "1");
  out.Text("thrt", rule.pszThreat);
  out.Text("sctnm", rule.pszName);
  out.Text("rgx", rule.pszRegex);
  out.Text("loc1", "Quarnel.dll");
  out.Text("loc2", rule.pszValidation);
  out.EndObject();
}

// A selected sub-category without a selected country stands for all of
// its countries.
bool AllCountriesSelected(CToolLog& log, const DLP_CATEGORY_STATUS& sub) {
  // A selected sub-category whose countries are all 0 gives true, while a single selected country
  // gives false. An unselected sub-category gives false whatever its countries hold. A selected
  // one with no countries gives true, but then no country is written for it.
  if (sub.status != kSelected) return false;
  bool bAnySelected = false;
  for (const DLP_CDATA_COUNTRY_STATUS& country : sub.vtCountries) {
    if (country.status != kSelected) continue;
    bAnySelected = true;
    log.Write(TOOLLOG_PROGRESS, u"bCheckAtleastOneSelected:%d", 1);
  }
  return !bAnySelected;
}

void WriteSubCategory(CJsonOut& out, CToolLog& log, const DLP_CATEGORY_STATUS& sub,
                      bool bBuiltInRules) {
  const bool bAll = AllCountriesSelected(log, sub);
  // Looked up once per sub-category, then repeated under each of its countries.
  const DLP_BUILTIN_RULE* pRule = bBuiltInRules ? FindBuiltInRule(sub.Id) : nullptr;
  out.BeginObject();
  out.Number("isnv", 0);
  out.Number("sctid", sub.Id);
  out.Number("sts", sub.status);
  out.BeginArray("cntry");
  for (const DLP_CDATA_COUNTRY_STATUS& country : sub.vtCountries) {
    out.BeginObject();
    out.Number("cntid", country.CountryId);
    out.Text("cntcd", country.CountryCode);
    out.Number("sts", bAll ? kSelected : country.status);
    if (pRule) WriteRule(out, *pRule);
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
}

}  // namespace

void WriteCDataCategories(CJsonOut& out, CToolLog& log, const char* pszKey,
                          const std::vector<DLP_CATEGORY_STATUS>& vtCategories,
                          bool bBuiltInRules) {
  out.BeginArray(pszKey);
  for (const DLP_CATEGORY_STATUS& category : vtCategories) {
    out.BeginObject();
    out.Number("isnv", 0);
    out.Number("ctid", category.Id);
    out.BeginArray("subcat");
    for (const DLP_CATEGORY_STATUS& sub : category.vtSubCategories)
      WriteSubCategory(out, log, sub, bBuiltInRules);
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
}

void WriteDictionaries(CJsonOut& out, const char* pszKey,
                       const std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries, bool bWanted) {
  out.BeginArray(pszKey);
  for (const DLP_DICTIONARY_STATUS& dictionary : vtDictionaries) {
    // A false bWanted leaves the array empty.
    if (!bWanted || dictionary.status != kSelected) continue;
    out.BeginObject();
    out.BeginObject("dict");
    out.Text("dnm", dictionary.DictionaryName);
    out.Text("dictNameLower", "");
    out.Text("desc", "");
    out.TextArray("cont", SplitText(dictionary.Keywords, '\n'));
    out.EndObject();
    out.Number("sts", dictionary.status);
    out.EndObject();
  }
  out.EndArray();
}
