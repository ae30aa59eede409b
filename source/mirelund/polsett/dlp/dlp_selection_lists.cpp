/*
 * Reads and writes the flat DLP selection lists: each reader loads a whole catalogue joined with
 * one owner's selection and turns the rows into records through a static column table. Each writer
 * first makes sure the catalogue exists, then readies the owner's selection tables, then inserts
 * the chosen ids. Readers and writers share a FlatSelection whose key values start every
 * statement. The writers also pass the key's first value on as the owner's id, so a FlatSelection
 * reaching them must not have an empty key.
 */
#include "polsett/dlp/dlp_selection_lists.h"

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/frame/section_rows.h"

namespace polsett {

namespace {

const FieldColumn kDictionaryColumns[] = {
    POLSETT_FIELD(DLP_DICTIONARY_STATUS, DictionaryId),
    POLSETT_FIELD(DLP_DICTIONARY_STATUS, DictionaryName),
    POLSETT_FIELD(DLP_DICTIONARY_STATUS, Keywords),
    POLSETT_FIELD(DLP_DICTIONARY_STATUS, KeywordCount).As(FieldKind::Integer),
    POLSETT_FIELD(DLP_DICTIONARY_STATUS, status),
};

const FieldColumn kFileTypeColumns[] = {
    POLSETT_FIELD(DLP_FILE_TYPE_STATUS, FileTypeId),
    POLSETT_FIELD(DLP_FILE_TYPE_STATUS, FileTypeName),
    POLSETT_FIELD(DLP_FILE_TYPE_STATUS, status),
};

// One column per id that some selection table carries. CategoryId and SubCatId both map to
// DLP_CATEGORY_STATUS::Id, told apart only by the column name. The status column maps to the
// application record's field.
const FieldColumn kSelectionColumns[] = {
    POLSETT_FIELD(DLP_APPLICATION_STATUS, LocalAppId),
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Id, "CategoryId"),
    POLSETT_FIELD(DLP_FILE_TYPE_STATUS, FileTypeId),
    POLSETT_FIELD(DLP_DICTIONARY_STATUS, DictionaryId),
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Id, "SubCatId"),
    POLSETT_FIELD(DLP_CDATA_COUNTRY_STATUS, CountryId),
    POLSETT_FIELD(DLP_APPLICATION_STATUS, status),
};

}  // namespace

FieldTable SelectionColumns() { return FieldTable(kSelectionColumns); }

bool ReadDictionaries(SectionCall& call, const FlatSelection& selection,
                      std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries) {
  // When the tested selection table is missing, vtDictionaries is left untouched and the call
  // still succeeds.
  return ReadFlatSelection(call, selection, kDictionaryColumns, vtDictionaries);
}

bool ReadScanFileTypes(SectionCall& call, const FlatSelection& selection,
                       std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes) {
  return ReadFlatSelection(call, selection, kFileTypeColumns, vtFileTypes);
}

bool AppendFileTypes(SectionCall& call, CppSQLite3Table& tbl,
                     std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes) {
  // The table name only names the source for ReadRows. The result must already carry the
  // FileTypeId, FileTypeName and status columns.
  return ReadRows(call, "DlpGlobalFileTypes", tbl, kFileTypeColumns, vtFileTypes);
}

void StoreDictionaries(SectionCall& call, const FlatSelection& selection,
                       const std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries) {
  // The lambda gives InsertSelected the id to append after the key values, so with a key of
  // {PolicyId} each stored row is (PolicyId, DictionaryId).
  InsertSelected(call, selection.pszInsert, selection.key, vtDictionaries,
                 [](const DLP_DICTIONARY_STATUS& d) { return d.DictionaryId; });
}

void StoreScanFileTypes(SectionCall& call, const FlatSelection& selection,
                        const std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes) {
  InsertSelected(call, selection.pszInsert, selection.key, vtFileTypes,
                 [](const DLP_FILE_TYPE_STATUS& f) { return f.FileTypeId; });
}

bool EnsureDictionaryCatalogue(SectionCall& call, const CatalogueOwner& owner) {
  const char* pszTable = "DlpGlobalDictionary";
  // A non-seeding owner passes even when the catalogue is missing, and an existing table is never
  // touched.
  if (!owner.bMaySeed || TableIsDefined(call, pszTable)) return true;
  call.Log(DBLOG_INFO, owner.pszCreating, pszTable);
  // Only the table is created; no dictionary rows are inserted here.
  return CreateCatalogueTables(call, {GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY});
}

void StoreScanPaths(SectionCall& call, const char* pszInsert, const mirelund_sql::SqlValues& key,
                    const std::vector<DLP_SCAN_PATH>& vtPaths) {
  for (const DLP_SCAN_PATH& path : vtPaths) {
    // ExcludeInclude goes in as stored, so includes and excludes share one table and only this
    // flag tells them apart.
    call.Run(pszInsert, KeyAnd(key, {path.Path, path.ExcludeInclude}));
  }
}

bool SeedScanFileTypes(SectionCall& call, const std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes) {
  // If creation fails, nothing is inserted. The inserts below do not check for existing rows; in
  // this file they are reached only through EnsureCatalogue's seeding lambda.
  if (!CreateCatalogueTables(call, {GLOBAL_TABLE_ID_DLP_SCAN_GLOBAL_FILE_TYPES})) return false;
  for (const DLP_FILE_TYPE_STATUS& fileType : vtFileTypes) {
    for (const std::string& strMime : fileType.vtMimeTypes) {
      // For example, file type 4 with MIME types a and b yields the rows (4, name, a) and (4,
      // name, b).
      call.Run("insert into DlpScanGlobalFileTypes (FileTypeId,FileTypeName,MimeType ) values "
               "(%lu, %Q, %Q);",
               {fileType.FileTypeId, fileType.FileTypeName, strMime});
    }
  }
  return true;
}

// The owner's value begins the selection's key.
bool WriteDictionarySelection(SectionCall& call, const CatalogueOwner& owner,
                              std::initializer_list<SelectionTable> tables,
                              const FlatSelection& selection,
                              const std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries) {
  // Short-circuit: if the catalogue step fails, the selection tables keep their old rows.
  if (!EnsureDictionaryCatalogue(call, owner) ||
      !ClearOrCreateSelections(call, tables, selection.key.front()))
    return false;
  StoreDictionaries(call, selection, vtDictionaries);
  return true;
}

bool WriteScanFileTypeSelection(SectionCall& call, const CatalogueOwner& owner,
                                std::initializer_list<SelectionTable> tables,
                                const FlatSelection& selection,
                                const std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes) {
  // The lambda captures vtFileTypes by reference and runs only if EnsureCatalogue decides to seed,
  // so the catalogue is filled from the very list being stored.
  if (!EnsureCatalogue(call, owner, "DlpScanGlobalFileTypes",
                       [&] { return SeedScanFileTypes(call, vtFileTypes); }) ||
      !ClearOrCreateSelections(call, tables, selection.key.front()))
    return false;
  // Entries are stored only after both the catalogue step and the table step have succeeded.
  StoreScanFileTypes(call, selection, vtFileTypes);
  return true;
}

}  // namespace polsett
