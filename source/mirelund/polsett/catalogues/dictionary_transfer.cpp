// One dictionary carried between servers in an export file (ExportType 3).
#include <string>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/catalogues/dictionary_columns.h"
#include "polsett/exports/exportfile.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// The export type written into a dictionary export file and also required of the file by the
// import's check.
constexpr DWORD kDictionaryExport = 3;

// Logs the message and the closing "End" line, stores dwCode as the call's error and returns
// false, so a caller can return its result directly.
bool FailImport(SectionCall& call, const char* pszMessage, DWORD dwCode) {
  call.Log(DBLOG_ERROR, "%s", pszMessage);
  call.Log(DBLOG_ERROR, "End");
  call.SetError(dwCode);
  return false;
}

// The first dictionary of the file, as a new one (id 0). False when the
// table is empty. A NULL description or keyword list comes as an empty text.
bool ReadFileDictionary(SectionCall& call, DLP_DICTIONARY_INFO& dict, bool* pbNamed) {
  // Only row 0 is read, so any further dictionaries in the file are ignored.
  CppSQLite3Table rows = call.Load("select * from DlpGlobalDictionary;", {});
  if (rows.numRows() == 0) return false;
  rows.setRow(0);
  SQLiteFieldReader(call, "DlpGlobalDictionary", rows, polsett::DictionaryColumns()).Read(&dict);
  // The id from the exporting server has no meaning here. ImportFile later replaces this 0 with
  // the id of a live dictionary of the same name, if there is one.
  dict.DictionaryId = 0;
  *pbNamed = !rows.fieldIsNull("DictionaryName");
  return true;
}

// The live id of a dictionary of the same name (exact comparison), or 0.
DWORD LiveDictionaryId(SectionCall& call, const std::string& strName) {
  // Without the live table no dictionary can match, so the import adds a new one.
  if (!g_RizUvuDB.hasTable("DlpGlobalDictionary")) return 0;
  const std::string& strSql =
      call.Format("select DictionaryId from DlpGlobalDictionary where DictionaryName=%Q;", {strName});
  CppSQLite3Table found = g_RizUvuDB.loadTable(strSql.c_str());
  if (found.numRows() == 0) return 0;
  // Takes the id of the first matching row, parsed from its text.
  return static_cast<DWORD>(ParseInt64Text(found.fieldText(0)));
}

// The import after its argument checks; database errors throw.
bool ImportFile(SectionCall& call, const WCHAR* pwszImportFile, DWORD* pdwError) {
  std::string strPath;
  if (!polsett::ImportPathUtf8(call, pwszImportFile, strPath)) return false;
  call.LogWide(DBLOG_ERROR, "%S", std::u16string(pwszImportFile));
  call.Log(DBLOG_ERROR, "%s", strPath.c_str());
  polsett::ImportCheckRules rules;  // a newer file is imported all the same
  rules.dwExportType = kDictionaryExport;
  polsett::ImportVersions versions;
  if (!polsett::CheckImportFile(call, strPath, rules, versions)) {
    call.Log(DBLOG_ERROR, "End");
    return false;
  }
  DLP_DICTIONARY_INFO dict;
  bool bNamed = false;
  const bool bFound = ReadFileDictionary(call, dict, &bNamed);
  // The file database is closed once its one row is read, before the live database is searched and
  // changed. Every step below works only on the live data.
  call.Db().close();
  if (!bFound) {
    call.Log(DBLOG_ERROR, "Dictionary table is empty.");
    // An empty file is not an error: nothing is imported, and the call still ends through Succeed.
    return true;
  }
  // A NULL name is refused, while an empty but non-NULL name passes on.
  if (!bNamed) return FailImport(call, "Dictionary of the file has no name.", ERR_MIRELUND_INVALID_PARAM);
  call.Log(DBLOG_ERROR, "Importing dictionary( Name: %s).", dict.DictionaryName.c_str());
  dict.DictionaryId = LiveDictionaryId(call, dict.DictionaryName);
  if (dict.DictionaryId != 0) call.Log(DBLOG_ERROR, "Dictionary already exist, so updating...");
  // DlpAddDictionary receives id 0 for a new dictionary, or the live id, which the log line above
  // calls an update. Its own error code is left in pdwError.
  if (!DlpAddDictionary(&dict, pdwError)) {
    call.Log(DBLOG_ERROR, "DlpAddDictionary (import) failed.");
    return false;
  }
  return true;
}

}  // namespace

// Writes one dictionary of the live catalogue into a new export file. dwDictionaryId != 0 is what
// WriteExportFile is given as the argument check.
bool WINAPI DlpExportDictionary(DWORD dwDictionaryId, WCHAR* pwszExportFile, DWORD dwCapacity,
                                DWORD* pdwError) {
  static const polsett::ExportFileKind kKind = {kDictionaryExport, u"dicex",
                                                GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY,
                                                "CreatePolicySettingTable(Dictionary) Failed"};
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return polsett::WriteExportFile(
        site, kKind, dwDictionaryId != 0, pwszExportFile, dwCapacity,
        [dwDictionaryId](SectionCall& call) {
          // Copies the single row with that id from the catalogue attached as xyz into the file's
          // own DlpGlobalDictionary.
          call.Run("insert into DlpGlobalDictionary select * from xyz.DlpGlobalDictionary where "
                   "DictionaryId = %lu;",
                   {dwDictionaryId});
        },
        pdwError);
  });
}

bool WINAPI DlpImportDictionary(const WCHAR* pwszImportFile, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    constexpr exportentry::ExportOpening kOpening =
        exportentry::kOpening.Missing("NULL parameters received.").EndLine("End");
    if (!exportentry::Open(site, pdwError, {pwszImportFile}, kOpening)) return false;
    CppSQLite3DB file;
    SectionCall call(site, &file, pdwError);
    // The live database is opened before ImportFile runs, because its name lookup and
    // DlpAddDictionary both act on it.
    if (!OpenDatabase(pdwError)) {
      call.Log(DBLOG_ERROR, "OpenDatabase failed.");
      call.Log(DBLOG_ERROR, "End");
      return false;
    }
    try {
      if (!ImportFile(call, pwszImportFile, pdwError)) return false;
    } catch (const CppSQLite3Exception& e) {
      call.Log(DBLOG_ERROR, "Query(%s)", call.Statement().c_str());
      call.Log(DBLOG_ERROR, "Import failed (Error -> %s)", e.message());
      polsett::CloseExportFile(file);
      call.SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;
    }
    return call.Succeed() != FALSE;
  });
}
