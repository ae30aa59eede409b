#include "lodestow_policy/policystep.h"

#include "lodestow_policy/policyfiles.h"
#include "lodestow_policy/progress.h"

namespace {

bool WriteEveryPolicy(CToolLog& log, CPolicyFileWriter& files,
                      const std::vector<ACPOLICY>& vtPolicies, PolicyJsonBuilder pfnBuild) {
  for (size_t i = 0; i < vtPolicies.size(); ++i) {
    const ACPOLICY& policy = vtPolicies[i];
    DWORD dwError = 1;
    std::string strJson;
    if (!pfnBuild(&policy, &dwError, &strJson)) {
      log.Write(TOOLLOG_ERROR, u"GetPolicySettingsInJson failed Error(%d)", dwError);
      return false;
    }
    if (!files.Write(log, PolicyNameOf(policy), strJson)) return false;
    ShowPolicyProgress(i, vtPolicies.size());
  }
  if (!vtPolicies.empty()) EndPolicyProgress();
  return true;
}

}  // namespace

bool ExportPolicyFiles(CToolLog& log, const char* pszPolicyFolder,
                       const std::vector<ACPOLICY>& vtPolicies, PolicyJsonBuilder pfnBuild,
                       std::vector<std::u16string>* pvtWritten) {
  CPolicyFileWriter files(pszPolicyFolder);
  const bool bOk = WriteEveryPolicy(log, files, vtPolicies, pfnBuild);
  if (pvtWritten != nullptr) *pvtWritten = files.Written();
  return bOk;
}
