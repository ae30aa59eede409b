// The statements of the whole-policy copy and delete, in the order they run.
// The order follows the foreign keys of the per-policy tables: a copy writes
// a feature's main row before its list rows, a delete removes list rows
// before the main row they hang on.
#ifndef MIRELUND_POLCOPY_STATEMENTS_H
#define MIRELUND_POLCOPY_STATEMENTS_H

#include <platform/win32.h>

#include <cstddef>

struct POLCOPY_STEP {
  const char* pszTable;
  // Insert-select from the table into itself: the first %d takes the new
  // policy id, the second the reference id.
  const char* pszInsertSelect;
  // Extra trace lines of a few tables: before the statement runs (a format
  // whose one %s receives the statement), and after it ran. Null: none.
  DWORD dwLogLevel;
  const char* pszLogBefore;
  const char* pszLogAfter;
};

struct POLDELETE_STEP {
  const char* pszTable;
  // A statement of its own with one %s for the "(id,id,...)" list; null for
  // the usual "delete from <table> where PolicyId IN <list>;".
  const char* pszDeleteSql;
  const char* pszLogBefore;  // format with one %s for the statement, or null
  const char* pszLogAfter;
};

// The tables a new policy copies from its reference policy, in order.
const POLCOPY_STEP* GetPolicyCopySteps(size_t* pnCount);

// Every per-policy table that holds rows of a policy, in delete order.
const POLDELETE_STEP* GetPolicyDeleteSteps(size_t* pnCount);

#endif
