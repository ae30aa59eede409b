/*
 * Reads and writes section 14, the DLP settings of one policy. The main row of DlpSettings holds
 * eighteen options. The lists are the application and file-type categories, the dictionary
 * selection, a three-level confidential-data selection (categories, sub-categories and countries),
 * and three white lists, each handled by its own helper. The get reads the main row, empties the
 * record's lists, then reads them. The set writes the main row and then the lists on the caller's
 * connection, stopping at the first failure.
 */
#include "polsett/dlp/dlp_section.h"

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/dlp/dlp_category_lists.h"
#include "polsett/dlp/dlp_cdata.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/dlp/dlp_selection_lists.h"
#include "polsett/dlp/dlp_whitelists.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

using namespace polsett;

namespace {

// The update binds the eighteen options, then PolicyId; the insert binds PolicyId, then the same
// eighteen, in the order of kColumns rather than the order of the struct's fields.
constexpr MainTable kMain = {
    "DlpSettings",
    "select * from DlpSettings where PolicyId=%d;",
    "select * from DlpSettings where PolicyId=%d;",
    "update DlpSettings set EnableDLP=%d,DisablePrintScreen=%d,MntrRemovableDrives=%d,"
    "MntrNetworkShare=%d,MntrClipboard=%d,MntrApplication=%d,MntrFileTypes=%d,MntrConfData=%d,"
    "MntrDictionary=%d,MatchWholeWord=%d,MatchCase=%d,EnablePrompt=%d,Action=%d,"
    "EnableDomainWhiteList=%d,EnableAppWhiteList=%d,MntrPrinter=%d,EnableNetShareWhiteList=%d,"
    "EnableEmailScanOverSSL=%d where PolicyId=%d;",
    "insert into DlpSettings (PolicyId,EnableDLP,DisablePrintScreen,MntrRemovableDrives,"
    "MntrNetworkShare,MntrClipboard,MntrApplication,MntrFileTypes,MntrConfData,MntrDictionary,"
    "MatchWholeWord,MatchCase,EnablePrompt,Action,EnableDomainWhiteList,EnableAppWhiteList,"
    "MntrPrinter,EnableNetShareWhiteList,EnableEmailScanOverSSL ) values (%d, %d, %d, %d, %d, %d, "
    "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d);",
};

// A local shorthand, undefined right after the table.
#define DLP(field) POLSETT_FIELD(DLP_SETTINGS, field)
// Follows the column order of kMain's statements, so MatchWholeWord and MatchCase come after
// MntrDictionary and Action comes after EnablePrompt, unlike in DLP_SETTINGS.
const FieldColumn kColumns[] = {
    DLP(EnableDLP),       DLP(DisablePrintScreen),    DLP(MntrRemovableDrives),
    DLP(MntrNetworkShare), DLP(MntrClipboard),         DLP(MntrApplication),
    DLP(MntrFileTypes),   DLP(MntrConfData),          DLP(MntrDictionary),
    DLP(MatchWholeWord),  DLP(MatchCase),             DLP(EnablePrompt),
    DLP(Action),          DLP(EnableDomainWhiteList), DLP(EnableAppWhiteList),
    DLP(MntrPrinter),     DLP(EnableNetShareWhiteList), DLP(EnableEmailScanOverSSL),
};
#undef DLP

// Every dictionary of DlpGlobalDictionary comes back with status 1 when the policy has a
// DlpDictionarySettings row for it, and 0 otherwise.
FlatSelection DictionarySelection(WORD wPolicyId) {
  return {"DlpDictionarySettings", "TABLE_NAME_DLP_DICTIONARY_SETTINGS does not exist.",
          "select DictionaryId,DictionaryName,Keywords,KeywordCount, status from (select *, CASE WHEN "
          "SltdDict.DictionaryId IS NOT NULL THEN 1 ELSE 0 END AS status from DlpGlobalDictionary AS "
          "dict LEFT JOIN (select * from DlpDictionarySettings where PolicyId=%d) AS SltdDict ON "
          "dict.DictionaryId= SltdDict.DictionaryId);",
          "insert into DlpDictionarySettings (PolicyId,DictionaryId ) values (%d, %lu);",
          {wPolicyId}};
}

// The only selection of the three shown files that uses all three levels: categories are looked up
// per CategoryId, sub-categories are filtered per category, and countries are keyed by PolicyId.
CDataSelection ConfDataSelection(WORD wPolicyId) {
  return {
      {"select * from DlpCDataSettings where PolicyId=%d AND CategoryId=%lu;",
       "insert into DlpCDataSettings (PolicyId,CategoryId ) values (%d, %lu);",
       {wPolicyId}},
      {"select SubCatId,SubCatName, status from (select *, CASE WHEN tSltdSubCat.SubCatId IS NOT "
       "NULL THEN 1 ELSE 0 END AS status from DlpGlobalCDataSubCat AS tSubCat LEFT JOIN (select * "
       "from DlpCDataSubCatSettings where PolicyId=%d) AS tSltdSubCat ON tSubCat.SubCatId= "
       "tSltdSubCat.SubCatId where tSubCat.CategoryId=%lu);",
       "insert into DlpCDataSubCatSettings (PolicyId,SubCatId ) values (%d, %lu);",
       {wPolicyId}},
      {"select SubCatId,CountryId from DlpCDataCountrySettings where PolicyId=%d;",
       "insert into DlpCDataCountrySettings (PolicyId,SubCatId,CountryId ) values (%d, %lu, %lu);",
       {wPolicyId}},
  };
}

// Cleared by PolicyId before the policy's new dictionary rows are stored.
constexpr SelectionTable kDictionarySettings = {
    "DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS,
    "delete from DlpDictionarySettings where PolicyId =%d;"};
// Children first.
constexpr SelectionTable kCountrySettings = {
    "DlpCDataCountrySettings", POLSETT_TABLE_ID_DLP_CDATA_COUNTRY_SETTINGS,
    "delete from DlpCDataCountrySettings where PolicyId =%d;"};
// Passed between the countries and the categories, so the three levels are cleared from the bottom
// up.
constexpr SelectionTable kSubCategorySettings = {
    "DlpCDataSubCatSettings", POLSETT_TABLE_ID_DLP_CDATA_SUB_CAT_SETTINGS,
    "delete from DlpCDataSubCatSettings where PolicyId =%d;"};
// The parent level, passed last in WriteLists so it is cleared after its children.
constexpr SelectionTable kCategorySettings = {"DlpCDataSettings", POLSETT_TABLE_ID_DLP_CDATA_SETTINGS,
                                              "delete from DlpCDataSettings where PolicyId =%d;"};

// Empties all seven lists before a read, so no entries from an earlier use of the record remain.
void ClearLists(DLP_SETTINGS& settings) {
  settings.vtAppCategories.clear();
  settings.vtFileTypeCategories.clear();
  settings.vtCDataCategories.clear();
  settings.vtDictionaries.clear();
  settings.vtAppWhiteList.clear();
  settings.vtDomainWhiteList.clear();
  settings.vtNetShareWhiteList.clear();
}

// The white lists are read last, and only when every selection before them was read without
// failure.
bool ReadLists(SectionCall& call, WORD wPolicyId, DLP_SETTINGS& settings) {
  if (!ReadAppCategories(call, wPolicyId, settings.vtAppCategories) ||
      !ReadFileTypeCategories(call, wPolicyId, settings.vtFileTypeCategories))
    return false;
  call.Log(DBLOG_INFO, "Getting DLP dictionary list.");
  if (!ReadDictionaries(call, DictionarySelection(wPolicyId), settings.vtDictionaries)) return false;
  call.Log(DBLOG_INFO, "Getting DLP conf data list.");
  return ReadCDataTree(call, ConfDataSelection(wPolicyId), settings.vtCDataCategories) &&
         ReadWhiteLists(call, wPolicyId, settings);
}

// The seeding lambda is handed to EnsureCatalogue, which decides whether to call it; the policy's
// application selection is stored only when that call succeeds.
bool WriteApplications(SectionCall& call, const CatalogueOwner& owner, WORD wPolicyId,
                       const DLP_SETTINGS& settings) {
  call.Log(DBLOG_INFO, "saving DLP application settings.");
  return EnsureCatalogue(call, owner, "DlpGlobalAppCat",
                         [&] { return SeedAppCatalogue(call, settings.vtAppCategories); }) &&
         StoreAppSelection(call, wPolicyId, settings.vtAppCategories);
}

// The same pattern for the file-type catalogue, seeded from the caller's file-type categories.
bool WriteFileTypes(SectionCall& call, const CatalogueOwner& owner, WORD wPolicyId,
                    const DLP_SETTINGS& settings) {
  call.Log(DBLOG_INFO, "saving DLP file types settings.");
  return EnsureCatalogue(call, owner, "DlpGlobalFileTypeCat",
                         [&] { return SeedFileTypeCatalogue(call, settings.vtFileTypeCategories); }) &&
         StoreFileTypeSelection(call, wPolicyId, settings.vtFileTypeCategories);
}

// Writes in order: applications, file types, dictionaries, confidential data, then white lists;
// the first failure ends the write.
bool WriteLists(SectionCall& call, WORD wPolicyId, const DLP_SETTINGS& settings) {
  const CatalogueOwner owner = PolicyOwner(wPolicyId);
  if (!WriteApplications(call, owner, wPolicyId, settings) ||
      !WriteFileTypes(call, owner, wPolicyId, settings))
    return false;
  call.Log(DBLOG_INFO, "saving DLP dictionary settings.");
  if (!WriteDictionarySelection(call, owner, {kDictionarySettings}, DictionarySelection(wPolicyId),
                                settings.vtDictionaries))
    return false;
  call.Log(DBLOG_INFO, "saving DLP confidential data settings.");
  // Countries, sub-categories and categories are passed in that order, from child to parent.
  return WriteCDataSelection(call, owner,
                             {kCountrySettings, kSubCategorySettings, kCategorySettings},
                             ConfDataSelection(wPolicyId), settings.vtCDataCategories) &&
         StoreWhiteLists(call, wPolicyId, settings);
}

}  // namespace

// Reads the main row first; if that fails, the lists are neither emptied nor read.
BOOL GetDLPSetting(DLP_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError) {
  return RunReader(DBLOG_HERE, kQueryFirstNoBlank, pdwError, [&](SectionCall& call) {
    if (!ReadMainRow(call, kMain, wPolicyId, {{kColumns, pSettings}})) return false;
    ClearLists(*pSettings);
    return ReadLists(call, wPolicyId, *pSettings);
  });
}

// Works on the caller's connection with no transaction of its own, so a failed list write leaves
// the earlier writes on that connection.
BOOL SetDLPSetting(CppSQLite3DB* pDB, const DLP_SETTINGS* pSettings, WORD wPolicyId,
                   DWORD* pdwError) {
  return RunWriter(DBLOG_HERE, kOneLine, pDB, pdwError, [&](SectionCall& call) {
    return WriteMainRow(call, kMain, wPolicyId, {{kColumns, pSettings}}) &&
           WriteLists(call, wPolicyId, *pSettings);
  });
}

// The white-list tables are not listed here, while the application and file-type selection tables
// are listed by name.
polsett::StoredTables polsett::DlpStoredTables() {
  return {{kMain.pszName, {kColumns}},
          {"DlpAppSettings", {SelectionColumns()}},
          {"DlpFileTypeSettings", {SelectionColumns()}},
          {kDictionarySettings.pszName, {SelectionColumns()}},
          {kCategorySettings.pszName, {SelectionColumns()}},
          {kSubCategorySettings.pszName, {SelectionColumns()}},
          {kCountrySettings.pszName, {SelectionColumns()}}};
}
