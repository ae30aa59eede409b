// The mirrors that follow each change of a master: policies from
// "rizuvu.db" into MySQL `policy`, groups from MySQL `groups` into
// "rizuvu.db", and the two inserts of groups into MySQL. Each runs on its
// own connections after the caller's master change has committed; a
// failure leaves the master changed and the mirror behind.
#include "grppol/mirror.h"

#include <memory>
#include <string>
#include <vector>

#include "wrappers/CppSQLite3.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "grppol/grppol.h"
#include "grppol/policy.h"
#include "grppol/util.h"
#include "shared/guidres.h"
#include "internal/internal.h"
#include "shared/exportentry.h"
#include "shared/sqlformat.h"
#include "grppol/id_lists.h"

using namespace grppol;

namespace {

// Prepared-statement parameter types. Ids are bound as 32-bit numbers: the
// client library reads a 16-bit parameter as signed, which would turn ids
// above 32767 negative.
const int kBindLong = 3;
const int kBindString = 254;

// Numbers are bound by address, so the int32_t must stay alive until Execute has run.
BIND_PARAM LongParam(const int32_t* pnValue) { return {kBindLong, pnValue, 0}; }
// Texts are bound by a pointer to their characters, so each std::string passed here must outlive
// the Execute call; every caller binds locals declared before the statement.
BIND_PARAM TextParam(const std::string& strValue) { return {kBindString, strValue.c_str(), 0}; }

// Only update and delete are accepted; any other action is refused before a connection is opened.
bool IsKnownAction(DB_ACTION eAction) {
  return eAction == DB_ACTION_UPDATE || eAction == DB_ACTION_DELETE;
}

// Hands the list back through FreePolicyList, so the list that DBGetPoliciesByIDs allocated is
// freed on every return or throw.
struct PolicyListDeleter {
  void operator()(ACPOLICY_LIST* pList) const { FreePolicyList(&pList); }
};
using PolicyListPtr = std::unique_ptr<ACPOLICY_LIST, PolicyListDeleter>;

// Inserts or updates one policy in MySQL; false when the statement failed.
// The id goes to vtUpdatedIds when MySQL already had the policy.
bool MirrorOnePolicy(CppMySqlDB* pHandle, const ACPOLICY& policy, std::vector<WORD>& vtUpdatedIds) {
  // Widened to 32 bits for the bind, as the note on kBindLong requires.
  const int32_t nId = policy.PolicyId;
  std::string strName;
  // A name that fails UTF-8 conversion makes this policy count as not written; nothing is sent for
  // it.
  if (!WideToUtf8(WideFieldText(policy.PolicyName, 256), strName)) return false;
  // strnlen is bounded by the array size, so a GUID field that fills the whole array still gives
  // at most that many characters.
  const std::string strGuid(policy.GUID, strnlen(policy.GUID, sizeof(policy.GUID)));

  mirelund_sql::SqlText bufSql;
  CppMySqlTable tbl =
      pHandle->runQuery(bufSql.Format("select * from policy where PolicyId=%d;", nId));
  if (tbl.numRows() == 0) {
    DBLOG(DBLOG_DEBUG, "MYSQL DB, Policy ID:%d not found, so inserting...", nId);
    // Positional values: the binds go id, name, GUID, so they must match the column order of
    // `policy`.
    CMySqlPrepared insert(pHandle, "insert into policy values(?,?,?)");
    return insert.Execute({LongParam(&nId), TextParam(strName), TextParam(strGuid)});
  }
  DBLOG(DBLOG_DEBUG, "MYSQL DB, Policy ID:%d found, so updating...", nId);
  // Recorded before the update runs, so the id is listed for the status change even if this update
  // then fails.
  vtUpdatedIds.push_back(policy.PolicyId);
  CMySqlPrepared update(
      pHandle, bufSql.Format("update policy set PolicyName=?, GUID=? where PolicyId=%d;", nId));
  return update.Execute({TextParam(strName), TextParam(strGuid)});
}

// Inserts or updates the listed policies and marks the clients of the
// groups whose policy MySQL already had. False when a policy could not be
// written (the others are written all the same).
bool MirrorPolicyRows(CppMySqlDB* pHandle, const ACPOLICY_LIST* pList) {
  bool bAllWritten = true;
  std::vector<WORD> vtUpdatedIds;
  // One transaction covers every policy and the status update; it is committed even when some
  // policies failed, so the ones that were written stay.
  dbscope::CMySqlTransaction transaction(pHandle);
  for (const ACPOLICY_LIST* pNode = pList; pNode != nullptr; pNode = pNode->pNext) {
    if (!MirrorOnePolicy(pHandle, pNode->Policy, vtUpdatedIds)) {
      DBLOG(DBLOG_ERROR, "BindAndExecute Failed but not returning.");
      bAllWritten = false;
    }
  }
  // Only policies that MySQL already had mark their clients; newly inserted ones do not. Example:
  // mirroring ids 3 and 4 where MySQL held only 3 sets policy_status for the clients of groups
  // matching PolicyId IN (3).
  if (!vtUpdatedIds.empty()) {
    mirelund_sql::SqlText bufSql;
    pHandle->runStatement(bufSql.Format(
        "update client_master set policy_status=%d where GroupId IN (select GroupId from "
        "groups where PolicyId IN %s);",
        1, BuildIdListText(vtUpdatedIds).c_str()));
  }
  transaction.Commit();
  return bAllWritten;
}

// Inserts the group into the SQLite mirror, or updates the row there (which
// keeps its GUID).
void MirrorOneGroup(CppSQLite3DB* pDB, const ACGROUP_BASIC_INFO& group) {
  const int nId = group.GroupID;
  // The name goes through EncodeWideText before it is stored in the SQLite mirror;
  // CopyGroupRowToMySql reads such names back with DecodeToField.
  const std::string strName = EncodeWideText(WideFieldText(group.GroupName, 256));
  mirelund_sql::SqlText bufSql;
  CppSQLite3Table tbl =
      pDB->loadTable(bufSql.Format("select * from groups where GroupId=%d;", nId));
  if (tbl.numRows() == 0) {
    DBLOG(DBLOG_DEBUG, "No record found, so inserting...");
    const std::string strGuid(group.GroupGUID, strnlen(group.GroupGUID, sizeof(group.GroupGUID)));
    pDB->runStatement(bufSql.Format(
        "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName, GroupGUID ) values (%d, "
        "%d, %d, %Q, %Q);",
        nId, static_cast<int>(group.ParentID), static_cast<int>(group.PolicyID), strName.c_str(),
        strGuid.c_str()));
    return;
  }
  DBLOG(DBLOG_DEBUG, "Record found, so updating...");
  pDB->runStatement(bufSql.Format(
      "update groups set GroupName=%Q, ParentGrpId=%d, PolicyId=%d where GroupId=%d;",
      strName.c_str(), static_cast<int>(group.ParentID), static_cast<int>(group.PolicyID), nId));
}

// Inserts or updates one group of a "rizuvu.db" row in MySQL.
bool CopyGroupRowToMySql(CppMySqlDB* pHandle, CppSQLite3Table& tbl) {
  // Ids are read as text and parsed, then narrowed to int32_t for the 32-bit binds.
  const int32_t nId = static_cast<int32_t>(ParseInt64Text(tbl.fieldText("GroupId")));
  const int32_t nParent = static_cast<int32_t>(ParseInt64Text(tbl.fieldText("ParentGrpId")));
  const int32_t nPolicy = static_cast<int32_t>(ParseInt64Text(tbl.fieldText("PolicyId")));
  WCHAR wszName[256];
  DecodeToField(tbl.fieldText("GroupName"), wszName, sizeof(wszName), true);
  std::string strName;
  if (!WideToUtf8(wszName, strName)) return false;
  // A NULL GUID in SQLite becomes an empty text in MySQL.
  const std::string strGuid = tbl.fieldIsNull("GroupGUID") ? "" : tbl.fieldText("GroupGUID");

  mirelund_sql::SqlText bufSql;
  CppMySqlTable existing =
      pHandle->runQuery(bufSql.Format("select * from groups where GroupId =%d;", nId));
  if (existing.numRows() == 0) {
    // Five positional values in the order id, parent, policy, name, GUID, which must match the
    // columns of MySQL `groups`.
    CMySqlPrepared insert(pHandle, "insert into groups values(?,?,?,?,?)");
    return insert.Execute({LongParam(&nId), LongParam(&nParent), LongParam(&nPolicy),
                           TextParam(strName), TextParam(strGuid)});
  }
  // An existing MySQL row keeps its GUID; only parent, policy and name are bound, and the id is
  // formatted into the text.
  CMySqlPrepared update(
      pHandle,
      bufSql.Format("Update groups set ParentGrpId=?, PolicyId=?,GroupName=? where GroupId=%d;",
                    nId));
  return update.Execute({LongParam(&nParent), LongParam(&nPolicy), TextParam(strName)});
}

}  // namespace

bool UpdatePolicyMetaDataToMySQL(std::vector<WORD>* pvtPolicyIDs, DB_ACTION eAction,
                                 DWORD* pdwError) {
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, {pvtPolicyIDs},
          exportentry::kOpening.NullError("Invalid inputs.").Preset().Missing("Invalid inputs.")))
    return false;
  // An empty list succeeds at once, without opening any connection.
  if (pvtPolicyIDs->empty()) {
    DBLOG(DBLOG_WARN, "vtPolicyIDs is empty.");
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  }
  if (!IsKnownAction(eAction)) {
    DBLOG(DBLOG_ERROR, "invalid DB_ACTION.");
    return false;
  }
  dbscope::CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  try {
    mirelund_sql::SqlText bufSql;
    if (eAction == DB_ACTION_DELETE) {
      DBLOG(DBLOG_DEBUG, "in DB_ACTION_DELETE case.");
      // Deletes every listed id with one statement; ids that MySQL does not have are ignored by
      // the DELETE.
      handle.get()->runStatement(bufSql.Format("delete from policy where PolicyId IN %s;",
                                               BuildIdListText(*pvtPolicyIDs).c_str()));
    } else {
      DBLOG(DBLOG_DEBUG, "in DB_ACTION_UPDATE case.");
      ACPOLICY_LIST* pRawList = nullptr;
      // The listed policies are read through DBGetPoliciesByIDs, which allocates the list; a
      // failure there keeps the error code it wrote.
      if (!DBGetPoliciesByIDs(pvtPolicyIDs, &pRawList, pdwError)) {
        DBLOG(DBLOG_ERROR, "DBGetPoliciesByIDs failed.");
        return false;
      }
      PolicyListPtr list(pRawList);
      if (!MirrorPolicyRows(handle.get(), list.get())) {
        *pdwError = ERR_MIRELUND_INSERT;
        return false;
      }
    }
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "(Exception => %s).", e.what());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

// Mirrors the ids with the update action and copies its code to pdwError when one is given. On
// failure it logs at the caller's site and level; a non-null pszAfter is appended after one space,
// and a null one adds nothing.
bool MirrorPolicies(const mirelund_log::Site& site, std::vector<WORD>* pvtIds, DWORD dwLevel,
                    const char* pszAfter, DWORD* pdwError) {
  DWORD dwMirror = ERR_MIRELUND_SUCCESS;
  const bool bMirrored = UpdatePolicyMetaDataToMySQL(pvtIds, DB_ACTION_UPDATE, &dwMirror);
  if (pdwError != nullptr) *pdwError = dwMirror;
  if (bMirrored) return true;
  DBLOG_AS(site, dwLevel, "UpdatePolicyMetaDataToMySQL failed, Error: %lu.%s%s",
           static_cast<unsigned long>(dwMirror), pszAfter != nullptr ? " " : "",
           pszAfter != nullptr ? pszAfter : "");
  return false;
}

// Wraps one id in a list for the update action, so that policy is read through DBGetPoliciesByIDs
// and inserted or updated in MySQL.
bool UpdateSinglePolicyMetaDataToMySQL(WORD wPolicyId, DWORD* pdwError) {
  std::vector<WORD> vtIds = {wPolicyId};
  return UpdatePolicyMetaDataToMySQL(&vtIds, DB_ACTION_UPDATE, pdwError);
}

bool UpdateGroupsInfoToSqliteDB(std::vector<WORD> vctGroupIDs, DB_ACTION eAction,
                                DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {},
                         exportentry::kOpening.NullError("Invalid inputs.")))
    return false;
  // An empty list succeeds before the SQLite file is opened.
  if (vctGroupIDs.empty()) {
    DBLOG(DBLOG_WARN, "vctGroupIDs is empty.");
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  }
  if (!IsKnownAction(eAction)) {
    DBLOG(DBLOG_ERROR, "invalid DB_ACTION.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  dbscope::CSqliteFile connection;
  if (!connection.Open(DB_TYPE_RIZUVU, pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenDatabase failed.");
    return false;
  }
  CppSQLite3DB* pDB = connection.get();
  try {
    if (eAction == DB_ACTION_DELETE) {
      DBLOG(DBLOG_DEBUG, "In DB_ACTION_DELETE case.");
      mirelund_sql::SqlText bufSql;
      pDB->runStatement(bufSql.Format("delete from groups where GroupId IN %s;",
                                      BuildIdListText(vctGroupIDs).c_str()));
    } else {
      DBLOG(DBLOG_DEBUG, "In DB_ACTION_UPDATE case.");
      std::vector<ACGROUP_BASIC_INFO> vtGroups;
      // The rows come from MySQL through GetGroupDetailsByGroupIDs on its own handle; ids without
      // a MySQL row are left out, and if none has a row the mirror fails with
      // ERR_MIRELUND_NO_RECORD.
      if (!GetGroupDetailsByGroupIDs(&vctGroupIDs, &vtGroups, pdwError)) {
        DBLOG(DBLOG_ERROR, "GetGroupDetailsByGroupIDs failed, Error(%lu).",
              static_cast<unsigned long>(*pdwError));
        return false;
      }
      // All groups are written in one SQLite transaction, opened only after the MySQL read
      // succeeded.
      dbscope::CSqliteTransaction transaction(pDB);
      for (const ACGROUP_BASIC_INFO& group : vtGroups) MirrorOneGroup(pDB, group);
      transaction.Commit();
    }
  } catch (CppSQLite3Exception& e) {
    // Only SQLite exceptions are handled here; GetGroupDetailsByGroupIDs catches its own query
    // exceptions.
    DBLOG(DBLOG_ERROR, "(Error => %s).", e.message());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

bool UpdateSingleGroupInfoToSqliteDB(WORD wGroupId, DWORD* pdwError) {
  return UpdateGroupsInfoToSqliteDB({wGroupId}, DB_ACTION_UPDATE, pdwError);
}

// Works on the caller's handle and opens no transaction, so the insert runs within whatever the
// caller has open on it; each call makes a fresh GUID.
bool InsertGroupToMySql(CppMySqlDB* pHandle, ACGROUP_INFO* pGroup, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pGroup, pHandle},
                         exportentry::kOpening.Entry(DBLOG_DEBUG)
                             .NullError("NULL == pdwError")
                             .Missing("NULL parameter found.")))
    return false;
  std::string strName;
  if (!WideToUtf8(WideFieldText(pGroup->GroupName, 256), strName)) {
    DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8 failed.");
    *pdwError = ERR_MIRELUND_UTF8;
    return false;
  }
  char szGuid[40] = {};
  // A GUID failure is reported with ERR_MIRELUND_INVALID_PARAM, and nothing is inserted.
  if (!GenerateGUID(szGuid)) {
    DBLOG(DBLOG_ERROR, "GenerateGUID failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  const int32_t nId = pGroup->GroupID;
  const int32_t nParent = pGroup->ParentID;
  const int32_t nPolicy = pGroup->PolicyID;
  const std::string strGuid = szGuid;
  try {
    CMySqlPrepared insert(pHandle,
                          "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName, "
                          "GroupGUID ) values (?, ?, ?, ?, ?);");
    // All five values are bound by address to the locals above, which outlive the statement.
    if (!insert.Execute({LongParam(&nId), LongParam(&nParent), LongParam(&nPolicy),
                         TextParam(strName), TextParam(strGuid)})) {
      DBLOG(DBLOG_ERROR, "BindAndExecute Failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "(Error => %s).", e.what());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_DEBUG, "Exit.");
  return true;
}

bool InsertGroupsToMySQL_2(std::vector<WORD>* pvtGroupIDs, DWORD* pdwError) {
  // A null or empty list is refused in the same check as the null pdwError.
  if (!exportentry::Open(DBLOG_HERE, pdwError, !(pvtGroupIDs == nullptr || pvtGroupIDs->empty()),
                         exportentry::kOpening.Missing("vector of groups id is empty.")))
    return false;
  dbscope::CSqliteFile connection;
  if (!connection.Open(DB_TYPE_RIZUVU, pdwError)) {
    DBLOG(DBLOG_ERROR, "openDatabase failed.");
    return false;
  }
  dbscope::CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  try {
    mirelund_sql::SqlText bufSql;
    // Ids without a row in rizuvu.db are skipped without notice; only the rows found are copied.
    CppSQLite3Table tbl = connection.get()->loadTable(bufSql.Format(
        "select * from groups where GroupId IN %s;", BuildIdListText(*pvtGroupIDs).c_str()));
    // The MySQL transaction starts after the SQLite read, and a row that fails returns before
    // Commit, so later rows are not attempted.
    dbscope::CMySqlTransaction transaction(handle.get());
    for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
      tbl.setRow(nRow);
      if (!CopyGroupRowToMySql(handle.get(), tbl)) {
        DBLOG(DBLOG_ERROR, "BindAndExecute Failed.");
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
    }
    transaction.Commit();
  } catch (CppSQLite3Exception& e) {
    // Both exception kinds are caught because the loop reads SQLite rows while it writes to MySQL.
    DBLOG(DBLOG_ERROR, "(Error => %s).", e.message());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "(Error => %s).", e.what());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}
