// The policies and the group tree of a groups-and-policies export file
// imported (export 101).
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "acpolset/group_import.h"
#include "acpolset/import_frame.h"
#include "acpolset/policy_rows.h"
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polimport/polimport.h"
#include "shared/sqlformat.h"
#include "shared/exportguard.h"

namespace {

// Access mode 0 only tests that the file exists; an older file is converted when bAllowOlderFile
// is nonzero and refused otherwise, and the catalogue failures log at DBLOG_WARN.
constexpr acpolset::ImportRules Rules(BYTE bAllowOlderFile) {
  return {acpolset::EXPORT_TYPE_GROUPS_AND_POLICIES,
          0,
          true,
          "Importing from higher to lower version is not allowed.",
          "Importing from lower to higher version.",
          bAllowOlderFile != 0 ? acpolset::OlderFile::Convert : acpolset::OlderFile::Refuse,
          true,
          DBLOG_WARN};
}

// Modes 1 and 2 bring the group tree; mode 1 only the policies its groups
// use.
bool WithGroups(DWORD dwImportMode) { return dwImportMode == 1 || dwImportMode == 2; }

std::string PolicySelection(DWORD dwImportMode) {
  // Modes 0 and 2 take every policy; for example, mode 2 gives "select * from policy;".
  if (dwImportMode != 1) return "select * from policy;";
  return mirelund_sql::FormatSql(
      "select * from policy where PolicyId IN ( select distinct PolicyId from groups where "
      "GroupId != %d AND PolicyId != %d);",
      {0, 0});
}

// The file's groups that use the policy, paired with its new id.
void PairGroups(CppSQLite3DB& file, WORD wFileId, WORD wTargetId, GroupPolicyPairs& vtPairs) {
  // Each group of the file whose PolicyId is wFileId adds one pair; a NULL GroupId pairs as group
  // 0.
  CppSQLite3Table groups = file.loadTable(
      mirelund_sql::FormatSql("select GroupId from groups where PolicyId=%d;", {wFileId}).c_str());
  for (int nRow = 0; nRow < groups.numRows(); ++nRow) {
    groups.setRow(nRow);
    const WORD wGroupId = groups.fieldIsNull(0) ? 0 : static_cast<WORD>(groups.getIntField(0));
    vtPairs.emplace_back(wGroupId, wTargetId);
  }
}

// GUID files merge by GUID, older ones by the names up to the root.
bool ImportTree(acpolset::ImportFrame& frame, const GroupPolicyPairs& vtPairs,
                std::vector<WORD>* pvtGroupIds) {
  // The presence of the GroupGUID column alone picks which group import runs.
  const bool bByGuid = IsColumnExists(&frame.File(), "groups", "GroupGUID");
  const BOOL bDone = bByGuid ? ImportGroupsWithGUID(&frame.File(), vtPairs, &frame.Rizuvu(),
                                                    pvtGroupIds, frame.ErrorCode())
                             : ImportGroups(&frame.File(), vtPairs, &frame.Rizuvu(), pvtGroupIds,
                                            frame.ErrorCode());
  if (bDone) return true;
  frame.Call().Log(DBLOG_ERROR, bByGuid ? "ImportGroupsWithGUID failed, Error: %lu"
                                        : "ImportGroups failed, Error: %lu",
                   static_cast<unsigned long>(*frame.ErrorCode()));
  // The group import's own code is logged, then replaced by ERR_MIRELUND_INVALID_PARAM.
  frame.Call().SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// Both mirrors are tried; either failing leaves the import to be run again.
bool MirrorGroups(polsett::SectionCall& call, std::vector<WORD>* pvtGroupIds) {
  // An empty id list, as in mode 0 or when no group was written, skips the mirror and counts as
  // success.
  if (pvtGroupIds->empty() || InsertGroupsToMySQL_2(pvtGroupIds, call.ErrorCode())) return true;
  call.Log(DBLOG_ERROR,
           "InsertGroupsToMySQL_2 failed, Error: %lu. The groups are imported into rizuvu.db "
           "only; run the import again once MySQL is reachable.",
           static_cast<unsigned long>(*call.ErrorCode()));
  // This runs after the commit, so "rizuvu.db" keeps the groups while the code says the mirror is
  // pending.
  call.SetError(ERR_MIRELUND_MIRROR_PENDING);
  return false;
}

bool ImportGroupsFile(const mirelund_log::Site& site, std::vector<WORD>* pvtPolicyIds,
                      const WCHAR* pcwszImportFile, DWORD dwImportMode, BYTE bAllowOlderFile,
                      DWORD* pdwError) {
  // Both the file and the policy-id output must be given; otherwise nothing is opened.
  if (!exportentry::Open(site, pdwError, pcwszImportFile != nullptr && pvtPolicyIds != nullptr,
                         acpolset::kImportOpening))
    return false;
  const acpolset::ImportRules rules = Rules(bAllowOlderFile);
  // RunImport may run this lambda again on a new frame, so vtGroupIds starts empty on each attempt
  // and pvtPolicyIds is cleared before it is filled.
  return acpolset::RunImport(site, pdwError, [&](acpolset::ImportFrame& frame) {
    polsett::SectionCall& call = frame.Call();
    std::vector<WORD> vtGroupIds;
    try {
      // The file and its rows are checked before the catalogues' merges
      // write anything.
      // A group id cut to 16 bits would name another group, or make a
      // group a child of the root.
      if (!frame.Open(pcwszImportFile, rules) ||
          !acpolset::CheckFilePolicyTable(call, frame.File()) ||
          (WithGroups(dwImportMode) &&
           !polimport::CheckFileFields(frame.File(), "main", polimport::FileTables::Groups,
                                       frame.ErrorCode())))
        return false;
      // The rows are loaded and checked by CheckPolicyRows before MergeCatalogues writes anything.
      CppSQLite3Table rows = frame.File().loadTable(PolicySelection(dwImportMode).c_str());
      pvtPolicyIds->clear();
      if (!acpolset::CheckPolicyRows(frame, rows) || !frame.MergeCatalogues(rules)) return false;
      GroupPolicyPairs vtPairs;
      // Without groups the callback stays null, so importing the policies pairs no group.
      acpolset::PolicyImported pairGroups = nullptr;
      if (WithGroups(dwImportMode))
        pairGroups = [&](WORD wFileId, WORD wTargetId) {
          PairGroups(frame.File(), wFileId, wTargetId, vtPairs);
        };
      if (!acpolset::ImportPolicyRows(frame, rows, pvtPolicyIds, pairGroups)) return false;
      if (WithGroups(dwImportMode) && !ImportTree(frame, vtPairs, &vtGroupIds)) return false;
      // The commit sits inside the try; a database exception before it leaves the frame to roll
      // back when it ends without Commit.
      frame.Commit();
    } catch (const CppSQLite3Exception& e) {
      call.Log(DBLOG_ERROR, "CppSQLite3Exception:: %s", e.message());
      // Every database exception fails the attempt with code 1 after its message is logged.
      call.SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;
    }
    // Both mirrors are evaluated before the test, so a policy mirror failure does not skip the
    // group mirror.
    const bool bPolicies = acpolset::MirrorImportedPolicies(call, pvtPolicyIds);
    const bool bGroups = MirrorGroups(call, &vtGroupIds);
    if (!bPolicies || !bGroups) {
      // Whichever mirror failed, the code ends as ERR_MIRELUND_MIRROR_PENDING.
      call.SetError(ERR_MIRELUND_MIRROR_PENDING);
      return false;
    }
    return call.Succeed() != FALSE;
  });
}

}  // namespace

bool WINAPI DBImportGroupsAndPolicies(std::vector<WORD>* pvtPolicyIds,
                                      const WCHAR* pcwszImportFile, DWORD dwImportMode,
                                      BYTE bAllowOlderFile, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  // The site is taken in the exported function so that logs name it; GuardedExport wraps the body
  // under __func__.
  return GuardedExport(__func__, pdwError, [&] {
    return ImportGroupsFile(site, pvtPolicyIds, pcwszImportFile, dwImportMode, bAllowOlderFile,
                            pdwError);
  });
}
