// The client_action_Info columns of each kind of client action.
#ifndef MIRELUND_CLIENTDB_ACTIONCOLUMNS_H
#define MIRELUND_CLIENTDB_ACTIONCOLUMNS_H

#include <platform/types.h>

namespace clientdb {

struct ActionColumns {
  const char* pszStatus;
  const char* pszTime;
  const char* pszCase;  // the log line of the kind's case
  bool bRollbackId;     // the kind keeps updrollback_id
};

// The kind's columns, or null for a value that is no kind. bWithRollback
// admits CLIENT_ACTION_TYPE_ROLLBACK (the update columns), which the lists
// refuse.
const ActionColumns* FindActionColumns(DWORD dwActionType, bool bWithRollback);

}  // namespace clientdb

#endif
