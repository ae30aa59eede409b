/*
 * Reads and writes the on-demand DLP scan settings of one setting type. The main row lives in
 * DlpODSettings, and the scan paths and exclusions share DlpODStringIDs, told apart by SettingID.
 * The file type, dictionary and sub-category selections share DlpODSettingIDs, and the countries
 * go in DlpODCDataCountrySettings. The get opens its own connection, reads the main row and the
 * paths, makes sure DlpODSettingIDs exists for the joins, then reads the selections, and hands the
 * record out only when every step succeeds. The set opens its own connection, creates the main
 * table, then writes the main row, the lists and the selections inside one transaction that is
 * committed only when all three succeed.
 */
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/frame/columns.h"
#include "polsett/dlp/dlp_cdata.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/dlp/dlp_selection_lists.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using namespace polsett;

namespace {

// The SettingID of each list in DlpODStringIDs and DlpODSettingIDs.
constexpr DWORD kScanPathsId = 1;
// Exclusion rows share DlpODStringIDs with the scan paths (SettingID 1); ReadPaths splits the rows
// back into the two lists by this value.
constexpr DWORD kExclusionsId = 2;
// File types, dictionaries and sub-categories are all rows of DlpODSettingIDs, so this value and
// the two below keep the three selections of one setting type apart.
constexpr DWORD kFileTypesId = 3;
constexpr DWORD kDictionariesId = 4;
constexpr DWORD kSubCategoriesId = 5;

// The setting type plays the policy's part in the main row's statements.
constexpr MainTable kMain = {
    "DlpODSettings",
    "select * from DlpODSettings where SettType=%d;",
    "select * from DlpODSettings where SettType=%d;",
    "update DlpODSettings set ScanMode=%d,MatchWholeWord=%d,MatchCase=%d,ScanPriority=%d where "
    "SettType=%d;",
    "insert into DlpODSettings (SettType,ScanMode,MatchWholeWord,MatchCase,ScanPriority ) values "
    "(%d, %d, %d, %d, %d);",
};

// The options kept in the main row, in the same order as their fields appear in kMain's update and
// insert statements, where SettType is bound last in the update and first in the insert.
const FieldColumn kColumns[] = {
    POLSETT_FIELD(DLP_OD_SETTINGS, ScanMode),
    POLSETT_FIELD(DLP_OD_SETTINGS, MatchWholeWord),
    POLSETT_FIELD(DLP_OD_SETTINGS, MatchCase),
    POLSETT_FIELD(DLP_OD_SETTINGS, ScanPriority),
};

// A row of DlpODStringIDs: a path of the list its SettingID names.
struct StringIdRow {
  // Only 1 (scan paths) and 2 (exclusions) are used by ReadPaths; a row with any other value is
  // read and then dropped.
  DWORD SettingID = 0;
  // Filled from the ExcludeInclude and Value columns, so the stored text of a path is read from
  // Value.
  DLP_SCAN_PATH entry;
};

// Maps DlpODStringIDs columns onto StringIdRow; Path is taken from the column named Value, while
// SettingID keeps its own name.
const FieldColumn kStringIdColumns[] = {
    POLSETT_FIELD(StringIdRow, SettingID),
    POLSETT_COLUMN(StringIdRow, entry.ExcludeInclude, "ExcludeInclude"),
    POLSETT_COLUMN(StringIdRow, entry.Path, "Value"),
};

// Binds, in order, the setting type, the SettingID, the path quoted with %Q, and ExcludeInclude;
// StoreScanPaths is given the first two and adds the last two for each entry.
constexpr char kStringIdInsert[] =
    "insert into DlpODStringIDs (SettType,SettingID,Value,ExcludeInclude ) values (%d, %d, %Q, %d);";

// Holds both path lists of a type, so one delete by SettType clears scan paths and exclusions
// together.
constexpr SelectionTable kStringIds = {"DlpODStringIDs", POLSETT_TABLE_ID_DLP_OD_STRING_IDS,
                                       "delete from DlpODStringIDs where SettType =%d;"};
// Holds three selections per type, so this one delete by SettType clears file types, dictionaries
// and sub-categories at once; WriteLists does it before WriteSelections runs.
constexpr SelectionTable kSettingIds = {"DlpODSettingIDs", POLSETT_TABLE_ID_DLP_OD_SETTINGS_IDS,
                                        "delete from DlpODSettingIDs where SettType =%d;"};
// The only table WriteSelections asks WriteCDataSelection to clear, since the sub-categories were
// already cleared with DlpODSettingIDs.
constexpr SelectionTable kCountrySettings = {
    "DlpODCDataCountrySettings", POLSETT_TABLE_ID_DLP_OD_CDATA_COUNTRY_SETTINGS,
    "delete from DlpODCDataCountrySettings where SettType =%d;"};

// The flag is true only for setting type 0, the type that the header says may create and fill
// missing catalogues; the message is logged with the name of a table found missing.
CatalogueOwner TypeOwner(BYTE bySettType) {
  return {bySettType == 0, "%s table does not exist. So creating it."};
}

// Joins the global file type catalogue with this type's SettingID 3 rows: a catalogue id with a
// matching Value gets status 1, and any other id gets 0. The group by keeps one row per file type.
// The trailing arguments bind SettType and SettingID in the query and lead the insert, which adds
// the file type id.
FlatSelection FileTypes(BYTE bySettType) {
  return {"DlpScanGlobalFileTypes", "TABLE_NAME_DLP_SCAN_GLOBAL_FILE_TYPES does not exist.",
          "select FileTypeId,FileTypeName, status from (select *, CASE WHEN SltdFileTypes.Value IS "
          "NOT NULL THEN 1 ELSE 0 END AS status from DlpScanGlobalFileTypes AS fileTypes LEFT JOIN "
          "(select * from DlpODSettingIDs where SettType=%d AND SettingID=%d) AS SltdFileTypes ON "
          "fileTypes.FileTypeId= SltdFileTypes.Value) group by FileTypeId;",
          "insert into DlpODSettingIDs (SettType,SettingID,Value ) values (%d, %d, %lu);",
          {bySettType, kFileTypesId}};
}

// The same join against the dictionary catalogue with SettingID 4; for example, dictionaries 5 and
// 6 with only 6 stored for the type come back as 5 with status 0 and 6 with status 1.
FlatSelection Dictionaries(BYTE bySettType) {
  return {"DlpGlobalDictionary", "TABLE_NAME_DLP_GLOBAL_DICTIONARY does not exist.",
          "select DictionaryId,DictionaryName,Keywords,KeywordCount, status from (select *, CASE WHEN "
          "SltdDict.Value IS NOT NULL THEN 1 ELSE 0 END AS status from DlpGlobalDictionary AS dict "
          "LEFT JOIN (select * from DlpODSettingIDs where SettType=%d AND SettingID=%d) AS SltdDict "
          "ON dict.DictionaryId= SltdDict.Value);",
          "insert into DlpODSettingIDs (SettType,SettingID,Value ) values (%d, %d, %lu);",
          {bySettType, kDictionariesId}};
}

// The on-demand scan selects sub-categories and countries only.
CDataSelection ConfData(BYTE bySettType) {
  // The category level has null statements, so no per-category rows are read or stored. The
  // sub-category query is run per category through its %lu CategoryId and uses SettingID 5. The
  // countries are keyed by SettType alone, with the sub-category and country ids in each row.
  return {
      {nullptr, nullptr, {}},
      {"select SubCatId,SubCatName, status from (select *, CASE WHEN tSltdSubCat.Value IS NOT NULL "
       "THEN 1 ELSE 0 END AS status from DlpGlobalCDataSubCat AS tSubCat LEFT JOIN (select * from "
       "DlpODSettingIDs where SettType=%d AND SettingID=%d) AS tSltdSubCat ON tSubCat.SubCatId= "
       "tSltdSubCat.Value where tSubCat.CategoryId=%lu);",
       "insert into DlpODSettingIDs (SettType,SettingID,Value ) values (%d, %d, %lu);",
       {bySettType, kSubCategoriesId}},
      {"select SubCatId,CountryId from DlpODCDataCountrySettings where SettType=%d;",
       "insert into DlpODCDataCountrySettings (SettType,SubCatId,CountryId ) values (%d, %lu, %lu);",
       {bySettType}},
  };
}

// --- The get.

bool ReadPaths(SectionCall& call, BYTE bySettType, DLP_OD_SETTINGS& settings) {
  call.Log(DBLOG_INFO, "Getting DLP Scan Drive list & Exclusions.");
  // A missing table means no path was ever stored; the read goes on with both lists empty instead
  // of failing.
  if (!TablesPresent(call, {{"DlpODStringIDs", "TABLE_NAME_DLP_OD_STRING_IDS does not exist."}}))
    return true;
  // One query brings back both lists of the type; the split happens after all rows are parsed.
  CppSQLite3Table tbl = call.Load("select * from DlpODStringIDs where SettType=%d;", {bySettType});
  std::vector<StringIdRow> vtRows;
  if (!ReadRows(call, "DlpODStringIDs", tbl, kStringIdColumns, vtRows)) return false;
  // Each entry is moved out of its row, which is not used again once the loop has read its
  // SettingID.
  for (StringIdRow& row : vtRows) {
    if (row.SettingID == kScanPathsId) settings.vtScanPaths.push_back(std::move(row.entry));
    if (row.SettingID == kExclusionsId) settings.vtExclusions.push_back(std::move(row.entry));
  }
  return true;
}

// The selections below join DlpODSettingIDs, which a type that stored no
// list yet may lack.
void CreateSettingIdsForJoins(SectionCall& call) {
  // Only a missing table is created; the error code from the creation is put in a local and
  // discarded, and the reads that follow run either way.
  if (TableIsDefined(call, "DlpODSettingIDs")) return;
  call.Log(DBLOG_INFO, "TABLE_NAME_DLP_OD_SETTING_IDS does not exist. so creating for ref.");
  DWORD dwIgnored = 0;
  CreatePolicySettingTable(&call.Db(), POLSETT_TABLE_ID_DLP_OD_SETTINGS_IDS, &dwIgnored);
}

bool ReadSettings(SectionCall& call, BYTE bySettType, DLP_OD_SETTINGS& settings) {
  // Order matters: the main row, then the paths, then the table the joins need, then the three
  // selections; the first failure stops the read with the record partly filled.
  if (!ReadMainRow(call, kMain, bySettType, {{kColumns, &settings}}) ||
      !ReadPaths(call, bySettType, settings))
    return false;
  // Each selection query below LEFT JOINs DlpODSettingIDs, so the table has to exist before them
  // even when the type stored nothing.
  CreateSettingIdsForJoins(call);
  call.Log(DBLOG_INFO, "Getting DLP OD File Type list.");
  if (!ReadScanFileTypes(call, FileTypes(bySettType), settings.vtFileTypes)) return false;
  call.Log(DBLOG_INFO, "Getting DLP OD dictionary list.");
  if (!ReadDictionaries(call, Dictionaries(bySettType), settings.vtDictionaries)) return false;
  call.Log(DBLOG_INFO, "Getting DLP OD conf data list.");
  return ReadCDataTree(call, ConfData(bySettType), settings.vtCDataCategories);
}

// --- The set.

bool WriteLists(SectionCall& call, BYTE bySettType, const DLP_OD_SETTINGS& settings) {
  // Clears, or creates when missing, both DlpODStringIDs and DlpODSettingIDs for the type; this
  // also readies DlpODSettingIDs for WriteSelections, which clears nothing of its own there.
  if (!ClearOrCreateSelections(call, {kStringIds, kSettingIds}, bySettType)) return false;
  call.Log(DBLOG_INFO, "Setting DLP Scan Drive list.");
  // The two bound values supply SettType and SettingID 1; the same insert with SettingID 2 stores
  // the exclusions below.
  StoreScanPaths(call, kStringIdInsert, {bySettType, kScanPathsId}, settings.vtScanPaths);
  call.Log(DBLOG_INFO, "Setting DLP Exclusions.");
  StoreScanPaths(call, kStringIdInsert, {bySettType, kExclusionsId}, settings.vtExclusions);
  return true;
}

// The file types, dictionaries and sub-categories go into DlpODSettingIDs,
// readied with the paths.
bool WriteSelections(SectionCall& call, BYTE bySettType, const DLP_OD_SETTINGS& settings) {
  // Built once and passed to every selection write, so all three see the same catalogue-owner
  // flag.
  const CatalogueOwner owner = TypeOwner(bySettType);
  call.Log(DBLOG_INFO, "saving DLP OD file types settings.");
  // The empty table list means nothing more is cleared here; the type's file type rows were
  // already deleted in WriteLists.
  if (!WriteScanFileTypeSelection(call, owner, {}, FileTypes(bySettType), settings.vtFileTypes))
    return false;
  call.Log(DBLOG_INFO, "saving OD DLP dictionary settings.");
  if (!WriteDictionarySelection(call, owner, {}, Dictionaries(bySettType), settings.vtDictionaries))
    return false;
  call.Log(DBLOG_INFO, "saving OD DLP confidential data settings.");
  // Only the countries table is listed; the sub-category rows went with the DlpODSettingIDs
  // delete.
  return WriteCDataSelection(call, owner, {kCountrySettings}, ConfData(bySettType),
                             settings.vtCDataCategories);
}

// The checks both exports start with; the connection is opened last.
bool OpenChecked(SectionCall& call, const void* pArgument, DWORD* pdwError,
                 dbscope::CSqliteFile& file) {
  // An opening with no entry pointer, which logs the given message when the argument is null.
  constexpr exportentry::ExportOpening kOpening =
      exportentry::kOpening.Entry(exportentry::kNoEntry).Missing("NULL parameters received.");
  // Checks the caller's pointer first, so a null argument fails before any connection is opened.
  if (!exportentry::Open(call.Site(), pdwError, {pArgument}, kOpening)) return false;
  // Opens the connection last, so it is opened only after the argument check has passed.
  if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
    call.Log(DBLOG_ERROR, "OpenDatabase failed.");
    return false;
  }
  return true;
}

}  // namespace

bool WINAPI DBGetDLPOnDemandSetting(DLP_OD_SETTINGS** ppSettings, BYTE bySettType, DWORD* pdwError) {
  // Taken once so every log line from the nested lambdas carries this export's site.
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CSqliteFile file;
    return RunReader(site, kQueryFirstNoBlank, file.get(), pdwError, [&](SectionCall& call) {
      if (!OpenChecked(call, ppSettings, pdwError, file)) return false;
      // Zero and negative results (the table is absent, or the check failed) both end the get with
      // ERR_MIRELUND_NO_RECORD.
      if (IsTableExists(file.get(), pdwError, "DlpODSettings") <= 0) {
        call.Log(DBLOG_ERROR, "IsTableExists failed.");
        call.SetError(ERR_MIRELUND_NO_RECORD);
        return false;
      }
      // The nothrow new turns an allocation failure into a logged false instead of an exception,
      // and the unique_ptr deletes the record on any later failure.
      std::unique_ptr<DLP_OD_SETTINGS> pSettings(new (std::nothrow) DLP_OD_SETTINGS());
      if (!pSettings) {
        call.Log(DBLOG_ERROR, "new DLP_OD_SETTINGS failed.");
        return false;
      }
      // The record is released to the caller only after the whole read succeeds, so *ppSettings is
      // left untouched on every failure.
      if (!ReadSettings(call, bySettType, *pSettings)) return false;
      *ppSettings = pSettings.release();
      return true;
    }) != FALSE;
  });
}

bool WINAPI DBSetDLPOnDemandSetting(const DLP_OD_SETTINGS* pSettings, BYTE bySettType,
                                   DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CSqliteFile file;
    return RunWriter(site, kOneLine, file.get(), pdwError, [&](SectionCall& call) {
      // Both exports share these checks; here the argument checked is the settings record being
      // stored.
      if (!OpenChecked(call, pSettings, pdwError, file)) return false;
      // Made before the transaction: a type's first set keeps it even when
      // the rest of the set is rolled back.
      if (!CreatePolicySettingTable(file.get(), POLSETT_TABLE_ID_DLP_OD_SETTINGS, pdwError)) {
        call.Log(DBLOG_ERROR, "CreatePolicySettingTable failed.");
        return false;
      }
      // Opened after the table creation above, so that creation lies outside what a rollback
      // undoes.
      dbscope::CSqliteTransaction transaction(file.get());
      // The three writes run in order and stop at the first failure.
      if (!WriteMainRow(call, kMain, bySettType, {{kColumns, pSettings}}) ||
          !WriteLists(call, bySettType, *pSettings) ||
          !WriteSelections(call, bySettType, *pSettings))
        return false;  // the transaction's scope rolls back
      // Reached only when the main row, the lists and the selections were all written.
      transaction.Commit();
      return true;
    }) != FALSE;
  });
}

// Passes no error pointer, so this export reports only its bool result.
bool WINAPI DBFreeDLPOnDemandSetting(DLP_OD_SETTINGS* pSettings) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    // FreeResult gets the message used when the record is null.
    return exportlist::FreeResult(site, pSettings, "NULL parameter received.");
  });
}

// Lists only the main table with its four option columns.
polsett::StoredTables polsett::DlpOnDemandStoredTables() {
  return {{kMain.pszName, {kColumns}}};
}
