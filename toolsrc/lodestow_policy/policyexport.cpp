#include "lodestow_policy/policyexport.h"

#include "lodestow_policy/policyjson.h"
#include "polsett/polsett.h"

namespace {

bool ReadAllSettings(WORD wPolicyId, ALL_POLICY_SETTINGS** ppAll, DWORD* pdwError) {
  void* pvAll = nullptr;
  const bool bOk = DBGetPolicySettings(wPolicyId, SECTION_ALL_SETTINGS, &pvAll, nullptr, pdwError);
  *ppAll = static_cast<ALL_POLICY_SETTINGS*>(pvAll);
  return bOk;
}

void FreeAllSettings(ALL_POLICY_SETTINGS** ppAll) {
  void* pvAll = *ppAll;
  DWORD dwIgnored = 0;
  DBFreePolicySettings(SECTION_ALL_SETTINGS, &pvAll, nullptr, &dwIgnored);
  *ppAll = nullptr;
}

const PolicyReads kLibraryReads = {&ReadAllSettings, &FreeAllSettings, &DBGetPolicyDetailsById};

}  // namespace

bool GetPolicyJsonById(const ACPOLICY* pPolicy, DWORD* pdwError, std::string* pstrJson) {
  return BuildPolicyJson(kLibraryReads, pPolicy, pdwError, pstrJson);
}

bool GetPolicyJsonFromORVServer(const char* pszPolicyFolder, DWORD* pdwError,
                                std::vector<std::u16string>* pvtWritten) {
  return ExportServerPolicies(pszPolicyFolder, pdwError, &GetPolicyJsonById, pvtWritten);
}
