// Adding, updating and deleting dictionaries. Each change runs on a
// connection of its own under "BEGIN IMMEDIATE TRANSACTION;": on the shared
// connection, other threads' statements would join the transaction (and
// its rollback), and two adds could read the same next id.
#include <algorithm>
#include <functional>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/frame/policy_renewal.h"
#include "polsett/frame/section_call.h"
#include "shared/dbscope.h"
#include "shared/errors.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// One kind of selection of a dictionary, and the setting without which the
// selecting policy does not use it.
struct Selection {
  const char* pszTable;
  const char* pszSettingsTable;
  const char* pszUsers;  // the policies that use the dictionary (its id)
};

const Selection kMonitoring = {
    "DlpDictionarySettings", "DlpSettings",
    "select distinct PolicyId from DlpDictionarySettings where DictionaryId=%lu AND PolicyId IN "
    "(select PolicyId from DlpSettings where EnableDLP=1 AND MntrDictionary=1);"};
const Selection kScheduledScan = {
    "DlpSchdDictionarySettings", "ScheduleDlpScanSettings",
    "select distinct PolicyId from DlpSchdDictionarySettings where DictionaryId=%lu AND PolicyId "
    "IN (select PolicyId from ScheduleDlpScanSettings where ScheduleScan=1);"};

// Appends the policies that use the dictionary through the selection (a
// database that has no such selection has none).
void CollectUsers(SectionCall& call, const Selection& selection, DWORD dwDictionaryId,
                  std::vector<WORD>& vtPolicies) {
  if (!call.Db().hasTable(selection.pszTable) || !call.Db().hasTable(selection.pszSettingsTable))
    return;
  CppSQLite3Table users = call.Load(selection.pszUsers, {dwDictionaryId});
  for (int nRow = 0; nRow < users.numRows(); ++nRow) {
    users.setRow(nRow);
    const WORD wPolicyId = static_cast<WORD>(users.getIntField(0));
    if (std::find(vtPolicies.begin(), vtPolicies.end(), wPolicyId) == vtPolicies.end())
      vtPolicies.push_back(wPolicyId);
  }
}

using Change = std::function<bool(SectionCall& call, std::vector<WORD>& vtPolicies)>;

// Refuses the arguments as opening says (bArgumentsGiven false: a missing
// one), then runs the change in its transaction, commits when it gives true
// (rolls back otherwise, also on a database error: code 1) and mirrors the
// policies it collected.
bool RunChange(const mirelund_log::Site& site, DWORD* pdwError, bool bArgumentsGiven,
               const exportentry::ExportOpening& opening, const Change& change) {
  dbscope::CSqliteFile file;
  return polsett::RunWriter(
      site, polsett::TwoLine(DBLOG_DEBUG), file.get(), pdwError, [&](SectionCall& call) {
        if (!exportentry::Open(call.Site(), pdwError, bArgumentsGiven,
                               opening.Entry(exportentry::kNoEntry)))
          return false;
        if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
          call.Log(DBLOG_ERROR, "OpenDatabase failed");
          return false;
        }
        std::vector<WORD> vtPolicies;
        {
          dbscope::CSqliteTransaction transaction(file.get());
          if (!change(call, vtPolicies)) return false;
          transaction.Commit();
        }
        file.Close();
        polsett::MirrorRenewedPolicies(call, vtPolicies);
        return true;
      });
}

bool EnsureDictionaryTable(SectionCall& call) {
  if (call.Db().hasTable("DlpGlobalDictionary")) return true;
  if (CreateGlobalTable(&call.Db(), GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY, call.ErrorCode()))
    return true;
  call.Log(DBLOG_ERROR, "CreateGlobalTable(GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY) failed");
  call.Log(DBLOG_ERROR, "End");
  return false;
}

bool AddNew(SectionCall& call, const DLP_DICTIONARY_INFO& dict) {
  if (call.Load("select * from DlpGlobalDictionary where DictionaryName=%Q COLLATE NOCASE;",
                {dict.DictionaryName})
          .numRows() > 0) {
    call.Log(DBLOG_ERROR, "Duplicate dictionary name.");
    call.SetError(ERR_MIRELUND_DUPLICATE_RECORD);
    return false;
  }
  DWORD dwNewId = 0;
  if (!GetNextValueForColumn(&call.Db(), &dwNewId, "DlpGlobalDictionary", "DictionaryId",
                             call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "GetNextValueForColumn() failed (Error -> %d)",
             static_cast<int>(*call.ErrorCode()));
    return false;
  }
  call.Run("insert into DlpGlobalDictionary (DictionaryId,DictionaryName,Description,Keywords,"
           "KeywordCount ) values (%lu, %Q, %Q, %Q, %lu);",
           {dwNewId, dict.DictionaryName, dict.Description, dict.Keywords, dict.KeywordCount});
  return true;
}

bool UpdateExisting(SectionCall& call, const DLP_DICTIONARY_INFO& dict,
                    std::vector<WORD>& vtPolicies) {
  const int nChanged =
      call.Run("update DlpGlobalDictionary set DictionaryName=%Q,Description=%Q,Keywords=%Q,"
               "KeywordCount=%lu where DictionaryId=%lu;",
               {dict.DictionaryName, dict.Description, dict.Keywords, dict.KeywordCount,
                dict.DictionaryId});
  if (nChanged == 0) {
    call.Log(DBLOG_ERROR, "Dictionary (%lu) does not exist.",
             static_cast<unsigned long>(dict.DictionaryId));
    call.SetError(ERR_MIRELUND_NO_RECORD);
    return false;
  }
  CollectUsers(call, kMonitoring, dict.DictionaryId, vtPolicies);
  polsett::RenewPolicyGuids(call, vtPolicies);
  return true;
}

// Deletes the dictionary's rows of a table, when the database has it.
void DeleteRowsOf(SectionCall& call, const char* pszTable, const char* pszSql,
                  const mirelund_sql::SqlValues& values) {
  if (call.Db().hasTable(pszTable)) call.Run(pszSql, values);
}

bool DeleteDictionary(SectionCall& call, DWORD dwDictionaryId, std::vector<WORD>& vtPolicies) {
  // The users are read before their selections go.
  CollectUsers(call, kMonitoring, dwDictionaryId, vtPolicies);
  CollectUsers(call, kScheduledScan, dwDictionaryId, vtPolicies);
  // A selection left behind would select the next dictionary given this id.
  DeleteRowsOf(call, "DlpDictionarySettings",
               "delete from DlpDictionarySettings where DictionaryId=%lu;", {dwDictionaryId});
  DeleteRowsOf(call, "DlpSchdDictionarySettings",
               "delete from DlpSchdDictionarySettings where DictionaryId=%lu;", {dwDictionaryId});
  DeleteRowsOf(call, "DlpODSettingIDs",
               "delete from DlpODSettingIDs where SettingID=%d AND Value=%lu;",
               {4, dwDictionaryId});
  DeleteRowsOf(call, "DlpGlobalDictionary",
               "delete from DlpGlobalDictionary where DictionaryId=%lu;", {dwDictionaryId});
  polsett::RenewPolicyGuids(call, vtPolicies);
  return true;
}

}  // namespace

bool WINAPI DlpAddDictionary(const DLP_DICTIONARY_INFO* pDictionary, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    const bool bUpdate = pDictionary != nullptr && pDictionary->DictionaryId != 0;
    const bool bDone = RunChange(site, pdwError, pDictionary != nullptr,
                                 exportentry::kOpening.Joint().Missing(
                                     "pDictionary or pdwError is NULL.", exportentry::kKeepError),
                                 [&](SectionCall& call, std::vector<WORD>& vtPolicies) {
                                   if (!EnsureDictionaryTable(call)) return false;
                                   return bUpdate ? UpdateExisting(call, *pDictionary, vtPolicies)
                                                  : AddNew(call, *pDictionary);
                                 });
    if (bDone && bUpdate) *pdwError = ERR_MIRELUND_UPDATED_EXISTING;
    return bDone;
  });
}

bool WINAPI DlpDeleteDictionary(DWORD dwDictionaryId, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return RunChange(site, pdwError, dwDictionaryId != 0,
                     exportentry::kOpening.Missing("dwDictionaryId is not valid."),
                     [&](SectionCall& call, std::vector<WORD>& vtPolicies) {
                       return DeleteDictionary(call, dwDictionaryId, vtPolicies);
                     });
  });
}
