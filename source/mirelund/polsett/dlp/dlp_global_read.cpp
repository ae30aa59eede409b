// Reading the DLP global lists of a policy export file.
#include <string>
#include <utility>
#include <vector>

#include "polsett/catalogues/dictionary_columns.h"
#include "polsett/dlp/dlp_global_import.h"
#include "polsett/dlp/dlp_list_rows.h"
#include "polsett/frame/section_call.h"
#include "shared/exportentry.h"

using polsett::SectionCall;

namespace {

// A missing argument, pdwError among them: one line, and code 1 when
// pdwError is there.
constexpr exportentry::ExportOpening kNullRefusal =
    exportentry::kOpening.Joint().Missing("NULL parameter received.");

// The readers' shared shape: the table loaded whole from the source, each
// row appended as fill gives it (fill returns false for a row it drops).
template <typename Entry, typename Fill>
BOOL ReadRows(const mirelund_log::Site& site, const polsett::CatchStyle& style,
              CppSQLite3DB* source, std::vector<Entry>* pvtEntries, DWORD* pdwError,
              const char* pszSelect, bool bEmptyFirst, Fill&& fill) {
  // RunReader supplies the SectionCall over source and handles exceptions from the lambda in the
  // given style. The readers pass kOneLine for dictionaries and kMessageLine for the rest.
  return polsett::RunReader(site, style, source, pdwError, [&](SectionCall& call) {
    // kNoEntry means no entry line is logged. A null source, vector or pdwError makes the reader
    // return false before anything is cleared or read.
    if (!exportentry::Open(call.Site(), pdwError, {source, pvtEntries},
                           kNullRefusal.Entry(exportentry::kNoEntry)))
      return false;
    // Clearing comes after the open step, so a refused call leaves the vector untouched.
    // Dictionaries pass false and append to what the vector already holds.
    if (bEmptyFirst) pvtEntries->clear();
    // The whole table is loaded in one statement with no arguments.
    CppSQLite3Table rows = call.Load(pszSelect, {});
    for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
      rows.setRow(nRow);
      // A fresh Entry per row means fields a fill leaves unset keep their defaults, and a dropped
      // row leaves nothing behind.
      Entry entry;
      if (fill(call, rows, entry)) pvtEntries->push_back(std::move(entry));
    }
    return true;
  });
}

// The other readers log only the exception's message at level 1.
constexpr polsett::CatchStyle kMessageLine = polsett::TwoLine(DBLOG_DEBUG);

// A row without its name is left out, and the line says so.
bool Unnamed(SectionCall& call, const CppSQLite3Table& rows, const char* pszTable,
             const char* pszNameColumn) {
  // Only SQL NULL counts as unnamed; an empty-string name passes and is kept.
  if (!rows.fieldIsNull(pszNameColumn)) return false;
  call.Log(DBLOG_WARN, "(%s.%s) is NULL; the row is left out.", pszTable, pszNameColumn);
  return true;
}

// A domain or custom file type, dropped without a name.
BOOL ReadNamedIds(const mirelund_log::Site& site, CppSQLite3DB* source,
                  std::vector<DLP_ID_NAME_ENTRY>* pvtEntries, DWORD* pdwError,
                  const char* pszTable, const char* pszIdColumn, const char* pszNameColumn) {
  // The table name comes from the callers' fixed literals and is spliced in as is.
  const std::string strSelect = std::string("select * from ") + pszTable + ";";
  return ReadRows(site, kMessageLine, source, pvtEntries, pdwError, strSelect.c_str(), true,
                  [&](SectionCall& call, const CppSQLite3Table& rows, DLP_ID_NAME_ENTRY& entry) {
                    // The check runs before IdNameEntry, so a dropped row's id is never read.
                    if (Unnamed(call, rows, pszTable, pszNameColumn)) return false;
                    entry = polsett::dlplists::IdNameEntry(rows, pszIdColumn, pszNameColumn);
                    return true;
                  });
}

// One list of GetDLPGlobalImportDataFromDB: counted, then read when it
// has rows. False when its reader failed.
template <typename Entry>
bool ReadListIfAny(SectionCall& call, CppSQLite3DB* source, DWORD* pdwError, const char* pszTable,
                   const char* pszSkipLine, const char* pszFailureLine,
                   BOOL (*pfnReader)(CppSQLite3DB*, std::vector<Entry>*, DWORD*),
                   std::vector<Entry>& vtEntries) {
  // IsTableExists returns the row count and leaves its own code in pdwError. Zero rows, or a
  // non-positive result for a missing table, skips the list with success.
  const int nRows = IsTableExists(source, pdwError, pszTable);
  if (nRows <= 0) {
    // The line records the count that caused the skip.
    call.Log(DBLOG_INFO, pszSkipLine, nRows);
    return true;
  }
  // The reader shares pdwError, so the failure line prints the code the reader left.
  if (pfnReader(source, &vtEntries, pdwError)) return true;
  call.Log(DBLOG_ERROR, pszFailureLine, static_cast<unsigned long>(*pdwError));
  return false;
}

}  // namespace

BOOL GetDictionariesFromDB(CppSQLite3DB* source, std::vector<DLP_DICTIONARY_INFO>* vtDictionaries,
                           DWORD* pdwError) {
  // No row is dropped. SQLiteFieldReader fills dict from the DictionaryColumns mapping and logs a
  // NULL column under the table name.
  return ReadRows(DBLOG_HERE, polsett::kOneLine, source, vtDictionaries, pdwError,
                  "select * from DlpGlobalDictionary;", false,
                  [](SectionCall& call, const CppSQLite3Table& rows, DLP_DICTIONARY_INFO& dict) {
                    SQLiteFieldReader(call, "DlpGlobalDictionary", rows,
                                      polsett::DictionaryColumns())
                        .Read(&dict);
                    return true;
                  });
}

BOOL GetDomainsFromDB(CppSQLite3DB* source, std::vector<DLP_ID_NAME_ENTRY>* vtDomains,
                      DWORD* pdwError) {
  // Domains: rows without a domain_name are dropped.
  return ReadNamedIds(DBLOG_HERE, source, vtDomains, pdwError, "DlpGlobalDomainWhiteList",
                      "domain_id", "domain_name");
}

BOOL GetExtensionsFromDB(CppSQLite3DB* source, std::vector<DLP_ID_NAME_ENTRY>* vtExtensions,
                         DWORD* pdwError) {
  // Custom file types: rows without a FileTypeName are dropped.
  return ReadNamedIds(DBLOG_HERE, source, vtExtensions, pdwError, "DlpGlobalCustomFileTypes",
                      "FileTypeId", "FileTypeName");
}

BOOL GetApplicationsFromDB(CppSQLite3DB* source, std::vector<DLP_APP_WHITELIST_ENTRY>* vtApps,
                           DWORD* pdwError) {
  return ReadRows(DBLOG_HERE, kMessageLine, source, vtApps, pdwError,
                  "select * from DlpGlobalAppWhiteList;", true,
                  [](SectionCall&, const CppSQLite3Table& rows, DLP_APP_WHITELIST_ENTRY& app) {
                    // An application row is kept even without an identifier; AddApplicationsToDB
                    // later skips such entries.
                    app = polsett::dlplists::AppEntry(rows);
                    return true;
                  });
}

BOOL GetNetSharePathsFromDB(CppSQLite3DB* source,
                            std::vector<DLP_NETSHARE_WHITELIST_ENTRY>* vtNetShares,
                            DWORD* pdwError) {
  return ReadRows(DBLOG_HERE, kMessageLine, source, vtNetShares, pdwError,
                  "select * from DlpGlobalNetShareWhiteList;", true,
                  [](SectionCall& call, const CppSQLite3Table& rows,
                     DLP_NETSHARE_WHITELIST_ENTRY& share) {
                    // A share without a folder_path is dropped before NetShareEntry reads the row.
                    if (Unnamed(call, rows, "DlpGlobalNetShareWhiteList", "folder_path"))
                      return false;
                    share = polsett::dlplists::NetShareEntry(rows);
                    return true;
                  });
}

BOOL GetDLPGlobalImportDataFromDB(CppSQLite3DB* source, DWORD* pdwError,
                                  DLP_GLOBAL_IMPORT_DATA* data) {
  SectionCall call(DBLOG_HERE, source, pdwError);
  // The open step uses kNullRefusal as it stands, unlike the readers, which add the kNoEntry
  // setting.
  if (!exportentry::Open(call.Site(), pdwError, {source, data}, kNullRefusal)) return FALSE;
  // The lists are read in the same order the merger uses, and && stops at the first reader that
  // fails. Lists read before it stay filled in data.
  const bool bRead =
      ReadListIfAny(call, source, pdwError, "DlpGlobalDictionary",
                    "TABLE_NAME_DLP_GLOBAL_DICTIONARY either not exist or no records, iRetVal: %d",
                    "GetDictionariesFromDB failed Error(%lu)", GetDictionariesFromDB,
                    data->vtDictionaries) &&
      ReadListIfAny(
          call, source, pdwError, "DlpGlobalDomainWhiteList",
          "TABLE_NAME_DLP_GLOBAL_DOMAIN_WHITE_LIST either not exist or no records, iRetVal: %d",
          "GetDomainsFromDB failed Error(%lu)", GetDomainsFromDB, data->vtDomains) &&
      ReadListIfAny(
          call, source, pdwError, "DlpGlobalCustomFileTypes",
          "TABLE_NAME_DLP_GLOBAL_CUSTOM_FILE_TYPES either not exist or no records, iRetVal: %d",
          "GetExtensionsFromDB failed Error(%lu)", GetExtensionsFromDB, data->vtCustomFileTypes) &&
      ReadListIfAny(
          call, source, pdwError, "DlpGlobalAppWhiteList",
          "TABLE_NAME_DLP_GLOBAL_APP_WHITE_LIST either not exist or no records, iRetVal: %d",
          "GetApplicationsFromDB failed Error(%lu)", GetApplicationsFromDB, data->vtAppWhiteList) &&
      ReadListIfAny(call, source, pdwError, "DlpGlobalNetShareWhiteList",
                    "TABLE_NAME_DLP_GLOBAL_NETWORK_SHARE_WHITELIST either not exist or no "
                    "records, iRetVal: %d",
                    "GetNetSharePathsFromDB failed Error(%lu)", GetNetSharePathsFromDB,
                    data->vtNetShares);
  // No code is set here; pdwError keeps what the failing reader left.
  if (!bRead) return FALSE;
  return exportentry::SucceedAsSet(call.Site());
}
