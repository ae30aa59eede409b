// Multi-server consolidation: the registry of master and slave servers
// (MySQL orv_slave_mgt) and the three summary blocks of a server with their
// MD5 change detection (slavedatamd5).
//
// Every server, master or slave, runs these exports on its own database.
// Fixed-field records are byte-packed; SLAVE_ASSET_DATA holds vectors and
// keeps natural alignment. Lists and blocks handed out are released by the
// matching free export of this library (caller and library share one heap).
// The exports; their records are slavemgtdbimpl/records.h.
#ifndef MIRELUND_SLAVEMGTDBIMPL_H
#define MIRELUND_SLAVEMGTDBIMPL_H

#include <platform/win32.h>

#include <cstdint>
#include <vector>

#include "slavemgtdbimpl/records.h"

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

// The master's own consolidation rows (srvtype 1) from its summary blocks
// and the caller's item figures. Not one transaction: each statement
// stands alone. Codes: 1 argument, 3 connection, 9 changed data, query or
// item figures, 11 no registry row of the master.
ORV_EXPORT bool WINAPI DBUpdateMasterStatusToSlaveTable(const char* pszProdGuid,
                                                        const std::vector<SLAVE_DASH_ITEM>* pItems,
                                                        DWORD dwVulnAffected, DWORD* pdwError);

// The consolidated totals (master and approved slaves) of one tab into the
// caller's block of that tab (see SLAVE_TAB_ID_*).
ORV_EXPORT bool WINAPI DBGetMastSlaveTabInfo(DWORD dwTabId, void* pBlock, DWORD* pdwError);

// Dashboard request dwId (1 to 13) with its selector; the new result goes
// to *ppResult and is released with DBFreeDashboardDetails and the same id.
// An id outside 1 to 13, id 2 with code 2 and a list without rows succeed
// with *ppResult NULL.
ORV_EXPORT bool WINAPI DBGetDashboardDetails(DWORD dwId, const DASHBOARD_SELECTOR* pSelector,
                                             void** ppResult, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeDashboardDetails(DWORD dwId, void* pResult, DWORD* pdwError);

#endif
