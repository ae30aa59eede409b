// Multi-server consolidation: the records, block ids and dashboard kinds
// that cross the library boundary. Fixed-field records are byte-packed;
// SLAVE_ASSET_DATA and SLAVE_SECURITY_TAB_INFO hold vectors and keep natural
// alignment.
#ifndef MIRELUND_SLAVEMGTDBIMPL_RECORDS_H
#define MIRELUND_SLAVEMGTDBIMPL_RECORDS_H

#include <platform/types.h>

#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------
// Server registry.

// srvtype of orv_slave_mgt and of every consolidation table.
#define SLAVE_SRVTYPE_MASTER 1
#define SLAVE_SRVTYPE_SLAVE 2
// status of an approved slave; other values are set by the server's processes.
#define SLAVE_STATUS_APPROVED 2

#pragma pack(push, 1)

// One registry row as handed to callers; texts NUL-terminated, cut to their
// field less one byte, empty for SQL NULL.
struct SLAVE_SERVER_INFO {
  uint64_t slave_id;
  BYTE reserved;  // 0 as handed out
  char slave_name[401];
  char slave_ip[260];
  char slave_mach_name[401];
  char prod_guid[40];
  char webcon_url[260];
  char metadata[500];
  BYTE status;
  DWORD flags;
  int64_t regreq_date;
  int64_t last_seen;
};
static_assert(sizeof(SLAVE_SERVER_INFO) == 1892, "SLAVE_SERVER_INFO is 1892 bytes");

// Request of DBEditSlaveServer; slave_name must end within its field.
struct SLAVE_EDIT_INFO {
  uint64_t slave_id;
  char slave_name[401];
};
static_assert(sizeof(SLAVE_EDIT_INFO) == 409, "SLAVE_EDIT_INFO is 409 bytes");

// Request of DBCreateMasterEntryForSlaveTables: the master's own row. Each
// text must end within its field.
struct MASTER_ENTRY_INFO {
  char prod_guid[40];
  char slave_name[260];
  char slave_ip[260];
  char slave_mach_name[401];
};
static_assert(sizeof(MASTER_ENTRY_INFO) == 961, "MASTER_ENTRY_INFO is 961 bytes");

// ---------------------------------------------------------------------------
// Summary blocks.

// Endpoint counts of one server: protection, connection, definition age.
// Every count leaves out endpoints marked deleted (status bit 8); the
// connection, age and histogram counts also those excluded (bit 4) and,
// except conn_disconnected, the disconnected ones (bit 2). The age counts
// take deployed endpoints only; the histogram every endpoint.
struct SLAVE_STATUS_DATA {
  DWORD prot_deployed;       // InstallationStatus 1
  DWORD prot_unprotected;    // InstallationStatus 0
  DWORD prot_deploy_failed;  // InstallationStatus 2
  DWORD conn_online;         // bit 1 set
  DWORD conn_offline;        // bits 1 and 32 clear
  DWORD conn_roaming;        // bit 32 set
  DWORD conn_disconnected;   // bit 2 set
  DWORD upd_uptodate;        // definitions younger than 24 hours
  DWORD upd_noupdday1;       // 24 to under 72 hours
  DWORD upd_noupdday3;       // 72 to under 168 hours
  DWORD upd_noupdday7;       // 168 to under 360 hours
  DWORD upd_noupdday15;      // 360 to under 720 hours
  DWORD upd_noupdday30;      // 720 hours or more
  // Endpoints whose definitions are n whole days old; entry 30 also holds
  // every older and every future date.
  DWORD upd_older_than[31];
};
static_assert(sizeof(SLAVE_STATUS_DATA) == 176, "SLAVE_STATUS_DATA is 176 bytes");

// Deployed endpoints with a protection module switched off.
struct SLAVE_SECURITY_DATA {
  DWORD sec_vp_off;  // ModuleStatus bit 1 clear
  DWORD sec_bp_off;  // bit 1024 clear
  DWORD sec_pp_off;  // bit 64 clear
};
static_assert(sizeof(SLAVE_SECURITY_DATA) == 12, "SLAVE_SECURITY_DATA is 12 bytes");

// Endpoints of one operating system; a count above 65535 is kept at 65535.
struct SLAVE_OS_COUNT {
  WORD OsID;
  WORD count;
};
static_assert(sizeof(SLAVE_OS_COUNT) == 4, "SLAVE_OS_COUNT is 4 bytes");

#pragma pack(pop)

// OsPlatform of clientos and platform_id of the consolidation tables.
#define SLAVE_PLATFORM_WINDOWS 0
#define SLAVE_PLATFORM_LINUX 1
#define SLAVE_PLATFORM_MAC 2

// Endpoints per platform (uncut totals) and per operating system. Note the
// order of the lists differs from the order of the totals.
struct SLAVE_ASSET_DATA {
  DWORD platform_win = 0;
  DWORD platform_linux = 0;
  DWORD platform_mac = 0;
  std::vector<SLAVE_OS_COUNT> vtWindows;
  std::vector<SLAVE_OS_COUNT> vtMac;
  std::vector<SLAVE_OS_COUNT> vtLinux;

  // Totals zero, lists empty.
  void clear();
};

// Dataid of a block in slavedatamd5.
#define SLAVE_DATA_ID_STATUS 1
#define SLAVE_DATA_ID_SECURITY 2
#define SLAVE_DATA_ID_ASSET 3

// A block handed out by DBGetSlaveChangedData is followed directly by one
// byte: 1 when the block differs from its stored digest, else 0.
template <typename Block>
inline BYTE SlaveBlockChanged(const Block* pBlock) {
  return reinterpret_cast<const BYTE*>(pBlock)[sizeof(Block)];
}

// ---------------------------------------------------------------------------
// The master's consolidation rows and the consolidated dashboard.

class IRecordSet;

// Kinds of SLAVE_DASH_ITEM.
#define SLAVE_DASH_KIND_WEB_SECURITY 4
#define SLAVE_DASH_KIND_VULNERABILITY 2048
#define SLAVE_DASH_KIND_DLP 4096
#define SLAVE_DASH_KIND_PATCH 65536

// Dashboard request ids of DBGetDashboardDetails.
#define SLAVE_DASH_OS_WISE_COUNT 1
#define SLAVE_DASH_STATUS_LIST 2
#define SLAVE_DASH_SECURITY_TAB 3
#define SLAVE_DASH_ASSET_LIST 4
#define SLAVE_DASH_DLP_LIST 5
#define SLAVE_DASH_WEB_SECURITY_LIST 6
#define SLAVE_DASH_MODULE_OFF_LIST 7
#define SLAVE_DASH_PATCH_LIST 8
#define SLAVE_DASH_VULNERABILITY_LIST 9
#define SLAVE_DASH_CONNECTION_LIST 10
#define SLAVE_DASH_DEPLOY_FAILED_LIST 11
#define SLAVE_DASH_UNPROTECTED_LIST 12
#define SLAVE_DASH_SERVER_NAMES 13

// Tab ids of DBGetMastSlaveTabInfo and the block each fills.
#define SLAVE_TAB_ID_STATUS 1    // SLAVE_STATUS_DATA
#define SLAVE_TAB_ID_SECURITY 2  // SLAVE_SECURITY_DATA
#define SLAVE_TAB_ID_ASSET 3     // SLAVE_ASSET_DATA

#pragma pack(push, 1)

// One of the master's figures, queried by the caller: the rows of one kind
// in a record set the caller owns. The three other words are not read here.
struct SLAVE_DASH_ITEM {
  DWORD dwKind;
  DWORD dwReserved1;
  DWORD dwReserved2;
  IRecordSet* pRecordSet;
  DWORD dwReserved3;
};
static_assert(sizeof(SLAVE_DASH_ITEM) == 16 + sizeof(void*),
              "SLAVE_DASH_ITEM is five words, the fourth a pointer");

// What a dashboard request selects; see DBGetDashboardDetails.
struct DASHBOARD_SELECTOR {
  BYTE bSubId;
  uint64_t qwValue;
};
static_assert(sizeof(DASHBOARD_SELECTOR) == 9, "DASHBOARD_SELECTOR is 9 bytes");

struct SLAVE_DLP_CATEGORY_COUNT {
  WORD category_id;
  DWORD cnt;
};
static_assert(sizeof(SLAVE_DLP_CATEGORY_COUNT) == 6, "SLAVE_DLP_CATEGORY_COUNT is 6 bytes");

struct SLAVE_WEB_CATEGORY_COUNT {
  WORD category_id;
  DWORD cnt;
  char cat_name[100];
};
static_assert(sizeof(SLAVE_WEB_CATEGORY_COUNT) == 106, "SLAVE_WEB_CATEGORY_COUNT is 106 bytes");

// Elements of the dashboard's server lists. Texts are NUL-terminated, cut
// to their field less one byte and empty for SQL NULL; numbers from SQL
// NULL are 0.
struct SLAVE_SERVER_COUNT {
  BYTE srvtype;
  uint64_t slave_id;
  DWORD count;
  char slave_name[401];
  char slave_ip[50];
};
static_assert(sizeof(SLAVE_SERVER_COUNT) == 464, "SLAVE_SERVER_COUNT is 464 bytes");

// A server's vulnerability summary of today; low, medium and high are
// percentages of the three severities' sum.
struct SLAVE_VULN_POPUP_INFO {
  BYTE srvtype;
  DWORD low;
  DWORD medium;
  DWORD high;
  DWORD total;
  DWORD affected;
  uint64_t slave_id;
  char slave_name[401];
  char slave_ip[50];
};
static_assert(sizeof(SLAVE_VULN_POPUP_INFO) == 480, "SLAVE_VULN_POPUP_INFO is 480 bytes");

struct SLAVE_UNPROTECTED_CLIENT {
  char comp_name[401];
  char slave_name[401];
  char domain_name[260];
  char os_name[260];
};
static_assert(sizeof(SLAVE_UNPROTECTED_CLIENT) == 1322, "SLAVE_UNPROTECTED_CLIENT is 1322 bytes");

struct SLAVE_SERVER_NAME {
  uint64_t slave_id;
  char slave_name[401];
};
static_assert(sizeof(SLAVE_SERVER_NAME) == 409, "SLAVE_SERVER_NAME is 409 bytes");

#pragma pack(pop)

// The security tab of the dashboard (id 3): the consolidated switched-off
// modules, then today's vulnerability figures and the missing patches of
// every server, and the incident categories of the last seven days.
struct SLAVE_SECURITY_TAB_INFO {
  DWORD sec_vp_off = 0;
  DWORD sec_bp_off = 0;
  DWORD sec_pp_off = 0;
  DWORD vuln_medium_percent = 0;
  DWORD vuln_low_percent = 0;
  DWORD vuln_high_percent = 0;
  DWORD vuln_total = 0;
  DWORD vuln_affected = 0;
  DWORD patch_low = 0;
  DWORD patch_moderate = 0;
  DWORD patch_critical = 0;
  DWORD patch_important = 0;
  DWORD patch_unspecified = 0;
  std::vector<SLAVE_DLP_CATEGORY_COUNT> vtDlp;
  std::vector<SLAVE_WEB_CATEGORY_COUNT> vtWebSecurity;  // the four largest, largest first
};

#endif
