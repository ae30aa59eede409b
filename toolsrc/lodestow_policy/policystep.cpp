/*
 * Runs the per-policy loop of the policy step. One CPolicyFileWriter serves the whole folder, so
 * its name set keeps file names distinct across the step. For each policy in vector order the
 * builder runs first, then the writer, then the progress line. The list of written names is handed
 * back whether the loop finishes or stops.
 */
#include "lodestow_policy/policystep.h"

#include "lodestow_policy/console.h"
#include "lodestow_policy/policyfiles.h"
#include "lodestow_policy/progress.h"

namespace {

std::string PolicyLine(size_t nDone, size_t nTotal) {
  // PolicyProgressText counts from 0, hence nDone - 1, and substr(1) drops its "\r" because Draw
  // adds one; after 3 of 4 the line reads "Policy Export in Progress: [75%] (3 of 4)".
  return PolicyProgressText(nDone - 1, nTotal).substr(1) + " (" + CountText(nDone, nTotal) + ")";
}

bool WriteEveryPolicy(CToolLog& log, CPolicyFileWriter& files,
                      const std::vector<ACPOLICY>& vtPolicies, PolicyJsonBuilder pfnBuild) {
  CStepProgress progress(&PolicyLine, vtPolicies.size(), OutputIsTerminal());
  for (size_t i = 0; i < vtPolicies.size(); ++i) {
    const ACPOLICY& policy = vtPolicies[i];
    DWORD dwError = 1;
    std::string strJson;
    if (!pfnBuild(&policy, &dwError, &strJson)) {
      log.Write(TOOLLOG_ERROR, u"GetPolicySettingsInJson failed Error(%d)", dwError);
      progress.End();
      return false;
    }
    if (!files.Write(log, PolicyNameOf(policy), strJson)) {
      progress.End();
      return false;
    }
    progress.Show(i + 1);
  }
  progress.End();
  return true;
}

}  // namespace

bool ExportPolicyFiles(CToolLog& log, const char* pszPolicyFolder,
                       const std::vector<ACPOLICY>& vtPolicies, PolicyJsonBuilder pfnBuild,
                       std::vector<std::u16string>* pvtWritten) {
  CPolicyFileWriter files(pszPolicyFolder);
  const bool bOk = WriteEveryPolicy(log, files, vtPolicies, pfnBuild);
  // Copied after the loop on both outcomes, so a failed step still reports the files it left.
  if (pvtWritten != nullptr) *pvtWritten = files.Written();
  return bOk;
}
