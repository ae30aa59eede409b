// The patch-management servers known to this server (MySQL pm_server_info)
// and the policy of a client, found through the client's group.
#ifndef MIRELUND_PATCHSRV_H
#define MIRELUND_PATCHSRV_H

#include <platform/types.h>

#include <string>
#include <vector>

#include "internal/records.h"
#include "shared/errors.h"

class CppMySqlDB;

// Every server but the built-in "default" row, on the caller's open handle.
// FALSE with error 1 (null argument), 11 (the table has no row) or 9 (query
// failed; the list keeps what was appended).
BOOL GetAllPatchServerList(CppMySqlDB* pHandle, std::vector<PATCH_SERVER_INFO>* pList,
                           DWORD* pdwError);

// FALSE with error 1 (empty GUID or null name), the error of the open,
// 11 (no such server) or 9.
BOOL GetPatchServerNameByGUID(const std::string& strGuid, std::string* pstrName,
                              DWORD* pdwError);

// The PolicyId of the client's group; without a GUID, of the client that
// carries CLIENT_TYPE_DEFAULT_CLIENT. FALSE with error 1 (null argument),
// the error of the open, 2 (not exactly one policy) or 9 (query failed,
// also when several clients carry the bit).
BOOL GetPolicyIdFromClientGUID(const char* pszGuid, WORD* pwPolicyId, DWORD* pdwError);

#endif
