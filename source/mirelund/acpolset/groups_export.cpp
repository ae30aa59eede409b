// The group tree with its policies (export 100).
#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "acpolset/tableset.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"

using polsett::SectionCall;

namespace {

// Any dwMode other than this one exports every policy of xyz.policy except policy 0, whether or
// not a group uses it.
constexpr DWORD kGroupsPolicyMode = 1;  // the policies the exported groups use

// The policies to export, by the mode, from the live file under xyz; 11
// when there is none.
DWORD ChoosePolicies(SectionCall& call, acpolset::ExportSelection& selection, DWORD dwMode) {
  call.Log(DBLOG_DEBUG, "Getting Policy List...");
  // In groups mode the distinct policies of all groups except group 0 are read, leaving out policy
  // 0; the two zeros are bound through the %d placeholders of Load.
  CppSQLite3Table policies =
      dwMode == kGroupsPolicyMode
          ? call.Load("select distinct PolicyId from xyz.groups where GroupId != %d AND "
                      "PolicyId != %d;",
                      {0, 0})
          : call.Load("select PolicyId from xyz.policy where PolicyId != %d;", {0});
  // The export ends here, before any table is copied, when neither query yields a row.
  if (policies.numRows() == 0) {
    call.Log(DBLOG_ERROR, "no group or policy to export.");
    return ERR_MIRELUND_NO_RECORD;
  }
  std::vector<WORD> vtIds;
  for (int nRow = 0; nRow < policies.numRows(); ++nRow) {
    policies.setRow(nRow);
    // The first column is read as text and narrowed to WORD, one id per row in the order the query
    // returned them.
    vtIds.push_back(static_cast<WORD>(ParseInt64Text(policies.fieldText(0))));
  }
  // The copies that follow read the chosen policies through selection.strPolicyList.
  selection.strPolicyList = acpolset::PolicyInList(vtIds);
  return ERR_MIRELUND_SUCCESS;
}

bool ExportGroups(const mirelund_log::Site& site, WCHAR* pwszExportFile, DWORD dwCapacity,
                  DWORD dwMode, DWORD* pdwError, BYTE byUseTransaction) {
  using namespace acpolset;
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  // Nothing is prepared when StartExport refuses; its result is the export's.
  if (!StartExport(call, pdwError, false)) return false;
  polsett::ExportTarget target;
  if (!polsett::PrepareExportFile(call, RizuvuPreparation(EXPORT_TYPE_GROUPS_AND_POLICIES, false),
                                  true, pwszExportFile, dwCapacity, target))
    return false;
  ExportSelection selection;
  selection.vtUpdateManagers = ExportedUpdateManagers(call);
  ExportFileSpec spec(EXPORT_TYPE_GROUPS_AND_POLICIES, GroupsTableCreation(), GroupsTableCopies(),
                      byUseTransaction == 1);
  spec.pszSqlFailure = "CppSQLite3Exception: %s";
  // dwMode is captured by value because FillExportFile runs this step later, before the table
  // copies that need strPolicyList.
  spec.beforeCopies = [dwMode](SectionCall& c, ExportSelection& s) {
    return ChoosePolicies(c, s, dwMode);
  };
  return FillExportFile(call, target, pwszExportFile, spec, selection);
}

}  // namespace

bool WINAPI DBExportGroupsAndPolicies(WCHAR* pwszExportFile, DWORD dwCapacity, DWORD dwMode,
                                      DWORD* pdwError, BYTE byUseTransaction) {
  const mirelund_log::Site site = DBLOG_HERE;
  // The site is taken here so that the log lines name the exported function; GuardedExport wraps
  // the whole body under __func__ and pdwError.
  return GuardedExport(__func__, pdwError, [&] {
    return ExportGroups(site, pwszExportFile, dwCapacity, dwMode, pdwError, byUseTransaction);
  });
}
