// The modules that keep one record in one table: the table, the SettType
// partition they own in it, and their SELECT and INSERT texts.
#ifndef MIRELUND_ACADMNST_MODULES_H
#define MIRELUND_ACADMNST_MODULES_H

#include <platform/types.h>

struct SETTINGS_MODULE {
  DWORD dwModuleId;
  DWORD dwTableId;
  int nSettType;          // the module's SettType rows, or -1 for a table of its own
  const char* pszSelect;  // with the SettType as "%d" when partitioned
  const char* pszInsert;  // likewise
  bool bEmptyAllowed;     // a read of an empty table gives the record as allocated
};

constexpr int kNoSettType = -1;

// The entry of a one-table module, or nullptr (modules 0, 1, 6, 16, 19 and
// those without a module).
const SETTINGS_MODULE* FindSettingsModule(DWORD dwModuleId);

#endif
