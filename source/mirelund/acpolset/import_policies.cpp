// The chosen policies of a policy export file imported (export 54).
#include <string>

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

bool ImportPoliciesFile(const mirelund_log::Site& site, std::vector<WORD>* pvtPolicyIds,
                        const WCHAR* pcwszImportFile, DWORD* pdwError) {
  acpolset::ImportFrame frame(site, pdwError);
  polsett::SectionCall& call = frame.Call();
  const bool bArguments =
      pcwszImportFile != nullptr && pvtPolicyIds != nullptr && !pvtPolicyIds->empty();
  if (!exportentry::Open(frame.Call().Site(), pdwError, bArguments, acpolset::kImportOpening))
    return false;
  const std::string strIds = IdList(*pvtPolicyIds);
  try {
    if (!frame.Open(pcwszImportFile, kRules) || !frame.MergeCatalogues(kRules)) return false;
    CppSQLite3Table rows = frame.File().loadTable(
        mirelund_sql::FormatSql("select * from policy where PolicyId IN %s;", {strIds}).c_str());
    pvtPolicyIds->clear();
    if (!acpolset::ImportPolicyRows(frame, rows, pvtPolicyIds, nullptr)) return false;
    frame.Commit();
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "CppSQLite3Exception:: %s", e.message());
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;  // the frame rolls back as it ends
  }
  if (!acpolset::MirrorImportedPolicies(call, pvtPolicyIds)) return false;
  return call.Succeed() != FALSE;
}

}  // namespace

bool WINAPI DBImportPolicies(std::vector<WORD>* pvtPolicyIds, const WCHAR* pcwszImportFile,
                             DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return ImportPoliciesFile(site, pvtPolicyIds, pcwszImportFile, pdwError);
  });
}
