// Small client lookups: one client's install network, the clients a
// change of one policy reaches, and the OS platforms of a group's clients.
#include <cstring>
#include <string>
#include <vector>

#include "clientdb/records/blocks.h"
#include "clientdb/clientdb.h"
#include "clientdb/groups/grouplist.h"
#include "clientdb/records/util.h"
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

namespace {

// The GUID of the current row into a char[40] field, terminated.
void CopyGuid(CppMySqlTable& tbl, char (&szGuid)[40]) {
  CopyTextToField("guid", tbl.fieldText("guid"), szGuid, sizeof(szGuid));
}

namespace unguarded {

bool DBGetClientInstallNetwork(const char* pszGuid, DWORD* pdwLocationFlag, DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Start");
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, {pszGuid},
          clientdb::kOpening.Entry(exportentry::kNoEntry).Missing("NULL client guid")))
    return false;
  if (pdwLocationFlag == nullptr)
    return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                             "Invalid parameter.");
  CMySqlHandle handle;
  if (!handle.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed. Error:(%lu)",
          static_cast<unsigned long>(*pdwError));
    return false;
  }
  try {
    mirelund_sql::SqlText sql;
    const char* pszSql =
        sql.Format("select client_inst_netwk from client_master where guid = %Q  ;", pszGuid);
    DBLOG(DBLOG_DEBUG, "%s", pszSql);
    CppMySqlTable tbl = handle.get()->runQuery(pszSql);
    if (tbl.numRows() == 0)
      return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                               "No record exists...failed.");
    DBLOG(DBLOG_INFO, "#records: %d", tbl.numRows());
    tbl.setRow(0);
    *pdwLocationFlag = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("client_inst_netwk")));
    DBLOG(DBLOG_INFO, "locationFlag:(%lu)", static_cast<unsigned long>(*pdwLocationFlag));
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_QUERY, "Exception : %s", e.what());
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError, "End");
}

bool DBGetClientsInfoFor(const WORD* pwPolicyId, CLIENT_INFO** ppClients, DWORD* pdwCount,
                         DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pdwCount, ppClients, pwPolicyId},
                         clientdb::kOpening))
    return false;
  *ppClients = nullptr;
  *pdwCount = 0;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  DBLOG(DBLOG_DEBUG, "case CLIENT_QUERY_CONDITION_CHANGE_POLICY");
  WORD wPolicyId = 0;
  std::memcpy(&wPolicyId, pwPolicyId, sizeof(wPolicyId));
  mirelund_sql::SqlText sql;
  const std::string strSql = sql.Format(
      "select *, (client_status & %d) as order_status from client_master where (%s.%s IN (select "
      "%s from %s where %s=%d) AND %s.%s & %d !=%d AND client_master.client_status & %d != %d) "
      "order by order_status desc;",
      1, "client_master", "GroupId", "GroupId", "groups", "PolicyId", static_cast<int>(wPolicyId),
      "client_master", "client_status", 4, 4, 8, 8);
  DBLOG(DBLOG_DEBUG, "%s", strSql.c_str());
  clientdb::MallocBlock<CLIENT_INFO> clients;
  int nRows = 0;
  try {
    CppMySqlTable tbl = handle.get()->runQuery(strSql.c_str());
    nRows = tbl.numRows();
    if (nRows == 0) {
      DBLOG(DBLOG_INFO, "NO record found. Exit.");
      DBLOG(DBLOG_ERROR, "Query (%s)", strSql.c_str());
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return true;
    }
    DBLOG(DBLOG_INFO, "Clients Found: %d", nRows);
    clients = clientdb::NewMallocBlock<CLIENT_INFO>(nRows);
    if (!clients)
      return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                               "malloc failed.");
    for (int nRow = 0; nRow < nRows; ++nRow) {
      tbl.setRow(nRow);
      CopyGuid(tbl, clients[nRow].guid);
    }
  } catch (const mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Err -> %s)", e.what());
    return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_QUERY, "Query (%s)",
                             strSql.c_str());
  }
  *ppClients = clients.release();
  *pdwCount = static_cast<DWORD>(nRows);
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

bool DBGetClientOSPlatformInfo(WORD wGroupId, CLIENT_OS_PLATFORM_INFO** ppInfo, DWORD* pdwCount,
                               BYTE bRecursive, DWORD* pdwError) {
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, {ppInfo, pdwCount},
          clientdb::kOpening.NullError("NULL == pdwError.").Missing("NULL parameter(s) found.")))
    return false;
  *ppInfo = nullptr;
  *pdwCount = 0;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  std::vector<WORD> vtGroupIds;
  if (!clientdb::GroupWithSubGroups(handle.get(), wGroupId, bRecursive, vtGroupIds))
    return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_QUERY, "%s",
                             "Query failed (group ids).");
  mirelund_sql::SqlText sql;
  const std::string strSql = sql.Format(
      "SELECT client_master.guid, clientos.OsPlatform FROM client_master, clientos WHERE "
      "(client_master.client_status & %d != %d) AND (client_master.GroupId IN %s) AND "
      "client_master.guid = clientos.guid;",
      8, 8, BuildIdListText(vtGroupIds).c_str());
  DBLOG(DBLOG_DEBUG, "Query:: %s", strSql.c_str());
  if (!clientdb::ListRows(DBLOG_HERE, handle.get(), strSql.c_str(),
                          "new CLIENT_OS_PLATFORM_INFO[iRowCount] failed.", ppInfo, pdwCount,
                          pdwError, [](CppMySqlTable& tbl, CLIENT_OS_PLATFORM_INFO& info) {
                            info.OsPlatform =
                                static_cast<WORD>(ParseInt64Text(tbl.fieldText("OsPlatform")));
                            CopyGuid(tbl, info.guid);
                            return true;
                          }))
    return false;
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

}  // namespace unguarded
}  // namespace

bool WINAPI DBGetClientInstallNetwork(const char* pszGuid, DWORD* pdwLocationFlag,
                                      DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBGetClientInstallNetwork(pszGuid, pdwLocationFlag, pdwError);
  });
}

bool WINAPI DBGetClientsInfoFor(DWORD, const WORD* pwPolicyId, const void*, CLIENT_INFO** ppClients,
                                DWORD* pdwCount, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBGetClientsInfoFor(pwPolicyId, ppClients, pdwCount, pdwError);
  });
}

namespace {
namespace unguarded {

bool DBFreeClientInfo(CLIENT_INFO* pClients) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (pClients == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  std::free(pClients);
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded
}  // namespace

bool WINAPI DBFreeClientInfo(CLIENT_INFO* pClients) {
  return RunExport({__func__}, nullptr, [&] { return unguarded::DBFreeClientInfo(pClients); });
}

bool WINAPI DBGetClientOSPlatformInfo(WORD wGroupId, CLIENT_OS_PLATFORM_INFO** ppInfo,
                                      DWORD* pdwCount, BYTE bRecursive, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBGetClientOSPlatformInfo(wGroupId, ppInfo, pdwCount, bRecursive, pdwError);
  });
}

namespace {
namespace unguarded {

bool DBFreeClientOSPlatformInfo(CLIENT_OS_PLATFORM_INFO** ppInfo) {
  return clientdb::DeleteArray(DBLOG_HERE, ppInfo);
}

}  // namespace unguarded
}  // namespace

bool WINAPI DBFreeClientOSPlatformInfo(CLIENT_OS_PLATFORM_INFO** ppInfo) {
  return RunExport({__func__}, nullptr,
                   [&] { return unguarded::DBFreeClientOSPlatformInfo(ppInfo); });
}
