// Rewriting the DLP global lists and the policies' selections of an
// attached policy export file to the ids the entries have in the current
// "rizuvu.db". Every list is rewritten the same way; the lists differ in
// their statements and in the fields an entry writes.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "polsett/dlp/dlp_global_import.h"
#include "polsett/frame/section_call.h"
#include "shared/exportentry.h"
#include "shared/fieldconv.h"

using mirelund_sql::SqlValues;
using polsett::SectionCall;

namespace {

// A missing argument, pdwError among them: one line, and code 1 when
// pdwError is there.
constexpr exportentry::ExportOpening kNullRefusal =
    exportentry::kOpening.Joint().Missing("NULL parameter received.");

// One list's part in the remap: its selection table, the statements that read and rewrite its
// entries and selections, and three functions giving an entry's key, current id and insert values.
// Remap runs the same steps for each of the five constants below.
template <typename Entry>
struct Remapper {
  const char* pszSelectionTable;
  // The column of a selection row that is read as the entry's id in the file.
  const char* pszSelectionIdColumn;
  // Where it is nonzero, it follows the schema in the select and delete of selections, and it sits
  // between PolicyId and the id in the insert.
  int nCategory;  // the selections' CategoryId; 0: the table has none
  // In each statement the first %s is the schema.
  const char* pszOldId;  // the entry's id in the file, by its key
  // Run once, with SelectionValues: the schema, then the category where there is one.
  const char* pszSelectSelections;
  // Takes the same values as the select. It runs only after every selection row has been read and
  // checked.
  const char* pszDeleteSelections;
  // Takes only the schema. It empties the file's list table before each entry is inserted again.
  const char* pszDeleteList;
  const char* pszInsertList;  // its values after the schema: ListValues
  // Values: the schema, PolicyId as int, the category where nonzero, then the current id.
  const char* pszInsertSelection;
  const char* pszMatch;    // "%lu": old id, new id
  const char* pszNoMatch;  // "%lu": old id
  // The entry's key; false for an application without identifier.
  bool (*pfnKey)(const Entry& entry, std::string& strKey);
  DWORD (*pfnCurrentId)(const Entry& entry);
  // Appends, after the schema, exactly the values pszInsertList formats, with the current id
  // first.
  void (*pfnListValues)(const Entry& entry, SqlValues& values);
};

using IdMap = std::vector<std::pair<DWORD, DWORD>>;        // (id in the file, current id)
using Selections = std::vector<std::pair<WORD, DWORD>>;    // (PolicyId, id in the file)

// Wraps pfnKey so every caller logs and stops alike. Of the keys here only AppKey can fail, and
// the log line names vtApplicationId whatever the list.
template <typename Entry>
bool KeyOf(SectionCall& call, const Remapper<Entry>& remapper, const Entry& entry,
           std::string& strKey) {
  if (remapper.pfnKey(entry, strKey)) return true;
  call.Log(DBLOG_ERROR, "itr->vtApplicationId.size() is Zero");
  return false;
}

// The schema, then the category where the selection table has one.
template <typename Entry>
SqlValues SelectionValues(const Remapper<Entry>& remapper, const std::string& strSchema) {
  // Example: kExtensions gives {schema, 5}, filling the schema and the "CategoryId = %d";
  // kDictionaries gives the schema alone.
  SqlValues values = {strSchema};
  if (remapper.nCategory != 0) values.emplace_back(remapper.nCategory);
  return values;
}

// The id map and the file's selections, which are then deleted from it.
// A selection id that is no value of the DWORD its reader parses it into
// is refused: cut to 32 bits (or -1 read as 4294967295), it would select
// another entry; so is a policy id past 16 bits, which would give the
// selection to another policy.
template <typename Entry>
bool TakeSelections(SectionCall& call, const Remapper<Entry>& remapper,
                    const std::string& strSchema, const std::vector<Entry>& vtEntries,
                    IdMap& idMap, Selections& selections) {
  // First pass: each entry's id in the file, found by its key, is paired with its current id. This
  // must run before RewriteList deletes the file's list table, the table that pszOldId reads.
  for (const Entry& entry : vtEntries) {
    std::string strKey;
    if (!KeyOf(call, remapper, entry, strKey)) return false;
    const DWORD dwOldId = static_cast<DWORD>(call.Scalar(remapper.pszOldId, {strSchema, strKey}));
    idMap.emplace_back(dwOldId, remapper.pfnCurrentId(entry));
  }
  const SqlValues values = SelectionValues(remapper, strSchema);
  CppSQLite3Table rows = call.Load(remapper.pszSelectSelections, values);
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    // Read as 64-bit so the range checks below see the stored value before it is narrowed.
    const int64_t llId = rows.getInt64Field(remapper.pszSelectionIdColumn);
    const int64_t llPolicyId = rows.getInt64Field("PolicyId");
    const bool bIdFits = FitsUnsignedField(llId, sizeof(DWORD));
    if (!bIdFits || !FitsUnsignedField(llPolicyId, sizeof(WORD))) {
      // bIdFits picks the column named in the line. Id 12 with PolicyId 70000 names PolicyId,
      // while id -1 names the id column.
      call.Log(DBLOG_ERROR,
               "(%s.%s) of policy %lld of the file holds a value its field cannot take.",
               remapper.pszSelectionTable, bIdFits ? "PolicyId" : remapper.pszSelectionIdColumn,
               static_cast<long long>(llPolicyId));
      // This returns before the selection delete and before RewriteList, so the file's list and
      // selections stay as they were.
      call.SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;
    }
    selections.emplace_back(static_cast<WORD>(llPolicyId), static_cast<DWORD>(llId));
  }
  // Deleted so that PutSelectionsBack can insert the same selections under their current ids
  // without the old rows remaining.
  call.Run(remapper.pszDeleteSelections, values);
  return true;
}

// Empties the file's list table, then inserts every entry with pfnListValues, so each row carries
// its current id. A failing key stops the loop after the delete and after the inserts of the
// entries before it.
template <typename Entry>
bool RewriteList(SectionCall& call, const Remapper<Entry>& remapper, const std::string& strSchema,
                 const std::vector<Entry>& vtEntries) {
  call.Run(remapper.pszDeleteList, {strSchema});
  for (const Entry& entry : vtEntries) {
    std::string strKey;
    // Checked again because Remap skips TakeSelections when the file has no selection table, and
    // AppValues reads vtApplicationId.front(), which needs a non-empty vector.
    if (!KeyOf(call, remapper, entry, strKey)) return false;
    SqlValues values = {strSchema};
    remapper.pfnListValues(entry, values);
    call.Run(remapper.pszInsertList, values);
  }
  return true;
}

// Each selection again under the current id of the first entry whose id
// in the file was its id; the others are dropped.
template <typename Entry>
void PutSelectionsBack(SectionCall& call, const Remapper<Entry>& remapper,
                       const std::string& strSchema, const IdMap& idMap,
                       const Selections& selections) {
  // A linear search for each selection, so when two entries share a file id, the earlier one in
  // the vector wins. Example: selection (policy 3, id 17) with (17, 42) in the map is inserted as
  // (3, 42).
  for (const auto& [wPolicyId, dwOldId] : selections) {
    const auto found =
        std::find_if(idMap.begin(), idMap.end(),
                     [dwOldId = dwOldId](const auto& ids) { return ids.first == dwOldId; });
    // No entry had this file id. The selection was already deleted with the rest, so it is only
    // logged.
    if (found == idMap.end()) {
      call.Log(DBLOG_ERROR, remapper.pszNoMatch, static_cast<unsigned long>(dwOldId));
      continue;
    }
    call.Log(DBLOG_ERROR, remapper.pszMatch, static_cast<unsigned long>(dwOldId),
             static_cast<unsigned long>(found->second));
    SqlValues values = {strSchema, static_cast<int>(wPolicyId)};
    // The category goes between the policy and the id, following the column order of the category
    // insert.
    if (remapper.nCategory != 0) values.emplace_back(remapper.nCategory);
    values.emplace_back(found->second);
    call.Run(remapper.pszInsertSelection, values);
  }
}

// Runs one list inside RunReader with two-line error logging. It checks the arguments, takes the
// file's selections where their table exists, rewrites the list, then puts the selections back
// under current ids. Any false from the lambda ends the run at that step.
template <typename Entry>
BOOL Remap(const mirelund_log::Site& site, const Remapper<Entry>& remapper,
           const std::string& strSchema, std::vector<Entry>* pvtEntries, CppSQLite3DB* current,
           DWORD* pdwError) {
  return polsett::RunReader(
      site, polsett::TwoLine(DBLOG_ERROR), current, pdwError, [&](SectionCall& call) {
        if (!exportentry::Open(call.Site(), pdwError, {pvtEntries, current},
                               kNullRefusal.Entry(exportentry::kNoEntry).Accepted()))
          return false;
        IdMap idMap;
        Selections selections;
        DWORD dwCountError = 0;
        // For schema S, the dictionaries test S.DlpDictionarySettings.
        const std::string strSelections = strSchema + "." + remapper.pszSelectionTable;
        // If the table is missing, or the count is 0 or less, the selections are skipped and idMap
        // stays empty. dwCountError is not examined.
        if (IsTableExists(current, &dwCountError, strSelections.c_str()) > 0 &&
            !TakeSelections(call, remapper, strSchema, *pvtEntries, idMap, selections))
          return false;
        if (!RewriteList(call, remapper, strSchema, *pvtEntries)) return false;
        // idMap is empty when the selections were skipped or the list has no entries; then nothing
        // is put back.
        if (!idMap.empty()) PutSelectionsBack(call, remapper, strSchema, idMap, selections);
        return true;
      });
}

// --- The lists.

bool DictionaryKey(const DLP_DICTIONARY_INFO& dict, std::string& strKey) {
  strKey = dict.DictionaryName;
  return true;
}
DWORD DictionaryId(const DLP_DICTIONARY_INFO& dict) { return dict.DictionaryId; }
void DictionaryValues(const DLP_DICTIONARY_INFO& dict, SqlValues& values) {
  // The order matches the columns of the dictionaries' insert; DictionaryId is the current id.
  values.insert(values.end(), {dict.DictionaryId, dict.DictionaryName, dict.Description,
                               dict.Keywords, dict.KeywordCount});
}

bool IdNameKey(const DLP_ID_NAME_ENTRY& entry, std::string& strKey) {
  strKey = entry.Name;
  return true;
}
DWORD IdNameId(const DLP_ID_NAME_ENTRY& entry) { return entry.Id; }
void IdNameValues(const DLP_ID_NAME_ENTRY& entry, SqlValues& values) {
  values.insert(values.end(), {entry.Id, entry.Name});
}

bool AppKey(const DLP_APP_WHITELIST_ENTRY& app, std::string& strKey) {
  // An entry with no identifier has no key, and the remap stops on it.
  if (app.vtApplicationId.empty()) return false;
  // The first identifier is both the lookup key and the one ApplicationId the insert writes.
  strKey = app.vtApplicationId.front();
  return true;
}
DWORD AppId(const DLP_APP_WHITELIST_ENTRY& app) { return app.LocalAppId; }
void AppValues(const DLP_APP_WHITELIST_ENTRY& app, SqlValues& values) {
  values.insert(values.end(), {app.LocalAppId, app.Application, app.ApplicationName,
                               app.vtApplicationId.front(), static_cast<int>(app.OsPlatformId)});
}

bool ShareKey(const DLP_NETSHARE_WHITELIST_ENTRY& share, std::string& strKey) {
  strKey = share.folder_path;
  return true;
}
DWORD ShareId(const DLP_NETSHARE_WHITELIST_ENTRY& share) { return share.id; }
void ShareValues(const DLP_NETSHARE_WHITELIST_ENTRY& share, SqlValues& values) {
  values.insert(values.end(),
                {share.id, share.folder_path, static_cast<int>(share.subfolder_flag)});
}

// Dictionaries are matched by DictionaryName.
const Remapper<DLP_DICTIONARY_INFO> kDictionaries = {
    "DlpDictionarySettings",
    "DictionaryId",
    0,
    "select DictionaryId from %s.DlpGlobalDictionary where DictionaryName=%Q;",
    "select * from %s.DlpDictionarySettings;",
    "delete from %s.DlpDictionarySettings;",
    "delete from %s.DlpGlobalDictionary;",
    "insert into %s.DlpGlobalDictionary (DictionaryId,DictionaryName,Description,Keywords,"
    "KeywordCount ) values (%lu, %Q, %Q, %Q, %lu);",
    "insert into %s.DlpDictionarySettings (PolicyId,DictionaryId ) values (%d, %lu);",
    "Dictionary Id (old::%lu), (new::%lu).",
    "Dictionary Id (old::%lu) not matcehed in new id vector.",
    DictionaryKey,
    DictionaryId,
    DictionaryValues,
};

const Remapper<DLP_ID_NAME_ENTRY> kDomains = {
    "DlpDomainWhiteListSettings",
    "domain_id",
    0,
    "select domain_id from %s.DlpGlobalDomainWhiteList where domain_name=%Q;",
    "select * from %s.DlpDomainWhiteListSettings;",
    "delete from %s.DlpDomainWhiteListSettings;",
    "delete from %s.DlpGlobalDomainWhiteList;",
    "insert into %s.DlpGlobalDomainWhiteList (domain_id,domain_name ) values (%lu, %Q);",
    "insert into %s.DlpDomainWhiteListSettings (PolicyId,domain_id ) values (%d, %lu);",
    "Domain Id (old::%lu), (new::%lu).",
    "Domain Id (old::%lu) not matcehed in new id vector.",
    IdNameKey,
    IdNameId,
    IdNameValues,
};

// Only category 5 of DlpFileTypeSettings selects custom file types.
const Remapper<DLP_ID_NAME_ENTRY> kExtensions = {
    "DlpFileTypeSettings",
    "FileTypeId",
    5,
    "select FileTypeId from %s.DlpGlobalCustomFileTypes where FileTypeName=%Q;",
    "select * from %s.DlpFileTypeSettings where CategoryId = %d;",
    "delete from %s.DlpFileTypeSettings where CategoryId = %d;",
    "delete from %s.DlpGlobalCustomFileTypes;",
    "insert into %s.DlpGlobalCustomFileTypes (FileTypeId,FileTypeName ) values (%lu, %Q);",
    "insert into %s.DlpFileTypeSettings (PolicyId,CategoryId,FileTypeId ) values (%d, %d, %lu);",
    "Extension Id (old::%lu), (new::%lu).",
    "Extension Id (old::%lu) not matcehed in new id vector.",
    IdNameKey,
    IdNameId,
    IdNameValues,
};

// Applications are matched by their first ApplicationId, not by their name.
const Remapper<DLP_APP_WHITELIST_ENTRY> kApplications = {
    "DlpAppWhiteListSettings",
    "LocalAppId",
    0,
    "select LocalAppId from %s.DlpGlobalAppWhiteList where ApplicationId=%Q;",
    "select * from %s.DlpAppWhiteListSettings;",
    "delete from %s.DlpAppWhiteListSettings;",
    "delete from %s.DlpGlobalAppWhiteList;",
    "insert into %s.DlpGlobalAppWhiteList (LocalAppId,Application,ApplicationName,ApplicationId,"
    "OsPlatformId ) values (%lu, %Q, %Q, %Q, %d);",
    "insert into %s.DlpAppWhiteListSettings (PolicyId,LocalAppId ) values (%d, %lu);",
    "Application Id (old::%lu), (new::%lu).",
    "Application Id (old::%lu) not matcehed in new id vector.",
    AppKey,
    AppId,
    AppValues,
};

const Remapper<DLP_NETSHARE_WHITELIST_ENTRY> kNetShares = {
    "DlpNetShareWhiteListSettings",
    "id",
    0,
    "select id from %s.DlpGlobalNetShareWhiteList where folder_path=%Q;",
    "select * from %s.DlpNetShareWhiteListSettings;",
    "delete from %s.DlpNetShareWhiteListSettings;",
    "delete from %s.DlpGlobalNetShareWhiteList;",
    "insert into %s.DlpGlobalNetShareWhiteList (id,folder_path,subfolder_flag ) values (%lu, %Q, "
    "%d);",
    "insert into %s.DlpNetShareWhiteListSettings (PolicyId,id ) values (%d, %lu);",
    "NetShare Id (old::%lu), (new::%lu).",
    "NetShare Id (old::%lu) not matcehed in new id vector.",
    ShareKey,
    ShareId,
    ShareValues,
};

}  // namespace

// Rewrites the file's dictionaries and their selections to current ids. The four functions below
// do the same for the other lists.
BOOL ChangeDictionariesInfoInDB(const std::string& strSchema,
                                std::vector<DLP_DICTIONARY_INFO>* vtDictionaries,
                                CppSQLite3DB* current, DWORD* pdwError) {
  return Remap(DBLOG_HERE, kDictionaries, strSchema, vtDictionaries, current, pdwError);
}

BOOL ChangeDomainsInfoInDB(const std::string& strSchema, std::vector<DLP_ID_NAME_ENTRY>* vtDomains,
                           CppSQLite3DB* current, DWORD* pdwError) {
  return Remap(DBLOG_HERE, kDomains, strSchema, vtDomains, current, pdwError);
}

BOOL ChangeExtensionsInfoInDB(const std::string& strSchema,
                              std::vector<DLP_ID_NAME_ENTRY>* vtExtensions, CppSQLite3DB* current,
                              DWORD* pdwError) {
  return Remap(DBLOG_HERE, kExtensions, strSchema, vtExtensions, current, pdwError);
}

BOOL ChangeApplicationsInfoInDB(const std::string& strSchema,
                                std::vector<DLP_APP_WHITELIST_ENTRY>* vtApps,
                                CppSQLite3DB* current, DWORD* pdwError) {
  return Remap(DBLOG_HERE, kApplications, strSchema, vtApps, current, pdwError);
}

BOOL ChangeNetworkShareInfoInDB(const std::string& strSchema,
                                std::vector<DLP_NETSHARE_WHITELIST_ENTRY>* vtNetShares,
                                CppSQLite3DB* current, DWORD* pdwError) {
  return Remap(DBLOG_HERE, kNetShares, strSchema, vtNetShares, current, pdwError);
}

// Remaps each non-empty list of data in turn: dictionaries, domains, custom file types,
// applications, then net shares. The first failure is logged and ends the call, and the later
// lists are not touched.
BOOL ChangeDlpGlobalImportInfoInDB(DLP_GLOBAL_IMPORT_DATA* data, CppSQLite3DB* current,
                                   const std::string& strSchema, DWORD* pdwError) {
  SectionCall call(DBLOG_HERE, current, pdwError);
  if (!exportentry::Open(call.Site(), pdwError, {data, current}, kNullRefusal)) return FALSE;
  auto remap = [&](auto& vtEntries, auto pfnRemapper, const char* pszFailed) {
    // An empty list is not remapped at all, so its table and its selections in the file keep their
    // ids.
    if (vtEntries.empty() || pfnRemapper(strSchema, &vtEntries, current, pdwError)) return true;
    call.Log(DBLOG_ERROR, "%s", pszFailed);
    return false;
  };
  if (!remap(data->vtDictionaries, ChangeDictionariesInfoInDB,
             "ChangeDictionariesInfoInDB Failed.") ||
      !remap(data->vtDomains, ChangeDomainsInfoInDB, "ChangeDomainsInfoInDB Failed.") ||
      !remap(data->vtCustomFileTypes, ChangeExtensionsInfoInDB,
             "ChangeExtensionsInfoInDB Failed.") ||
      !remap(data->vtAppWhiteList, ChangeApplicationsInfoInDB,
             "ChangeApplicationsInfoInDB Failed.") ||
      !remap(data->vtNetShares, ChangeNetworkShareInfoInDB, "ChangeNetworkShareInfoInDB Failed."))
    return FALSE;
  return exportentry::SucceedAsSet(call.Site());
}
