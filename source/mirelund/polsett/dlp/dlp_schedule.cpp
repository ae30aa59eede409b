/*
 * Reads and writes the scheduled DLP scan settings of one policy. The main row of
 * ScheduleDlpScanSettings holds the common schedule columns plus the scan options. The paths,
 * exclusions and each selection are kept in tables of their own, keyed by PolicyId. The get fills
 * the caller's record from the main row, empties its lists, then reads each list in turn. The set
 * works on the caller's connection, writing the main row, then the paths, then the selections, and
 * stops at the first failure.
 */
#include "polsett/dlp/dlp_schedule.h"

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/dlp/dlp_cdata.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/dlp/dlp_selection_lists.h"
#include "polsett/sections/schedule_common.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

using namespace polsett;

namespace {

// Both select statements are the same; the update binds PolicyId last and the insert binds it
// first, and SystemTime is the one 64-bit value (%lld).
constexpr MainTable kMain = {
    "ScheduleDlpScanSettings",
    "select * from ScheduleDlpScanSettings where PolicyId=%d;",
    "select * from ScheduleDlpScanSettings where PolicyId=%d;",
    "update ScheduleDlpScanSettings set ScheduleScan=%d,SchdFrequency=%d,SchdWeekday=%d,SchdDate=%d,"
    "SchdStartHrs=%d,SchdStartMin=%d,SchdRepeatScan=%d,SchdRepeatHrs=%d,SchdRepeatDays=%d,"
    "OfflineNotification=%d,ScanMode=%d,MatchWholeWord=%d,MatchCase=%d,ScanPriority=%d,"
    "SkipOption=%d,ValidityMins=%d,SystemTime=%lld where PolicyId=%d;",
    "insert into ScheduleDlpScanSettings (PolicyId,ScheduleScan,SchdFrequency,SchdWeekday,SchdDate,"
    "SchdStartHrs,SchdStartMin,SchdRepeatScan,SchdRepeatHrs,SchdRepeatDays,OfflineNotification,"
    "ScanMode,MatchWholeWord,MatchCase,ScanPriority,SkipOption,ValidityMins,SystemTime ) values "
    "(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %lld);",
};

// The scan options, which kLayout appends to the common schedule columns; their order matches the
// tail of kMain's update and insert.
const FieldColumn kScanColumns[] = {
    POLSETT_FIELD(SCHD_DLP_SCAN_SETTINGS, ScanMode),
    POLSETT_FIELD(SCHD_DLP_SCAN_SETTINGS, MatchWholeWord),
    POLSETT_FIELD(SCHD_DLP_SCAN_SETTINGS, MatchCase),
    POLSETT_FIELD(SCHD_DLP_SCAN_SETTINGS, ScanPriority),
};

// Shared by the read, the write and the stored-table listing, so all three see the same columns.
const ScheduleLayout kLayout = {SchdNaming::Daily, kScanColumns};

// In DlpSchdScanPath the path is in a column named Path.
const FieldColumn kScanPathColumns[] = {
    POLSETT_FIELD(DLP_SCAN_PATH, ExcludeInclude),
    POLSETT_FIELD(DLP_SCAN_PATH, Path),
};

// The same struct as the scan paths, but this table keeps the path in a column named Exclusion,
// matching the insert in Exclusions.
const FieldColumn kExclusionColumns[] = {
    POLSETT_FIELD(DLP_SCAN_PATH, ExcludeInclude),
    POLSETT_COLUMN(DLP_SCAN_PATH, Path, "Exclusion"),
};

// The insert binds PolicyId, then the path quoted with %Q, then ExcludeInclude; the select and
// insert take only PolicyId from the trailing arguments.
FlatSelection ScanPaths(WORD wPolicyId) {
  return {"DlpSchdScanPath", "TABLE_NAME_DLP_SCHD_SCAN_PATH does not exist.",
          "select * from DlpSchdScanPath where PolicyId=%d;",
          "insert into DlpSchdScanPath (PolicyId,Path,ExcludeInclude ) values (%d, %Q, %d);",
          {wPolicyId}};
}

FlatSelection Exclusions(WORD wPolicyId) {
  return {"DlpSchdExclusions", "TABLE_NAME_DLP_SCHD_EXCLUSIONS does not exist.",
          "select * from DlpSchdExclusions where PolicyId=%d;",
          "insert into DlpSchdExclusions (PolicyId,Exclusion,ExcludeInclude ) values (%d, %Q, %d);",
          {wPolicyId}};
}

// Joins the global file type catalogue with the policy's DlpSchdFileTypeSettings rows, giving
// status 1 for a selected type and 0 otherwise; the group by keeps one row per file type.
FlatSelection FileTypes(WORD wPolicyId) {
  return {"DlpScanGlobalFileTypes", "TABLE_NAME_DLP_SCAN_GLOBAL_FILE_TYPES does not exist.",
          "select FileTypeId,FileTypeName, status from (select *, CASE WHEN SltdFileTypes.FileTypeId "
          "IS NOT NULL THEN 1 ELSE 0 END AS status from DlpScanGlobalFileTypes AS fileTypes LEFT JOIN "
          "(select * from DlpSchdFileTypeSettings where PolicyId=%d) AS SltdFileTypes ON "
          "fileTypes.FileTypeId= SltdFileTypes.FileTypeId) group by FileTypeId;",
          "insert into DlpSchdFileTypeSettings (PolicyId,FileTypeId ) values (%d, %lu);",
          {wPolicyId}};
}

// Unlike the file types, the first member names the policy's own table, not the catalogue; the
// join still reads every dictionary from DlpGlobalDictionary with its status.
FlatSelection Dictionaries(WORD wPolicyId) {
  return {"DlpSchdDictionarySettings", "TABLE_NAME_DLP_SCHD_DICTIONARY_SETTINGS does not exist.",
          "select DictionaryId,DictionaryName,Keywords,KeywordCount, status from (select *, CASE WHEN "
          "SltdDict.DictionaryId IS NOT NULL THEN 1 ELSE 0 END AS status from DlpGlobalDictionary AS "
          "dict LEFT JOIN (select * from DlpSchdDictionarySettings where PolicyId=%d) AS SltdDict ON "
          "dict.DictionaryId= SltdDict.DictionaryId);",
          "insert into DlpSchdDictionarySettings (PolicyId,DictionaryId ) values (%d, %lu);",
          {wPolicyId}};
}

// The scan selects sub-categories and countries only.
CDataSelection ConfData(WORD wPolicyId) {
  // The category level has null statements, so only the sub-category and country levels are read
  // and stored; the sub-category query is run per category through its %lu CategoryId.
  return {
      {nullptr, nullptr, {}},
      {"select SubCatId,SubCatName, status from (select *, CASE WHEN tSltdSubCat.SubCatId IS NOT "
       "NULL THEN 1 ELSE 0 END AS status from DlpGlobalCDataSubCat AS tSubCat LEFT JOIN (select * "
       "from DlpSchdCDataSubCatSettings where PolicyId=%d) AS tSltdSubCat ON tSubCat.SubCatId= "
       "tSltdSubCat.SubCatId where tSubCat.CategoryId=%lu);",
       "insert into DlpSchdCDataSubCatSettings (PolicyId,SubCatId ) values (%d, %lu);",
       {wPolicyId}},
      {"select SubCatId,CountryId from DlpSchdCDataCountrySettings where PolicyId=%d;",
       "insert into DlpSchdCDataCountrySettings (PolicyId,SubCatId,CountryId ) values (%d, %lu, "
       "%lu);",
       {wPolicyId}},
  };
}

// Cleared by PolicyId, or created when missing, just before the scan paths are stored.
constexpr SelectionTable kScanPathTable = {"DlpSchdScanPath", POLSETT_TABLE_ID_DLP_SCHD_SCAN_PATH,
                                           "delete from DlpSchdScanPath where PolicyId =%d;"};
// Cleared by PolicyId just before the exclusions are stored, after the scan paths have been
// written.
constexpr SelectionTable kExclusionTable = {"DlpSchdExclusions",
                                            POLSETT_TABLE_ID_DLP_SCHD_EXCLUSIONS,
                                            "delete from DlpSchdExclusions where PolicyId =%d;"};
// Passed to WriteScanFileTypeSelection so the policy's old file type rows are deleted before the
// new ones go in.
constexpr SelectionTable kFileTypeTable = {
    "DlpSchdFileTypeSettings", POLSETT_TABLE_ID_DLP_SCHD_FILE_TYPE_SETTINGS,
    "delete from DlpSchdFileTypeSettings where PolicyId =%d;"};
// Passed to WriteDictionarySelection for the same reason, clearing the policy's old dictionary
// rows.
constexpr SelectionTable kDictionaryTable = {
    "DlpSchdDictionarySettings", POLSETT_TABLE_ID_DLP_SCHD_DICTIONARY_SETTINGS,
    "delete from DlpSchdDictionarySettings where PolicyId =%d;"};
// Children first.
constexpr SelectionTable kCountryTable = {
    "DlpSchdCDataCountrySettings", POLSETT_TABLE_ID_DLP_SCHD_CDATA_COUNTRY_SETTINGS,
    "delete from DlpSchdCDataCountrySettings where PolicyId =%d;"};
// Listed after the countries table in WriteSelections, so countries are cleared before
// sub-categories.
constexpr SelectionTable kSubCategoryTable = {
    "DlpSchdCDataSubCatSettings", POLSETT_TABLE_ID_DLP_SCHD_CDATA_SUBCAT_SETTINGS,
    "delete from DlpSchdCDataSubCatSettings where PolicyId =%d;"};

// Empties every list of the record so the reads below start from nothing, even when the caller
// passes a record that already holds entries.
void ClearLists(SCHD_DLP_SCAN_SETTINGS& settings) {
  settings.vtScanPaths.clear();
  settings.vtExclusions.clear();
  settings.vtFileTypes.clear();
  settings.vtCDataCategories.clear();
  settings.vtDictionaries.clear();
}

// Reads the lists in a fixed order and stops at the first failure, leaving the lists read so far
// filled.
bool ReadLists(SectionCall& call, WORD wPolicyId, SCHD_DLP_SCAN_SETTINGS& settings) {
  call.Log(DBLOG_INFO, "Getting DLP Scan path list.");
  if (!ReadFlatSelection(call, ScanPaths(wPolicyId), kScanPathColumns, settings.vtScanPaths))
    return false;
  call.Log(DBLOG_INFO, "Getting DLP Exclusions.");
  if (!ReadFlatSelection(call, Exclusions(wPolicyId), kExclusionColumns, settings.vtExclusions))
    return false;
  call.Log(DBLOG_INFO, "Getting DLP Scan File Type list.");
  if (!ReadScanFileTypes(call, FileTypes(wPolicyId), settings.vtFileTypes)) return false;
  call.Log(DBLOG_INFO, "Getting DLP Scan dictionary list.");
  if (!ReadDictionaries(call, Dictionaries(wPolicyId), settings.vtDictionaries)) return false;
  call.Log(DBLOG_INFO, "Getting DLP scan conf data list.");
  return ReadCDataTree(call, ConfData(wPolicyId), settings.vtCDataCategories);
}

// Each list's table is cleared, or created, right before its own inserts, so a failed clear of the
// exclusions leaves the new scan paths already stored.
bool WritePaths(SectionCall& call, WORD wPolicyId, const SCHD_DLP_SCAN_SETTINGS& settings) {
  call.Log(DBLOG_INFO, "saving DLP scan Paths.");
  if (!ClearOrCreateSelection(call, kScanPathTable, wPolicyId)) return false;
  // Takes the insert from ScanPaths so the statement is defined in one place; the results of the
  // two StoreScanPaths calls are not checked.
  StoreScanPaths(call, ScanPaths(wPolicyId).pszInsert, {wPolicyId}, settings.vtScanPaths);
  call.Log(DBLOG_INFO, "saving DLP Exclusions.");
  if (!ClearOrCreateSelection(call, kExclusionTable, wPolicyId)) return false;
  StoreScanPaths(call, Exclusions(wPolicyId).pszInsert, {wPolicyId}, settings.vtExclusions);
  return true;
}

bool WriteSelections(SectionCall& call, WORD wPolicyId, const SCHD_DLP_SCAN_SETTINGS& settings) {
  // One owner flag, derived from the policy id, is shared by all three selection writes.
  const CatalogueOwner owner = PolicyOwner(wPolicyId);
  call.Log(DBLOG_INFO, "saving DLP file types settings.");
  // Here each selection has a table of its own to clear, passed in beside its statements.
  if (!WriteScanFileTypeSelection(call, owner, {kFileTypeTable}, FileTypes(wPolicyId),
                                  settings.vtFileTypes))
    return false;
  call.Log(DBLOG_INFO, "saving DLP Scan dictionary settings.");
  if (!WriteDictionarySelection(call, owner, {kDictionaryTable}, Dictionaries(wPolicyId),
                                settings.vtDictionaries))
    return false;
  call.Log(DBLOG_INFO, "saving DLP scan confidential data settings.");
  // Countries are listed before sub-categories, following the order the two tables are declared
  // in.
  return WriteCDataSelection(call, owner, {kCountryTable, kSubCategoryTable}, ConfData(wPolicyId),
                             settings.vtCDataCategories);
}

}  // namespace

// Reads the main row first; if that fails, the record's lists are neither emptied nor read.
BOOL GetScheduleDlpScanSetting(SCHD_DLP_SCAN_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError) {
  return RunReader(DBLOG_HERE, kQueryFirstNoBlank, pdwError, [&](SectionCall& call) {
    if (!ReadSchedule(call, kMain, wPolicyId, kLayout, pSettings)) return false;
    ClearLists(*pSettings);
    return ReadLists(call, wPolicyId, *pSettings);
  });
}

// Runs on the caller's connection and opens no transaction here; the && chain stops at the first
// write that fails.
BOOL SetScheduleDlpScanSetting(CppSQLite3DB* pDB, const SCHD_DLP_SCAN_SETTINGS* pSettings,
                               WORD wPolicyId, DWORD* pdwError) {
  return RunWriter(DBLOG_HERE, kOneLine, pDB, pdwError, [&](SectionCall& call) {
    return WriteSchedule(call, kMain, wPolicyId, kLayout, pSettings) &&
           WritePaths(call, wPolicyId, *pSettings) && WriteSelections(call, wPolicyId, *pSettings);
  });
}

// Lists every table this section writes; the four selection tables share the columns that
// SelectionColumns returns.
polsett::StoredTables polsett::DlpScheduleStoredTables() {
  return {ScheduleStoredTable(kMain.pszName, kLayout),
          {kScanPathTable.pszName, {kScanPathColumns}},
          {kExclusionTable.pszName, {kExclusionColumns}},
          {kFileTypeTable.pszName, {SelectionColumns()}},
          {kDictionaryTable.pszName, {SelectionColumns()}},
          {kSubCategoryTable.pszName, {SelectionColumns()}},
          {kCountryTable.pszName, {SelectionColumns()}}};
}
