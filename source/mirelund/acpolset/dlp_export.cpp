// The DLP scan settings: on demand (export 124) and scheduled (export 125).
#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "grppol/grppol.h"
#include "shared/exportguard.h"

using polsett::SectionCall;

namespace {

using acpolset::Copy;
using acpolset::ExportTable;
using acpolset::Rows;

// These are shorthands for schema tables: Whole copies every row, OfPolicy only the rows of
// ExportSelection::dwPolicyId, and OnDemand only the rows with SettType 1.
constexpr ExportTable Whole(DWORD dwTableId) { return Copy(dwTableId, Rows::Whole); }
constexpr ExportTable OfPolicy(DWORD dwTableId) { return Copy(dwTableId, Rows::OnePolicy); }
constexpr ExportTable OnDemand(DWORD dwTableId) { return Copy(dwTableId, Rows::OnDemand); }

constexpr const char kTransferScan[] = "Transfer DLP Scan Settings";

// With no creation list, the tables are also made in this order. The progress line is logged once,
// before the first catalogue.
constexpr ExportTable kOnDemandTables[] = {
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY).Progress(kTransferScan),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_CAT),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_SUBCAT),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY_MAP),
    Whole(GLOBAL_TABLE_ID_DLP_SCAN_GLOBAL_FILE_TYPES),
    OnDemand(POLSETT_TABLE_ID_DLP_OD_SETTINGS),
    OnDemand(POLSETT_TABLE_ID_DLP_OD_STRING_IDS),
    OnDemand(POLSETT_TABLE_ID_DLP_OD_SETTINGS_IDS),
    OnDemand(POLSETT_TABLE_ID_DLP_OD_CDATA_COUNTRY_SETTINGS),
};

// The policy row comes first, using its own statement, whose %d receives the policy id through
// Rows::OnePolicy. The DLP catalogues and the policy's scheduled scan tables follow it.
constexpr ExportTable kScheduleTables[] = {
    Copy(acpolset::PolicyTable(), Rows::OnePolicy)
        .WithStatement("insert into policy select * from xyz.policy where PolicyId =%d;")
        .Progress("Transfer Policy"),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY).Progress(kTransferScan),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_CAT),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_SUBCAT),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY),
    Whole(GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY_MAP),
    Whole(GLOBAL_TABLE_ID_DLP_SCAN_GLOBAL_FILE_TYPES),
    OfPolicy(POLSETT_TABLE_ID_SCHEDULE_DLPSCAN_SETTINGS),
    OfPolicy(POLSETT_TABLE_ID_DLP_SCHD_SCAN_PATH),
    OfPolicy(POLSETT_TABLE_ID_DLP_SCHD_EXCLUSIONS),
    OfPolicy(POLSETT_TABLE_ID_DLP_SCHD_FILE_TYPE_SETTINGS),
    OfPolicy(POLSETT_TABLE_ID_DLP_SCHD_DICTIONARY_SETTINGS),
    OfPolicy(POLSETT_TABLE_ID_DLP_SCHD_CDATA_SUBCAT_SETTINGS),
    OfPolicy(POLSETT_TABLE_ID_DLP_SCHD_CDATA_COUNTRY_SETTINGS),
};

// Both DLP exports: their tables in one transaction.
bool ExportDlpScan(SectionCall& call, DWORD dwExportType, acpolset::Span<ExportTable> tables,
                   WORD wPolicyId, WCHAR* pwszExportFile, DWORD dwCapacity, DWORD* pdwError) {
  using namespace acpolset;
  // A null pdwError is refused here, before any file exists. PrepareExportFile then checks the
  // other arguments and stores the new file's path in pwszExportFile.
  if (!StartExport(call, pdwError, true)) return false;
  polsett::ExportTarget target;
  if (!polsett::PrepareExportFile(call, RizuvuPreparation(dwExportType, true), true, pwszExportFile,
                                  dwCapacity, target))
    return false;
  ExportSelection selection;
  selection.dwPolicyId = wPolicyId;
  // No creation list is given, so the tables are made in copy order, inside one transaction; the
  // progress lines are logged at error level.
  ExportFileSpec spec(dwExportType, {}, tables, true);
  spec.dwProgressLevel = DBLOG_ERROR;
  return FillExportFile(call, target, pwszExportFile, spec, selection);
}

bool ExportOnDemand(const mirelund_log::Site& site, WCHAR* pwszExportFile, DWORD dwCapacity,
                    DWORD* pdwError) {
  // SectionCall holds a pointer to this connection, so the connection is declared first and
  // outlives the call.
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  // Policy id 0 goes unused here: no on-demand table selects rows by policy.
  return ExportDlpScan(call, acpolset::EXPORT_TYPE_DLP_ON_DEMAND, kOnDemandTables, 0,
                       pwszExportFile, dwCapacity, pdwError);
}

bool ExportSchedule(const mirelund_log::Site& site, WORD wPolicyId, WCHAR* pwszExportFile,
                    DWORD dwCapacity, DWORD* pdwError) {
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  return ExportDlpScan(call, acpolset::EXPORT_TYPE_DLP_SCHEDULE, kScheduleTables, wPolicyId,
                       pwszExportFile, dwCapacity, pdwError);
}

}  // namespace

bool WINAPI DBExportDLPOnDemandSettings(WCHAR* pwszExportFile, DWORD dwCapacity, DWORD* pdwError) {
  // The log site is taken in the exported function and passed down, so every line of the export
  // carries it.
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError,
                       [&] { return ExportOnDemand(site, pwszExportFile, dwCapacity, pdwError); });
}

bool WINAPI DBExportDLPScheduleSettings(WORD wPolicyId, WCHAR* pwszExportFile, DWORD dwCapacity,
                                        DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return ExportSchedule(site, wPolicyId, pwszExportFile, dwCapacity, pdwError);
  });
}
