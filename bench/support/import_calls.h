// The imports of the import benchmark as calls on a file: each returns the
// export's result and leaves its code in dwError; what an export hands out
// is given back.
#ifndef ORV_BENCH_IMPORT_CALLS_H
#define ORV_BENCH_IMPORT_CALLS_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "acpolset/acpolset.h"
#include "polsett/polsett.h"
#include "polsett/records.h"

namespace orvbench {

inline bool Policies(std::vector<WORD> vtIds, const std::u16string& wstrFile, DWORD& dwError) {
  return DBImportPolicies(&vtIds, wstrFile.c_str(), &dwError);
}

inline bool GroupsAndPolicies(const std::u16string& wstrFile, DWORD& dwError) {
  std::vector<WORD> vtIds;
  return DBImportGroupsAndPolicies(&vtIds, wstrFile.c_str(), 1, 0, &dwError);
}

inline bool SinglePolicy(const std::u16string& wstrFile, DWORD& dwError) {
  return DBImportSinglePolicyFromCloud(nullptr, nullptr, wstrFile.c_str(), &dwError);
}

inline bool WebUsers(const std::u16string& wstrFile, DWORD& dwError) {
  return DBImportWebConUser(wstrFile.c_str(), &dwError);
}

// The rules merged into policy 2's, the list given back.
inline bool FirewallRules(const std::u16string& wstrFile, DWORD& dwError) {
  std::vector<FIREWALL_EXCEPTION>* pvtRules = nullptr;
  const bool bDone = DBImportFirewallExceptions(2, wstrFile.c_str(), &pvtRules, &dwError);
  if (pvtRules != nullptr) FreePointerEx(pvtRules, 4);
  return bDone;
}

inline bool AllowedApps(const std::u16string& wstrFile, DWORD& dwError) {
  return DBDlpAdmnSettImport(DLP_ADMNSETT_TYPE_APP_WHITE_LIST, wstrFile.c_str(), &dwError);
}

inline bool Dictionary(const std::u16string& wstrFile, DWORD& dwError) {
  return DlpImportDictionary(wstrFile.c_str(), &dwError);
}

// The policy list, given back.
inline bool PolicyList(const std::u16string& wstrFile, DWORD& dwError) {
  std::vector<ACPOLICY>* pvtPolicies = nullptr;
  const bool bDone = DBReadDBForPolicies(wstrFile.c_str(), &pvtPolicies, &dwError);
  if (pvtPolicies != nullptr) DBFreePolicyVector(pvtPolicies);
  return bDone;
}

}  // namespace orvbench

#endif  // ORV_BENCH_IMPORT_CALLS_H
