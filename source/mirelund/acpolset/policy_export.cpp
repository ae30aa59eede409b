// Policies with all their settings (exports 53 and 76).
#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "acpolset/schema_cache.h"
#include "acpolset/tableset.h"
#include "shared/exportguard.h"

using polsett::SectionCall;

// The bodies under the exports' own names, which their log lines carry.
namespace unguarded {

bool DBExportPoliciesEx(const std::vector<WORD>* pvtPolicyIds, WCHAR* pwszExportFile,
                    DWORD dwCapacity, DWORD* pdwError) {
  using namespace acpolset;
  CppSQLite3DB file;
  SectionCall call(DBLOG_HERE, &file, pdwError);
  if (!StartExport(call, pdwError, false)) return false;
  polsett::ExportTarget target;
  const bool bChosen = pvtPolicyIds != nullptr && !pvtPolicyIds->empty();
  if (!polsett::PrepareExportFile(call, RizuvuPreparation(EXPORT_TYPE_POLICIES, false), bChosen,
                                  pwszExportFile, dwCapacity, target))
    return false;
  std::u16string wstrCache;
  if (!PolicySchemaCachePath(call, target, wstrCache)) {
    DeleteFileW(pwszExportFile);  // named, never to be filled
    return false;
  }
  if (!PreparePolicySchema(call, pwszExportFile, target, wstrCache)) return false;
  ExportSelection selection;
  selection.strPolicyList = PolicyInList(*pvtPolicyIds);
  selection.vtUpdateManagers = ExportedUpdateManagers(call);
  ExportFileSpec spec(EXPORT_TYPE_POLICIES, PolicyTableCreation(), PolicyTableCopies(), true);
  spec.bTablesMade = true;
  return FillExportFile(call, target, pwszExportFile, spec, selection);
}

}  // namespace unguarded

bool WINAPI DBExportPoliciesEx(const std::vector<WORD>* pvtPolicyIds, WCHAR* pwszExportFile,
                               DWORD dwCapacity, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBExportPoliciesEx(pvtPolicyIds, pwszExportFile, dwCapacity, pdwError);
  });
}

namespace unguarded {

bool DBExportPolicies(const std::vector<WORD>* pvtPolicyIds, WCHAR* pwszExportFile,
                             DWORD dwCapacity, DWORD* pdwError) {
  return DBExportPoliciesEx(pvtPolicyIds, pwszExportFile, dwCapacity, pdwError);
}

}  // namespace unguarded

bool WINAPI DBExportPolicies(const std::vector<WORD>* pvtPolicyIds, WCHAR* pwszExportFile,
                             DWORD dwCapacity, DWORD* pdwError) {
  return RunExport({__func__}, pdwError, [&] {
    return unguarded::DBExportPolicies(pvtPolicyIds, pwszExportFile, dwCapacity, pdwError);
  });
}
