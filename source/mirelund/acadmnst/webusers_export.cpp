// The web-console users into an export file (export 113).
#include "acadmnst/tables.h"
#include "acadmnst/acadmnst.h"
#include "acpolset/acpolset.h"
#include "shared/exportguard.h"

using polsett::SectionCall;

namespace {

// The export makes its file through the shared policy-settings steps: start the call, prepare the
// target path, then fill the file from the table list and the export spec.
bool ExportUsers(const mirelund_log::Site& site, WCHAR* pwszExportFile, DWORD dwCapacity,
                 DWORD* pdwError) {
  using namespace acpolset;
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  if (!StartExport(call, pdwError, false)) return false;
  const polsett::ExportPreparation prep = {ExportTypePrefix(EXPORT_TYPE_WEBCON_USERS),
                                           u"hestoril.db",
                                           false,
                                           ERR_MIRELUND_DB_OPEN,
                                           "StringCchCatW failed for hestoril.db.",
                                           "Rizuvu.db UTF8 failed.",
                                           false};
  polsett::ExportTarget target;
  if (!polsett::PrepareExportFile(call, prep, true, pwszExportFile, dwCapacity, target))
    return false;
  // The layout of "hestoril.db" itself, so the rows copy column for column.
  const char* pszCreate = FindAdminSettTable(TABLE_ID_WEBCON_USERS)->pszCreateSql;
  call.Log(DBLOG_DEBUG, "Export User query: %s", pszCreate);
  // Rows are copied from the xyz schema into the new table. Rows whose UserType equals the number
  // filled in for %d are left out.
  const ExportTable tables[] = {
      Copy(CreateText("WebConUsers", pszCreate), Rows::ExcludingZero)
          .WithStatement("insert into WebConUsers select * from xyz.WebConUsers where UserType "
                         "!= %d;")};
  ExportFileSpec spec(EXPORT_TYPE_WEBCON_USERS, {}, tables, false);
  // Each export file records its export type and version in ORVExportDB.
  spec.pszMarkerInsert = "insert into ORVExportDB (ExportType, ORVVersion ) values (%d, %Q);";
  ExportSelection selection;
  return FillExportFile(call, target, pwszExportFile, spec, selection);
}

}  // namespace

// The log site is taken at this entry point, and the whole export runs under GuardedExport with
// this function's name.
bool WINAPI DBExportWebConUser(WCHAR* pwszExportFile, DWORD dwCapacity, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError,
                       [&] { return ExportUsers(site, pwszExportFile, dwCapacity, pdwError); });
}
