/*
 * Reads and writes one policy's file activity monitor section: the FAMSettings row, the shared
 * extension catalogue with the policy's drive choices, and the FAMExclusionPath list. The reader
 * fills the main row, then empties both lists and refills them from the catalogue and the
 * exclusion table. The writer stores the main row, brings the shared catalogue up to date, stores
 * the policy's selection against it and replaces the exclusion paths. Each chain stops at its
 * first failing step.
 */
#include "polsett/sections/fam_section.h"

#include <string>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/catalogues/fam_catalogue.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

using namespace polsett;

namespace {

constexpr MainTable kMain = {
    "FAMSettings",
    "select * from FAMSettings where PolicyId=%d;",
    "select PolicyId from FAMSettings where PolicyId=%d;",
    "update FAMSettings set FileActMonitor=%d,SelectedDrives=%d,EvtForRemovableDrives=%d,"
    "EvtForNetworkDrives=%d,EvtForLocalDrives=%d,MntrAllFiles=%d,FilesWithoutExtensions=%d where "
    "PolicyId=%d;",
    "insert into FAMSettings (PolicyId,FileActMonitor,SelectedDrives,EvtForRemovableDrives,"
    "EvtForNetworkDrives,EvtForLocalDrives,MntrAllFiles,FilesWithoutExtensions ) values (%d, %d, "
    "%d, %d, %d, %d, %d, %d);",
};

// These seven values follow the same order as kMain's update and insert placeholders after
// PolicyId.
const FieldColumn kColumns[] = {
    POLSETT_FIELD(FAM_SETTINGS, FileActMonitor),
    POLSETT_FIELD(FAM_SETTINGS, SelectedDrives),
    POLSETT_FIELD(FAM_SETTINGS, EvtForRemovableDrives),
    POLSETT_FIELD(FAM_SETTINGS, EvtForNetworkDrives),
    POLSETT_FIELD(FAM_SETTINGS, EvtForLocalDrives),
    POLSETT_FIELD(FAM_SETTINGS, MntrAllFiles),
    POLSETT_FIELD(FAM_SETTINGS, FilesWithoutExtensions),
};

const FieldColumn kPathColumns[] = {ElementColumn<std::string>("Path")};

// The select fetches Path alone, matching the single element column. This entry gives no column
// for NULL skipping and no creation message.
const ListTable kExclusionPaths = {
    "FAMExclusionPath", POLSETT_TABLE_ID_FAM_EXCLUSION_PATH, TableTest::RowCount,
    "select Path from FAMExclusionPath where PolicyId=%d;",
    "insert into FAMExclusionPath (PolicyId,Path ) values (%d, %Q);",
};

bool ReadExclusionPaths(SectionCall& call, WORD wPolicyId, std::vector<std::string>& vtPaths) {
  // Only the table's presence is tested here (HasTable, not RowCount). A missing table is logged
  // at error level but leaves the paths empty and succeeds.
  if (!ReaderFindsTable(call, TableTest::HasTable, kExclusionPaths.pszName)) {
    call.Log(DBLOG_ERROR, "Table TABLE_NAME_FAM_EXCLUSION_PATH does not exists");
    return true;
  }
  CppSQLite3Table tbl = call.Load(kExclusionPaths.pszSelect, {wPolicyId});
  // A policy without paths is not a failure; its list simply stays empty.
  if (tbl.numRows() == 0) {
    call.Log(DBLOG_ERROR, "No record found (Path Exclusion) for policy id = %d.", wPolicyId);
    return true;
  }
  // The table already loaded is passed on, so the select runs only once.
  return ReadRows(call, kExclusionPaths.pszName, tbl, kPathColumns, vtPaths);
}

}  // namespace

BOOL GetFAMSettings(FAM_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError) {
  return RunReader(DBLOG_HERE, kQueryFirst, pdwError, [&](SectionCall& call) {
    if (!ReadMainRow(call, kMain, wPolicyId, {{kColumns, pSettings}})) return false;
    // The lists are cleared only after the main row is read, so when that row is missing the
    // caller's lists stay as they were. Otherwise the lists end up holding only what this call
    // reads.
    pSettings->vtCategories.clear();
    pSettings->vtExclusionPaths.clear();
    return ReadFamCatalogue(call, wPolicyId, pSettings->vtCategories) &&
           ReadExclusionPaths(call, wPolicyId, pSettings->vtExclusionPaths);
  });
}

BOOL SetFAMSettings(CppSQLite3DB* pDB, const FAM_SETTINGS* pSettings, WORD wPolicyId,
                    DWORD* pdwError) {
  return RunWriter(DBLOG_HERE, kOneLine, pDB, pdwError, [&](SectionCall& call) {
    // The shared catalogue is updated before the policy's drive selection is stored against it.
    // The exclusion paths come last.
    return WriteMainRow(call, kMain, wPolicyId, {{kColumns, pSettings}}) &&
           EnsureFamCatalogue(call, wPolicyId, pSettings->vtCategories) &&
           StoreFamSelection(call, wPolicyId, pSettings->vtCategories) &&
           WriteList(call, kExclusionPaths, wPolicyId, kPathColumns, pSettings->vtExclusionPaths);
  });
}

polsett::StoredTables polsett::FamStoredTables() {
  // Only the main table and the exclusion table are listed; the shared catalogue tables are not.
  return {{kMain.pszName, {kColumns}}, {kExclusionPaths.pszName, {kPathColumns}}};
}
