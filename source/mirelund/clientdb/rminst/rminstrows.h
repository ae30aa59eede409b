// What the remote-install exports share: the reading of an rminst_clients
// row and its new ids.
#ifndef MIRELUND_CLIENTDB_RMINSTROWS_H
#define MIRELUND_CLIENTDB_RMINSTROWS_H

#include <platform/types.h>

#include "clientdb/rminst/rminst.h"
#include "clientdb/records/util.h"
#include "shared/dblog.h"
#include "wrappers/CppMySql.h"

namespace clientdb {

// The columns of the current row shared by both lists (NULL gives 0 or an
// empty text).
void ReadRmClientInfo(CppMySqlTable& tbl, RMINST_CLIENT_INFO& info);

// The single 64-bit number of "select last_insert_id();".
int64_t LastInsertId(CppMySqlDB* pHandle);

}  // namespace clientdb

#endif
