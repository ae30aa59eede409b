#include "lodestow_policy/policyexport.h"

#include "lodestow_policy/policyjson.h"
#include "clientdb/rminst/rminst.h"
#include "polsett/polsett.h"

#include <chrono>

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

// A policy read that took this long was kept waiting by the MySQL server:
// the library reads the update managers of every policy from it and only
// logs their failure, so a server that stopped answering would cost one
// time-out a policy, in silence.
const std::chrono::seconds kSlowRead(1);

// GetPolicyJsonById, and after a slow read the question whether the server
// answers at all: one that does not ends the step within one time-out.
bool GetPolicyJsonWhileServerAnswers(const ACPOLICY* pPolicy, DWORD* pdwError,
                                     std::string* pstrJson) {
  const auto start = std::chrono::steady_clock::now();
  if (!GetPolicyJsonById(pPolicy, pdwError, pstrJson)) return false;
  if (std::chrono::steady_clock::now() - start < kSlowRead) return true;
  CToolLog log(u"GetPolicyJsonFromORVServer");
  DWORD dwCheck = 0;
  if (DBCheckMySqlConnectivity(&dwCheck)) return true;
  log.Write(TOOLLOG_ERROR, u"The MySQL server does not answer. Error(%d)", dwCheck);
  *pdwError = dwCheck != 0 ? dwCheck : 1;
  pstrJson->clear();
  return false;
}

}  // namespace

bool GetPolicyJsonById(const ACPOLICY* pPolicy, DWORD* pdwError, std::string* pstrJson) {
  return BuildPolicyJson(kLibraryReads, pPolicy, pdwError, pstrJson);
}

bool GetPolicyJsonFromORVServer(const char* pszPolicyFolder, DWORD* pdwError,
                                std::vector<std::u16string>* pvtWritten) {
  return ExportServerPolicies(pszPolicyFolder, pdwError, &GetPolicyJsonWhileServerAnswers,
                              pvtWritten);
}
