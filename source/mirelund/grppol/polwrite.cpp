// Creating and deleting policies: the next free id, the insert with the
// copy of a reference policy's settings, and the deletion of policies that
// no group uses.
#include <cstring>
#include <string>

#include "grppol/copy.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "grppol/grppol.h"
#include "grppol/policy.h"
#include "grppol/util.h"
#include "grppol/writedb.h"
#include "shared/guidres.h"
#include "internal/internal.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"
#include "grppol/id_lists.h"
#include "grppol/mirror.h"

using namespace grppol;

namespace {

const WORD kPreConfigPolicyId = 0;
const WORD kDefaultPolicyId = 1;
const int kLastPolicyId = 65535;

// The first gap from 2 upward when the highest id is taken; 0 when every id
// from 2 to 65535 is.
WORD FirstFreePolicyIdFromTwo(CppSQLite3DB* pDB) {
  CppSQLite3Table tbl =
      pDB->loadTable("select PolicyId from policy where PolicyId >= 2 order by PolicyId ASC;");
  int nCandidate = 2;
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    const int nValue = tbl.fieldIsNull(0) ? 0 : tbl.getIntField(0);
    if (nValue != nCandidate) break;
    if (nValue == kLastPolicyId) return 0;
    ++nCandidate;
  }
  return nCandidate >= kLastPolicyId ? 0 : static_cast<WORD>(nCandidate);
}

// What DBDeletePolicy reports for one removed row.
DELETED_POLICY_INFO DeletedInfoOf(CppSQLite3Table& tbl) {
  DELETED_POLICY_INFO info;
  DecodeToField(tbl.fieldText("PolicyName"), info.PolicyName, sizeof(info.PolicyName), true);
  BYTE abyBlock[145];
  if (!tbl.fieldIsNull("RpPolicyInfo")) {
    DecodeToField(tbl.fieldText("RpPolicyInfo"), abyBlock, sizeof(abyBlock), false);
    info.byRpPolicyInfo = abyBlock[0];
    const char* pszText = reinterpret_cast<const char*>(abyBlock + 5);
    SetCharField(info.szRpPolicyText, sizeof(info.szRpPolicyText),
                 std::string(pszText, strnlen(pszText, sizeof(abyBlock) - 5)).c_str());
  }
  if (!tbl.fieldIsNull("CpPolicyInfo")) {
    DecodeToField(tbl.fieldText("CpPolicyInfo"), abyBlock, sizeof(abyBlock), false);
    info.byCpPolicyInfo = abyBlock[0];
  }
  return info;
}

}  // namespace

bool WINAPI DBGetNewPolicyId(WORD* pwPolicyId, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pwPolicyId},
                           exportentry::kOpening.Missing("pwPolicyId == NULL.")))
      return false;
    if (!OpenDatabase(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    WORD wNewId = 0;
    try {
      const int nMax = g_RizUvuDB.runScalar("select max(PolicyId) from policy");
      if (nMax < kLastPolicyId) {
        wNewId = static_cast<WORD>(nMax + 1);
      } else {
        wNewId = FirstFreePolicyIdFromTwo(&g_RizUvuDB);
        if (wNewId == 0) {
          DBLOG_AS(site, DBLOG_ERROR, "iPolicyIdToCheck == USHRT_MAX.");
          *pdwError = ERR_MIRELUND_NO_FREE_ID;
          return false;
        }
      }
    } catch (CppSQLite3Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "(Error => %s).", e.message());
      *pdwError = ERR_MIRELUND_CREATE_TABLE;
      return false;
    }
    *pwPolicyId = wNewId;
    return exportentry::Succeed(site, pdwError);
  });
}

namespace {

// The policy row and the copy of the reference policy's settings in one
// transaction on the policy writes' connection: a failure, or a process
// killed on the way, leaves neither. The name test runs under the same
// write lock, so two writers can't both find a name free. Codes: 10 for a
// name taken, 1 when no GUID can be made, 6 for a failed insert, 9 (the
// copy's) for a failed copy.
bool InsertPolicyWithSettings(CppSQLite3DB* pDB, const ACPOLICY& policy,
                              const std::u16string& wstrName, WORD wRefPolicyId,
                              DWORD* pdwError) {
  const WORD wPolicyId = policy.PolicyId;
  try {
    dbscope::CSqliteTransaction transaction(pDB);
    if (PolicyNameExists(pDB, wstrName)) {
      DBLOGW(DBLOG_ERROR, u"Policy (%s) already exists.", wstrName.c_str());
      *pdwError = ERR_MIRELUND_DUPLICATE_RECORD;
      return false;
    }
    char szGuid[40] = {};
    if (!GenerateGUID(szGuid)) {
      DBLOG(DBLOG_ERROR, "GenerateGUID failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    mirelund_sql::SqlText bufSql;
    pDB->runStatement(bufSql.Format(
        "insert into policy (PolicyId, ExFlags, PolicyName, OldPolicyName, GUID, RpPolicyInfo, "
        "CpPolicyInfo, PolicyDescription ) values (%d, %u, %Q, %Q, %Q, %Q, %Q, %Q);",
        static_cast<int>(wPolicyId), static_cast<unsigned>(policy.ExFlags),
        EncodeWideText(wstrName).c_str(),
        EncodeWideText(WideFieldText(policy.OldPolicyName, 256)).c_str(), szGuid,
        EncodeBlobText(policy.RpPolicyInfo, sizeof(policy.RpPolicyInfo)).c_str(),
        EncodeBlobText(policy.CpPolicyInfo, sizeof(policy.CpPolicyInfo)).c_str(),
        EncodeBlobText(policy.PolicyDescription, sizeof(policy.PolicyDescription)).c_str()));
    if (wPolicyId == kPreConfigPolicyId || wPolicyId == kDefaultPolicyId) {
      DBLOG(DBLOG_INFO, "You cannot set defaul/preconfig policy settings. Exit.");
    } else if (!CopySettingsInTransaction(pDB, wPolicyId, wRefPolicyId, pdwError)) {
      DBLOG(DBLOG_ERROR, "CopySettingsFromPolicyByID failed.");
      return false;
    }
    transaction.Commit();
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "Insert failed (Error -> %s)", e.message());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  return true;
}

// The requested ids less the fixed policies, which are never deleted.
std::vector<WORD> DeletablePolicies(const mirelund_log::Site& site,
                                    const std::vector<WORD>& vtPolicyIDs) {
  std::vector<WORD> vtRequested;
  for (WORD wId : vtPolicyIDs) {
    if (wId == kPreConfigPolicyId || wId == kDefaultPolicyId) {
      DBLOG_AS(site, DBLOG_ERROR, "PreConfig & Default policies can't be deleted (%u).", wId);
      continue;
    }
    vtRequested.push_back(wId);
  }
  return vtRequested;
}

// Deletes those of vtRequested no group uses, with their settings, in one
// transaction; their ids and records are added to the two lists.
bool DeleteUnusedPolicies(const mirelund_log::Site& site, CppSQLite3DB* pDB,
                          const std::vector<WORD>& vtRequested, std::vector<WORD>& vtDeletedIds,
                          std::vector<DELETED_POLICY_INFO>& vtDeletedInfo, DWORD* pdwError) {
  try {
    dbscope::CSqliteTransaction transaction(pDB);
    mirelund_sql::SqlText bufSql;
    CppSQLite3Table tbl = pDB->loadTable(bufSql.Format(
        "select * from (select *  from policy where PolicyId IN %s) where PolicyId NOT IN "
        "(select PolicyId from groups);",
        BuildIdListText(vtRequested).c_str()));
    if (tbl.numRows() == 0) {
      DBLOG_AS(site, DBLOG_ERROR, "All policies are in USE, sop returning FALSE.");
      return false;
    }
    for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
      tbl.setRow(nRow);
      vtDeletedInfo.push_back(DeletedInfoOf(tbl));
      vtDeletedIds.push_back(static_cast<WORD>(ParseInt64Text(tbl.fieldText("PolicyId"))));
    }
    if (!DeletePolicySettings(pDB, vtDeletedIds, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "DeletePolicySettings failed.");
      return false;
    }
    const char* pszSql = bufSql.Format("delete from policy where PolicyId IN %s;",
                                       BuildIdListText(vtDeletedIds).c_str());
    DBLOG_AS(site, DBLOG_DEBUG, "Query -> %s", pszSql);
    pDB->runStatement(pszSql);
    transaction.Commit();
  } catch (CppSQLite3Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "delete failed (Error -> %s)", e.message());
    *pdwError = ERR_MIRELUND_DELETE;
    return false;
  }
  return true;
}

}  // namespace

// The MySQL mirror follows the commit; when it fails the refill or the next
// synchronisation repairs it, so the insert still succeeds.
bool WINAPI DBInsertPolicy(ACPOLICY* pPolicy, WORD wRefPolicyId, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pPolicy}, kPolicyOpening) ||
        !AcceptMirrorableName(site, WideFieldText(pPolicy->PolicyName, 256), pdwError) ||
        !OpenSharedDatabase(site, pdwError)) {
      return false;
    }
    const WORD wPolicyId = pPolicy->PolicyId;
    {
      CPolicyWriteDb writer;
      if (!writer.Open(pdwError)) {
        DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
        return false;
      }
      if (!InsertPolicyWithSettings(writer.get(), *pPolicy, WideFieldText(pPolicy->PolicyName, 256),
                                    wRefPolicyId, pdwError)) {
        return false;
      }
    }
    *pdwError = ERR_MIRELUND_SUCCESS;
    if (wPolicyId == kPreConfigPolicyId || wPolicyId == kDefaultPolicyId) return true;

    DWORD dwMirrorError = 0;
    if (!UpdateSinglePolicyMetaDataToMySQL(wPolicyId, &dwMirrorError)) {
      DBLOG_AS(site, DBLOG_ERROR, "UpdatePolicyMetaDataToMySQL failed, but not returning.");
    }
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

// The test whether a group uses a policy and the deletion run in one
// transaction, so a group can't take up a policy between the two. The
// fixed policies 0 and 1 are never deleted.
bool WINAPI DBDeletePolicy(std::vector<WORD>* pvtPolicyIDs,
                           std::vector<DELETED_POLICY_INFO>* pvtDeleted, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pvtPolicyIDs, pvtDeleted},
                           exportentry::kOpening.NullError("pdwError == NULL.")
                               .Preset()
                               .Missing("NULL parameter found.")))
      return false;
    if (pvtPolicyIDs->empty()) {
      DBLOG_AS(site, DBLOG_ERROR, "vtPolicyIDs is empty.");
      return false;
    }
    pvtDeleted->clear();
    const std::vector<WORD> vtRequested = DeletablePolicies(site, *pvtPolicyIDs);
    pvtPolicyIDs->clear();
    if (vtRequested.empty()) {
      DBLOG_AS(site, DBLOG_ERROR, "No policy left to delete.");
      return false;
    }

    dbscope::CSqliteFile connection;
    if (!connection.Open(DB_TYPE_RIZUVU, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    std::vector<WORD> vtDeletedIds;
    std::vector<DELETED_POLICY_INFO> vtDeletedInfo;
    if (!DeleteUnusedPolicies(site, connection.get(), vtRequested, vtDeletedIds, vtDeletedInfo,
                              pdwError))
      return false;
    connection.Close();

    *pvtPolicyIDs = vtDeletedIds;
    *pvtDeleted = vtDeletedInfo;
    DWORD dwMirrorError = 0;
    if (!UpdatePolicyMetaDataToMySQL(&vtDeletedIds, DB_ACTION_DELETE, &dwMirrorError)) {
      DBLOG_AS(site, DBLOG_ERROR, "UpdatePolicyMetaDataToMySQL failed, but not returning.");
    }
    return exportentry::Succeed(site, pdwError);
  });
}
