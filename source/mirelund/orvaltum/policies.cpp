// The update URL lists of the policies follow the added update managers:
// appended when one is added, renamed when its name or URL changes, removed
// when it is deleted; the policies in update mode 4 get a new GUID after
// each change and are mirrored to MySQL.
#include <exception>

#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/sqlformat.h"
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"
#include "orvaltum/policy_ums.h"
#include "orvaltum/util.h"

using mirelund_sql::FormatSql;

namespace {

// The opening of the list exports: an empty list is no record (11).
constexpr exportentry::ExportOpening kUmListOpening =
    exportentry::kOpening.NullError("NULL == pdwError")
        .Missing("vtUMList is empty.", ERR_MIRELUND_NO_RECORD);

// The update mode whose policies carry the update-manager list in their
// GUID: they are re-GUIDed whenever that list may have changed.
const int kUpdateModeAltUm = 4;

// The preconfigured policy never lists update managers.
const int kPreConfigPolicyId = 0;

// Gives one policy a new GUID and queues its id for the MySQL mirror. The id is queued even when
// ChangePolicyGUID fails: the failure is only logged, and the caller's transaction goes on and
// commits.
void ChangeGuidOf(CppSQLite3DB* pDB, WORD wPolicyId, std::vector<WORD>& vtMirror) {
  DWORD dwGuidError = 0;
  if (!ChangePolicyGUID(pDB, wPolicyId, &dwGuidError))
    DBLOG(DBLOG_ERROR, "ChangePolicyGUID failed (Error: %lu) but not returning...",
          static_cast<unsigned long>(dwGuidError));
  vtMirror.push_back(wPolicyId);
}

// Appends the list to one policy's UpdateURLs after its last position.
void AppendToPolicy(CppSQLite3DB* pDB, int nPolicyId, const std::vector<UM_BASIC_INFO>& vtUmList,
                    std::string& strQuery) {
  // MAX over a policy that has no UpdateURLs rows still yields one row holding NULL, so the
  // starting position then comes from how getIntField reads that NULL. The numRows test only
  // covers an empty result.
  strQuery =
      FormatSql("select MAX(Position) AS Position from UpdateURLs where PolicyId=%d;", nPolicyId);
  CppSQLite3Table tblPos = pDB->loadTable(strQuery.c_str());
  int nPosition = tblPos.numRows() > 0 ? tblPos.getIntField(0) : 0;
  for (const UM_BASIC_INFO& um : vtUmList) {
    // The increment comes first, so numbering continues after the stored maximum. For example,
    // with MAX 3 and two managers, the new rows get positions 4 and 5, in list order.
    ++nPosition;
    strQuery = FormatSql(
        "insert into UpdateURLs (PolicyId,URL,Position,guid,um_name ) values (%d, %Q, %d, %Q, "
        "%Q);",
        nPolicyId, um.strUrl.c_str(), nPosition, um.szGuid, um.strUmName.c_str());
    DBLOG(DBLOG_DEBUG, "Query: %s", strQuery.c_str());
    // A failing statement throws out of here. Because strQuery is the caller's string, the
    // caller's catch logs exactly the statement that failed.
    pDB->runStatement(strQuery.c_str());
  }
}

// The body of AddUMInfoListToPolicies inside its transaction.
void AppendToAllPolicies(CppSQLite3DB* pDB, const std::vector<UM_BASIC_INFO>& vtUmList,
                         std::vector<WORD>& vtMirror, std::string& strQuery) {
  // Without UpdateSettings no policy could pass the mode lookup. Nothing is written, the caller
  // still commits, vtMirror stays empty and the call reports success.
  if (!pDB->hasTable("UpdateSettings")) {
    DBLOG(DBLOG_WARN, "UpdateSettings table does not exist, no policy updated.");
    return;
  }
  // The preconfigured policy is left out by its id, so it never receives update-manager rows.
  strQuery = FormatSql("select * from policy where PolicyId!=%d;", kPreConfigPolicyId);
  CppSQLite3Table tblPolicies = pDB->loadTable(strQuery.c_str());
  for (int i = 0; i < tblPolicies.numRows(); ++i) {
    tblPolicies.setRow(i);
    const int nPolicyId = tblPolicies.getIntField("PolicyId");
    strQuery = FormatSql("select UpdateMode from UpdateSettings where PolicyId=%d;", nPolicyId);
    CppSQLite3Table tblMode = pDB->loadTable(strQuery.c_str());
    if (tblMode.numRows() == 0) {
      // Its UpdateURLs rows could not reference update settings anyway.
      DBLOG(DBLOG_WARN, "policy id = %d has no update settings, skipped.", nPolicyId);
      continue;
    }
    const int nMode = tblMode.getIntField(0);
    // Every policy with update settings gets the rows. Only those in mode 4 are re-GUIDed and
    // mirrored below.
    AppendToPolicy(pDB, nPolicyId, vtUmList, strQuery);
    DBLOG(DBLOG_DEBUG, "policy id = %d, update mode = %d", nPolicyId, nMode);
    if (nMode == kUpdateModeAltUm) ChangeGuidOf(pDB, static_cast<WORD>(nPolicyId), vtMirror);
  }
}

// Carries new names and URLs into every policy's rows; true when a row
// changed.
bool RenameInPolicies(CppSQLite3DB* pDB, const std::vector<UM_BASIC_INFO>& vtUmList,
                      std::string& strQuery) {
  DBLOG(DBLOG_DEBUG, "updating UM info.");
  bool bChanged = false;
  for (const UM_BASIC_INFO& um : vtUmList) {
    // One row per GUID serves as the sample, because the same manager appears once in each policy.
    // Only that first match is compared with the new name and URL.
    strQuery = FormatSql("select um_name, URL from UpdateURLs where guid=%Q limit 1;", um.szGuid);
    CppSQLite3Table tbl = pDB->loadTable(strQuery.c_str());
    // A GUID that no policy lists has nothing to rename and does not count as a change.
    if (tbl.numRows() == 0) continue;
    const std::string strName = orvaltum::TextOf(tbl, "um_name");
    const std::string strUrl = orvaltum::TextOf(tbl, "URL");
    // The comparison ignores case, so a change of case alone is treated as no change and is not
    // written. For example, "srv" against "SRV" compares equal.
    if (sqlite3_stricmp(strName.c_str(), um.strUmName.c_str()) == 0 &&
        sqlite3_stricmp(strUrl.c_str(), um.strUrl.c_str()) == 0) {
      DBLOG(DBLOG_INFO, "UM rec already found in DB");
      continue;
    }
    // This updates every policy's row carrying the GUID in one statement, keeping the rows of all
    // policies in agreement.
    strQuery = FormatSql("update UpdateURLs set URL=%Q, um_name=%Q where guid=%Q;",
                         um.strUrl.c_str(), um.strUmName.c_str(), um.szGuid);
    DBLOG(DBLOG_DEBUG, "Query: %s", strQuery.c_str());
    pDB->runStatement(strQuery.c_str());
    bChanged = true;
  }
  return bChanged;
}

// Removes in one statement every UpdateURLs row whose guid is in the list, whichever policies hold
// it. It does not report how many rows went, so the caller treats a delete as a change.
void DeleteFromPolicies(CppSQLite3DB* pDB, const std::vector<UM_BASIC_INFO>& vtUmList,
                        std::string& strQuery) {
  DBLOG(DBLOG_DEBUG, "deleting UM info.");
  std::vector<std::string> vtGuids;
  for (const UM_BASIC_INFO& um : vtUmList) vtGuids.push_back(um.szGuid);
  strQuery =
      FormatSql("delete from UpdateURLs where guid IN %s;", BuildQuotedListText(vtGuids).c_str());
  DBLOG(DBLOG_DEBUG, "Query: %s", strQuery.c_str());
  pDB->runStatement(strQuery.c_str());
}

// Re-GUIDs every policy in update mode 4, not only the ones whose rows changed, and queues each of
// them for the mirror.
void ChangeGuidsOfAltUmPolicies(CppSQLite3DB* pDB, std::vector<WORD>& vtMirror,
                                std::string& strQuery) {
  strQuery =
      FormatSql("select PolicyId from UpdateSettings where UpdateMode=%d;", kUpdateModeAltUm);
  CppSQLite3Table tbl = pDB->loadTable(strQuery.c_str());
  for (int i = 0; i < tbl.numRows(); ++i) {
    tbl.setRow(i);
    ChangeGuidOf(pDB, static_cast<WORD>(tbl.getIntField("PolicyId")), vtMirror);
  }
}

}  // namespace

bool AddUMInfoListToPolicies(const std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError) {
  // An empty list fails here with the no-record code, before any database is opened.
  if (!exportentry::Open(DBLOG_HERE, pdwError, !vtUmList.empty(), kUmListOpening)) return false;
  std::vector<WORD> vtMirror;
  {
    dbscope::CSqliteFile rizuvu;
    if (!rizuvu.Open(DB_TYPE_RIZUVU, pdwError)) {
      DBLOG(DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    // The UpdateURLs table must be in place before the transaction, because AppendToPolicy reads
    // and inserts into it.
    if (!CreatePolicySettingTable(rizuvu.get(), POLSETT_TABLE_ID_UPDATE_URLS, pdwError)) {
      DBLOG(DBLOG_ERROR, "CreatePolicySettingTable(Update URLs) failed.");
      return false;
    }
    std::string strQuery;
    try {
      dbscope::CSqliteTransaction transaction(rizuvu.get());
      AppendToAllPolicies(rizuvu.get(), vtUmList, vtMirror, strQuery);
      // Commit is reached only after all policies are done, so an exception from any policy skips
      // it and the call returns 9.
      transaction.Commit();
    } catch (CppSQLite3Exception& e) {
      DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
      DBLOG(DBLOG_ERROR, "Query: %s", strQuery.c_str());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
  }
  // This runs after the inner block has closed the SQLite file, and only on the committed path.
  // Its outcome does not change the return value.
  MirrorPolicies(DBLOG_HERE, &vtMirror, DBLOG_WARN);
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

bool UpdateUMInfoListToPolicies(const std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError,
                                BYTE byDeleteMode) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, !vtUmList.empty(), kUmListOpening)) return false;
  std::vector<WORD> vtMirror;
  {
    dbscope::CSqliteFile rizuvu;
    if (!rizuvu.Open(DB_TYPE_RIZUVU, pdwError)) {
      DBLOG(DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    std::string strQuery;
    try {
      dbscope::CSqliteTransaction transaction(rizuvu.get());
      // The flag starts true so that delete mode always re-GUIDs. Only rename mode can skip the
      // re-GUID, when no row differed.
      bool bChanged = true;
      // A byDeleteMode of 0 renames, and any other value deletes.
      if (byDeleteMode == 0)
        bChanged = RenameInPolicies(rizuvu.get(), vtUmList, strQuery);
      else
        DeleteFromPolicies(rizuvu.get(), vtUmList, strQuery);
      if (bChanged) ChangeGuidsOfAltUmPolicies(rizuvu.get(), vtMirror, strQuery);
      transaction.Commit();
    } catch (CppSQLite3Exception& e) {
      DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
      DBLOG(DBLOG_ERROR, "Query: %s", strQuery.c_str());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
  }
  MirrorPolicies(DBLOG_HERE, &vtMirror, DBLOG_WARN);
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

bool GetUMBasicInfoList(std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {}, kUmListOpening)) return false;
  dbscope::CMySqlHandle mysql;
  if (!exportlist::OpenPooled(DBLOG_HERE, mysql, pdwError)) return false;
  // The list is cleared only after the MySQL handle opens, so a failed open leaves the caller's
  // list as it was. A failure later leaves it empty or partly filled.
  vtUmList.clear();
  std::string strQuery;
  try {
    strQuery = FormatSql("select * from %s where %s=%d", "um_master", "is_added_to_orv", 1);
    DBLOG(DBLOG_DEBUG, "Query: %s.", strQuery.c_str());
    CppMySqlTable tbl = mysql.get()->runQuery(strQuery.c_str());
    // Having no added manager is a failure with code 11, not an empty success.
    if (tbl.numRows() == 0) {
      DBLOG(DBLOG_ERROR, "No record exists...failed.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    for (int i = 0; i < tbl.numRows(); ++i) {
      tbl.setRow(i);
      UM_BASIC_INFO um;
      orvaltum::CopyGuid(um.szGuid, orvaltum::TextOf(tbl, "guid").c_str());
      um.strUmName = orvaltum::TextOf(tbl, "um_name");
      um.strUrl = orvaltum::TextOf(tbl, "url");
      vtUmList.push_back(um);
    }
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "Exception: %s)", e.what());
    DBLOG(DBLOG_ERROR, "Query: %s", strQuery.c_str());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  // The handle is released explicitly only on this success path.
  mysql.Release();
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}
