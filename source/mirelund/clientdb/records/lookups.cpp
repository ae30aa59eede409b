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

// The client's install network into *pdwLocationFlag.
bool ReadInstallNetwork(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszGuid,
                        DWORD* pdwLocationFlag, DWORD* pdwError) {
  try {
    mirelund_sql::SqlText sql;
    const char* pszSql =
        sql.Format("select client_inst_netwk from client_master where guid = %Q  ;", pszGuid);
    DBLOG_AS(site, DBLOG_DEBUG, "%s", pszSql);
    CppMySqlTable tbl = pHandle->runQuery(pszSql);
    // No row for the guid fails with NO_RECORD and leaves *pdwLocationFlag untouched.
    if (tbl.numRows() == 0)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                               "No record exists...failed.");
    DBLOG_AS(site, DBLOG_INFO, "#records: %d", tbl.numRows());
    tbl.setRow(0);
    *pdwLocationFlag = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("client_inst_netwk")));
    DBLOG_AS(site, DBLOG_INFO, "locationFlag:(%lu)", static_cast<unsigned long>(*pdwLocationFlag));
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Exception : %s", e.what());
  }
  return true;
}

// The clients of the groups that use the policy, as one malloc'ed block.
bool ReadPolicyClients(const mirelund_log::Site& site, CppMySqlDB* pHandle, WORD wPolicyId,
                       CLIENT_INFO** ppClients, DWORD* pdwCount, DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  // Selects the same clients as the change-policy condition of BuildClientQuery (groups that use
  // the policy, status bit 4 clear), also leaves out deleted ones (bit 8), and puts status bit 1
  // first; only client_master is read.
  const std::string strSql = sql.Format(
      "select *, (client_status & %d) as order_status from client_master where (%s.%s IN (select "
      "%s from %s where %s=%d) AND %s.%s & %d !=%d AND client_master.client_status & %d != %d) "
      "order by order_status desc;",
      1, "client_master", "GroupId", "GroupId", "groups", "PolicyId", static_cast<int>(wPolicyId),
      "client_master", "client_status", 4, 4, 8, 8);
  DBLOG_AS(site, DBLOG_DEBUG, "%s", strSql.c_str());
  clientdb::MallocBlock<CLIENT_INFO> clients;
  int nRows = 0;
  try {
    CppMySqlTable tbl = pHandle->runQuery(strSql.c_str());
    nRows = tbl.numRows();
    // No client returns true with NO_RECORD and leaves the outputs as the caller cleared them.
    if (nRows == 0) {
      DBLOG_AS(site, DBLOG_INFO, "NO record found. Exit.");
      DBLOG_AS(site, DBLOG_ERROR, "Query (%s)", strSql.c_str());
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return true;
    }
    DBLOG_AS(site, DBLOG_INFO, "Clients Found: %d", nRows);
    // An allocation failure reports invalid parameter rather than a query error.
    clients = clientdb::NewMallocBlock<CLIENT_INFO>(nRows);
    if (!clients)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s", "malloc failed.");
    for (int nRow = 0; nRow < nRows; ++nRow) {
      tbl.setRow(nRow);
      CopyGuid(tbl, clients[nRow].guid);
    }
  } catch (const mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "Query failed (Err -> %s)", e.what());
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Query (%s)", strSql.c_str());
  }
  *ppClients = clients.release();
  *pdwCount = static_cast<DWORD>(nRows);
  return exportentry::Succeed(site, pdwError);
}

// The guid and OS platform of every client of the groups, into a new array.
bool ReadOsPlatforms(const mirelund_log::Site& site, CppMySqlDB* pHandle,
                     const std::vector<WORD>& vtGroupIds, CLIENT_OS_PLATFORM_INFO** ppInfo,
                     DWORD* pdwCount, DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  // Clients without a clientos row, or marked deleted, are left out; the IN list is built from the
  // group ids gathered by the caller.
  const std::string strSql = sql.Format(
      "SELECT client_master.guid, clientos.OsPlatform FROM client_master, clientos WHERE "
      "(client_master.client_status & %d != %d) AND (client_master.GroupId IN %s) AND "
      "client_master.guid = clientos.guid;",
      8, 8, BuildIdListText(vtGroupIds).c_str());
  DBLOG_AS(site, DBLOG_DEBUG, "Query:: %s", strSql.c_str());
  return clientdb::ListRows(
      site, pHandle, strSql.c_str(), "new CLIENT_OS_PLATFORM_INFO[iRowCount] failed.", ppInfo,
      pdwCount, pdwError, [](CppMySqlTable& tbl, CLIENT_OS_PLATFORM_INFO& info) {
        // OsPlatform is parsed as a 64-bit integer and cut to a WORD.
        info.OsPlatform = static_cast<WORD>(ParseInt64Text(tbl.fieldText("OsPlatform")));
        CopyGuid(tbl, info.guid);
        return true;
      });
}

}  // namespace

bool WINAPI DBGetClientInstallNetwork(const char* pszGuid, DWORD* pdwLocationFlag,
                                      DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pszGuid},
            clientdb::kOpening.Entry(DBLOG_INFO, "Start").Missing("NULL client guid")))
      return false;
    // pdwLocationFlag is checked after Open, separately from the guid.
    if (pdwLocationFlag == nullptr)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                               "Invalid parameter.");
    CMySqlHandle handle;
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed. Error:(%lu)",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    if (!ReadInstallNetwork(site, handle.get(), pszGuid, pdwLocationFlag, pdwError)) return false;
    return exportentry::Succeed(site, pdwError, "End");
  });
}

// The first and third parameters are ignored; only the policy id is used.
bool WINAPI DBGetClientsInfoFor(DWORD, const WORD* pwPolicyId, const void*, CLIENT_INFO** ppClients,
                                DWORD* pdwCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pdwCount, ppClients, pwPolicyId}, clientdb::kOpening))
      return false;
    *ppClients = nullptr;
    *pdwCount = 0;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    DBLOG_AS(site, DBLOG_DEBUG, "case CLIENT_QUERY_CONDITION_CHANGE_POLICY");
    WORD wPolicyId = 0;
    // Copied out byte by byte, so pwPolicyId need not be aligned.
    std::memcpy(&wPolicyId, pwPolicyId, sizeof(wPolicyId));
    return ReadPolicyClients(site, handle.get(), wPolicyId, ppClients, pdwCount, pdwError);
  });
}

bool WINAPI DBFreeClientInfo(CLIENT_INFO* pClients) {
  const auto site = DBLOG_HERE;
  // Runs without an error slot; a NULL pointer returns false and nothing is freed.
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    if (pClients == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "Invalid parameter.");
      return false;
    }
    // std::free matches the malloc'ed block that ReadPolicyClients hands out through
    // DBGetClientsInfoFor.
    std::free(pClients);
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

bool WINAPI DBGetClientOSPlatformInfo(WORD wGroupId, CLIENT_OS_PLATFORM_INFO** ppInfo,
                                      DWORD* pdwCount, BYTE bRecursive, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {ppInfo, pdwCount},
            clientdb::kOpening.NullError("NULL == pdwError.").Missing("NULL parameter(s) found.")))
      return false;
    *ppInfo = nullptr;
    *pdwCount = 0;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    std::vector<WORD> vtGroupIds;
    // bRecursive is passed on with the group id; the ids gathered become the IN list of
    // ReadOsPlatforms, and a failure here reports a query error.
    if (!clientdb::GroupWithSubGroups(handle.get(), wGroupId, bRecursive, vtGroupIds))
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "%s",
                               "Query failed (group ids).");
    if (!ReadOsPlatforms(site, handle.get(), vtGroupIds, ppInfo, pdwCount, pdwError)) return false;
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBFreeClientOSPlatformInfo(CLIENT_OS_PLATFORM_INFO** ppInfo) {
  const auto site = DBLOG_HERE;
  // Hands the caller's pointer to DeleteArray under this call's log site.
  return RunExport({__func__}, nullptr, [&] { return clientdb::DeleteArray(site, ppInfo); });
}
