/*
 * Reads and writes one policy's pm_settings row through the shared section frame. kMain holds the
 * table's statements, and kColumns maps the record's six fields onto their placeholders in order.
 * The reader runs without a caller connection; the writer runs on the caller's connection. Both
 * log a caught database exception in the same two-line style. PatchStoredTables reports the same
 * column list for the table.
 */
#include "polsett/sections/patch_section.h"

#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

namespace {

// The second select is the same as the first, where the scan and schedule tables read only
// PolicyId. The update takes the fields in kColumns order with PolicyId last, and the insert takes
// PolicyId first.
constexpr polsett::MainTable kMain = {
    "pm_settings",
    "select * from pm_settings where PolicyId=%d;",
    "select * from pm_settings where PolicyId=%d;",
    "update pm_settings set enable_pms=%d,pm_server_guid=%Q,pm_server=%Q,port=%lu,ssl_enable=%d,"
    "use_ms_pmserver_for_roaming=%d where PolicyId=%d;",
    "insert into pm_settings (PolicyId,enable_pms,pm_server_guid,pm_server,port,ssl_enable,"
    "use_ms_pmserver_for_roaming ) values (%d, %d, %Q, %Q, %lu, %d, %d);",
};

// The order must match both statements' placeholders: enable_pms, the two %Q texts, port as %lu,
// then the two flags.
const FieldColumn kColumns[] = {
    POLSETT_FIELD(PATCH_MANAGEMENT_SETTINGS, enable_pms),
    POLSETT_FIELD(PATCH_MANAGEMENT_SETTINGS, pm_server_guid),
    POLSETT_FIELD(PATCH_MANAGEMENT_SETTINGS, pm_server),
    POLSETT_FIELD(PATCH_MANAGEMENT_SETTINGS, port),
    POLSETT_FIELD(PATCH_MANAGEMENT_SETTINGS, ssl_enable),
    POLSETT_FIELD(PATCH_MANAGEMENT_SETTINGS, use_ms_pmserver_for_roaming),
};

// Shared by the reader and the writer, so both log a caught exception in one form at error level.
constexpr polsett::CatchStyle kCatch = polsett::TwoLine(DBLOG_ERROR);

}  // namespace

BOOL GetPatchManagementSetting(PATCH_MANAGEMENT_SETTINGS* pRecord, WORD wPolicyId,
                               DWORD* pdwError) {
  return polsett::RunReader(DBLOG_HERE, kCatch, pdwError, [&](polsett::SectionCall& call) {
    // A single block sends all six columns into *pRecord; when the policy has no row, ReadMainRow
    // fails.
    return polsett::ReadMainRow(call, kMain, wPolicyId, {{kColumns, pRecord}});
  });
}

BOOL SetPatchManagementSetting(CppSQLite3DB* pDB, const PATCH_MANAGEMENT_SETTINGS* pRecord,
                               WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, kCatch, pDB, pdwError, [&](polsett::SectionCall& call) {
    return polsett::WriteMainRow(call, kMain, wPolicyId, {{kColumns, pRecord}});
  });
}

// Only pm_settings is reported, because this section has no list table.
polsett::StoredTables polsett::PatchStoredTables() {
  return {{kMain.pszName, {kColumns}}};
}
