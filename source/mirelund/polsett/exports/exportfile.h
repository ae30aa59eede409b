// The export files of the catalogues (a DLP dictionary, DLP administrator
// lists) and of the settings export: standalone SQLite files named in the
// server's temp folder, marked by the one row of ORVExportDB (ExportType,
// ORVVersion), holding their data tables with the columns of "rizuvu.db".
//
// Every export starts with PrepareExportFile and ends a failure once its
// file exists with HandleExportFailedCases; a catalogue export runs the
// whole of WriteExportFile with its kind and a copy step. Every reader runs
// ImportPathUtf8 and CheckImportFile with the rules of its import, then
// reads the file's tables on the read-only connection the checks leave open.
#ifndef MIRELUND_POLSETT_EXPORTFILE_H
#define MIRELUND_POLSETT_EXPORTFILE_H

#include <platform/win32.h>

#include <cstdint>
#include <functional>
#include <string>

#include "polsett/frame/section_call.h"
#include "shared/dblog.h"

namespace polsett {

// Names a new export file: the server's temp folder, the prefix, the
// current FILETIME count in decimal and ".tmp". The namer claims the name by
// creating the file empty, so two exports never share a name, even within
// one clock tick. False (logged) for a null argument or a capacity of 0,
// without a temp folder, or when no name fits the capacity (in characters).
bool GetExportDBFilePath(WCHAR* pwszPath, const WCHAR* pcwszPrefix, WORD wCapacity);

// Where an export reads and writes once PrepareExportFile has named its
// file.
struct ExportTarget {
  std::u16string wstrConfigFolder;  // the configuration folder, as the server names it
  std::string strLive;              // the live database the export attaches (native UTF-8)
  std::string strFile;              // the new file, named and created empty (native UTF-8)
};

// The steps before an export writes, and how it reports their failures.
struct ExportPreparation {
  const WCHAR* pcwszPrefix;        // of the file name ("dicex", "exp", ...)
  const WCHAR* pcwszLiveFile;      // u"rizuvu.db" or u"hestoril.db"
  bool bOpenShared;                // the process-wide pair is opened first
  DWORD dwFolderError;             // no configuration folder, or a live path over MAX_PATH
  const char* pszLiveTooLong;      // logged for that path
  const char* pszLiveUtf8Failed;   // logged when the live path does not convert
  bool bEndLines;                  // "End" follows each failure line
};

// The common start of every export, logged under the call's site, once the
// export has refused a null pdwError ("NULL == pdwError."):
// - a null path, a capacity of 0 or no selection (bSelectionGiven false):
//   "NULL parameters received.", code 1;
// - the process-wide pair when asked ("OpenDatabase failed.", its code);
// - the live file's path in the configuration folder ("GetAdmnConConfigDir
//   failed." or the too-long line, dwFolderError; UTF-8, 15);
// - the new file named into the caller's buffer (a capacity over 65535
//   counts as 65535; "GetExportDBFilePath failed.", 1), which the namer
//   creates empty; its UTF-8 path ("UTF8 failed.", 15, the file deleted).
// True: the caller's buffer holds the path and target the rest.
bool PrepareExportFile(SectionCall& call, const ExportPreparation& prep, bool bSelectionGiven,
                       WCHAR* pwszPath, DWORD dwCapacity, ExportTarget& target);

// The clean-up of an export that fails once its file exists, logged under
// its own name: "rollback;" when the export's transaction is open, the file
// closed (CloseDatabase), then deleted when a path is given, and code 1 when
// pdwError is given. Nothing it meets on the way stops it; always TRUE.
BOOL HandleExportFailedCases(CppSQLite3DB* pFile, const WCHAR* pcwszPath, DWORD* pdwError,
                             bool bTransactionOpen);

// What one kind of catalogue export writes: one data table.
struct ExportFileKind {
  DWORD dwExportType;           // ORVExportDB.ExportType
  const WCHAR* pcwszPrefix;     // of the file name ("dicex")
  DWORD dwDataTableId;          // the data table, made with CreateGlobalTable
  const char* pszCreateFailed;  // logged when the data table cannot be made
};

// Copies the selected rows of the live table into the file's data table.
// The call's connection is the export file, with the live "rizuvu.db"
// attached as xyz; a failing statement throws.
using ExportCopy = std::function<void(SectionCall& call)>;

// The whole catalogue export, logged under site (the export's own name)
// from its "Entry." on: PrepareExportFile (folder and naming failures give
// 1, each failure line followed by "End"), then the file opened with
// foreign keys on, the marker row with the installed product version, the
// data table, "attach database %Q as xyz;", the copy and "detach xyz;". A
// data table that cannot be made leaves the file with its marker row (code
// of the table creator); a database error while writing logs "Export failed
// (Error -> %s)" and HandleExportFailedCases deletes the file (code 1).
// True, code 0, "Exit.": the caller's buffer holds the path.
bool WriteExportFile(const mirelund_log::Site& site, const ExportFileKind& kind,
                     bool bSelectionGiven, WCHAR* pwszPath, DWORD dwCapacity,
                     const ExportCopy& copy, DWORD* pdwError);

// The installed product version as the marker row stores it ("7.4");
// empty when it cannot be read.
std::string ProductVersionText();

// The path of a file to import as the native UTF-8 path SQLite opens;
// false, "UTF8 failed." and code 15 when it does not convert.
bool ImportPathUtf8(SectionCall& call, const WCHAR* pcwszPath, std::string& strPath);

// How a reader weighs the version a file names.
enum class VersionRules : uint8_t {
  // Catalogue readers: a file must name its version (16 without a column
  // or a value); "FILE from ORV %s Version." and the lower- or higher-version
  // line are logged, and what a newer file means is the importer's choice.
  Catalogue,
  // Settings readers: a file that names no version is "5.0"; "ORV
  // version(%s) & File from version (%s)." is logged (level 8), and a newer
  // file is refused with pszNewerRefused and 16.
  Settings,
};

// The checks of one reader. Every reader opens the file read-only (a
// missing file is never created), tests its marker table and its type, and
// reads and compares the version; the rest it chooses here.
struct ImportCheckRules {
  DWORD dwExportType;
  VersionRules eVersions = VersionRules::Catalogue;
  // An existence test before the open: -1 none, else the _waccess mode (0
  // exists, 6 readable and writable); a failure logs "DB file does not
  // exist: %s" with the path and gives 1.
  int nAccessMode = -1;
  // The marker table tested with IsTableExists ("TABLE_NAME_ORVEXPORT_DB
  // table is not exist.") instead of hasTable ("ORVExportDB does not
  // exists"); 4 either way.
  bool bMarkerByTableExists = false;
  // ORVVersion tested with IsColumnExists before it is read; without the
  // test a file that lacks the column fails the read (a database error).
  bool bTestVersionColumn = true;
  const char* pszNewerRefused = "Importing higher to lower version is not allowed.";
};

// The versions a reader compared, as numbers (CompareProductVersions).
struct ImportVersions {
  std::string strFile;     // ORVExportDB.ORVVersion (at most 259 characters), or "5.0"
  std::string strProduct;  // the installed product's
  bool bFileNewer = false;
  bool bFileOlder = false;
  // The file comes from before "7.0": its stored passwords are plain text,
  // which the importer encrypts (from "7.0" on they are copied as they are).
  bool bPasswordsPlain = false;
};

// Opens the file read-only into the call's connection with foreign keys on
// and checks it by the reader's rules:
//   no access (when tested)   "DB file does not exist: %s"         1
//   not a regular file (a FIFO, a folder, a device)
//                             "Import file is not a regular file:
//                             %s"                                   1
//   "rizuvu.db" or "hestoril.db", by any name or link
//                             "Import file is a database of this
//                             server: %s"                           1
//   the path names another file by the time SQLite opens it
//                             "Import file changed while it was
//                             opened: %s"                           1
//   a path longer than SQLite takes, which no short name reaches
//                             "Import file path is too long for the
//                             database engine (%d bytes at most):
//                             %s"                                   1
//   cannot be opened, or in WAL mode
//                             the open's message, then the marker
//                             line                                  4
//   no ORVExportDB            the marker line (see the rules)       4
//   no marker row             "Export Type not found"               11
//   another ExportType        "Export Type mismatch"                1
//   catalogue rules: no ORVVersion column / value
//                             "ORVEXPORT_DB_COL_ORVVERSION column
//                             is not exist." / "ORV version not
//                             found"                                16
//   settings rules: a newer file
//                             pszNewerRefused                       16
// A failed check closes the file, sets its code and gives false; passed,
// the file stays open for the reader. Database errors throw, for the
// reader's catch.
bool CheckImportFile(SectionCall& call, const std::string& strPath, const ImportCheckRules& rules,
                     ImportVersions& versions);
// The first of those checks alone, for a reader that weighs the marker row
// its own way: the file opened to be read only (never created) into the call's
// connection with foreign keys on, and its marker table tested by the
// reader's rule; false with 4 and the marker line (a file in WAL mode
// among them, which is not read), or with 1 when the path names no regular
// file (a FIFO: looked at without opening it to read) or names "rizuvu.db"
// or "hestoril.db" by any name or link, or names another file by the time
// SQLite opens it. The connection reads the caller's file where it lies,
// under the file's own locks (CppSQLite3DB::openImportFile); a reader that
// writes the file attaches it (CppSQLite3DB::attachTo) and changes it in
// place, in its own transaction, where its journal can lie beside it, else
// changes a snapshot of it (CppSQLite3DB::snapshotTo). A path longer than
// SQLite takes is read through a short name (1 with its line where none
// can be made).
bool OpenMarkedFile(SectionCall& call, const std::string& strPath, const ImportCheckRules& rules);

// Closes an export file on a failure path: a close that fails too must not
// replace the failure being reported.
void CloseExportFile(CppSQLite3DB& file) noexcept;

}  // namespace polsett

#endif
