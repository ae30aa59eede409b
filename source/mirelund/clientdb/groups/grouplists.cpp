// The clients of a part of the group tree: of one group (with its
// sub-groups), of the groups of a policy, or of the synchronised groups;
// plain, with group and policy names, or in the console's UTF-8 records;
// their release; and whether a computer name exists in a domain.
#include <platform/text.h>

#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb/records/conditions.h"
#include "clientdb/groups/grouplist.h"
#include "clientdb/records/indomain.h"
#include "clientdb/records/util.h"
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

namespace {

// What the three group-or-policy lists are asked.
struct GroupSelection {
  // Passed unchanged to clientdb::GroupIdsForKind with pId and bRecursive; in
  // DBGetClientsForGroupOrPolicy a kind of 0 has pId read as a WORD group id for its log line.
  DWORD dwKind;
  const void* pId;
  BYTE bRecursive;
};

// The opening of a group-or-policy list: the checks, the caller's result
// cleared, the handle opened and the list text of the selected groups.
template <typename T>
bool OpenGroupList(const mirelund_log::Site& site, const GroupSelection& sel, T** ppOut,
                   DWORD* pdwCount, DWORD* pdwError, CMySqlHandle& handle,
                   std::string& strGroupList) {
  // A null pId, ppOut or pdwCount fails here before anything is written; only after these checks
  // are the caller's out values cleared, so every later failure leaves a null array and a count of
  // 0.
  if (!exportentry::Open(
          site, pdwError, {ppOut, sel.pId, pdwCount},
          clientdb::kOpening.NullError("NULL == pdwError.").Missing("NULL parameter(s) found.")))
    return false;
  *ppOut = nullptr;
  *pdwCount = 0;
  // The pooled handle is opened before the group ids are looked up, since that lookup already
  // queries through it.
  if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
  std::vector<WORD> vtGroupIds;
  // Any failure of the id lookup is reported as a query failure, whatever its cause.
  if (!clientdb::GroupIdsForKind(handle.get(), sel.dwKind, sel.pId, sel.bRecursive, vtGroupIds))
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "%s", "Query failed (group ids).");
  DBLOG_AS(site, DBLOG_ERROR, "vctGroupIDs.size() =  (%d).", static_cast<int>(vtGroupIds.size()));
  // No matching group means no client query is built at all; the caller gets invalid parameter
  // instead of an empty result.
  if (vtGroupIds.empty())
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s", "No groups found.");
  // The text is spliced after IN in whichever client query follows, so one id list feeds all three
  // list exports.
  strGroupList = BuildIdListText(vtGroupIds);
  return true;
}

// The clients with all three parts whose group and policy have rows.
std::string NamedClientsQuery(const std::string& strGroupList) {
  // Only clients whose client_status lacks the bit of value 8 are kept; MySQL applies & before !=,
  // so the test reads (client_status & 8) != 8.
  mirelund_sql::SqlText sql;
  return sql.Format(
      "SELECT *, groups.GroupName, policy.PolicyName FROM client_master, clientav, clientos, "
      "groups, policy WHERE (client_master.client_status & %d != %d) AND (client_master.GroupId "
      "IN %s) AND (client_master.GroupId=groups.GroupId AND groups.PolicyId=policy.PolicyId) AND "
      "client_master.guid = clientav.guid AND client_master.guid = clientos.guid;",
      8, 8, strGroupList.c_str());
}

// Four statements, chosen by the two flags, each tested against 1 only, so any other value counts
// as off. bIncludeDeleted=1 drops the status filter on the bit of value 8; bOnlineFirst=1 adds
// order_status, the bit of value 1, sorted descending so rows with that bit set come first.
// Example: bOnlineFirst=1, bIncludeDeleted=0 takes the second branch, filtered and ordered.
std::string AgentsQuery(const std::string& strGroupList, BYTE bIncludeDeleted, BYTE bOnlineFirst) {
  mirelund_sql::SqlText sql;
  const char* pszList = strGroupList.c_str();
  if (bOnlineFirst == 1 && bIncludeDeleted == 1)
    return sql.Format(
        "SELECT *, (client_status & %d) as order_status FROM client_master WHERE GroupId IN %s "
        "order by order_status desc;",
        1, pszList);
  if (bOnlineFirst == 1)
    return sql.Format(
        "SELECT *, (client_status & %d) as order_status FROM client_master WHERE client_status & "
        "%d != %d AND GroupId IN %s order by order_status desc;",
        1, 8, 8, pszList);
  if (bIncludeDeleted == 1)
    return sql.Format("SELECT * FROM client_master WHERE GroupId IN %s;", pszList);
  return sql.Format("SELECT * FROM client_master WHERE client_status & %d != %d AND GroupId IN %s;",
                    8, 8, pszList);
}

}  // namespace

// Opens the selection, builds the plain client_master query from the two flags and fills a new
// CLIENTAGENTINFO array, one element a row, read through GetDataFromTable; DBDeleteClientArr takes
// this array type.
bool WINAPI DBGetClientsForGroupOrPolicy(DWORD dwKind, const void* pId, CLIENTAGENTINFO** ppClients,
                                         DWORD* pdwCount, BYTE bRecursive, DWORD* pdwError,
                                         BYTE bIncludeDeleted, BYTE bOnlineFirst) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    CMySqlHandle handle;
    std::string strGroupList;
    // The null check comes before the parameter checks in OpenGroupList, so this log line never
    // dereferences a null pId.
    if (dwKind == 0 && pId != nullptr)
      DBLOG_AS(site, DBLOG_ERROR, "Getting clients for group (%d).",
               static_cast<int>(*static_cast<const WORD*>(pId)));
    if (!OpenGroupList(site, {dwKind, pId, bRecursive}, ppClients, pdwCount, pdwError, handle,
                       strGroupList))
      return false;
    const std::string strSql = AgentsQuery(strGroupList, bIncludeDeleted, bOnlineFirst);
    // ListRows runs the query and fills one array element a row through the lambda; ppClients and
    // pdwCount are handed to it for the result.
    if (!clientdb::ListRows(site, handle.get(), strSql.c_str(),
                            "new CLIENTAGENTINFO[iRowCount] failed.", ppClients, pdwCount, pdwError,
                            [](CppMySqlTable& tbl, CLIENTAGENTINFO& agent) {
                              return GetDataFromTable(tbl, TABLE_ID_CLIENTS, &agent);
                            }))
      return false;
    return exportentry::Succeed(site, pdwError);
  });
}

// Unlike the plain list it has no flags: the status filter always applies, and each row also
// carries its group and policy names from NamedClientsQuery, read by ReadRecordEx;
// DBDeleteClientArrEx takes this array type.
bool WINAPI DBGetClientsForGroupOrPolicyEx(DWORD dwKind, const void* pId,
                                           CLIENTTABLEREC_EX** ppClients, DWORD* pdwCount,
                                           BYTE bRecursive, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    CMySqlHandle handle;
    std::string strGroupList;
    if (!OpenGroupList(site, {dwKind, pId, bRecursive}, ppClients, pdwCount, pdwError, handle,
                       strGroupList))
      return false;
    const std::string strSql = NamedClientsQuery(strGroupList);
    DBLOG_AS(site, DBLOG_INFO, "Query:: %s", strSql.c_str());
    if (!clientdb::ListRows(site, handle.get(), strSql.c_str(),
                            "new CLIENTTABLEREC[iRowCount] failed.", ppClients, pdwCount, pdwError,
                            [&](CppMySqlTable& tbl, CLIENTTABLEREC_EX& rec) {
                              return clientdb::ReadRecordEx(site, tbl, rec);
                            }))
      return false;
    return exportentry::Succeed(site, pdwError);
  });
}

// Its escaped failures are logged under the plain list's name.
bool WINAPI DBGetClientsForGroupOrPolicyExForUI(DWORD dwKind, const void* pId,
                                                CLIENTTABLEREC_UTF** ppClients, DWORD* pdwCount,
                                                BYTE bRecursive, DWORD* pdwError) {
  // Same query and filters as the Ex list, but each row is read into the UTF-8 record by
  // ReadRecordUtf; DBDeleteClientUTFArr takes this array type.
  const auto site = DBLOG_HERE;
  return GuardedExport("DBGetClientsForGroupOrPolicyEx", pdwError, [&] {
    CMySqlHandle handle;
    std::string strGroupList;
    if (!OpenGroupList(site, {dwKind, pId, bRecursive}, ppClients, pdwCount, pdwError, handle,
                       strGroupList))
      return false;
    const std::string strSql = NamedClientsQuery(strGroupList);
    DBLOG_AS(site, DBLOG_DEBUG, "Query:: %s", strSql.c_str());
    DBLOG_AS(site, DBLOG_ERROR, "GetDataFromTableForUI:Before Loop");
    if (!clientdb::ListRows(site, handle.get(), strSql.c_str(),
                            "new CLIENTTABLEREC[iRowCount] failed.", ppClients, pdwCount, pdwError,
                            [](CppMySqlTable& tbl, CLIENTTABLEREC_UTF& rec) {
                              return clientdb::ReadRecordUtf(tbl, rec, false);
                            }))
      return false;
    DBLOG_AS(site, DBLOG_ERROR, "GetDataFromTableForUI:After Loop");
    return exportentry::Succeed(site, pdwError);
  });
}

// Checks both names, validates the client name, opens the pool and asks FindClientInDomain; true
// only when that call returns success, with pdwError then set to success.
bool WINAPI DBIsClientExistInDomain(const WCHAR* pcwszClientName, const WCHAR* pcwszDomainName,
                                    DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pcwszClientName, pcwszDomainName},
            clientdb::kOpening.NullError("NULL == pdwError.").Missing("NULL parameter(s) found.")))
      return false;
    std::string strName;
    // A client name that UpperNameUtf8 rejects fails as invalid parameter before the pool is
    // opened.
    if (!clientdb::UpperNameUtf8(pcwszClientName, strName))
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                               "Invalid client name.");
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    DBLOGW_AS(site, DBLOG_INFO, u"ClientName (%s), DomainName (%s).", pcwszClientName,
              pcwszDomainName);
    try {
      const DWORD dwFound =
          clientdb::FindClientInDomain(site, handle.get(), pcwszClientName, pcwszDomainName);
      // Any code other than success is handed to the caller unchanged, so the caller sees
      // FindClientInDomain's own code.
      if (dwFound != ERR_MIRELUND_SUCCESS) {
        DBLOG_AS(site, DBLOG_INFO, "Exit.");
        *pdwError = dwFound;
        return false;
      }
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query on %s failed (Err -> %s)", "client_master", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    DBLOGW_AS(site, DBLOG_INFO, u"ClientName (%s) found with DomainName (%s).",
              pcwszClientName, pcwszDomainName);
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

// Frees an array from DBGetClientsForGroupOrPolicy through DeleteArray; no error code is taken, so
// RunExport gets nullptr.
bool WINAPI DBDeleteClientArr(CLIENTAGENTINFO** ppClients) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] { return clientdb::DeleteArray(site, ppClients); });
}

bool WINAPI DBDeleteClientAgntUTFArr(CLIENTAGENTINFO_UTF** ppClients) {
  // The site is named after DBDeleteClientArr, so this export's log lines show under that name,
  // while RunExport still gets its own name.
  const mirelund_log::Site site{"DBDeleteClientArr", DBLOG_SOURCE, __LINE__};
  return RunExport({__func__}, nullptr, [&] { return clientdb::DeleteArray(site, ppClients); });
}

bool WINAPI DBDeleteClientUTFArr(CLIENTTABLEREC_UTF** ppClients) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] { return clientdb::DeleteArray(site, ppClients); });
}

bool WINAPI DBDeleteClientArrEx(CLIENTTABLEREC_EX** ppClients) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] { return clientdb::DeleteArray(site, ppClients); });
}

bool WINAPI DBDeleteClientArrForGroupWithAction(CLIENTS_FOR_ACTION** ppClients) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] { return clientdb::DeleteArray(site, ppClients); });
}

bool WINAPI DBDeleteClientArrForGroupWithActionForUI(CLIENTS_FOR_ACTION_UTF** ppClients) {
  const auto site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] { return clientdb::DeleteArray(site, ppClients); });
}
