// The export files of the catalogues (a DLP dictionary, DLP administrator
// lists) and of the settings export: standalone SQLite files named in the
// server's temp folder, marked by the one row of ORVExportDB (ExportType,
// ORVVersion), holding their data tables with the columns of "rizuvu.db".
//
// An export runs WriteExportFile with its kind and a copy step; an import
// runs ImportPathUtf8 and CheckImportFile, then reads the file's tables on
// the read-only connection the checks leave open.
#ifndef MIRELUND_POLSETT_EXPORTFILE_H
#define MIRELUND_POLSETT_EXPORTFILE_H

#include <platform/win32.h>

#include <functional>
#include <string>

#include "polsett/section_call.h"
#include "shared/dblog.h"

namespace polsett {

// Names a new export file: the server's temp folder, the prefix, the
// current FILETIME count in decimal and ".tmp". The namer claims the name by
// creating the file empty, so two exports never share a name, even within
// one clock tick. False (logged) for a null argument or a capacity of 0,
// without a temp folder, or when no name fits the capacity (in characters).
bool GetExportDBFilePath(WCHAR* pwszPath, const WCHAR* pcwszPrefix, WORD wCapacity);

// What one kind of export writes.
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

// The whole export, logged under site (the export's own name) from its
// "Entry." on:
// - null pdwError: "NULL == pdwError.", false; null path, capacity 0 or no
//   selection (bSelectionGiven false): "NULL parameters received.", code 1;
// - the shared database pair is opened, the live file's path built, the new
//   file named into the caller's buffer (a capacity over 65535 counts as
//   65535) and opened with foreign keys on;
// - the marker row with the installed product version, the data table,
//   then "attach database %Q as xyz;", the copy and "detach xyz;".
// A data table that cannot be made leaves the file with its marker row
// (code of the table creator); a database error while writing logs "Export
// failed (Error -> %s)", deletes the file and gives code 1. Every other
// failure gives its code (1 where the step has none, 15 for a path that does
// not convert). True, code 0, "Exit.": the caller's buffer holds the path.
bool WriteExportFile(const mirelund_log::Site& site, const ExportFileKind& kind,
                     bool bSelectionGiven, WCHAR* pwszPath, DWORD dwCapacity,
                     const ExportCopy& copy, DWORD* pdwError);

// The path of a file to import as the native UTF-8 path SQLite opens;
// false, "UTF8 failed." and code 15 when it does not convert.
bool ImportPathUtf8(SectionCall& call, const WCHAR* pcwszPath, std::string& strPath);

// The versions an import compared.
struct ImportVersions {
  std::string strFile;     // ORVExportDB.ORVVersion (at most 259 characters)
  std::string strProduct;  // the installed product's
  bool bFileNewer = false;
};

// Opens the file read-only into the call's connection (nothing is created
// or written) with foreign keys on, and checks it for dwExportType:
//   cannot be opened                  the open's message logged      4
//   no ORVExportDB                    "ORVExportDB does not exists"  4
//   no marker row                     "Export Type not found"        11
//   another ExportType                "Export Type mismatch"         1
//   no ORVVersion column / value      "ORVEXPORT_DB_COL_ORVVERSION
//                                     column is not exist." /
//                                     "ORV version not found"        16
// A failed check closes the file, sets its code and gives false. Passed,
// the versions are compared as numbers (CompareProductVersions) and logged
// as the lower- or higher-version import; what a newer file means is the
// importer's choice. Database errors throw, for the importer's catch.
bool CheckImportFile(SectionCall& call, const std::string& strPath, DWORD dwExportType,
                     ImportVersions& versions);

// Closes an export file on a failure path: a close that fails too must not
// replace the failure being reported.
void CloseExportFile(CppSQLite3DB& file) noexcept;

}  // namespace polsett

#endif
