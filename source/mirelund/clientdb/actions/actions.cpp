// The state of client actions in client_action_Info: a batch of new states
// stored along the allowed transitions, and the requests left open by an
// agent server's restart closed.
#include <string>
#include <vector>

#include "clientdb/actions/actioncolumns.h"
#include "clientdb/clientdb.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;
using dbscope::CMySqlTransaction;

namespace {

// The state a row must hold for a new state to replace it: 0 for none,
// -1 for a state that is not one.
int RequiredPresentState(DWORD dwStatus) {
  // The switch gives the state a row must already hold before the new state may replace it. States
  // 1, 2, 12 and 13 need none, so they replace any state. States 3, 5, 7, 9, 10, 11 and 14 need 1,
  // and states 4, 6 and 8 need 2. Any other value gives -1, which UpdateStatement turns into an
  // empty statement. For example, a new state 8 gives 2, so the update only touches a row whose
  // state column holds 2.
  switch (dwStatus) {
    case 1:
    case 2:
    case 12:
    case 13:
      return 0;
    case 3:
    case 5:
    case 7:
    case 9:
    case 10:
    case 11:
    case 14:
      return 1;
    case 4:
    case 6:
    case 8:
      return 2;
    default:
      return -1;
  }
}

// The first row of a client: its kind's state and time, every other
// column 0.
std::string InsertStatement(const CLIENT_ACTION_INFO& action, const clientdb::ActionColumns& cols,
                            DWORD dwRollbackId) {
  // The insert always names every column in this list. Only the kind's own state and time columns,
  // and the rollback id, get values; every other column gets 0. A kind whose column names are not
  // in this list gets zeros throughout. The insert does not consult RequiredPresentState, so a
  // client's first row takes any state value.
  static const char* const kColumns[] = {"scan_status",         "scan_notification_time",
                                         "update_status",       "update_notification_time",
                                         "tuneup_status",       "tuneup_notification_time",
                                         "appctrl_status",      "appctrl_notification_time",
                                         "vulscan_status",      "vulscan_notification_time",
                                         "dar_status",          "dar_notification_time",
                                         "patchscan_status",    "patchscan_notification_time",
                                         "rmuninst_status",     "rmuninst_notification_time",
                                         "updrollback_id",      "rw_status",
                                         "rw_notification_time"};
  std::string strColumns = "guid";
  mirelund_sql::SqlText sql;
  // The values list is built in the same loop order as strColumns, so the two lists stay aligned
  // column for column. For example, a scan kind with state 1, time T and rollback id 0 yields
  // "guid, scan_status, scan_notification_time, ..." matched by "'g', 1, T, 0, ...".
  std::string strValues = sql.Format("%Q", action.guid.c_str());
  for (const char* pszColumn : kColumns) {
    const std::string strColumn = pszColumn;
    long long llValue = 0;
    if (strColumn == cols.pszStatus) llValue = static_cast<int>(action.dwStatus);
    if (strColumn == cols.pszTime) llValue = action.tNotificationTime;
    if (strColumn == "updrollback_id") llValue = dwRollbackId;
    strColumns += ", " + strColumn;
    strValues += sql.Format(", %lld", llValue);
  }
  return "insert into client_action_Info (" + strColumns + " ) values (" + strValues + ");";
}

// The update of an existing row, or empty for a state that is none.
std::string UpdateStatement(const CLIENT_ACTION_INFO& action, const clientdb::ActionColumns& cols,
                            DWORD dwRollbackId, BYTE bIsUpdateActionTime) {
  const int nRequired = RequiredPresentState(action.dwStatus);
  // An empty string here is how StoreAction recognises a state that is none and fails with the
  // invalid-parameter code.
  if (nRequired < 0) return std::string();
  mirelund_sql::SqlText sql;
  std::string strSet = sql.Format("%s =%d", cols.pszStatus, static_cast<int>(action.dwStatus));
  // The time is written only when the flag is exactly 1; any other nonzero byte leaves the stored
  // time unchanged.
  if (bIsUpdateActionTime == 1) {
    DBLOG(DBLOG_DEBUG, "TRUE == bIsUpdateActionTime");
    strSet +=
        sql.Format(", %s = %lld", cols.pszTime, static_cast<long long>(action.tNotificationTime));
  }
  // A rollback id of 0 is left out, so the stored id survives an update of a kind that carries
  // none.
  if (dwRollbackId != 0) strSet += sql.Format(", %s = %u", "updrollback_id", dwRollbackId);
  // With no required state the update matches the row by guid alone and always replaces its state.
  if (nRequired == 0) {
    if (action.dwStatus != 12)
      DBLOG(DBLOG_DEBUG, "CLIENT_ACTION_STATUS_SENDING_START_NOTIFICATION");
    return sql.Format("Update client_action_Info set  %s where guid=%Q;", strSet.c_str(),
                      action.guid.c_str());
  }
  if (nRequired == 1) DBLOG(DBLOG_DEBUG, "CLIENT_ACTION_STATUS_START_NOTIFICATION_SENT");
  // The extra state condition makes the update match no row when the client is not in the required
  // state. That case is not an error: StoreAction only logs the affected-row count and still
  // returns true.
  return sql.Format("Update client_action_Info set  %s where guid=%Q AND  %s = %d;", strSet.c_str(),
                    action.guid.c_str(), cols.pszStatus, nRequired);
}

// One element stored; false (code 1) for a kind or state that is none.
bool StoreAction(CppMySqlDB* pHandle, const CLIENT_ACTION_INFO& action, BYTE bIsUpdateActionTime,
                 std::string& strSql, DWORD* pdwError) {
  // A kind with no column set fails the element with code 1. The caller's loop then returns before
  // Commit is reached.
  const clientdb::ActionColumns* pCols = clientdb::FindActionColumns(action.dwActionType, true);
  if (pCols == nullptr)
    return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                             "CLIENT_ACTION_TYPE is invalid.");
  DBLOG(DBLOG_DEBUG, "%s", pCols->pszCase);
  // Only kinds whose column set carries the flag store the element's rollback id; for other kinds
  // it is treated as 0.
  const DWORD dwRollbackId = pCols->bRollbackId ? action.dwRollbackId : 0;
  mirelund_sql::SqlText sql;
  // strSql is the caller's string, and it always holds the statement about to run. If a MySQL
  // exception is thrown, DBSetClientActionInfo's catch therefore reports the exact query that
  // failed.
  strSql = sql.Format("select * from client_action_Info where guid=%Q;", action.guid.c_str());
  // Whether the guid already has a row decides between an insert that writes the whole row and an
  // update of this kind's columns only.
  if (pHandle->runQuery(strSql.c_str()).numRows() == 0) {
    strSql = InsertStatement(action, *pCols, dwRollbackId);
  } else {
    strSql = UpdateStatement(action, *pCols, dwRollbackId, bIsUpdateActionTime);
    if (strSql.empty())
      return exportentry::Fail(DBLOG_HERE, pdwError, ERR_MIRELUND_INVALID_PARAM, "%s",
                               "CLIENT_ACTION_STATUS is invalid.");
  }
  DBLOG(DBLOG_DEBUG, "Query is: %s", strSql.c_str());
  // A zero affected-row count, such as an update whose state condition did not hold, is logged and
  // still counts as success.
  DBLOG(DBLOG_DEBUG, "no of rows effected: %d", pHandle->runStatement(strSql.c_str()));
  return true;
}

// The two closing statements of each kind, and the failure text of each.
struct ClosingStep {
  const char* pszStatus;
  const char* pszTime;
  int nFrom;
  int nTo;
  const char* pszFailure;
};
// The steps run in array order. Every kind has a 1-to-7 and a 2-to-8 step, except the rw columns,
// which have only 1 to 7, giving 17 steps.
constexpr ClosingStep kClosingSteps[] = {
    {"scan_status", "scan_notification_time", 1, 7, "start scan"},
    {"scan_status", "scan_notification_time", 2, 8, "stop scan"},
    {"update_status", "update_notification_time", 1, 7, "start update"},
    {"update_status", "update_notification_time", 2, 8, "stop update"},
    {"tuneup_status", "tuneup_notification_time", 1, 7, "start tuneup"},
    {"tuneup_status", "tuneup_notification_time", 2, 8, "stop tuneup"},
    {"appctrl_status", "appctrl_notification_time", 1, 7, "start app ctrl scan"},
    {"appctrl_status", "appctrl_notification_time", 2, 8, "stop app ctrl scan"},
    {"vulscan_status", "vulscan_notification_time", 1, 7, "start VUL_SCAN"},
    {"vulscan_status", "vulscan_notification_time", 2, 8, "stop VUL_SCAN"},
    {"dar_status", "dar_notification_time", 1, 7, "start DAR scan"},
    {"dar_status", "dar_notification_time", 2, 8, "stop DAR scan"},
    {"patchscan_status", "patchscan_notification_time", 1, 7, "start patch scan"},
    {"patchscan_status", "patchscan_notification_time", 2, 8, "stop patch scan"},
    {"rmuninst_status", "rmuninst_notification_time", 1, 7, "start remote uninstall"},
    {"rmuninst_status", "rmuninst_notification_time", 2, 8, "stop remote uninstall"},
    {"rw_status", "rw_notification_time", 1, 7, "start rw settings"},
};

}  // namespace

// The batch is stored element by element inside one transaction. The first element that fails
// returns before Commit, so none of the batch is committed. An empty vector commits nothing and
// succeeds.
bool WINAPI DBSetClientActionInfo(std::vector<CLIENT_ACTION_INFO>* pvtActions,
                                  BYTE bIsUpdateActionTime, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pvtActions},
            clientdb::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    std::string strSql;
    try {
      CMySqlTransaction transaction(handle.get());
      for (const CLIENT_ACTION_INFO& action : *pvtActions)
        if (!StoreAction(handle.get(), action, bIsUpdateActionTime, strSql, pdwError)) return false;
      transaction.Commit();
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception: %s.", e.what());
      return exportentry::Fail(site, pdwError, clientdb::kErrUpdate, "Query: %s", strSql.c_str());
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBUpdateClientActionStatus(INT64 tAgentServerStartUpTime, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, clientdb::kOpening.NullError("NULL == pdwError")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // When the table is missing or empty, the call fails with whatever code IsTableExists left in
    // *pdwError.
    if (IsTableExists(handle.get(), pdwError, "client_action_Info") <= 0) {
      DBLOG_AS(site, DBLOG_ERROR, "TABLE_ID_CLIENT_ACTION_INFO is empty or not exist.");
      return false;
    }
    DBLOG_AS(site, DBLOG_DEBUG, "tAgentServerStartUpTime = %lld",
             static_cast<long long>(tAgentServerStartUpTime));
    std::string strSql;
    try {
      CMySqlTransaction transaction(handle.get());
      for (const ClosingStep& step : kClosingSteps) {
        // The state column appears twice, once with nTo and once with nFrom, followed by the time
        // column and the start-up time. This order follows the CLIENT_ACTION_UPDATE fields.
        const CLIENT_ACTION_UPDATE values{step.pszStatus, step.nTo,     step.pszStatus,
                                          step.nFrom,     step.pszTime, tAgentServerStartUpTime};
        // A failed preparation returns inside the transaction before Commit. The statements of the
        // earlier steps are therefore not committed either.
        if (!prepareQueryForClientActionTable(&strSql, values)) {
          DBLOG_AS(site, DBLOG_ERROR, "prepareQueryForClientActionTable failed for %s.",
                   step.pszFailure);
          return false;
        }
        // The affected-row count is ignored, so a step that matches no open request is not a
        // failure.
        handle.get()->runStatement(strSql.c_str());
      }
      transaction.Commit();
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception:(Error => %s).", e.what());
      return exportentry::Fail(site, pdwError, clientdb::kErrUpdate, "Query: %s", strSql.c_str());
    }
    return exportentry::Succeed(site, pdwError);
  });
}
