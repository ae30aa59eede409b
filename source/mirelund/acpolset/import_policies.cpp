// The chosen policies of a policy export file imported (export 54).
#include <string>
#include <unordered_set>
#include <vector>

#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "acpolset/import_frame.h"
#include "acpolset/policy_rows.h"
#include "shared/sqlformat.h"
#include "shared/exportguard.h"

namespace {

constexpr acpolset::ImportRules kRules = {
    acpolset::EXPORT_TYPE_POLICIES,
    6,  // readable and writable: the catalogue merges rewrite the file's ids
    true,
    "Importing higher to lower version is not allowed.",
    "Importing lower to higher version.",
    acpolset::OlderFile::Convert,
    true,
    DBLOG_WARN,
};

// "(3,7,12)": the ids for the statement's IN.
std::string IdList(const std::vector<WORD>& vtIds) {
  std::string strList = "(";
  for (WORD wId : vtIds) strList += std::to_string(wId) + ",";
  strList.back() = ')';
  return strList;
}

// False (code 1, logged) when the file's rows lack a requested id: the
// caller would take the import for done with the policy left out.
bool HoldsEveryId(polsett::SectionCall& call, CppSQLite3Table& rows,
                  const std::vector<WORD>& vtRequested) {
  std::unordered_set<WORD> held;
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    held.insert(static_cast<WORD>(rows.getIntField("PolicyId")));
  }
  for (WORD wId : vtRequested) {
    if (held.count(wId) != 0) continue;
    call.Log(DBLOG_ERROR, "Policy %u is not in the file.", static_cast<unsigned>(wId));
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  return true;
}

bool ImportPoliciesFile(const mirelund_log::Site& site, std::vector<WORD>* pvtPolicyIds,
                        const WCHAR* pcwszImportFile, DWORD* pdwError) {
  const bool bArguments =
      pcwszImportFile != nullptr && pvtPolicyIds != nullptr && !pvtPolicyIds->empty();
  if (!exportentry::Open(site, pdwError, bArguments, acpolset::kImportOpening)) return false;
  const std::vector<WORD> vtRequested = *pvtPolicyIds;
  const std::string strIds = IdList(vtRequested);
  return acpolset::RunImport(site, pdwError, [&](acpolset::ImportFrame& frame) {
    polsett::SectionCall& call = frame.Call();
    *pvtPolicyIds = vtRequested;
    try {
      // The file and the chosen rows are checked before the catalogues'
      // merges write anything.
      if (!frame.Open(pcwszImportFile, kRules) ||
          !acpolset::CheckFilePolicyTable(call, frame.File()))
        return false;
      CppSQLite3Table rows = frame.File().loadTable(
          mirelund_sql::FormatSql("select * from policy where PolicyId IN %s;", {strIds}).c_str());
      pvtPolicyIds->clear();
      if (!HoldsEveryId(call, rows, vtRequested) || !acpolset::CheckPolicyRows(frame, rows) ||
          !frame.MergeCatalogues(kRules))
        return false;
      if (!acpolset::ImportPolicyRows(frame, rows, pvtPolicyIds, nullptr)) return false;
      frame.Commit();
    } catch (const CppSQLite3Exception& e) {
      call.Log(DBLOG_ERROR, "CppSQLite3Exception:: %s", e.message());
      call.SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;  // the frame rolls back as it ends
    }
    if (!acpolset::MirrorImportedPolicies(call, pvtPolicyIds)) return false;
    return call.Succeed() != FALSE;
  });
}

}  // namespace

bool WINAPI DBImportPolicies(std::vector<WORD>* pvtPolicyIds, const WCHAR* pcwszImportFile,
                             DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return ImportPoliciesFile(site, pvtPolicyIds, pcwszImportFile, pdwError);
  });
}
