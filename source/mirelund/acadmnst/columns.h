// The column tables of the settings tables (shared/fieldtable.h).
#ifndef MIRELUND_ACADMNST_COLUMNS_H
#define MIRELUND_ACADMNST_COLUMNS_H

#include <platform/types.h>

#include "shared/fieldtable.h"

// The columns of a settings table in table order (SettType left out), or
// nullptr for a table whose rows are not one record's fields.
const FieldTable* ColumnsOfTable(DWORD dwTableId);

#endif
