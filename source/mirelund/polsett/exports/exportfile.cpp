/*
 * Writes and checks export files for both catalogue and settings readers. An export runs
 * PrepareExportFile, fills the file with a marker row, a data table and the caller's copy from the
 * attached live database, and on a database error hands over to HandleExportFailedCases. An import
 * runs CheckImportFile: an optional access test, OpenMarkedFile, the export type, then the version
 * read and comparison. Their strictness follows rules.eVersions: a settings reader assumes version
 * 5.0 when none is stored but refuses newer files; a catalogue reader refuses a missing version
 * but accepts newer files. Every failed check made after the open closes the file and sets the
 * call's code.
 */
#include "polsett/exports/exportfile.h"

#include <pellicor/pellicor.h>
#include <tobrane/tobrane.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "shared/textconv.h"
#include "polsett/exports/import_pin.h"
#include "polsett/exports/version_compare.h"
#include "shared/errors.h"
#include "shared/exportentry.h"
#include "shared/fieldconv.h"

namespace polsett {

namespace {

constexpr DWORD kMaxNameCapacity = 0xFFFF;  // the namer counts in 16 bits
constexpr size_t kVersionChars = MAX_PATH - 1;
// A settings reader takes this version when the file has no version column or value.
constexpr char kAssumedVersion[] = "5.0";    // files from before the version column
// A file whose version is below this one holds plain passwords: "6.5" sets bPasswordsPlain, while
// "7.0" does not.
constexpr char kEncryptedFrom[] = "7.0";     // files store cipher text from here on

bool Fail(SectionCall& call, const char* pszMessage, DWORD dwCode) {
  call.Log(DBLOG_ERROR, "%s", pszMessage);
  call.SetError(dwCode);
  return false;
}

// A failure before the file is written, with the "End" line when the
// export logs one.
bool FailEarly(SectionCall& call, bool bEndLine, const char* pszMessage) {
  // This overload sets no code, which leaves the one a failed step already wrote, such as
  // OpenDatabase's.
  call.Log(DBLOG_ERROR, "%s", pszMessage);
  if (bEndLine) call.Log(DBLOG_ERROR, "End");
  return false;
}

bool FailEarly(SectionCall& call, bool bEndLine, const char* pszMessage, DWORD dwCode) {
  // The code is set before the lines are logged; the message itself comes from the caller.
  call.SetError(dwCode);
  return FailEarly(call, bEndLine, pszMessage);
}

// A failed check closes the file it opened.
bool RefuseImport(SectionCall& call, const char* pszMessage, DWORD dwCode) {
  CloseExportFile(call.Db());
  return Fail(call, pszMessage, dwCode);
}

// The configuration folder and the native path of the live database in it.
bool LiveDatabasePath(SectionCall& call, const ExportPreparation& prep, ExportTarget& target) {
  WCHAR wszFolder[MAX_PATH] = {};
  if (!GetAdmnConConfigDir(wszFolder, sizeof(wszFolder)))
    return FailEarly(call, prep.bEndLines, "GetAdmnConConfigDir failed.", prep.dwFolderError);
  wszFolder[MAX_PATH - 1] = u'\0';
  // The folder is kept in the target for the caller, alongside the live file's path built from it.
  target.wstrConfigFolder = wszFolder;
  const std::u16string wstrPath = target.wstrConfigFolder + prep.pcwszLiveFile;
  if (wstrPath.size() >= MAX_PATH)
    return FailEarly(call, prep.bEndLines, prep.pszLiveTooLong, prep.dwFolderError);
  std::string strUtf8;
  if (!ConvertWideCharToUTF8(wstrPath.c_str(), strUtf8))
    return FailEarly(call, prep.bEndLines, prep.pszLiveUtf8Failed, ERR_MIRELUND_UTF8);
  target.strLive = plat::NativePath(std::string_view(strUtf8));
  return true;
}

// The catalogue's steps that write the file; database errors throw. False
// only for a data table that cannot be made (the file keeps its marker row).
bool FillCatalogueFile(SectionCall& call, const ExportFileKind& kind, const ExportTarget& target,
                       const ExportCopy& copy) {
  CppSQLite3DB& file = call.Db();
  file.open(target.strFile.c_str());
  file.enableForeignKeys();
  // The marker table's own error is ignored; if the table could not be made, the insert below
  // throws.
  DWORD dwMarkerError = 0;  // a failed marker table shows in the insert below
  CreateGlobalTable(&file, GLOBAL_TABLE_ID_ORVEXPORT_DB, &dwMarkerError);
  call.Run("insert into ORVExportDB (ExportType,ORVVersion ) values (%d, %Q);",
           {kind.dwExportType, ProductVersionText()});
  // A failure to create the data table writes its code through the call's error pointer, and the
  // file is then closed but kept.
  if (!CreateGlobalTable(&file, kind.dwDataTableId, call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "%s", kind.pszCreateFailed);
    file.close();
    return false;
  }
  // The live path is a value, quoted like any other: an apostrophe in the
  // server's folder must not end the statement.
  call.Run("attach database %Q as xyz;", {target.strLive});
  // The copy reads the live tables through the xyz prefix. Its throw reaches WriteExportFile's
  // catch.
  copy(call);
  call.Run("detach xyz;", {});
  file.close();
  return true;
}

// The file version the marker names; false (the file closed, the code set)
// when a catalogue reader finds none.
bool ReadFileVersion(SectionCall& call, const ImportCheckRules& rules, std::string& strVersion) {
  const bool bSettings = rules.eVersions == VersionRules::Settings;
  // A settings reader starts from the assumed version and keeps it through both tolerated gaps. A
  // catalogue reader starts empty and refuses either gap.
  strVersion = bSettings ? kAssumedVersion : "";
  // Without this test, a file that lacks the column fails in the select below instead.
  if (rules.bTestVersionColumn && !IsColumnExists(&call.Db(), "ORVExportDB", "ORVVersion")) {
    if (!bSettings)
      return RefuseImport(call, "ORVEXPORT_DB_COL_ORVVERSION column is not exist.",
                          ERR_MIRELUND_EXPORT_VERSION);
    call.Log(DBLOG_INFO, "ORVEXPORT_DB_COL_ORVVERSION column is not exist.");
    return true;
  }
  CppSQLite3Table version = call.Load("select ORVVersion from ORVExportDB;", {});
  if (version.numRows() == 0 || version.fieldIsNull(0)) {
    if (!bSettings) return RefuseImport(call, "ORV version not found", ERR_MIRELUND_EXPORT_VERSION);
    call.Log(DBLOG_INFO, "ORV version not found");
    return true;
  }
  // Only the first 259 characters of the stored version are kept.
  strVersion = std::string(version.fieldText(0)).substr(0, kVersionChars);
  return true;
}

// Compares the versions and logs them as the reader's family does; false
// (the file closed) for a newer file that a settings reader refuses.
bool WeighVersions(SectionCall& call, const ImportCheckRules& rules, ImportVersions& versions) {
  const char* pszFile = versions.strFile.c_str();
  const char* pszProduct = versions.strProduct.c_str();
  // A positive result means the file is newer than the installed product, and a negative one means
  // it is older.
  const int nOrder = CompareProductVersions(pszFile, pszProduct);
  versions.bFileNewer = nOrder > 0;
  versions.bFileOlder = nOrder < 0;
  versions.bPasswordsPlain = CompareProductVersions(pszFile, kEncryptedFrom) < 0;
  // Settings readers log at debug level and refuse a newer file with their own message and code
  // 16.
  if (rules.eVersions == VersionRules::Settings) {
    call.Log(DBLOG_DEBUG, "ORV version(%s) & File from version (%s).", pszProduct, pszFile);
    if (versions.bFileNewer)
      return RefuseImport(call, rules.pszNewerRefused, ERR_MIRELUND_EXPORT_VERSION);
    return true;
  }
  // Catalogue readers log both versions at error level and accept the file either way.
  call.Log(DBLOG_ERROR, "FILE from ORV %s Version.", pszFile);
  if (versions.bFileNewer) {
    call.Log(DBLOG_ERROR,
             "Importing to lower version orv. ORVVersion mismatch :: ORV Version(%s) & File "
             "version (%s).",
             pszProduct, pszFile);
  } else {
    call.Log(DBLOG_ERROR,
             "Importing to higher or same version orv. ORV Version(%s) & File version (%s).",
             pszProduct, pszFile);
  }
  return true;
}

// Opens the file read-only and tests its marker table.
}  // namespace

bool OpenMarkedFile(SectionCall& call, const std::string& strPath, const ImportCheckRules& rules) {
  // The missing-marker line follows the reader family's wording, the same family that chooses how
  // the table is found.
  const char* pszNoMarker = rules.bMarkerByTableExists
                                ? "TABLE_NAME_ORVEXPORT_DB table is not exist."
                                : "ORVExportDB does not exists";
  CppSQLite3DB& file = call.Db();
  // What the path names is looked at once, and only a regular file that is
  // no live database is opened, by SQLite alone, and only if it is still
  // the file looked at. A missing file fails the open below, with the
  // reader's own line.
  plat::PinnedFile pinned;
  // Only a refused pin stops here. Any other result goes on to the open, where a missing file
  // fails with this reader's own line.
  if (PinImportFile(call, strPath, pinned) == ImportPinResult::Refused) return false;
  try {
    // The pinned file is moved into the connection and must not be used after this call.
    file.openImportFile(std::move(pinned));
  } catch (const CppSQLite3Exception& e) {
    // The file at the path is no longer the one pinned, so the import is refused with code 1 and
    // the path is named.
    if (e.code() == CPPSQLITE_OTHER_FILE)
      return RefuseImport(call, ("Import file changed while it was opened: " + strPath).c_str(),
                          ERR_MIRELUND_INVALID_PARAM);
    // The path exceeds what the engine can open in place; the message gives that limit in bytes.
    if (e.code() == CPPSQLITE_PATH_TOO_LONG)
      return RefuseImport(call,
                          ("Import file path is too long for the database engine (" +
                           std::to_string(CppSQLite3DB::longestPathInPlace()) +
                           " bytes at most): " + strPath)
                              .c_str(),
                          ERR_MIRELUND_INVALID_PARAM);
    // Any other open failure is reported as a missing marker table with code 4, after the engine's
    // message.
    call.Log(DBLOG_ERROR, "Export file cannot be opened (Error -> %s)", e.message());
    return RefuseImport(call, pszNoMarker, ERR_MIRELUND_NO_TABLE);
  }
  file.enableForeignKeys();
  DWORD dwTableError = 0;
  // IsTableExists counts as found for any result of 0 or more; its error code is not used.
  const bool bMarked = rules.bMarkerByTableExists
                           ? IsTableExists(&file, &dwTableError, "ORVExportDB") >= 0
                           : file.hasTable("ORVExportDB");
  if (!bMarked) return RefuseImport(call, pszNoMarker, ERR_MIRELUND_NO_TABLE);
  return true;
}

std::string ProductVersionText() {
  char szVersion[MAX_PATH] = {};
  int nError = 0;
  // The buffer starts zeroed, so a failed read gives an empty version. nError is not consulted.
  GetVersionStringA(szVersion, sizeof(szVersion), &nError);
  szVersion[MAX_PATH - 1] = '\0';
  return szVersion;
}

// Any exception from the close is swallowed, so the failure already being reported keeps its code.
void CloseExportFile(CppSQLite3DB& file) noexcept {
  try {
    file.close();
  } catch (...) {
  }
}

bool GetExportDBFilePath(WCHAR* pwszPath, const WCHAR* pcwszPrefix, WORD wCapacity) {
  DBLOG(DBLOG_INFO, "Entry.");
  // Only this check logs "End"; later failures log only their own line.
  if (pwszPath == nullptr || pcwszPrefix == nullptr || wCapacity == 0) {
    DBLOG(DBLOG_ERROR, "NULL Params");
    DBLOG(DBLOG_ERROR, "End");
    return false;
  }
  WCHAR wszTemp[MAX_PATH] = {};
  if (!GetAdmnConTempDir(wszTemp, sizeof(wszTemp))) {
    DBLOG(DBLOG_ERROR, "GetAdmnConTempDir failed.");
    return false;
  }
  wszTemp[MAX_PATH - 1] = u'\0';
  // The namer writes at most wCapacity characters into pwszPath. On failure, the system's last
  // error is logged.
  if (!GetTempFileName(wszTemp, pcwszPrefix, pwszPath, wCapacity)) {
    DBLOG(DBLOG_ERROR, "GetTempFileName failed (ErrCode => %u).",
          static_cast<unsigned>(GetLastError()));
    return false;
  }
  DBLOG(DBLOG_INFO, "New Export database file name is");
  DBLOGW(DBLOG_INFO, u"%s", pwszPath);
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

// Steps before the file is named leave nothing on disk. The only later step, the path conversion,
// deletes the file it fails on.
bool PrepareExportFile(SectionCall& call, const ExportPreparation& prep, bool bSelectionGiven,
                       WCHAR* pwszPath, DWORD dwCapacity, ExportTarget& target) {
  if (pwszPath == nullptr || dwCapacity == 0 || !bSelectionGiven)
    return FailEarly(call, prep.bEndLines, "NULL parameters received.", ERR_MIRELUND_INVALID_PARAM);
  // Only preparations that ask for it open the shared database. OpenDatabase writes its own code,
  // so none is set here.
  if (prep.bOpenShared && !OpenDatabase(call.ErrorCode()))
    return FailEarly(call, prep.bEndLines, "OpenDatabase failed.");
  if (!LiveDatabasePath(call, prep, target)) return false;
  // Capacities above 65535 are cut to fit the namer's WORD; 70000, for example, becomes 65535.
  const WORD wCapacity = static_cast<WORD>(std::min(dwCapacity, kMaxNameCapacity));
  if (!GetExportDBFilePath(pwszPath, prep.pcwszPrefix, wCapacity))
    return FailEarly(call, prep.bEndLines, "GetExportDBFilePath failed.", ERR_MIRELUND_INVALID_PARAM);
  if (!ImportPathUtf8(call, pwszPath, target.strFile)) {
    DeleteFileW(pwszPath);  // the namer made it; nothing will fill it
    return false;
  }
  return true;
}

// Cleans up after a failed write and always gives TRUE. A failed rollback or delete is only
// logged, and the caller's code, when there is a pointer for it, becomes 1.
BOOL HandleExportFailedCases(CppSQLite3DB* pFile, const WCHAR* pcwszPath, DWORD* pdwError,
                             bool bTransactionOpen) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (bTransactionOpen) {
    try {
      pFile->runStatement("rollback;");
    } catch (const CppSQLite3Exception& e) {
      // Closing the file drops the transaction all the same.
      DBLOG(DBLOG_ERROR, "rollback failed (Error -> %s)", e.message());
    }
  }
  // The file is closed before the delete, so it is no longer held open by this connection.
  CloseDatabase(pFile);
  if (pcwszPath != nullptr && !DeleteFileW(pcwszPath))
    DBLOG(DBLOG_ERROR, "DeleteFileW failed (Error: %lu)", static_cast<unsigned long>(GetLastError()));
  if (pdwError != nullptr) *pdwError = ERR_MIRELUND_INVALID_PARAM;
  DBLOG(DBLOG_INFO, "Exit.");
  return TRUE;
}

bool WriteExportFile(const mirelund_log::Site& site, const ExportFileKind& kind,
                     bool bSelectionGiven, WCHAR* pwszPath, DWORD dwCapacity,
                     const ExportCopy& copy, DWORD* pdwError) {
  // The catalogue preparation. Its prefix is left null here and taken from the kind below; the
  // copy is needed because this one is constant.
  static constexpr ExportPreparation kCatalogue = {
      nullptr, u"rizuvu.db", true, ERR_MIRELUND_INVALID_PARAM, "Rizuvu.db path is too long.",
      "Rizuvu.db UTF8 failed.", true};
  // Both the entry's opening lines and its checks come from exportentry::Open; when it gives
  // false, nothing else runs.
  if (!exportentry::Open(site, pdwError, true, exportentry::kOpening.EndLine("End"))) return false;
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  ExportPreparation prep = kCatalogue;
  prep.pcwszPrefix = kind.pcwszPrefix;
  ExportTarget target;
  if (!PrepareExportFile(call, prep, bSelectionGiven, pwszPath, dwCapacity, target)) return false;
  try {
    if (!FillCatalogueFile(call, kind, target, copy)) return false;
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "Export failed (Error -> %s)", e.message());
    // FillCatalogueFile opens no transaction, so no rollback is asked for. The cleanup deletes the
    // file and sets code 1.
    HandleExportFailedCases(&file, pwszPath, pdwError, false);
    return false;
  }
  return call.Succeed();
}

bool ImportPathUtf8(SectionCall& call, const WCHAR* pcwszPath, std::string& strPath) {
  std::string strUtf8;
  if (!ConvertWideCharToUTF8(pcwszPath, strUtf8)) return Fail(call, "UTF8 failed.", ERR_MIRELUND_UTF8);
  strPath = plat::NativePath(std::string_view(strUtf8));
  return true;
}

bool CheckImportFile(SectionCall& call, const std::string& strPath, const ImportCheckRules& rules,
                     ImportVersions& versions) {
  // A negative mode skips the test. Otherwise _waccess must allow that mode on the path, and a
  // refusal gives code 1 before anything is opened, so there is nothing to close.
  if (rules.nAccessMode >= 0 && _waccess(plat::ToU16(strPath).c_str(), rules.nAccessMode) != 0) {
    call.Log(DBLOG_ERROR, "DB file does not exist: %s", strPath.c_str());
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  if (!OpenMarkedFile(call, strPath, rules)) return false;
  CppSQLite3Table marker = call.Load("select ExportType from ORVExportDB;", {});
  // An empty marker table is refused with code 11.
  if (marker.numRows() == 0)
    return RefuseImport(call, "Export Type not found", ERR_MIRELUND_NO_RECORD);
  // The stored type is read as text and compared as an integer. A marker of "2" checked against
  // export type 3 is refused as a mismatch.
  if (ParseInt64Text(marker.fieldText(0)) != static_cast<int64_t>(rules.dwExportType))
    return RefuseImport(call, "Export Type mismatch", ERR_MIRELUND_INVALID_PARAM);
  if (!ReadFileVersion(call, rules, versions.strFile)) return false;
  // The installed version is read only after the file's version has passed, and the two are then
  // weighed.
  versions.strProduct = ProductVersionText();
  return WeighVersions(call, rules, versions);
}

}  // namespace polsett
