// A client's three parts written together, into the client tables or their
// roaming-proxy twins, on the caller's open handle. Failures are logged
// under site and set the export's code.
#ifndef MIRELUND_CLIENTDB_WHOLEREC_H
#define MIRELUND_CLIENTDB_WHOLEREC_H

#include <platform/types.h>

#include "wrappers/CppMySql.h"
#include "shared/dblog.h"
#include "internal/records.h"

namespace clientdb {

// A new client in one transaction: 10 when client_master (RpClients) has
// its guid already, 6 when a part fails (nothing is written then; a
// database exception is logged with pszFailure). A client inserted into the
// main tables leaves no twin rows behind.
bool InsertWholeClient(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszGuid,
                       const CLIENTTABLEREC& record, bool bTwin, const char* pszFailure,
                       DWORD* pdwError);

// The client with exactly one row rewritten part by part, without a
// transaction: a failing part leaves the earlier ones written. 7 for no row
// or several, or a failed part.
bool UpdateWholeClient(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszGuid,
                       const CLIENTTABLEREC& record, bool bTwin, BYTE bOverwrite, DWORD* pdwError);

}  // namespace clientdb

#endif
