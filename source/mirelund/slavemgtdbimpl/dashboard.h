// The operations behind the master's consolidation rows and the dashboard
// exports, shared between their files.
#ifndef MIRELUND_SLAVEMGT_DASHBOARD_H
#define MIRELUND_SLAVEMGT_DASHBOARD_H

#include <platform/win32.h>

#include <cstdint>
#include <vector>

#include "slavemgtdbimpl/skeleton.h"
#include "slavemgtdbimpl/slavemgtdbimpl.h"

namespace slavemgt {

// The 13 counts of SLAVE_STATUS_DATA before the histogram, in order, with
// the summary row's columns that hold them.
struct StatusColumn {
  const char* pszName;
  DWORD SLAVE_STATUS_DATA::*pField;
};
inline constexpr StatusColumn kStatusColumns[] = {
    {"prot_deployed", &SLAVE_STATUS_DATA::prot_deployed},
    {"prot_unprotected", &SLAVE_STATUS_DATA::prot_unprotected},
    {"prot_deploy_failed", &SLAVE_STATUS_DATA::prot_deploy_failed},
    {"conn_online", &SLAVE_STATUS_DATA::conn_online},
    {"conn_offline", &SLAVE_STATUS_DATA::conn_offline},
    {"conn_roaming", &SLAVE_STATUS_DATA::conn_roaming},
    {"conn_disconnected", &SLAVE_STATUS_DATA::conn_disconnected},
    {"upd_uptodate", &SLAVE_STATUS_DATA::upd_uptodate},
    {"upd_noupdday1", &SLAVE_STATUS_DATA::upd_noupdday1},
    {"upd_noupdday3", &SLAVE_STATUS_DATA::upd_noupdday3},
    {"upd_noupdday7", &SLAVE_STATUS_DATA::upd_noupdday7},
    {"upd_noupdday15", &SLAVE_STATUS_DATA::upd_noupdday15},
    {"upd_noupdday30", &SLAVE_STATUS_DATA::upd_noupdday30},
};

}  // namespace slavemgt

// ---------------------------------------------------------------------------
// The master's rows, on a handle the caller holds. Ids are the master's
// slave_id.

// Replaces the master's endpoints per OS of one platform.
bool DBUpdateOsStatsOfdMaster(CppMySqlDB* pHandle, uint64_t slave_id, int platform_id,
                              const std::vector<SLAVE_OS_COUNT>& list, DWORD* pdwError);
// Replaces the master's 31 update-age rows.
bool DBUpdateTotalMonthCntOfMaster(CppMySqlDB* pHandle, uint64_t slave_id,
                                   const SLAVE_STATUS_DATA* pStatus, DWORD* pdwError);
// Every item through the updater of its kind; a failed updater does not
// stop the walk, and ends it with false and 9.
bool DBSecurityTabDataOfMaster(const std::vector<SLAVE_DASH_ITEM>* pItems, CppMySqlDB* pHandle,
                               uint64_t slave_id, DWORD dwVulnAffected, DWORD* pdwError);

// The updaters of the item kinds: the master's old rows of the kind go, the
// record set's rows come in. False for a null record set or a failed query.
bool DBUpdateSlaveDashWebSecData(IRecordSet* pRecordSet, CppMySqlDB* pHandle, uint64_t slave_id);
bool DBUpdateSlaveDashDLPData(IRecordSet* pRecordSet, CppMySqlDB* pHandle, uint64_t slave_id);
bool DBUpdateSlaveDashVulnData(IRecordSet* pRecordSet, CppMySqlDB* pHandle, uint64_t slave_id,
                               DWORD dwVulnAffected);
bool DBUpdateSlaveDashPatchData(IRecordSet* pRecordSet, CppMySqlDB* pHandle, uint64_t slave_id);

// ---------------------------------------------------------------------------
// Dashboard results. Each query takes its own pooled connection; *pp is
// NULL on every failure.

// Id 1: the summed endpoints of every OS of a platform over every server's
// rows, each sum kept at 65535 at most; 11 when the platform has no rows.
bool DBGetSlaveAssetOsWiseCount(std::vector<SLAVE_OS_COUNT>** ppList, DWORD* pdwError,
                                BYTE platform_id);
bool DBFreeSlaveAssetOsWiseCount(std::vector<SLAVE_OS_COUNT>* pList);

// Id 3.
bool DBGetSlaveSecurityTabDetails(SLAVE_SECURITY_TAB_INFO** ppInfo, DWORD* pdwError);
bool DBFreeSlaveSecurityTabDetails(SLAVE_SECURITY_TAB_INFO* pInfo);

// Clears the block of the tab, then copies the sums f1... of the result's
// first row into it. False for an unknown tab.
bool FormatSlaveTabInfo(void* pBlock, CppMySqlTable& tbl, DWORD dwTabId);

// The server lists (ids 2 and 4 to 13). No matching row: true with *ppList
// NULL. Codes: 1 argument or unknown status code, 3 connection, 9 query or
// unusable selector value.
bool DBGetSlaveStatusTabDetails(const DASHBOARD_SELECTOR& selector,
                                std::vector<SLAVE_SERVER_COUNT>** ppList, DWORD* pdwError);
bool DBGetSlaveAssetPopupDetails(const DASHBOARD_SELECTOR& selector,
                                 std::vector<SLAVE_SERVER_COUNT>** ppList, DWORD* pdwError);
bool DBGetSlaveComPopupDetails(DWORD dwId, BYTE bSubId, std::vector<SLAVE_SERVER_COUNT>** ppList,
                               DWORD* pdwError);
bool DBGetSlavePatchPopupDetails(BYTE bSeverity, std::vector<SLAVE_SERVER_COUNT>** ppList,
                                 DWORD* pdwError);
bool DBGetSlaveVulnPopupDetails(std::vector<SLAVE_VULN_POPUP_INFO>** ppList, DWORD* pdwError);
bool DBGetSlaveUnproPopupDetails(uint64_t slave_id, std::vector<SLAVE_UNPROTECTED_CLIENT>** ppList,
                                 DWORD* pdwError);
bool DBGetSeverNameList(std::vector<SLAVE_SERVER_NAME>** ppList, DWORD* pdwError);

bool DBFreeSlaveStatusTabDetails(std::vector<SLAVE_SERVER_COUNT>* pList);
bool DBFreeServerNameList(std::vector<SLAVE_SERVER_NAME>* pList);

#endif
