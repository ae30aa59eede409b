// The clients of a group (with its sub-groups) with the state of one kind
// of client action, in the full and in the console's UTF-8 records.
#include <cstring>
#include <string>
#include <vector>

#include "clientdb/actions/actioncolumns.h"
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

// The columns of the inner select, each qualified with its table; the
// outer select adds the action's three columns to them by name.
const char* const kAgentColumns[] = {"guid",
                                     "client_inst_netwk",
                                     "computer_name",
                                     "domain_name",
                                     "username",
                                     "ip_address",
                                     "ip_v6_address",
                                     "client_type",
                                     "client_port",
                                     "client_status",
                                     "connection_time",
                                     "info_time",
                                     "exclusion",
                                     "offline_task",
                                     "GroupId",
                                     "version",
                                     "ip_address_from_client",
                                     "macid1",
                                     "macid2",
                                     "macid3",
                                     "boot_scan_mode",
                                     "roaming_client",
                                     "rp_state_id",
                                     "is_roaming_state",
                                     "rp_connection_time",
                                     "ip_add_from_rp_client",
                                     "policy_status",
                                     "clnt_special_sp_version",
                                     "clnt_disconnected_on"};
// These columns are qualified with clientav by AppendColumns and follow the client_master columns
// in the inner select.
const char* const kAvColumns[] = {
    "InstallationStatus", "InstallerLog",     "ProductName",
    "ProductVersion",     "InstallationDate", "VdbDate",
    "LastScanDate",       "LastTuneUpDate",   "ModuleStatus",
    "SettingFilename",    "LogFilename",      "PrevVirusCount",
    "NewVirusCount",      "AV_Reserved",      "LastVulnerabilityScanDate",
    "PostInstallAction"};
const char* const kOsColumns[] = {
    "OsPlatform", "OsVersion",         "VersionStruct", "SystemDate",     "Locale",      "Language",
    "MailClient", "MailClientVersion", "Browser",       "BrowserVersion", "OS_Reserved", "OsID"};

// Puts ", " before every column except the first of an empty list, so successive calls extend one
// comma-separated list: an empty list with table clientos and the column OsID becomes
// clientos.OsID.
template <size_t N>
void AppendColumns(std::string& strList, const char* pszTable, const char* const (&columns)[N]) {
  for (const char* pszColumn : columns) {
    if (!strList.empty()) strList += ", ";
    strList.append(pszTable).append(".").append(pszColumn);
  }
}

// Built once, on first use, as a function-local static, and every later call returns the same
// string. The group's and the policy's names at its end come from the joined groups and policy
// tables.
const std::string& InnerColumnList() {
  static const std::string strList = [] {
    std::string strColumns;
    AppendColumns(strColumns, "client_master", kAgentColumns);
    AppendColumns(strColumns, "clientav", kAvColumns);
    AppendColumns(strColumns, "clientos", kOsColumns);
    return strColumns + ", groups.GroupName, policy.PolicyName";
  }();
  return strList;
}

// Lists the clients of the given groups whose client_status has the 8 flag clear, joined to their
// AV, OS, group and policy rows. The left join keeps clients that have no action row, and IFNULL
// makes their status, time and rollback id read 0.
std::string ActionListQuery(const clientdb::ActionColumns& cols, const std::string& strGroupList) {
  mirelund_sql::SqlText sql;
  // The inner column list is spliced into the format text itself; its names hold no % sign, so
  // Format leaves them as they are. The group list goes in through %s as the already-built id
  // list.
  const std::string strFormat =
      "select tClients.*, IFNULL(tClientAction.%s, 0) as %s, IFNULL(tClientAction.%s, 0) as %s, "
      "IFNULL(tClientAction.%s, 0) as %s from (select " +
      InnerColumnList() +
      " from client_master, clientav, clientos, groups, policy WHERE (client_master.client_status "
      "& %d != %d) AND (client_master.GroupId IN %s) AND (client_master.GroupId=groups.GroupId AND "
      "groups.PolicyId=policy.PolicyId) AND client_master.guid = clientav.guid AND "
      "client_master.guid = clientos.guid) as tClients  LEFT JOIN (select * from "
      "client_action_Info) as tClientAction  ON  tClients.guid= tClientAction.guid;";
  // Each column name is passed twice, once for the column and once for its alias, and 8 is passed
  // twice, as the mask and as the value the masked status must differ from.
  return sql.Format(strFormat.c_str(), cols.pszStatus, cols.pszStatus, cols.pszTime, cols.pszTime,
                    "updrollback_id", "updrollback_id", 8, 8, strGroupList.c_str());
}

void ReadActionState(CppMySqlTable& tbl, const clientdb::ActionColumns& cols,
                     CLIENT_ACTION_STATE& state) {
  // The state is read into a zeroed local and then copied by memcpy, which writes the element's
  // member byte by byte and so does not rely on that member's alignment.
  CLIENT_ACTION_STATE read{};
  read.action_status = static_cast<DWORD>(ParseInt64Text(tbl.fieldText(cols.pszStatus)));
  read.notification_time = ParseInt64Text(tbl.fieldText(cols.pszTime));
  read.updrollback_id = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("updrollback_id")));
  std::memcpy(&state, &read, sizeof(read));
}

// The list of one group with the action's state; fill(tbl, element) reads
// the client part of an element.
template <typename T, typename Fill>
bool ListWithAction(const mirelund_log::Site& site, DWORD dwActionType, WORD wGroupId,
                    T** ppClients, DWORD* pdwCount, BYTE bRecursive, DWORD* pdwError,
                    const char* pszNewFailed, Fill&& fill) {
  // Fails when ppClients or pdwCount is null. Right after this check both outputs are cleared, so
  // any later failure leaves no list behind.
  if (!exportentry::Open(
          site, pdwError, {ppClients, pdwCount},
          clientdb::kOpening.NullError("NULL == pdwError.").Missing("NULL parameter(s) found.")))
    return false;
  *ppClients = nullptr;
  *pdwCount = 0;
  // Passing false means a rollback type fails here as an invalid CLIENT_ACTION_TYPE.
  const clientdb::ActionColumns* pCols = clientdb::FindActionColumns(dwActionType, false);
  if (pCols == nullptr)
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                             "CLIENT_ACTION_TYPE is invalid.");
  DBLOG_AS(site, DBLOG_DEBUG, "%s", pCols->pszCase);
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
  std::vector<WORD> vtGroupIds;
  if (!clientdb::GroupWithSubGroups(handle.get(), wGroupId, bRecursive, vtGroupIds))
    return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "%s", "Query failed (group ids).");
  // The query is built for the ids of wGroupId and the groups GroupWithSubGroups adds under
  // bRecursive. If those ids cannot be read, the export fails with ERR_MIRELUND_QUERY before any
  // query runs.
  const std::string strSql = ActionListQuery(*pCols, BuildIdListText(vtGroupIds));
  DBLOG_AS(site, DBLOG_INFO, "Query:: %s", strSql.c_str());
  // For each row, the caller's fill reads the client part first. If fill fails, the lambda returns
  // false and leaves that element's action state unread.
  if (!clientdb::ListRows(site, handle.get(), strSql.c_str(), pszNewFailed, ppClients, pdwCount,
                          pdwError, [&](CppMySqlTable& tbl, T& element) {
                            if (!fill(tbl, element)) return false;
                            ReadActionState(tbl, *pCols, element.Action);
                            return true;
                          }))
    return false;
  return exportentry::Succeed(site, pdwError);
}

}  // namespace

bool WINAPI DBGetClientsForGroupWithAction(DWORD dwActionType, WORD wGroupId,
                                           CLIENTS_FOR_ACTION** ppClients, DWORD* pdwCount,
                                           BYTE bRecursive, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return ListWithAction(site, dwActionType, wGroupId, ppClients, pdwCount, bRecursive, pdwError,
                          "new CLIENTS_FOR_ACTION[iRowCount] failed.",
                          [&](CppMySqlTable& tbl, CLIENTS_FOR_ACTION& element) {
                            // The full record is read with this export's site, so its log lines
                            // name this function.
                            return clientdb::ReadRecordEx(site, tbl, element.ClientRecEx);
                          });
  });
}

bool WINAPI DBGetClientsForGroupWithActionForUI(DWORD dwActionType, WORD wGroupId,
                                                CLIENTS_FOR_ACTION_UTF** ppClients, DWORD* pdwCount,
                                                BYTE bRecursive, DWORD* pdwError) {
  // The site names DBGetClientsForGroupWithAction, so this UI variant is guarded and logged under
  // the same function name as the full list.
  const mirelund_log::Site site{"DBGetClientsForGroupWithAction", DBLOG_SOURCE, __LINE__};
  return GuardedExport(site.pszFunction, pdwError, [&] {
    return ListWithAction(site, dwActionType, wGroupId, ppClients, pdwCount, bRecursive, pdwError,
                          "new CLIENTS_FOR_ACTION_UTF[iRowCount] failed.",
                          [](CppMySqlTable& tbl, CLIENTS_FOR_ACTION_UTF& element) {
                            return clientdb::ReadRecordUtf(tbl, element.ClientRecUtf, true);
                          });
  });
}
