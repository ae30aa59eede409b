// Whether a computer name belongs to a live client of a domain, asked on a
// handle the caller already holds (so a caller that loops over many names
// never needs a second pooled connection).
#ifndef MIRELUND_CLIENTDB_INDOMAIN_H
#define MIRELUND_CLIENTDB_INDOMAIN_H

#include <platform/types.h>

#include "shared/dblog.h"
#include "wrappers/CppMySql.h"

namespace clientdb {

// 0 when a client not deleted or pending removal has the name (ignoring
// case) in the domain (ignoring case); ERR_MIRELUND_NO_RECORD when none
// has; ERR_MIRELUND_INVALID_PARAM for a name that cannot be converted. The
// lines are logged under site; a query failure throws.
DWORD FindClientInDomain(const mirelund_log::Site& site, CppMySqlDB* pHandle,
                         const WCHAR* pcwszClientName, const WCHAR* pcwszDomainName);

}  // namespace clientdb

#endif
