/*
 * Holds the helpers that the unprotected-endpoint readers run on their own handle. The presence
 * test maps the table probe to a code, and the name reader fills the two wide name fields of a
 * row. The managed-client test uses those filled fields. The stamp reader widens the stored 32-bit
 * update time. A reader calls the presence test first, then calls the name reader and the managed
 * test row by row, and reads the stamp last.
 */
#include "clientdb/unprotected/unprotrows.h"

#include <common/widefield.h>

#include "clientdb/records/indomain.h"
#include "internal/internal.h"
#include "shared/fieldconv.h"

namespace clientdb {

namespace {
constexpr size_t kNameChars = 260;
}

bool StoredEndpointsPresent(const mirelund_log::Site& site, CppMySqlDB* pHandle, DWORD* pdwError) {
  // TableRowPresence is positive when the table has a row, 0 when it is empty and negative
  // otherwise, so 0 gives 11 and a negative value gives 1.
  const int nPresence = TableRowPresence(pHandle, pdwError, "unprotected_endpoints");
  if (nPresence > 0) return true;
  DBLOG_AS(site, DBLOG_ERROR, "TABLE_NAME_UNPROTECTED_CLIENT_LIST is empty or not exist.");
  *pdwError = nPresence == 0 ? ERR_MIRELUND_NO_RECORD : ERR_MIRELUND_INVALID_PARAM;
  return false;
}

void ReadEndpointNames(CppMySqlTable& tbl, void* pvCompName, void* pvDomainName) {
  if (const char* pszComp = tbl.fieldText("comp_name"))
    CopyUtf8ToWideField("comp_name", pszComp, pvCompName, kNameChars);
  if (const char* pszDomain = tbl.fieldText("domain_name"))
    CopyUtf8ToWideField("domain_name", pszDomain, pvDomainName, kNameChars);
}

bool IsManagedEndpoint(const mirelund_log::Site& site, CppMySqlDB* pHandle, const void* pvCompName,
                       const void* pvDomainName) {
  const std::u16string wstrComp = WideFieldText(pvCompName, kNameChars);
  const std::u16string wstrDomain = WideFieldText(pvDomainName, kNameChars);
  const DWORD dwFound = FindClientInDomain(site, pHandle, wstrComp.c_str(), wstrDomain.c_str());
  // Only these two codes count as an answer. Any other code from FindClientInDomain throws, which
  // ends the whole read instead of letting the endpoint pass as unmanaged.
  if (dwFound == ERR_MIRELUND_NO_RECORD) return false;
  if (dwFound == ERR_MIRELUND_SUCCESS) return true;
  throw CppMySqlException("The managed-client look-up failed.");
}

bool ReadLastUpdate(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszSql,
                    int64_t* ptLastUpdate, DWORD* pdwError) {
  CppMySqlTable tbl = pHandle->runQuery(pszSql);
  if (tbl.numRows() == 0) {
    DBLOG_AS(site, DBLOG_ERROR, "No record found for clients added by WEB.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  tbl.setRow(0);
  // Stored as a signed 32-bit value: its low 32 bits, sign-extended.
  const auto uLow = static_cast<uint32_t>(ParseInt64Text(tbl.fieldText("last_update_time")));
  *ptLastUpdate = static_cast<int32_t>(uLow);
  return true;
}

}  // namespace clientdb
