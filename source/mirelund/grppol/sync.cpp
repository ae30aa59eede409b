// The policy status counts of a policy's clients, and the reconciliation of
// both mirrors in one pass: policies "rizuvu.db" -> MySQL, groups MySQL ->
// "rizuvu.db", rows the master no longer has removed from each mirror.
#include <cstdio>
#include <set>
#include <string>

#include "grppol/grppol.h"
#include "grppol/util.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "wrappers/CppSQLite3.h"
#include "shared/textconv.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"
#include "grppol/id_lists.h"

using namespace grppol;

namespace {

const int kClientDeletedBit = 8;

// The status counts log their entry and both refusals as information.
constexpr exportentry::ExportOpening kStatusCountOpening =
    exportentry::kOpening.NullError("pdwError is NULL.", DBLOG_INFO)
        .Missing("pPolicyStatusCount is NULL.")
        .MissingLevel(DBLOG_INFO);

// The last statement text, for the failure log.
struct LAST_SQL {
  std::string strText;
  const char* Keep(const char* pszSql) {
    strText = pszSql;
    return pszSql;
  }
};

// One SQLite policy row written over the MySQL mirror. False when the
// statement failed. A policy without a name is not inserted; one whose name
// MySQL can't store is left as the mirror has it, so that it doesn't keep
// every other row from being repaired.
bool SyncOnePolicy(CppMySqlDB* pHandle, CppSQLite3Table& tbl, LAST_SQL& last) {
  const int32_t nId = static_cast<int32_t>(ParseInt64Text(tbl.fieldText("PolicyId")));
  const bool bNameIsNull = tbl.fieldIsNull("PolicyName");
  WCHAR wszName[256];
  DecodeToField(tbl.fieldText("PolicyName"), wszName, sizeof(wszName), true);
  std::string strName;
  if (!FitsMySqlUtf8(WideFieldText(wszName, 256)) || !WideToUtf8(wszName, strName)) {
    DBLOG(DBLOG_WARN, "Policy name can't be stored in MySQL for policy id: %d, so skipping...",
          nId);
    return true;
  }
  const std::string strGuid = tbl.fieldIsNull("GUID") ? "" : tbl.fieldText("GUID");
  const BIND_PARAM id = {3, &nId, 0};
  const BIND_PARAM name = {254, strName.c_str(), 0};
  const BIND_PARAM guid = {254, strGuid.c_str(), 0};

  mirelund_sql::SqlText bufSql;
  CppMySqlTable existing =
      pHandle->runQuery(last.Keep(bufSql.Format("select * from policy where PolicyId=%d;", nId)));
  if (existing.numRows() == 0) {
    DBLOG(DBLOG_DEBUG, "No record found, so inserting...");
    if (bNameIsNull) {
      DBLOG(DBLOG_WARN, "Policy name is null for policy id: %d, so skipping...", nId);
      return true;
    }
    CMySqlPrepared insert(pHandle, last.Keep("insert into policy values(?,?,?)"));
    return insert.Execute({id, name, guid});
  }
  DBLOG(DBLOG_DEBUG, "Record found, so updating...");
  CMySqlPrepared update(
      pHandle,
      last.Keep(bufSql.Format("update policy set PolicyName=?, GUID=? where PolicyId=%d;", nId)));
  return update.Execute({name, guid});
}

// One MySQL group row written over the SQLite mirror (a row already there
// keeps its GUID). A group whose policy "rizuvu.db" doesn't have can't be
// mirrored (the mirror's key refers to the policy): it is left as the
// mirror has it, so that it doesn't keep every other row from being
// repaired.
void SyncOneGroup(CppSQLite3DB* pDB, CppMySqlTable& tbl, WORD wId,
                  const std::set<WORD>& setPolicyIds, LAST_SQL& last) {
  const int nPolicy = static_cast<int>(ParseInt64Text(tbl.fieldText("PolicyId")));
  if (nPolicy < 0 || nPolicy > 0xFFFF || setPolicyIds.count(static_cast<WORD>(nPolicy)) == 0) {
    DBLOG(DBLOG_WARN, "Policy %d of group id: %d is not in rizuvu.db, so skipping...", nPolicy,
          static_cast<int>(wId));
    return;
  }
  WCHAR wszName[256];
  Utf8ToWideField(tbl.fieldIsNull("GroupName") ? nullptr : tbl.fieldText("GroupName"), wszName,
                  256);
  const std::string strName = EncodeWideText(WideFieldText(wszName, 256));
  const int nParent = static_cast<int>(ParseInt64Text(tbl.fieldText("ParentGrpId")));

  mirelund_sql::SqlText bufSql;
  CppSQLite3Table existing = pDB->loadTable(
      last.Keep(bufSql.Format("select * from groups where GroupId=%d;", static_cast<int>(wId))));
  if (existing.numRows() == 0) {
    DBLOG(DBLOG_DEBUG, "No record found, so inserting...");
    const char* pszGuid = tbl.fieldIsNull("GroupGUID") ? "" : tbl.fieldText("GroupGUID");
    pDB->runStatement(last.Keep(bufSql.Format(
        "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName, GroupGUID ) values (%d, "
        "%d, %d, %Q, %Q);",
        static_cast<int>(wId), nParent, nPolicy, strName.c_str(), pszGuid)));
    return;
  }
  DBLOG(DBLOG_DEBUG, "Record found, so updating...");
  pDB->runStatement(last.Keep(bufSql.Format(
      "update groups set ParentGrpId=%d, PolicyId=%d, GroupName=%Q where GroupId=%d ;", nParent,
      nPolicy, strName.c_str(), static_cast<int>(wId))));
}

// The policy's clients that are not deleted, counted by policy status.
POLICY_STATUS_COUNT CountPolicyStatus(const mirelund_log::Site& site, CppMySqlDB* pHandle,
                                      WORD wPolicyId) {
  POLICY_STATUS_COUNT counts = {};
  mirelund_sql::SqlText bufSql;
  CppMySqlTable tbl = pHandle->runQuery(bufSql.Format(
      "select policy_status,  count(*) as count from client_master where GroupId IN (select "
      "GroupId from groups where PolicyId=%d)  AND (client_status & %d != %d) group by "
      "policy_status;",
      static_cast<int>(wPolicyId), kClientDeletedBit, kClientDeletedBit));
  DBLOG_AS(site, DBLOG_INFO, "Number of rows retrieved : %d", tbl.numRows());
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    const long long llStatus = ParseInt64Text(tbl.fieldText("policy_status"));
    const DWORD dwCount = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("count")));
    switch (llStatus) {
      case 1:
      case 4:
        counts.dwStatus1And4Count += dwCount;
        break;
      case 2:
        counts.dwStatus2Count = dwCount;
        break;
      case 3:
        counts.dwStatus3Count = dwCount;
        break;
      default:
        DBLOG_AS(site, DBLOG_INFO, "Invalid policy status found.");
        break;
    }
  }
  return counts;
}

// Both mirrors reconciled in one pass, committed together at the end. A
// failed statement throws, its text in last.
bool ReconcileMirrors(const mirelund_log::Site& site, CppMySqlDB* pMySql, CppSQLite3DB* pDB,
                      LAST_SQL& last, DWORD* pdwError) {
  mirelund_sql::SqlText bufSql;
  std::vector<WORD> vtPolicyIds;
  CppSQLite3Table policies = pDB->loadTable(last.Keep("select * from policy;"));
  dbscope::CMySqlTransaction mysqlTransaction(pMySql);
  for (int nRow = 0; nRow < policies.numRows(); ++nRow) {
    policies.setRow(nRow);
    vtPolicyIds.push_back(static_cast<WORD>(ParseInt64Text(policies.fieldText("PolicyId"))));
    if (!SyncOnePolicy(pMySql, policies, last)) {
      DBLOG_AS(site, DBLOG_ERROR, "BindAndExecute Failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
  }

  const std::set<WORD> setPolicyIds(vtPolicyIds.begin(), vtPolicyIds.end());
  std::vector<WORD> vtGroupIds;
  CppMySqlTable groups = pMySql->runQuery(last.Keep("select * from groups;"));
  dbscope::CSqliteTransaction sqliteTransaction(pDB);
  for (int nRow = 0; nRow < groups.numRows(); ++nRow) {
    groups.setRow(nRow);
    const WORD wId = static_cast<WORD>(ParseInt64Text(groups.fieldText("GroupId")));
    vtGroupIds.push_back(wId);
    SyncOneGroup(pDB, groups, wId, setPolicyIds, last);
  }

  if (!vtPolicyIds.empty()) {
    pMySql->runStatement(last.Keep(bufSql.Format("delete from policy where PolicyId NOT IN %s;",
                                                 BuildIdListText(vtPolicyIds).c_str())));
  }
  if (!vtGroupIds.empty()) {
    pDB->runStatement(last.Keep(bufSql.Format("delete from groups where GroupId NOT IN %s;",
                                              BuildIdListText(vtGroupIds).c_str())));
  }
  mysqlTransaction.Commit();
  sqliteTransaction.Commit();
  return true;
}

}  // namespace

bool WINAPI DBGetPolicyStatusCount(WORD wPolicyId, POLICY_STATUS_COUNT* pPolicyStatusCount,
                                   DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    char szEntry[32];
    std::snprintf(szEntry, sizeof(szEntry), "Policy ID : %u ", static_cast<unsigned>(wPolicyId));
    if (!exportentry::Open(site, pdwError, {pPolicyStatusCount},
                           kStatusCountOpening.Entry(DBLOG_INFO, szEntry)))
      return false;
    *pPolicyStatusCount = POLICY_STATUS_COUNT{};
    dbscope::CMySqlHandle handle;
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_INFO, "OpenMySQLDatabase failed");
      return false;
    }
    POLICY_STATUS_COUNT counts = {};
    try {
      counts = CountPolicyStatus(site, handle.get(), wPolicyId);
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_INFO, "Exception : %s", e.what());
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    *pPolicyStatusCount = counts;
    *pdwError = ERR_MIRELUND_SUCCESS;
    DBLOG_AS(site, DBLOG_INFO, "Exit");
    return true;
  });
}

// Both transactions stay open until the end: a failure before the MySQL
// commit leaves both databases as they were.
bool WINAPI DBSyncGroupsAndPolicies(DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, exportentry::kOpening.NullError("Invalid inputs.")))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    dbscope::CSqliteFile connection;
    if (!connection.Open(DB_TYPE_RIZUVU, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    LAST_SQL last;
    try {
      if (!ReconcileMirrors(site, handle.get(), connection.get(), last, pdwError)) return false;
    } catch (CppSQLite3Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "(Error => %s).", e.message());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s", last.strText.c_str());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "(Error => %s).", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s", last.strText.c_str());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
