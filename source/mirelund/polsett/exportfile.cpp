/*
 * Writes the catalogue export files and checks files offered for import. An export names a new
 * temp file, writes the marker row and data table into it, attaches the live database and runs the
 * caller's copy step. An import opens a file read-only and tests its marker, export type and
 * version. Every step reports through one SectionCall whose connection is the export file, so a
 * failure sets the caller's code. A named file is deleted when its path cannot be converted or a
 * database error interrupts the write.
 */
#include "polsett/exportfile.h"

#include <pellicor/pellicor.h>
#include <tobrane/tobrane.h>

#include <algorithm>
#include <string_view>

#include "grppol/schema.h"
#include "internal/internal.h"
#include "internal/textconv.h"
#include "polsett/errors.h"
#include "polsett/version_compare.h"
#include "shared/fieldconv.h"

namespace polsett {

namespace {

// Capacities above 65535 are cut to fit the namer's WORD; 70000, for example, becomes 65535.
constexpr DWORD kMaxNameCapacity = 0xFFFF;  // the namer counts in 16 bits
// A version read from a file is cut to 259 characters, which keeps it within a MAX_PATH buffer
// with its terminator.
constexpr size_t kVersionChars = MAX_PATH - 1;

// Logs the message and sets the code, and returns false so that callers can write "return
// Fail(...)".
bool Fail(SectionCall& call, const char* pszMessage, DWORD dwCode) {
  call.Log(DBLOG_ERROR, "%s", pszMessage);
  call.SetError(dwCode);
  return false;
}

// The export's failures before its file is written end with "End".
bool FailExport(SectionCall& call, const char* pszMessage, DWORD dwCode) {
  Fail(call, pszMessage, dwCode);
  call.Log(DBLOG_ERROR, "End");
  return false;
}

// A failed check closes the file it opened.
bool RefuseImport(SectionCall& call, const char* pszMessage, DWORD dwCode) {
  // The connection opened by the checks is closed before the failure is reported, so a refused
  // file is not left open.
  CloseExportFile(call.Db());
  return Fail(call, pszMessage, dwCode);
}

// The installed product version ("7.4"); empty when it cannot be read.
std::string ProductVersionText() {
  // The buffer starts zeroed, so a failed read gives an empty string. The forced terminator covers
  // a version that fills the whole buffer. nError is not consulted.
  char szVersion[MAX_PATH] = {};
  int nError = 0;
  GetVersionStringA(szVersion, sizeof(szVersion), &nError);
  szVersion[MAX_PATH - 1] = '\0';
  return szVersion;
}

// The native path of the live "rizuvu.db", which the export attaches.
bool LiveDatabasePath(SectionCall& call, std::string& strPath) {
  WCHAR wszFolder[MAX_PATH] = {};
  if (!GetAdmnConConfigDir(wszFolder, sizeof(wszFolder)))
    return FailExport(call, "GetAdmnConConfigDir failed.", ERR_MIRELUND_INVALID_PARAM);
  // The terminator covers a folder path that fills the whole buffer.
  wszFolder[MAX_PATH - 1] = u'\0';
  const std::u16string wstrPath = std::u16string(wszFolder) + u"rizuvu.db";
  // A path of MAX_PATH characters or more is refused, since it would leave no room for a
  // terminator.
  if (wstrPath.size() >= MAX_PATH)
    return FailExport(call, "Rizuvu.db path is too long.", ERR_MIRELUND_INVALID_PARAM);
  std::string strUtf8;
  if (!ConvertWideCharToUTF8(wstrPath.c_str(), strUtf8))
    return Fail(call, "Rizuvu.db UTF8 failed.", ERR_MIRELUND_UTF8);
  // SQLite's attach takes the native UTF-8 form of the path.
  strPath = plat::NativePath(std::string_view(strUtf8));
  return true;
}

// Steps that write the file; database errors throw. False only for a data
// table that cannot be made (the file keeps its marker row).
bool FillExportFile(SectionCall& call, const ExportFileKind& kind, const std::string& strFile,
                    const std::string& strLive, const ExportCopy& copy) {
  CppSQLite3DB& file = call.Db();
  file.open(strFile.c_str());
  file.enableForeignKeys();
  // The marker table's own error is ignored; if the table could not be made, the insert below
  // throws.
  DWORD dwMarkerError = 0;  // a failed marker table shows in the insert below
  CreateGlobalTable(&file, GLOBAL_TABLE_ID_ORVEXPORT_DB, &dwMarkerError);
  call.Run("insert into ORVExportDB (ExportType,ORVVersion ) values (%d, %Q);",
           {kind.dwExportType, ProductVersionText()});
  // A failure to create the data table writes its code through the call's error pointer.
  if (!CreateGlobalTable(&file, kind.dwDataTableId, call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "%s", kind.pszCreateFailed);
    // The file is closed but not deleted, so it remains on disk with only its marker row.
    file.close();
    return false;
  }
  // The live path is a value, quoted like any other: an apostrophe in the
  // server's folder must not end the statement.
  call.Run("attach database %Q as xyz;", {strLive});
  // The copy reads the live tables through the xyz prefix. Any error it throws propagates to
  // WriteExportFile's catch.
  copy(call);
  // The live database is detached before the file is closed.
  call.Run("detach xyz;", {});
  file.close();
  return true;
}

}  // namespace

// Any exception from the close is swallowed, so the failure already being reported keeps its code.
void CloseExportFile(CppSQLite3DB& file) noexcept {
  try {
    file.close();
  } catch (...) {
  }
}

bool GetExportDBFilePath(WCHAR* pwszPath, const WCHAR* pcwszPrefix, WORD wCapacity) {
  DBLOG(DBLOG_INFO, "Entry.");
  // Only this check logs "End"; the failures that follow log only their own line.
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
  // The terminator covers a temp folder path that fills the whole buffer.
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

// The steps run in order: the error pointer, the arguments, the shared database, the live path,
// naming the file, converting its path, then filling it. Only the steps after naming can leave a
// file behind, and among them only a data table that cannot be made keeps it.
bool WriteExportFile(const mirelund_log::Site& site, const ExportFileKind& kind,
                     bool bSelectionGiven, WCHAR* pwszPath, DWORD dwCapacity,
                     const ExportCopy& copy, DWORD* pdwError) {
  DBLOG_AS(site, DBLOG_INFO, "Entry.");
  if (pdwError == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "NULL == pdwError.");
    DBLOG_AS(site, DBLOG_ERROR, "End");
    return false;
  }
  CppSQLite3DB file;
  // From here on, failures set *pdwError through the call.
  SectionCall call(site, &file, pdwError);
  if (pwszPath == nullptr || dwCapacity == 0 || !bSelectionGiven)
    return FailExport(call, "NULL parameters received.", ERR_MIRELUND_INVALID_PARAM);
  // OpenDatabase writes its own code into pdwError, so only lines are logged here.
  if (!OpenDatabase(pdwError)) {
    call.Log(DBLOG_ERROR, "OpenDatabase failed.");
    call.Log(DBLOG_ERROR, "End");
    return false;
  }
  std::string strLive;
  if (!LiveDatabasePath(call, strLive)) return false;
  const WORD wCapacity = static_cast<WORD>(std::min(dwCapacity, kMaxNameCapacity));
  if (!GetExportDBFilePath(pwszPath, kind.pcwszPrefix, wCapacity))
    return FailExport(call, "GetExportDBFilePath failed.", ERR_MIRELUND_INVALID_PARAM);
  std::string strFile;
  // The path that was just named is converted back to UTF-8, because SQLite opens the file by that
  // path.
  if (!ImportPathUtf8(call, pwszPath, strFile)) {
    DeleteFileW(pwszPath);  // the namer made it; nothing will fill it
    return false;
  }
  try {
    if (!FillExportFile(call, kind, strFile, strLive, copy)) return false;
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "Export failed (Error -> %s)", e.message());
    // The connection is closed before the delete, so the file is no longer held open by this
    // export.
    CloseExportFile(file);
    DeleteFileW(pwszPath);
    // Every database error is reported as code 1, whatever the exception carried.
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  return call.Succeed();
}

// Both the export and the import reach SQLite through this conversion.
bool ImportPathUtf8(SectionCall& call, const WCHAR* pcwszPath, std::string& strPath) {
  std::string strUtf8;
  if (!ConvertWideCharToUTF8(pcwszPath, strUtf8)) return Fail(call, "UTF8 failed.", ERR_MIRELUND_UTF8);
  strPath = plat::NativePath(std::string_view(strUtf8));
  return true;
}

// The checks run in this order: open, marker table, marker row, export type, version column,
// version value. Each failure closes the file, and a database error raised by a load is not caught
// here.
bool CheckImportFile(SectionCall& call, const std::string& strPath, DWORD dwExportType,
                     ImportVersions& versions) {
  CppSQLite3DB& file = call.Db();
  try {
    file.openReadOnly(strPath.c_str());
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "Export file cannot be opened (Error -> %s)", e.message());
    // Any open failure is reported as a missing marker table with code 4; the open's own message
    // is logged first.
    return RefuseImport(call, "ORVExportDB does not exists", ERR_MIRELUND_NO_TABLE);
  }
  file.enableForeignKeys();
  if (!file.hasTable("ORVExportDB"))
    return RefuseImport(call, "ORVExportDB does not exists", ERR_MIRELUND_NO_TABLE);
  CppSQLite3Table marker = call.Load("select ExportType from ORVExportDB;", {});
  if (marker.numRows() == 0)
    return RefuseImport(call, "Export Type not found", ERR_MIRELUND_NO_RECORD);
  // The stored type is read as text and compared as an integer. A marker of "2" checked against
  // export type 3 is refused as a mismatch.
  if (ParseInt64Text(marker.fieldText(0)) != static_cast<int64_t>(dwExportType))
    return RefuseImport(call, "Export Type mismatch", ERR_MIRELUND_INVALID_PARAM);
  if (!IsColumnExists(&file, "ORVExportDB", "ORVVersion"))
    return RefuseImport(call, "ORVEXPORT_DB_COL_ORVVERSION column is not exist.",
                        ERR_MIRELUND_EXPORT_VERSION);
  CppSQLite3Table version = call.Load("select ORVVersion from ORVExportDB;", {});
  if (version.numRows() == 0 || version.fieldIsNull(0))
    return RefuseImport(call, "ORV version not found", ERR_MIRELUND_EXPORT_VERSION);
  // Only the first 259 characters of the file's version are kept.
  versions.strFile = std::string(version.fieldText(0)).substr(0, kVersionChars);
  versions.strProduct = ProductVersionText();
  call.Log(DBLOG_ERROR, "FILE from ORV %s Version.", versions.strFile.c_str());
  // A positive comparison means the file comes from a newer product. It is only logged, and the
  // check still passes.
  versions.bFileNewer =
      CompareProductVersions(versions.strFile.c_str(), versions.strProduct.c_str()) > 0;
  if (versions.bFileNewer) {
    call.Log(DBLOG_ERROR,
             "Importing to lower version orv. ORVVersion mismatch :: ORV Version(%s) & File "
             "version (%s).",
             versions.strProduct.c_str(), versions.strFile.c_str());
  } else {
    call.Log(DBLOG_ERROR,
             "Importing to higher or same version orv. ORV Version(%s) & File version (%s).",
             versions.strProduct.c_str(), versions.strFile.c_str());
  }
  return true;
}

}  // namespace polsett
