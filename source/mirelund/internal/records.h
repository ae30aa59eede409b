// The core's records that cross the library boundary: the agent, AV and OS
// parts of an endpoint (one row each of client_master, clientav and
// clientos), the whole-client records built from them, the AV-throttle row,
// the AV-update records of the update exports, and the patch-management
// servers. The client records are byte-packed plain data (every list
// zero-fills its block); the sizes are fixed by the callers and checked
// below.
#ifndef MIRELUND_INTERNAL_RECORDS_H
#define MIRELUND_INTERNAL_RECORDS_H

#include <platform/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Table ids of the row readers (clientrows.h).
#define TABLE_ID_CLIENTS 0
#define TABLE_ID_CLIENTAV 1
#define TABLE_ID_CLIENTOS 2
#define TABLE_ID_AVTHROTTLE 42

#pragma pack(push, 1)

// A point in time in a record: a SYSTEMTIME (UTC) and two bytes that
// nothing reads or writes.
struct RECORD_DATE {
  SYSTEMTIME time;
  WORD reserved;
};

// The client_master part.
struct CLIENTAGENTINFO {
  char guid[40];
  WCHAR computer_name[260];
  WCHAR domain_name[260];
  BYTE username[520];  // the user name's UTF-16 bytes as stored
  DWORD ip_address;    // first octet in the lowest byte
  WORD ip_v6_address[8];
  DWORD client_type;
  DWORD client_port;
  DWORD client_status;
  RECORD_DATE connection_time;  // with seconds
  RECORD_DATE info_time;        // minute precision
  DWORD exclusion;
  INT64 offline_task;
  WORD GroupId;
  BYTE GroupIdPad[2];
  BYTE version[10];
  DWORD ip_address_from_client;
  char macid1[18];
  char macid2[18];
  char macid3[18];
  BYTE boot_scan_mode;
  BYTE roaming_client;
  BYTE rp_state_id[1761];
  BYTE is_roaming_state;
  INT64 rp_connection_time;  // seconds since 1970 UTC, kept as stored
  DWORD ip_add_from_rp_client;
  BYTE policy_status;
  BYTE clnt_special_sp_version[10];
  BYTE clnt_disconnected_on;
  BYTE client_inst_netwk;
  BYTE Agent_Reserved[41];
};

// The agent part of the console lists: the three name fields hold the
// UTF-8 text as stored.
struct CLIENTAGENTINFO_UTF {
  char guid[40];
  char computer_name[260];
  char domain_name[260];
  char username[260];
  DWORD ip_address;
  WORD ip_v6_address[8];
  DWORD client_type;
  DWORD client_port;
  DWORD client_status;
  RECORD_DATE connection_time;
  RECORD_DATE info_time;
  DWORD exclusion;
  INT64 offline_task;
  WORD GroupId;
  BYTE GroupIdPad[2];
  BYTE version[10];
  DWORD ip_address_from_client;
  char macid1[18];
  char macid2[18];
  char macid3[18];
  BYTE boot_scan_mode;
  BYTE roaming_client;
  BYTE rp_state_id[1761];
  BYTE is_roaming_state;
  INT64 rp_connection_time;
  DWORD ip_add_from_rp_client;
  BYTE policy_status;
  BYTE clnt_special_sp_version[10];
  BYTE clnt_disconnected_on;
  BYTE client_inst_netwk;
  BYTE Agent_Reserved[41];
};

// The clientav part.
struct CLIENTAVINFO {
  WORD InstallationStatus;
  char InstallerLog[14];
  WCHAR ProductName[260];
  BYTE ProductVersion[10];
  RECORD_DATE InstallationDate;           // minute precision
  RECORD_DATE VdbDate;                    // minute precision
  RECORD_DATE LastScanDate;               // with seconds
  RECORD_DATE LastTuneUpDate;             // with seconds
  RECORD_DATE LastVulnerabilityScanDate;  // with seconds
  DWORD ModuleStatus;
  char SettingFilename[14];
  char LogFilename[14];
  DWORD PrevVirusCount;
  DWORD NewVirusCount;
  DWORD PostInstallAction;
  BYTE AV_Reserved[40];
};

// The clientos part.
struct CLIENTOSINFO {
  WORD OsPlatform;  // 0 Windows, 1 Linux, 2 Mac
  WCHAR OsVersion[260];
  BYTE VersionStruct[280];
  RECORD_DATE SystemDate;  // minute precision
  DWORD Locale;
  DWORD Language;
  WCHAR MailClient[260];
  BYTE MailClientVersion[10];
  WCHAR Browser[260];
  BYTE BrowserVersion[10];
  WORD OsID;
  WORD OsIDHigh;  // the high half of the stored id's slot; readers clear it
  BYTE OS_Reserved[36];
};

struct CLIENTTABLEREC {
  CLIENTAGENTINFO AgentInfo;
  CLIENTOSINFO OSInfo;
  CLIENTAVINFO AVInfo;
};

// With the names of the client's group and of that group's policy.
struct CLIENTTABLEREC_EX {
  CLIENTTABLEREC ClientRec;
  WCHAR GroupName[256];
  WCHAR PolicyName[256];
};

struct CLIENTTABLEREC_UTF {
  CLIENTAGENTINFO_UTF AgentInfo;
  CLIENTOSINFO OSInfo;
  CLIENTAVINFO AVInfo;
  char GroupName[256];   // UTF-8 as stored
  char PolicyName[256];  // UTF-8 as stored
};

// The state of one kind of client action (a row of client_action_Info).
struct CLIENT_ACTION_STATE {
  DWORD action_status;
  INT64 notification_time;  // seconds since 1970 UTC, kept as stored
  DWORD updrollback_id;
};

struct CLIENTS_FOR_ACTION {
  CLIENTTABLEREC_EX ClientRecEx;
  CLIENT_ACTION_STATE Action;
};

struct CLIENTS_FOR_ACTION_UTF {
  CLIENTTABLEREC_UTF ClientRecUtf;
  CLIENT_ACTION_STATE Action;
};

// One row of avthrottle.
struct AVTHROTTLE_INFO {
  char guid[40];
  WORD is_avinstalled;
  WORD is_visited;
  INT64 av_download_req_time;  // seconds since 1970 UTC
};

// The last AV-update failure a client reported (a row of
// clientav_upderrinfo).
struct AV_UPDATE_ERROR_INFO {
  DWORD avupderror;  // the product's own code
  DWORD winerror;    // the system's code
  WCHAR fileinfo[260];
};

struct UPDATE_CLIENT_INFO {
  CLIENTAGENTINFO AgentInfo;
  CLIENTAVINFO AVInfo;
  AV_UPDATE_ERROR_INFO UpdErrInfo;
};

#pragma pack(pop)

static_assert(sizeof(RECORD_DATE) == 18, "RECORD_DATE");
static_assert(sizeof(CLIENTAGENTINFO) == 3582, "CLIENTAGENTINFO");
static_assert(sizeof(CLIENTAGENTINFO_UTF) == sizeof(CLIENTAGENTINFO) - 780,
              "CLIENTAGENTINFO_UTF is 780 bytes shorter than the wide agent part");
static_assert(sizeof(CLIENTAVINFO) == 720, "CLIENTAVINFO");
static_assert(sizeof(CLIENTOSINFO) == 1928, "CLIENTOSINFO");
static_assert(sizeof(CLIENTTABLEREC) == 6230, "CLIENTTABLEREC");
static_assert(sizeof(CLIENTTABLEREC_EX) == 7254, "CLIENTTABLEREC_EX");
static_assert(sizeof(CLIENTTABLEREC_UTF) == 5962, "CLIENTTABLEREC_UTF");
static_assert(sizeof(CLIENT_ACTION_STATE) == 16, "CLIENT_ACTION_STATE");
static_assert(sizeof(CLIENTS_FOR_ACTION) == 7270, "CLIENTS_FOR_ACTION");
static_assert(sizeof(CLIENTS_FOR_ACTION_UTF) == 5978, "CLIENTS_FOR_ACTION_UTF");
static_assert(sizeof(AVTHROTTLE_INFO) == 52, "AVTHROTTLE_INFO");
static_assert(sizeof(AV_UPDATE_ERROR_INFO) == 528, "AV_UPDATE_ERROR_INFO");
static_assert(sizeof(UPDATE_CLIENT_INFO) == 4830, "UPDATE_CLIENT_INFO");

// Field offsets that readers elsewhere depend on.
static_assert(offsetof(CLIENTAGENTINFO, ip_address) == 1600, "CLIENTAGENTINFO layout");
static_assert(offsetof(CLIENTAGENTINFO, offline_task) == 1672, "CLIENTAGENTINFO layout");
static_assert(offsetof(CLIENTAGENTINFO, rp_state_id) == 1754, "CLIENTAGENTINFO layout");
static_assert(offsetof(CLIENTAGENTINFO, Agent_Reserved) == 3541, "CLIENTAGENTINFO layout");
static_assert(offsetof(CLIENTAGENTINFO_UTF, ip_address) == 820, "CLIENTAGENTINFO_UTF layout");
static_assert(offsetof(CLIENTAVINFO, InstallationDate) == 546, "CLIENTAVINFO layout");
static_assert(offsetof(CLIENTAVINFO, AV_Reserved) == 680, "CLIENTAVINFO layout");
static_assert(offsetof(CLIENTOSINFO, SystemDate) == 802, "CLIENTOSINFO layout");
static_assert(offsetof(CLIENTOSINFO, OsID) == 1888, "CLIENTOSINFO layout");
static_assert(offsetof(CLIENTTABLEREC, AVInfo) == 3582 + 1928, "CLIENTTABLEREC layout");
static_assert(offsetof(CLIENTTABLEREC_EX, GroupName) == 6230, "CLIENTTABLEREC_EX layout");
static_assert(offsetof(CLIENTS_FOR_ACTION, Action) == 7254, "CLIENTS_FOR_ACTION layout");
static_assert(offsetof(CLIENTS_FOR_ACTION_UTF, Action) == 5962, "CLIENTS_FOR_ACTION_UTF layout");
static_assert(offsetof(UPDATE_CLIENT_INFO, UpdErrInfo) == 4302, "UPDATE_CLIENT_INFO layout");

// One row of pm_server_info. It travels inside std::vector and the
// policy-import data, so both sides share one runtime; it keeps natural
// alignment because its strings may not sit at unaligned addresses.
struct PATCH_SERVER_INFO {
  std::string pm_server;
  std::string pm_server_guid;
  std::string pm_server_name;
  BYTE status = 0;
  int64_t status_update_time = 0;  // seconds since 1970 UTC
  std::string pm_server_local_ip;
};

// Client-type bit of the client whose policy is asked for without a GUID.
#define CLIENT_TYPE_DEFAULT_CLIENT 4u

#endif
