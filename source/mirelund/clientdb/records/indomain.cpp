// The look-up of a computer name among the live clients of a domain.
#include "clientdb/records/indomain.h"

#include <platform/text.h>

#include <string>

#include "clientdb/records/conditions.h"
#include "internal/internal.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

// True when any row of the result has the domain (ignoring case): one
// computer name may exist in several domains.
bool AnyRowInDomain(CppMySqlTable& tbl, const std::u16string& wstrDomain) {
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    const char* pszDomain = tbl.fieldText("domain_name");
    if (plat::CompareNoCase(plat::ToU16(pszDomain ? pszDomain : ""), wstrDomain) == 0) return true;
  }
  return false;
}

}  // namespace

namespace clientdb {

DWORD FindClientInDomain(const mirelund_log::Site& site, CppMySqlDB* pHandle,
                         const WCHAR* pcwszClientName, const WCHAR* pcwszDomainName) {
  std::string strName;
  if (!UpperNameUtf8(pcwszClientName, strName)) {
    DBLOG_AS(site, DBLOG_ERROR, "Invalid client name.");
    return ERR_MIRELUND_INVALID_PARAM;
  }
  mirelund_sql::SqlText sql;
  CppMySqlTable tbl = pHandle->runQuery(sql.Format(
      "select * from client_master where computer_name=%Q and client_status not in (2, 4, 8);",
      strName.c_str()));
  if (tbl.numRows() == 0) {
    DBLOG_AS(site, DBLOG_ERROR, "No record exists...failed.");
    return ERR_MIRELUND_NO_RECORD;
  }
  if (!AnyRowInDomain(tbl, pcwszDomainName)) {
    DBLOG_AS(site, DBLOG_INFO, "Client not found in domain.");
    return ERR_MIRELUND_NO_RECORD;
  }
  return ERR_MIRELUND_SUCCESS;
}

}  // namespace clientdb
