// The four DLP administrator lists as data: what a list's readers and
// writers differ in (its table, columns, statements, texts and export file)
// is one row of a table, so the code that reads, changes, exports and
// imports the lists is written once.
#ifndef MIRELUND_POLSETT_DLP_LISTS_H
#define MIRELUND_POLSETT_DLP_LISTS_H

#include <platform/win32.h>

#include <cstddef>

#include "polsett/dlp/dlp_admnsett_records.h"
#include "shared/sqlformat.h"

namespace polsett::dlplists {

struct ListKind {
  DWORD dwType;             // DlpListType
  const char* pszCaseLine;  // the get's "In Switch Case : ..." line
  const char* pszDefault;   // the write's line for an operation above 4
  const char* pszTable;     // the global table
  DWORD dwTableId;          // its id for CreateGlobalTable
  const char* pszIdColumn;
  const char* pszNameColumn;  // a row of an import file without it is skipped
  const char* pszIdFailure;   // names the id lookup in its failure line

  // Add and import (exact comparison); the application list has its own.
  const char* pszAddCheck;      // "%Q": the name
  const char* pszAddDuplicate;  // "%s": the name
  const char* pszInsert;        // its values: InsertValues

  // Edit: the other entries compared without case ("%lu": ItemId, "%Q":
  // the name), then the update (its values: UpdateValues).
  const char* pszEditCheck;
  const char* pszEditDuplicate;
  const char* pszUpdate;

  // The policies that select ids ("%s") with DLP and the list's flag on
  // (the category, where the list has one, then the two flags), and the
  // deletes of the selections and of the entries.
  const char* pszUsers;
  const char* pszDeleteSelections;
  const char* pszDeleteEntries;
  int nCategory;  // of the selection table; 0: it has none

  // The export file.
  const WCHAR* pcwszPrefix;
  DWORD dwExportType;
  const char* pszCreateFailed;
  const char* pszCopy;  // "%s": the ids
  const char* pszSelectAll;

  // The request's texts of this list.
  char* (*pfnName)(DLP_ADMNSETT_REQUEST& request);
  size_t cbName;
  char* (*pfnIdList)(DLP_ADMNSETT_REQUEST& request);
  mirelund_sql::SqlValues (*pfnInsertValues)(DWORD dwNewId, const DLP_ADMNSETT_REQUEST& request);
  mirelund_sql::SqlValues (*pfnUpdateValues)(const DLP_ADMNSETT_REQUEST& request);
};

// The list of a DlpListType; null above 3.
const ListKind* FindKind(DWORD dwListType);

}  // namespace polsett::dlplists

#endif
