/*
 * Helpers for the catalogue tests. They locate and create the temp folder under the test server
 * root, turn wide paths into native ones, and count temp files by name prefix. They also build
 * SQLite export files whose ORVExportDB marker table is shaped by a MarkerSpec.
 */
#include "catalogue_test_util.h"

#include "installation_env.h"

namespace catalogue_test {

fs::path TempFolder() {
  const fs::path folder = mirelund_test::ServerEnvironment::Root() / "temp";
  // create_directories makes any missing parent folders and does nothing when the folder already
  // exists.
  fs::create_directories(folder);
  return folder;
}

fs::path NativePath(const std::u16string& wstrPath) { return fs::path(plat::NativePath(wstrPath)); }

int FilesWithPrefix(const std::string& strPrefix) {
  int nFiles = 0;
  for (const auto& entry : fs::directory_iterator(TempFolder()))
    if (entry.path().filename().string().rfind(strPrefix, 0) == 0) ++nFiles;
  return nFiles;
}

void MakeExportFile(const fs::path& path, const MarkerSpec& marker) {
  // Removing the file first makes open start a fresh database. A missing file is not an error for
  // fs::remove.
  fs::remove(path);
  CppSQLite3DB db;
  db.open(path.c_str());
  // Without a type the file stays an empty database with no marker table.
  if (!marker.nType) return;
  db.runStatement(marker.bVersionColumn
                      ? "create table ORVExportDB (ExportType integer PRIMARY KEY NOT NULL,"
                        "ORVVersion varchar );"
                      : "create table ORVExportDB (ExportType integer PRIMARY KEY NOT NULL );");
  // With bRow false the marker table exists but holds no row.
  if (!marker.bRow) return;
  CppSQLite3FormatBuffer sql;
  // %Q quotes the version text and writes SQL NULL for a null pszVersion.
  db.runStatement(marker.bVersionColumn
                      ? sql.format("insert into ORVExportDB values (%d, %Q);", *marker.nType,
                                   marker.pszVersion)
                      : sql.format("insert into ORVExportDB values (%d);", *marker.nType));
}

}  // namespace catalogue_test
