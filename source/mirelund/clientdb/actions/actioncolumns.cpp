/*
 * Maps each client action type to the client_action_Info columns that hold its status and
 * notification time, by searching a constant table in order. Update and rollback share the update
 * columns and are the only kinds that keep updrollback_id. Rollback is found only when the caller
 * admits it.
 */
#include "clientdb/actions/actioncolumns.h"

#include "clientdb/clientdb.h"

namespace clientdb {
namespace {

struct ActionKind {
  DWORD dwType;
  ActionColumns columns;
};

const ActionKind kKinds[] = {
    {CLIENT_ACTION_TYPE_SCAN,
     {"scan_status", "scan_notification_time", "In CLIENT_ACTION_TYPE_SCAN case.", false}},
    {CLIENT_ACTION_TYPE_UPDATE,
     {"update_status", "update_notification_time", "In CLIENT_ACTION_TYPE_UPDATE case.", true}},
    {CLIENT_ACTION_TYPE_ROLLBACK,
     {"update_status", "update_notification_time", "In CLIENT_ACTION_TYPE_ROLLBACK case.", true}},
    {CLIENT_ACTION_TYPE_TUNEUP,
     {"tuneup_status", "tuneup_notification_time", "In CLIENT_ACTION_TYPE_TUNEUP case.", false}},
    {CLIENT_ACTION_TYPE_APP_CTRL_SCAN,
     {"appctrl_status", "appctrl_notification_time", "In CLIENT_ACTION_TYPE_APP_CTRL_SCAN case.",
      false}},
    {CLIENT_ACTION_TYPE_VUL_SCAN,
     {"vulscan_status", "vulscan_notification_time", "In CLIENT_ACTION_TYPE_VUL_SCAN case.",
      false}},
    {CLIENT_ACTION_TYPE_DATA_AT_REST_SCAN,
     {"dar_status", "dar_notification_time", "In CLIENT_ACTION_TYPE_DATA_AT_REST_SCAN case.",
      false}},
    {CLIENT_ACTION_TYPE_PATCH_SCAN,
     {"patchscan_status", "patchscan_notification_time", "In CLIENT_ACTION_TYPE_PATCH_SCAN case.",
      false}},
    {CLIENT_ACTION_TYPE_RMUNSTALL,
     {"rmuninst_status", "rmuninst_notification_time", "In CLIENT_ACTION_TYPE_RMUNSTALL case.",
      false}},
    {CLIENT_ACTION_TYPE_RW_SETTINGS,
     {"rw_status", "rw_notification_time", "In CLIENT_ACTION_TYPE_RW_SETTINGS case.", false}},
};

}  // namespace

const ActionColumns* FindActionColumns(DWORD dwActionType, bool bWithRollback) {
  // Rollback is refused before the search, since the table holds an entry for it. The lists pass
  // false, so for them a rollback type reads as invalid.
  if (dwActionType == CLIENT_ACTION_TYPE_ROLLBACK && !bWithRollback) return nullptr;
  for (const ActionKind& kind : kKinds)
    if (kind.dwType == dwActionType) return &kind.columns;
  // Any value that is not in the table gives null, and callers treat that as an invalid action
  // type.
  return nullptr;
}

}  // namespace clientdb
