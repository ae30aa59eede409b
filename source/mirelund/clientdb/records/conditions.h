// The query conditions of DBGetClientsFor: the value read through the
// caller's pointer, the condition text and the statement around it, and the
// ModuleStatus filter of condition 7.
#ifndef MIRELUND_CLIENTDB_CONDITIONS_H
#define MIRELUND_CLIENTDB_CONDITIONS_H

#include <platform/types.h>

#include <string>

#include "shared/dblog.h"

namespace clientdb {

// What the caller asks for.
struct ClientQuery {
  BYTE bCondition;
  const void* pValue;
  int nValueWidth;  // 1 a byte, 2 a WORD, else a DWORD
  BYTE bFlag;
};

// The statement that selects the clients of the query (client_master,
// clientav and clientos joined), or false, with the reason logged under
// site, for a condition it cannot build: an unknown code, a domain name of
// 260 characters or more, a date whose day of week is not 0-6.
bool BuildClientQuery(const mirelund_log::Site& site, const ClientQuery& query,
                      std::string& strSql);

// The integer of the given width behind pValue.
DWORD ReadConditionValue(const void* pValue, int nValueWidth);

// Whether a ModuleStatus passes a MODULE_STATUS_FOR filter; false for a
// filter outside 0-5 (bKnown then false).
bool PassesModuleStatus(DWORD dwFilter, DWORD dwModuleStatus, bool* pbKnown);

// The name upper-cased and in UTF-8, for the domain and computer names that
// client_master holds upper-cased; false for a null name, one of 260
// characters or more, or one that does not convert.
bool UpperNameUtf8(const WCHAR* pcwszName, std::string& strOut);

}  // namespace clientdb

#endif
