// Multi-server consolidation: the registry of master and slave servers
// (MySQL orv_slave_mgt) and the three summary blocks of a server with their
// MD5 change detection (slavedatamd5).
//
// Every server, master or slave, runs these exports on its own database.
// Fixed-field records are byte-packed; SLAVE_ASSET_DATA holds vectors and
// keeps natural alignment. Lists and blocks handed out are released by the
// matching free export of this library (caller and library share one heap).
#ifndef MIRELUND_SLAVEMGTDBIMPL_H
#define MIRELUND_SLAVEMGTDBIMPL_H

#include <platform/win32.h>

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
// Exports. Codes: 0 success, 1 invalid argument or failed allocation,
// 3 no connection (where stated), 9 query failed, 11 no record; a failed
// connection otherwise leaves the pool's code.

// The slaves of status 0 to 2, approved first (bAll: every slave), as a new
// vector released with DBFreeSlaveServerList. 11 when the registry or the
// list is empty; *ppList stays NULL on every failure.
ORV_EXPORT bool WINAPI DBGetSlaveServerList(std::vector<SLAVE_SERVER_INFO>** ppList, BYTE bAll,
                                            DWORD* pdwError);
// A NULL list is ignored.
ORV_EXPORT bool WINAPI DBFreeSlaveServerList(std::vector<SLAVE_SERVER_INFO>* pList);
// One slave by id into the caller's record.
ORV_EXPORT bool WINAPI DBGetSlaveServerInfo(uint64_t slave_id, SLAVE_SERVER_INFO* pInfo,
                                            DWORD* pdwError);
// Renames a slave, and approves it when it was not approved.
ORV_EXPORT bool WINAPI DBEditSlaveServer(const SLAVE_EDIT_INFO* pEdit, DWORD* pdwError);
// Marks a slave for deletion through pr_mark_slave_deletion.
ORV_EXPORT bool WINAPI DBDeleteSlaveServer(uint64_t slave_id, DWORD* pdwError);
// Inserts or updates the master's own row, keyed by its product GUID.
ORV_EXPORT bool WINAPI DBCreateMasterEntryForSlaveTables(const MASTER_ENTRY_INFO* pEntry,
                                                         DWORD* pdwError);
// The master's product GUID, cut to cchGuid characters with the terminator.
ORV_EXPORT bool WINAPI DBGetMasterGUID(char* pszGuid, int cchGuid, DWORD* pdwError);

// The three blocks of this server counted afresh, each followed by its
// changed byte; released with DBFreeSlaveChangedData. Digests are not stored.
ORV_EXPORT bool WINAPI DBGetSlaveChangedData(SLAVE_STATUS_DATA** ppStatus,
                                             SLAVE_SECURITY_DATA** ppSecurity,
                                             SLAVE_ASSET_DATA** ppAsset, DWORD* pdwError);
// Each pointer may be NULL; always true.
ORV_EXPORT bool WINAPI DBFreeSlaveChangedData(SLAVE_STATUS_DATA* pStatus,
                                              SLAVE_SECURITY_DATA* pSecurity,
                                              SLAVE_ASSET_DATA* pAsset);
// Stores the digests of the blocks given (each may be NULL); the blocks are
// not changed.
ORV_EXPORT bool WINAPI DBWriteSlaveMd5Info(const SLAVE_STATUS_DATA* pStatus,
                                           const SLAVE_SECURITY_DATA* pSecurity,
                                           const SLAVE_ASSET_DATA* pAsset, DWORD* pdwError);
// Stores a digest text of exactly 32 hexadecimal digits for a Dataid.
ORV_EXPORT bool WINAPI DBSetSlaveDataHash(DWORD dwDataId, const char* pszHash, DWORD* pdwError);
// The stored digest text of a Dataid into a buffer of at least 33 bytes
// (at most 32 characters and the terminator); 11 when none is stored.
ORV_EXPORT bool WINAPI DBGetSlaveDataHash(DWORD dwDataId, char* pszHash, DWORD* pdwError);

#endif
