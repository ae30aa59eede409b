// The flat DLP selection lists: the dictionaries of DlpGlobalDictionary
// (DLP settings, on-demand settings, scheduled DLP scan) and the scan file
// types of DlpScanGlobalFileTypes (on-demand settings, scheduled DLP scan),
// each entry with its owner's status; and the scan paths of the two scans.
#ifndef MIRELUND_POLSETT_DLP_SELECTION_LISTS_H
#define MIRELUND_POLSETT_DLP_SELECTION_LISTS_H

#include <platform/win32.h>

#include <initializer_list>
#include <vector>

#include "polsett/frame/columns.h"
#include "polsett/dlp/dlp_catalogue_records.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/selection_steps.h"
#include "shared/sqlformat.h"
#include "wrappers/CppSQLite3.h"

namespace polsett {

// Where one owner keeps a flat selection. The statements take the key
// values first; the insert then takes the entry's id.
struct FlatSelection {
  const char* pszTestedTable;  // when missing the list is skipped ...
  const char* pszMissing;      // ... with this line (level 2)
  const char* pszRead;         // the whole catalogue, a status per entry
  const char* pszInsert;       // one selected entry
  mirelund_sql::SqlValues key;
};

// Appends the catalogue with its statuses, one element a row read through
// the columns.
template <typename E>
bool ReadFlatSelection(SectionCall& call, const FlatSelection& selection, const FieldTable& columns,
                       std::vector<E>& vtEntries) {
  if (!TablesPresent(call, {{selection.pszTestedTable, selection.pszMissing}})) return true;
  CppSQLite3Table tbl = call.Load(selection.pszRead, selection.key);
  return ReadRows(call, selection.pszTestedTable, tbl, columns, vtEntries);
}

// The columns of the policies' DLP selection tables, the id lists their
// writers insert by hand: each id as the DWORD its reader parses it into,
// an application selection's status as its byte. A table has some of them.
FieldTable SelectionColumns();

// Append the catalogue with its statuses (KeywordCount at its full 32 bits;
// the MIME types of a file type stay empty). A NULL text reads as empty.
bool ReadDictionaries(SectionCall& call, const FlatSelection& selection,
                      std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries);
bool ReadScanFileTypes(SectionCall& call, const FlatSelection& selection,
                       std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes);

// Appends the file types of a loaded result (FileTypeId, FileTypeName,
// status), the categorised file types of the DLP settings included.
bool AppendFileTypes(SectionCall& call, CppSQLite3Table& tbl,
                     std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes);

// Store the entries with status 1; the selection table is readied by the
// caller.
void StoreDictionaries(SectionCall& call, const FlatSelection& selection,
                       const std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries);
void StoreScanFileTypes(SectionCall& call, const FlatSelection& selection,
                        const std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes);

// The dictionary and scan file-type steps of a writer: the catalogue
// checked (the dictionaries' is made empty for a seeding owner; the scan
// file types' is filled from the list by one, and fails any other owner),
// the owner's selection tables readied in order, then the entries with
// status 1 stored.
bool WriteDictionarySelection(SectionCall& call, const CatalogueOwner& owner,
                              std::initializer_list<SelectionTable> tables,
                              const FlatSelection& selection,
                              const std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries);
bool WriteScanFileTypeSelection(SectionCall& call, const CatalogueOwner& owner,
                                std::initializer_list<SelectionTable> tables,
                                const FlatSelection& selection,
                                const std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes);

// A seeding owner creates the dictionary catalogue empty when it is
// missing (the dictionaries have exports of their own); nobody fails here.
bool EnsureDictionaryCatalogue(SectionCall& call, const CatalogueOwner& owner);

// Stores every scan path or exclusion, whatever its flag: one insert each
// with the key values, then the path and its ExcludeInclude flag.
void StoreScanPaths(SectionCall& call, const char* pszInsert, const mirelund_sql::SqlValues& key,
                    const std::vector<DLP_SCAN_PATH>& vtPaths);

// Creates DlpScanGlobalFileTypes and fills it with one row per MIME type
// of each file type (a file type without MIME types leaves no row).
bool SeedScanFileTypes(SectionCall& call, const std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes);

}  // namespace polsett

#endif
