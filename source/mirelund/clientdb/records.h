// The records of the client exports beyond the core's client rows
// (internal/records.h): OS statistics, signature-date windows, dashboard
// counts, the clients a policy change reaches, client actions, and the
// query conditions and action kinds.
#ifndef MIRELUND_CLIENTDB_RECORDS_H
#define MIRELUND_CLIENTDB_RECORDS_H

#include <platform/types.h>

#include <string>

#include "internal/records.h"

#pragma pack(push, 1)
// One OS version of the statistics with the number of clients not marked
// deleted that run it.
struct ORV_STAT_OS_INFO {
  DWORD count;
  char OsVersion[260];
};

// A window of signature-database dates: start is the newer bound, end the
// older one, used only when bEndUsed is 1.
struct VDB_DATE_RANGE {
  SYSTEMTIME stStart;
  SYSTEMTIME stEnd;
  BYTE bEndUsed;
};

// The dashboard's twelve counts, by index: 0 all clients, 1 deployment
// failed, 2 online, 3 signatures up to date, 4 and 7 the first age band, 5
// disconnected, 6 roaming, 8 to 11 the older age bands.
struct CLIENT_DASHBOARD_COUNTS {
  DWORD dwCount[12];
};

// A client that a change of one policy reaches.
struct CLIENT_INFO {
  char guid[40];
};

struct CLIENT_OS_PLATFORM_INFO {
  WORD OsPlatform;
  char guid[40];
};
#pragma pack(pop)
static_assert(sizeof(ORV_STAT_OS_INFO) == 264, "ORV_STAT_OS_INFO");
static_assert(sizeof(VDB_DATE_RANGE) == 33, "VDB_DATE_RANGE");
static_assert(sizeof(CLIENT_DASHBOARD_COUNTS) == 48, "CLIENT_DASHBOARD_COUNTS");
static_assert(sizeof(CLIENT_INFO) == 40, "CLIENT_INFO");
static_assert(sizeof(CLIENT_OS_PLATFORM_INFO) == 42, "CLIENT_OS_PLATFORM_INFO");

// One new state of a client action (an element of DBSetClientActionInfo's
// batch).
struct CLIENT_ACTION_INFO {
  std::string guid;
  DWORD dwCallerData[3];  // the caller's own, not read here
  DWORD dwActionType;     // a CLIENT_ACTION_TYPE_* value
  DWORD dwStatus;
  INT64 tNotificationTime;  // seconds since 1970 UTC
  DWORD dwRollbackId;       // kept in updrollback_id for kinds 2 and 10 when not 0
};

// Query conditions of DBGetClientsFor and DBSetClientsFor.
enum : BYTE {
  CLIENT_QUERY_CONDITION_DOMAIN_NAME = 0,
  CLIENT_QUERY_CONDITION_CLIENT_STATUS = 1,
  CLIENT_QUERY_CONDITION_CLIENT_TYPE = 2,
  CLIENT_QUERY_CONDITION_GROUP_ID = 3,
  CLIENT_QUERY_CONDITION_VDB_DATE = 4,
  CLIENT_QUERY_CONDITION_IP_ADDRESS = 5,
  CLIENT_QUERY_CONDITION_INSTALLATION_STATUS = 6,
  CLIENT_QUERY_CONDITION_MODULE_STATUS = 7,
  CLIENT_QUERY_CONDITION_ROAMING_CLIENT = 8,
  CLIENT_QUERY_CONDITION_MODULE_STATUS_EX = 9,
  CLIENT_QUERY_CONDITION_CHANGE_POLICY = 10,
};

// The ModuleStatus filters of condition 7: bit 1, 64 or 1024 set or clear.
enum MODULE_STATUS_FOR : DWORD {
  MODULE_STATUS_FOR_BIT1_SET = 0,
  MODULE_STATUS_FOR_BIT1_CLEAR = 1,
  MODULE_STATUS_FOR_BIT64_SET = 2,
  MODULE_STATUS_FOR_BIT64_CLEAR = 3,
  MODULE_STATUS_FOR_BIT1024_SET = 4,
  MODULE_STATUS_FOR_BIT1024_CLEAR = 5,
};

// Kinds of client action (columns of client_action_Info); 8 is none.
enum : DWORD {
  CLIENT_ACTION_TYPE_SCAN = 1,
  CLIENT_ACTION_TYPE_UPDATE = 2,
  CLIENT_ACTION_TYPE_TUNEUP = 3,
  CLIENT_ACTION_TYPE_APP_CTRL_SCAN = 4,
  CLIENT_ACTION_TYPE_VUL_SCAN = 5,
  CLIENT_ACTION_TYPE_DATA_AT_REST_SCAN = 6,
  CLIENT_ACTION_TYPE_PATCH_SCAN = 7,
  CLIENT_ACTION_TYPE_RMUNSTALL = 9,
  CLIENT_ACTION_TYPE_ROLLBACK = 10,
  CLIENT_ACTION_TYPE_RW_SETTINGS = 11,
};

#endif
