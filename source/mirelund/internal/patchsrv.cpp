/*
 * Reads patch-server rows and a client's policy id from MySQL. GetAllPatchServerList uses a handle
 * the caller has already opened, while the other two open their own through dbscope::CMySqlHandle
 * for the length of the call. Each function first runs the argument and error-pointer checks of
 * exportentry::Open and ends through exportentry::Succeed. Any std::exception in between becomes
 * ERR_MIRELUND_QUERY, and no matching row becomes ERR_MIRELUND_NO_RECORD or
 * ERR_MIRELUND_NO_POLICY.
 */
#include "internal/patchsrv.h"

#include <exception>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "internal/dbhandles.h"
#include "shared/fieldconv.h"
#include "shared/sqlformat.h"

namespace {

// The built-in server's row, never listed (compared byte for byte).
const char kDefaultServer[] = "default";

// A NULL column comes back as a null pointer; it becomes an empty string, so no std::string is
// built from null.
std::string TextOf(CppMySqlTable& tbl, const char* pszColumn) {
  const char* pszText = tbl.fieldText(pszColumn);
  return pszText ? std::string(pszText) : std::string();
}

}  // namespace

BOOL GetAllPatchServerList(CppMySqlDB* pHandle, std::vector<PATCH_SERVER_INFO>* pList,
                           DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pList, pHandle},
                         exportentry::kOpening.Entry(DBLOG_INFO, "Called...")
                             .NullError("NULL == pdwError")
                             .Preset()
                             .Missing("Invalid input to function.")))
    return false;
  try {
    // The list is cleared before the query, so an exception part-way through the rows leaves only
    // the rows pushed so far.
    pList->clear();
    CppMySqlTable tbl = pHandle->runQuery("select * from pm_server_info;");
    const int nRows = tbl.numRows();
    // Only a table with no rows at all is an error here; a table whose only row is the default
    // server passes this check.
    if (nRows == 0) {
      DBLOG(DBLOG_ERROR, "No record Found, so returning.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return FALSE;
    }
    DBLOG(DBLOG_DEBUG, "Number of Server found = %d", nRows);
    for (int i = 0; i < nRows; ++i) {
      tbl.setRow(i);
      PATCH_SERVER_INFO info;
      info.pm_server = TextOf(tbl, "pm_server");
      // The default row is skipped before its other columns are read. With rows "default" and
      // "srv1", the list gets one entry and the call succeeds; with "default" alone, it succeeds
      // with an empty list.
      if (info.pm_server == kDefaultServer) continue;
      info.pm_server_guid = TextOf(tbl, "pm_server_guid");
      DBLOG(DBLOG_DEBUG, "Server found = %s", info.pm_server.c_str());
      info.pm_server_name = TextOf(tbl, "pm_server_name");
      // The parsed value is cut to one byte, so a status of 300 is stored as 44.
      info.status = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("status")));
      info.status_update_time = ParseInt64Text(tbl.fieldText("status_update_time"));
      info.pm_server_local_ip = TextOf(tbl, "pm_server_local_ip");
      pList->push_back(info);
    }
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "MySQL Exception: %s", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError, "Success.");
}

BOOL GetPatchServerNameByGUID(const std::string& strGuid, std::string* pstrName,
                              DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, !(strGuid.empty() || pstrName == nullptr),
                         exportentry::kOpening.Entry(DBLOG_INFO, "Entry...")
                             .NullError("NULL == pdwError")
                             .Preset()
                             .Missing("PM server GUID is empty.")))
    return false;
  // The handle is opened only after the arguments pass, so a rejected call takes no connection.
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed, Error: %lu.",
          static_cast<unsigned long>(*pdwError));
    return FALSE;
  }
  try {
    pstrName->clear();
    mirelund_sql::SqlText sql;
    CppMySqlTable tbl = mysql.get()->runQuery(
        sql.Format("select * from pm_server_info where pm_server_guid=%Q;", strGuid.c_str()));
    if (tbl.numRows() == 0) {
      DBLOG(DBLOG_ERROR, "No record Found, so returning.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return FALSE;
    }
    // When several rows share the GUID, only the first one returned gives the name.
    tbl.setRow(0);
    *pstrName = TextOf(tbl, "pm_server_name");
    DBLOG(DBLOG_DEBUG, "PM server GUID: %s, Name: %s", strGuid.c_str(), pstrName->c_str());
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "MySQL Exception: %s", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

BOOL GetPolicyIdFromClientGUID(const char* pszGuid, WORD* pwPolicyId, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pwPolicyId}, exportentry::kOpening.Joint()))
    return FALSE;
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed");
    return FALSE;
  }
  mirelund_sql::SqlText sql;
  // Declared outside the try so that the catch can log the query; it stays null if building the
  // text throws.
  const char* pszSql = nullptr;
  try {
    // A null GUID looks up the client whose client_type has the CLIENT_TYPE_DEFAULT_CLIENT bit
    // set, instead of a client named by GUID.
    if (pszGuid != nullptr)
      pszSql = sql.Format(
          "select PolicyId from groups where GroupId = (select GroupId from client_master "
          "where guid = %Q);",
          pszGuid);
    else
      pszSql = sql.Format(
          "select PolicyId from groups where GroupId = (select GroupId from client_master "
          "where client_type & %u);",
          CLIENT_TYPE_DEFAULT_CLIENT);
    CppMySqlTable tbl = mysql.get()->runQuery(pszSql);
    // Anything but exactly one row is "no policy". A subquery that matches several clients instead
    // fails in MySQL and is reported through the catch.
    if (tbl.numRows() != 1) {
      DBLOG(DBLOG_ERROR, "Could not get Policy ID.");
      *pdwError = ERR_MIRELUND_NO_POLICY;
      return FALSE;
    }
    // Only the low 16 bits of PolicyId are kept, so 70000 becomes 4464.
    tbl.setRow(0);
    *pwPolicyId = static_cast<WORD>(ParseInt64Text(tbl.fieldText("PolicyId")));
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "Exception : %s", e.what());
    DBLOG(DBLOG_ERROR, "Query : %s", pszSql ? pszSql : "");
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}
