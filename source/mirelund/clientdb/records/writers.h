// The row writers: one part of a client record written as one prepared
// statement on the caller's open handle, as an insert or as an update of
// the client's row, into the client tables or (with the roaming-proxy flag
// 1) their twins. They keep no state, never open or close a handle and
// report through their result only.
#ifndef MIRELUND_CLIENTDB_WRITERS_H
#define MIRELUND_CLIENTDB_WRITERS_H

#include <platform/types.h>

#include "wrappers/CppMySql.h"
#include "shared/dblog.h"
#include "internal/records.h"

// client_master or RpClients. Insert flag 1 inserts, anything else updates.
// An update with an overwrite flag other than 1 that marks the client
// deleted (status exactly 8) leaves a row already marked deleted alone. A
// client written with status bit 8 into client_master gets the deletion
// clean-up, whose failure is only logged.
bool FormatClientData(const char* pszGuid, const CLIENTAGENTINFO* pAgent, CppMySqlDB* pHandle,
                      BYTE bInsert, BYTE bOverwrite, BYTE bRoamingProxy);
// clientav or RpClientav.
bool FormatClientAvData(const char* pszGuid, const CLIENTAVINFO* pAv, CppMySqlDB* pHandle,
                        BYTE bInsert, BYTE bRoamingProxy);
// clientos or RpClientos.
bool FormatClientOsData(const char* pszGuid, const CLIENTOSINFO* pOs, CppMySqlDB* pHandle,
                        BYTE bInsert, BYTE bRoamingProxy);

namespace clientdb {

// The three writers over one record, in the order agent, AV, OS, each
// failure logged under site with the failing writer's name. Stops at the
// first failure.
bool WriteClientRecord(const mirelund_log::Site& site, const char* pszGuid,
                       const CLIENTTABLEREC& record, CppMySqlDB* pHandle, BYTE bInsert,
                       BYTE bOverwrite, BYTE bRoamingProxy);

}  // namespace clientdb

#endif
