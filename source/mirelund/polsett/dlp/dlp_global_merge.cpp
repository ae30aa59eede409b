// Merging the DLP global lists of a policy export file into the current
// "rizuvu.db". Every list is merged the same way (look the entry's key up,
// letter case aside; take the found id, or a new one and insert); the
// lists differ in what a found entry changes and how a new one is written.
#include "grppol/grppol.h"
#include "polsett/dlp/dlp_app_names.h"
#include "polsett/dlp/dlp_global_import.h"
#include "polsett/frame/section_call.h"
#include "shared/exportentry.h"

using polsett::SectionCall;

namespace {

// A missing argument, pdwError among them: one line, and code 1 when
// pdwError is there.
constexpr exportentry::ExportOpening kNullRefusal =
    exportentry::kOpening.Joint().Missing("NULL parameter received.");
// The mergers' entry line has no full stop.
constexpr exportentry::ExportOpening kEntryNoDot = kNullRefusal.Entry(DBLOG_INFO, "Entry");

// Longest name an imported application may be given.
constexpr size_t kAppNameChars = 259;

// RunMerger and MergeEntry read every per-list setting from here. pszTable is checked with
// hasTable and passed to GetNextValueForColumn together with pszIdColumn. pszIdColumn is also the
// column read from a found row. dwTableId is what CreateGlobalTable builds when the table is
// missing.
struct Merger {
  const char* pszTable;
  DWORD dwTableId;
  const char* pszCreateFailed;
  const char* pszIdColumn;
  const char* pszIdFailure;  // "%d": GetNextValueForColumn's error
  const char* pszException;  // "%s": the exception's message
  DWORD dwExceptionCode;
  bool bPresetError;  // code 1 until the merge succeeds
};

// Dictionaries differ from the other lists in two ways: bPresetError is false, so RunMerger leaves
// pdwError as it came in, and a caught exception sets ERR_MIRELUND_INVALID_PARAM rather than
// ERR_MIRELUND_QUERY.
const Merger kDictionaries = {"DlpGlobalDictionary",
                              GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY,
                              "CreateGlobalTable(GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY) failed",
                              "DictionaryId",
                              "GetNextValueForColumn() failed (Error -> %d)",
                              "SQL operation failed (Error -> %s)",
                              ERR_MIRELUND_INVALID_PARAM,
                              false};
const Merger kDomains = {"DlpGlobalDomainWhiteList",
                         GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST,
                         "CreateGlobalTable(GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST) failed",
                         "domain_id",
                         "GetNextValueForColumn() failed (Error -> %d)",
                         "CppSQLite3Exception: %s",
                         ERR_MIRELUND_QUERY,
                         true};
const Merger kExtensions = {
    "DlpGlobalCustomFileTypes",
    GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST,
    "CreateGlobalTable(GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST) failed",
    "FileTypeId",
    "GetNextValueForColumn() failed (Error -> %d)",
    "CppSQLite3Exception: %s",
    ERR_MIRELUND_QUERY,
    true};
const Merger kApplications = {
    "DlpGlobalAppWhiteList",
    GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST,
    "CreateGlobalTable(GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST) failed",
    "LocalAppId",
    "GetNextValueForColumn() failed (Error -> %d)",
    "CppSQLite3Exception: %s",
    ERR_MIRELUND_QUERY,
    true};
// Network shares key on an "id" column, and their id-failure line names the column constant.
const Merger kNetShares = {
    "DlpGlobalNetShareWhiteList",
    GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST,
    "CreateGlobalTable(GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST) failed",
    "id",
    "GetNextValueForColumn(DLP_GLOBAL_NETWORK_SHARE_WHITELIST_COL_ID) failed (Error -> %d)",
    "CppSQLite3Exception: %s",
    ERR_MIRELUND_QUERY,
    true};

// The merger's frame: the table made when missing, then mergeOne(call,
// entry) for every entry in order (false stops it, its code set).
template <typename Entry, typename MergeOne>
BOOL RunMerger(const mirelund_log::Site& site, const Merger& merger, CppSQLite3DB* current,
               std::vector<Entry>* pvtEntries, DWORD* pdwError, MergeOne&& mergeOne) {
  SectionCall call(site, current, pdwError);
  // The open step refuses a null connection or vector (and a null pdwError) before any database
  // work, and logs the entry line without a full stop.
  if (!exportentry::Open(site, pdwError, {current, pvtEntries}, kEntryNoDot)) return FALSE;
  // The code is preset before any step runs, so a later FALSE from a step that sets no code of its
  // own still leaves ERR_MIRELUND_INVALID_PARAM behind.
  if (merger.bPresetError) call.SetError(ERR_MIRELUND_INVALID_PARAM);
  try {
    // CreateGlobalTable runs only for a missing table. It writes its own code into pdwError, and
    // that code is what the caller sees on this failure.
    if (!current->hasTable(merger.pszTable) &&
        !CreateGlobalTable(current, merger.dwTableId, pdwError)) {
      call.Log(DBLOG_ERROR, "%s", merger.pszCreateFailed);
      call.Log(DBLOG_ERROR, "End");
      return FALSE;
    }
    // Entries are taken by reference because mergeOne writes each current id, and an application's
    // current name, back into the caller's vector for the remapping step. The first failure
    // returns at once, and earlier writes stay in the caller's transaction.
    for (Entry& entry : *pvtEntries) {
      if (!mergeOne(call, entry)) return FALSE;
    }
  } catch (const CppSQLite3Exception& e) {
    // Any CppSQLite3Exception thrown by a lookup, update or insert inside the loop ends up here.
    // The exception code below replaces whatever code was preset.
    call.Log(DBLOG_ERROR, merger.pszException, e.message());
    call.Log(DBLOG_ERROR, "bufSql: %s", call.Statement().c_str());
    call.SetError(merger.dwExceptionCode);
    return FALSE;
  }
  return call.Succeed();
}

// One entry: the key looked up with pszKeyQuery. Found, the entry takes the
// row's id and found(row) runs; else it takes the next free id and
// insert() runs (which may decline to write: false is no failure there).
template <typename Found, typename Insert>
bool MergeEntry(SectionCall& call, const Merger& merger, const char* pszKeyQuery,
                const std::string& strKey, DWORD& dwId, Found&& found, Insert&& insert) {
  // Load fills %Q with the quoted key. Every caller's query compares with COLLATE NOCASE, so
  // "Report" in the file finds "REPORT" in the current table.
  CppSQLite3Table rows = call.Load(pszKeyQuery, {strKey});
  if (rows.numRows() > 0) {
    // Only the first matching row counts when several differ only in case.
    rows.setRow(0);
    // The file's id is overwritten with the current one before found runs. Updates keyed on the
    // entry's id therefore hit the current row.
    dwId = static_cast<DWORD>(rows.getIntField(merger.pszIdColumn));
    found(rows);
    return true;
  }
  // GetNextValueForColumn writes the free id straight into dwId and its error into the call's
  // code, which the log line then prints.
  if (!GetNextValueForColumn(&call.Db(), &dwId, merger.pszTable, merger.pszIdColumn,
                             call.ErrorCode())) {
    call.Log(DBLOG_ERROR, merger.pszIdFailure, static_cast<int>(*call.ErrorCode()));
    return false;
  }
  // insert's outcome is not checked, so an application that InsertApplication declines still
  // counts as merged with its new id.
  insert();
  return true;
}

// A domain or custom file type: a found one changes nothing.
bool MergeNamedId(SectionCall& call, const Merger& merger, const char* pszKeyQuery,
                  const char* pszFoundLine, const char* pszInsert, DLP_ID_NAME_ENTRY& entry) {
  // The found case only logs; entry.Id takes the current id and the stored name keeps its
  // spelling.
  return MergeEntry(
      call, merger, pszKeyQuery, entry.Name, entry.Id,
      [&](const CppSQLite3Table&) { call.Log(DBLOG_ERROR, pszFoundLine, entry.Name.c_str()); },
      [&] { call.Run(pszInsert, {entry.Id, entry.Name}); });
}

// A new application under a name no entry has; when no numbered name fits,
// it is not written (its new id stays in the record).
void InsertApplication(SectionCall& call, DLP_APP_WHITELIST_ENTRY& app) {
  // The id lookup has already missed here, so a taken name belongs to some other application.
  // NumberedAppName looks for a free "<name>_<n>" no longer than kAppNameChars.
  if (polsett::dlplists::AppNameTaken(call, app.ApplicationName)) {
    std::string strFree;
    if (!polsett::dlplists::NumberedAppName(call, app.ApplicationName, kAppNameChars, strFree))
      return;
    // The record carries the numbered name, so the list rewritten later shows what was stored.
    app.ApplicationName = strFree;
  }
  // front() relies on AddApplicationsToDB having skipped entries without an identifier.
  // OsPlatformId is cast to int to match %d.
  call.Run("insert into DlpGlobalAppWhiteList (LocalAppId,Application,ApplicationName,"
           "ApplicationId,OsPlatformId ) values (%lu, %Q, %Q, %Q, %d);",
           {app.LocalAppId, app.Application, app.ApplicationName, app.vtApplicationId.front(),
            static_cast<int>(app.OsPlatformId)});
}

}  // namespace

BOOL AddDictionariesToDB(CppSQLite3DB* current, std::vector<DLP_DICTIONARY_INFO>* vtDictionaries,
                         DWORD* pdwError) {
  return RunMerger(
      DBLOG_HERE, kDictionaries, current, vtDictionaries, pdwError,
      [](SectionCall& call, DLP_DICTIONARY_INFO& dict) {
        // The file's dictionary replaces the content of the current one.
        auto overwrite = [&](const CppSQLite3Table&) {
          call.Log(DBLOG_ERROR, "Dictionary:: %s already exist, so updating.",
                   dict.DictionaryName.c_str());
          // DictionaryId already holds the current row's id. The row therefore takes the file's
          // spelling of the name too: a file "PII" over a current "pii" renames it "PII".
          call.Run("update DlpGlobalDictionary set DictionaryName=%Q,Description=%Q,Keywords=%Q,"
                   "KeywordCount=%lu where DictionaryId=%lu;",
                   {dict.DictionaryName, dict.Description, dict.Keywords, dict.KeywordCount,
                    dict.DictionaryId});
        };
        return MergeEntry(
            call, kDictionaries,
            "select * from DlpGlobalDictionary where DictionaryName=%Q COLLATE NOCASE;",
            dict.DictionaryName, dict.DictionaryId, overwrite, [&] {
              // Reached only after GetNextValueForColumn succeeded, so DictionaryId is the new
              // free id, not the file's.
              call.Run("insert into DlpGlobalDictionary (DictionaryId,DictionaryName,Description,"
                       "Keywords,KeywordCount ) values (%lu, %Q, %Q, %Q, %lu);",
                       {dict.DictionaryId, dict.DictionaryName, dict.Description, dict.Keywords,
                        dict.KeywordCount});
            });
      });
}

BOOL AddDomainsToDB(CppSQLite3DB* current, std::vector<DLP_ID_NAME_ENTRY>* vtDomains,
                    DWORD* pdwError) {
  return RunMerger(DBLOG_HERE, kDomains, current, vtDomains, pdwError,
                   [](SectionCall& call, DLP_ID_NAME_ENTRY& domain) {
                     return MergeNamedId(
                         call, kDomains,
                         "select * from DlpGlobalDomainWhiteList where domain_name=%Q COLLATE "
                         "NOCASE;",
                         "Domain:: %s already exist, so continue...",
                         "insert into DlpGlobalDomainWhiteList (domain_id,domain_name ) values "
                         "(%lu, %Q);",
                         domain);
                   });
}

BOOL AddExtensionsToDB(CppSQLite3DB* current, std::vector<DLP_ID_NAME_ENTRY>* vtExtensions,
                       DWORD* pdwError) {
  return RunMerger(DBLOG_HERE, kExtensions, current, vtExtensions, pdwError,
                   [](SectionCall& call, DLP_ID_NAME_ENTRY& extension) {
                     return MergeNamedId(
                         call, kExtensions,
                         "select * from DlpGlobalCustomFileTypes where FileTypeName=%Q COLLATE "
                         "NOCASE;",
                         "Extension:: %s already exist, so continue.",
                         "insert into DlpGlobalCustomFileTypes (FileTypeId,FileTypeName ) values "
                         "(%lu, %Q);",
                         extension);
                   });
}

BOOL AddApplicationsToDB(CppSQLite3DB* current, std::vector<DLP_APP_WHITELIST_ENTRY>* vtApps,
                         DWORD* pdwError) {
  return RunMerger(
      DBLOG_HERE, kApplications, current, vtApps, pdwError,
      [](SectionCall& call, DLP_APP_WHITELIST_ENTRY& app) {
        // An entry without an identifier is neither looked up nor written. Its LocalAppId stays
        // the file's, and returning true lets the loop go on.
        if (app.vtApplicationId.empty()) {
          call.Log(DBLOG_ERROR, "Application ID Vector is Empty. So continue...");
          return true;
        }
        const std::string& strId = app.vtApplicationId.front();
        auto takeCurrent = [&](const CppSQLite3Table& row) {
          call.Log(DBLOG_ERROR, "Application Id: %s already exist, so continue...", strId.c_str());
          // The current name wins over the file's, so the remapped list matches the stored
          // application.
          app.ApplicationName = row.getStringField("ApplicationName");
        };
        // Only the first identifier is the key; any further ones play no part in the match.
        return MergeEntry(
            call, kApplications,
            "select * from DlpGlobalAppWhiteList where ApplicationId=%Q COLLATE NOCASE;", strId,
            app.LocalAppId, takeCurrent, [&] { InsertApplication(call, app); });
      });
}

BOOL AddNetworkShareToDB(CppSQLite3DB* current,
                         std::vector<DLP_NETSHARE_WHITELIST_ENTRY>* vtNetShares, DWORD* pdwError) {
  return RunMerger(
      DBLOG_HERE, kNetShares, current, vtNetShares, pdwError,
      [](SectionCall& call, DLP_NETSHARE_WHITELIST_ENTRY& share) {
        auto updateFlag = [&](const CppSQLite3Table&) {
          call.Log(DBLOG_ERROR, "Path:: %s already exist, so updating subfolder flag..",
                   share.folder_path.c_str());
          // Only the flag changes; share.id is already the current row's id, and the stored path
          // keeps its spelling.
          call.Run("update DlpGlobalNetShareWhiteList set subfolder_flag=%d where id=%lu;",
                   {static_cast<int>(share.subfolder_flag), share.id});
        };
        return MergeEntry(
            call, kNetShares,
            "select * from DlpGlobalNetShareWhiteList where folder_path=%Q COLLATE NOCASE;",
            share.folder_path, share.id, updateFlag, [&] {
              call.Run("insert into DlpGlobalNetShareWhiteList (id,folder_path,subfolder_flag ) "
                       "values (%lu, %Q, %d);",
                       {share.id, share.folder_path, static_cast<int>(share.subfolder_flag)});
            });
      });
}

BOOL AddDLPGlobalImportDataToDB(DLP_GLOBAL_IMPORT_DATA* data, DWORD* pdwError,
                                CppSQLite3DB* current) {
  SectionCall call(DBLOG_HERE, current, pdwError);
  if (!exportentry::Open(call.Site(), pdwError, {data, current}, kEntryNoDot)) return FALSE;
  // The generic lambda skips an empty list, so no table is created for it. Otherwise it passes the
  // shared pdwError to the merger, which leaves its own code there on failure.
  auto merge = [&](auto& vtEntries, auto pfnMerger, const char* pszFailed) {
    if (vtEntries.empty() || pfnMerger(current, &vtEntries, pdwError)) return true;
    call.Log(DBLOG_ERROR, "%s", pszFailed);
    return false;
  };
  // The order is dictionaries, domains, custom file types, applications, network shares. || stops
  // at the first failure, and the lists before it stay merged.
  if (!merge(data->vtDictionaries, AddDictionariesToDB, "AddDictionariesToDB Failed.") ||
      !merge(data->vtDomains, AddDomainsToDB, "AddDomainsToDB Failed.") ||
      !merge(data->vtCustomFileTypes, AddExtensionsToDB, "AddExtensionsToDB Failed.") ||
      !merge(data->vtAppWhiteList, AddApplicationsToDB, "AddApplicationsToDB Failed.") ||
      !merge(data->vtNetShares, AddNetworkShareToDB, "AddNetworkShareToDB Failed."))
    return FALSE;
  return exportentry::SucceedAsSet(call.Site());
}
