// Policies with all their settings (exports 53 and 76).
#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "acpolset/schema_cache.h"
#include "acpolset/tableset.h"
#include "shared/exportguard.h"

using polsett::SectionCall;

namespace {

// The chosen policies with all their settings written to a new export file.
bool ExportPolicyFile(const mirelund_log::Site& site, const std::vector<WORD>* pvtPolicyIds,
                      WCHAR* pwszExportFile, DWORD dwCapacity, DWORD* pdwError) {
  using namespace acpolset;
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  // StartExport must succeed before any file is prepared; its failure returns with nothing
  // created.
  if (!StartExport(call, pdwError, false)) return false;
  polsett::ExportTarget target;
  // Whether the caller passed a non-empty selection of policies, which PrepareExportFile receives.
  const bool bChosen = pvtPolicyIds != nullptr && !pvtPolicyIds->empty();
  if (!polsett::PrepareExportFile(call, RizuvuPreparation(EXPORT_TYPE_POLICIES, false), bChosen,
                                  pwszExportFile, dwCapacity, target))
    return false;
  std::u16string wstrCache;
  // Only this failure deletes the prepared file; later failures return without removing it.
  if (!PolicySchemaCachePath(call, target, wstrCache)) {
    DeleteFileW(pwszExportFile);  // named, never to be filled
    return false;
  }
  if (!PreparePolicySchema(call, pwszExportFile, target, wstrCache)) return false;
  ExportSelection selection;
  selection.strPolicyList = PolicyInList(*pvtPolicyIds);
  selection.vtUpdateManagers = ExportedUpdateManagers(call);
  // The spec is built from the policy table creation and copy lists.
  ExportFileSpec spec(EXPORT_TYPE_POLICIES, PolicyTableCreation(), PolicyTableCopies(), true);
  // bTablesMade is set because PreparePolicySchema has already run on this file.
  spec.bTablesMade = true;
  return FillExportFile(call, target, pwszExportFile, spec, selection);
}

}  // namespace

bool WINAPI DBExportPoliciesEx(const std::vector<WORD>* pvtPolicyIds, WCHAR* pwszExportFile,
                               DWORD dwCapacity, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return ExportPolicyFile(site, pvtPolicyIds, pwszExportFile, dwCapacity, pdwError);
  });
}

bool WINAPI DBExportPolicies(const std::vector<WORD>* pvtPolicyIds, WCHAR* pwszExportFile,
                             DWORD dwCapacity, DWORD* pdwError) {
  // The older export runs the newer one, whose name its lines have always carried.
  const mirelund_log::Site site{"DBExportPoliciesEx", DBLOG_SOURCE, __LINE__};
  // Runs under RunExport, where the newer entry uses GuardedExport; both entries share
  // ExportPolicyFile.
  return RunExport({__func__}, pdwError, [&] {
    return ExportPolicyFile(site, pvtPolicyIds, pwszExportFile, dwCapacity, pdwError);
  });
}
