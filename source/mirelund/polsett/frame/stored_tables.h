// The column tables of the sections by the table of "rizuvu.db" whose rows
// they read: what an import checks a file's values against, so that every
// value it stores fits the field it will be read into. Each section names
// its own tables beside its column tables; a table read in parts (a
// schedule's common head, its own columns and the common tail) lists each
// part.
#ifndef MIRELUND_POLSETT_STORED_TABLES_H
#define MIRELUND_POLSETT_STORED_TABLES_H

#include <vector>

#include "polsett/frame/columns.h"

namespace polsett {

struct StoredTable {
  const char* pszTable;
  std::vector<FieldTable> vtParts;
};
using StoredTables = std::vector<StoredTable>;

// Each section's tables, defined in the section's own file.
StoredTables ScanStoredTables();
StoredTables FirewallStoredTables();
StoredTables EmailStoredTables();
StoredTables InternetStoredTables();
StoredTables IdsIpsStoredTables();
StoredTables AppCtrlStoredTables();
StoredTables UpdateStoredTables();
StoredTables GeneralStoredTables();
StoredTables FamStoredTables();
StoredTables FamCatalogueStoredTables();
StoredTables DevCtrlStoredTables();
StoredTables DlpStoredTables();
StoredTables DlpScheduleStoredTables();
StoredTables PatchStoredTables();
StoredTables DlpOnDemandStoredTables();
StoredTables WebSecStoredTables();
StoredTables ScheduleStoredTables();

// The column parts of a table of "rizuvu.db" (none: no reader describes it).
std::vector<FieldTable> StoredColumnsOf(const char* pszTable);

}  // namespace polsett

#endif
