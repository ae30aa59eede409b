// What the unprotected-endpoint readers share: the test of the stored list,
// the managed-client test on the reader's own handle, the names of a row
// and the stamp of the metadata row.
#ifndef MIRELUND_CLIENTDB_UNPROTROWS_H
#define MIRELUND_CLIENTDB_UNPROTROWS_H

#include <platform/types.h>

#include <cstdint>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "wrappers/CppMySql.h"

namespace clientdb {

// The table test of the readers: true when unprotected_endpoints holds a
// row; else false with 11 for an empty table and 1 for a missing one.
bool StoredEndpointsPresent(const mirelund_log::Site& site, CppMySqlDB* pHandle, DWORD* pdwError);

// Copies the row's comp_name and domain_name (when not NULL) into the two
// fields of 260 characters.
void ReadEndpointNames(CppMySqlTable& tbl, void* pvCompName, void* pvDomainName);

// Whether the endpoint of the two name fields is a managed client, asked on
// the reader's own handle. Any failure of the look-up but "no such client"
// throws, so that the read fails instead of reporting the endpoint
// unprotected.
bool IsManagedEndpoint(const mirelund_log::Site& site, CppMySqlDB* pHandle, const void* pvCompName,
                       const void* pvDomainName);

// The last update time of the first row of the metadata query pszSql,
// widened from its stored 32 bits. False with 11 (logged) without a row.
bool ReadLastUpdate(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszSql,
                    int64_t* ptLastUpdate, DWORD* pdwError);

}  // namespace clientdb

#endif
