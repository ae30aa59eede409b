// The dashboard's front door: one request id (1 to 13) picks the query,
// and the same id releases what it handed out.
#include <iterator>

#include "slavemgtdbimpl/dashboard.h"
#include "shared/exportguard.h"

namespace {

// Id 2's column code of the unprotected endpoints, whose list is id 12's.
constexpr DWORD kStatusCodeUnprotected = 2;

// Frees a result that is a single heap object. Result must be the exact type that RunQuery handed
// out for the id, because the pointer comes back untyped.
template <typename Result>
void Release(void* pResult) {
  delete static_cast<Result*>(pResult);
}

using ServerCounts = std::vector<SLAVE_SERVER_COUNT>;

// Ids 2, 4 to 8, 10 and 11 all hand out a ServerCounts vector, so they share this release.
void ReleaseServerCounts(void* pResult) {
  DBFreeSlaveStatusTabDetails(static_cast<ServerCounts*>(pResult));
}

// What the front door knows of an id: the line when its selector is
// missing (null: it reads none), the query's name in the failure line, and
// how its result is released.
struct IdEntry {
  // Null for ids 3, 9 and 13, whose queries never read the selector.
  const char* pszMissingSelector;
  const char* pszQuery;
  // Must match the Result type of the id's case in RunQuery. For example, id 9 hands out a vector
  // of SLAVE_VULN_POPUP_INFO and so is freed by plain delete.
  void (*pfnRelease)(void*);
};

// Indexed directly by id, so entry 0 is empty and the entries must stay in id order.
const IdEntry kIds[] = {
    {},  // 0: no request
    {"Platform ID not specified.", "DBGetSlaveAssetOsWiseCount",
     [](void* p) { DBFreeSlaveAssetOsWiseCount(static_cast<std::vector<SLAVE_OS_COUNT>*>(p)); }},
    {"Client type ID not specified.", "DBGetSlaveStatusTabDetails",
     ReleaseServerCounts},
    {nullptr, "DBGetSlaveSecurityTabDetails",
     [](void* p) { DBFreeSlaveSecurityTabDetails(static_cast<SLAVE_SECURITY_TAB_INFO*>(p)); }},
    {"OS ID not specified.", "DBGetSlaveAssetPopupDetails",
     ReleaseServerCounts},
    {"Category ID not specified.", "DBGetSlaveComPopupDetails",
     ReleaseServerCounts},
    {"Category ID not specified.", "DBGetSlaveComPopupDetails",
     ReleaseServerCounts},
    {"Category ID not specified.", "DBGetSlaveComPopupDetails",
     ReleaseServerCounts},
    {"Category ID not specified.", "DBGetSlavePatchPopupDetails",
     ReleaseServerCounts},
    {nullptr, "DBGetSlaveVulnPopupDetails", Release<std::vector<SLAVE_VULN_POPUP_INFO>>},
    {"Category ID not specified.", "DBGetSlaveComPopupDetails",
     ReleaseServerCounts},
    {"Category ID not specified.", "DBGetSlaveComPopupDetails",
     ReleaseServerCounts},
    {"Category ID not specified.", "DBGetSlaveUnproPopupDetails",
     Release<std::vector<SLAVE_UNPROTECTED_CLIENT>>},
    {nullptr, "DBGetSeverNameList",
     [](void* p) { DBFreeServerNameList(static_cast<std::vector<SLAVE_SERVER_NAME>*>(p)); }},
};
// Catches an id added past SLAVE_DASH_SERVER_NAMES without an entry, but not entries that are out
// of order.
static_assert(std::size(kIds) == SLAVE_DASH_SERVER_NAMES + 1, "one entry an id");

bool IsKnownId(DWORD dwId) {
  // Rejects 0 and anything past 13, so every kIds lookup after this check stays in range.
  return dwId >= SLAVE_DASH_OS_WISE_COUNT && dwId <= SLAVE_DASH_SERVER_NAMES;
}

// Runs query(Result**) and hands its result out untyped.
template <typename Result, typename Query>
bool Hand(void** ppResult, Query&& query) {
  // Starts null, so a query that returns without setting it hands out null.
  Result* pResult = nullptr;
  const bool bDone = query(&pResult);
  *ppResult = pResult;
  // The query's own bool is returned, and *ppResult is written even when the query fails.
  return bDone;
}

// The query of id; pSel is non-null where the id reads it.
bool RunQuery(DWORD dwId, const DASHBOARD_SELECTOR* pSel, void** ppResult, DWORD* pdwError) {
  // Each case's Result type must match the release in kIds for the same id.
  switch (dwId) {
    case SLAVE_DASH_OS_WISE_COUNT:
      return Hand<std::vector<SLAVE_OS_COUNT>>(ppResult, [&](auto** pp) {
        // Only the low 8 bits of qwValue reach the query: 0x105 reads as platform 5.
        return DBGetSlaveAssetOsWiseCount(pp, pdwError, static_cast<BYTE>(pSel->qwValue));
      });
    case SLAVE_DASH_STATUS_LIST:
      return Hand<ServerCounts>(
          ppResult, [&](auto** pp) { return DBGetSlaveStatusTabDetails(*pSel, pp, pdwError); });
    case SLAVE_DASH_SECURITY_TAB:
      return Hand<SLAVE_SECURITY_TAB_INFO>(
          ppResult, [&](auto** pp) { return DBGetSlaveSecurityTabDetails(pp, pdwError); });
    case SLAVE_DASH_ASSET_LIST:
      return Hand<ServerCounts>(
          ppResult, [&](auto** pp) { return DBGetSlaveAssetPopupDetails(*pSel, pp, pdwError); });
    case SLAVE_DASH_PATCH_LIST:
      return Hand<ServerCounts>(ppResult, [&](auto** pp) {
        // The patch list reads bSubId as its severity.
        return DBGetSlavePatchPopupDetails(pSel->bSubId, pp, pdwError);
      });
    case SLAVE_DASH_VULNERABILITY_LIST:
      return Hand<std::vector<SLAVE_VULN_POPUP_INFO>>(
          ppResult, [&](auto** pp) { return DBGetSlaveVulnPopupDetails(pp, pdwError); });
    case SLAVE_DASH_UNPROTECTED_LIST:
      return Hand<std::vector<SLAVE_UNPROTECTED_CLIENT>>(ppResult, [&](auto** pp) {
        // The unprotected list reads qwValue as a slave id.
        return DBGetSlaveUnproPopupDetails(pSel->qwValue, pp, pdwError);
      });
    case SLAVE_DASH_SERVER_NAMES:
      return Hand<std::vector<SLAVE_SERVER_NAME>>(
          ppResult, [&](auto** pp) { return DBGetSeverNameList(pp, pdwError); });
    // Reached only for 5, 6, 7, 10 and 11, because the caller rejects unknown ids first. dwId is
    // passed on so that one query serves all five.
    default:  // 5, 6, 7, 10, 11
      return Hand<ServerCounts>(ppResult, [&](auto** pp) {
        return DBGetSlaveComPopupDetails(dwId, pSel->bSubId, pp, pdwError);
      });
  }
}

// The refusal of both exports: a null pdwError or result is one line at
// level 2; the free sets no code.
constexpr exportentry::ExportOpening kRefusal =
    exportentry::kOpening.Entry(exportentry::kNoEntry)
        .Joint()
        .MissingLevel(DBLOG_INFO)
        .Missing("Invalid Parameter.", exportentry::kKeepError);

}  // namespace

// Steps run in a fixed order: null checks, clearing the result, id check, selector check, the id 2
// shortcut, then the query.
ORV_EXPORT bool WINAPI DBGetDashboardDetails(DWORD dwId, const DASHBOARD_SELECTOR* pSelector,
                                             void** ppResult, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppResult},
                           kRefusal.Entry(DBLOG_INFO).Missing("Invalid Parameter.")))
      return false;
    *ppResult = nullptr;
    // An unknown id is not an error: success with a null result.
    if (!IsKnownId(dwId)) {
      DBLOG_AS(site, DBLOG_INFO, "Invalid ID.");
      *pdwError = ERR_MIRELUND_SUCCESS;
      return true;
    }
    // The selector is checked before RunQuery, which dereferences it without a check.
    if (kIds[dwId].pszMissingSelector != nullptr && pSelector == nullptr) {
      DBLOG_AS(site, DBLOG_INFO, "%s", kIds[dwId].pszMissingSelector);
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    // Only the low 32 bits are compared: a qwValue of 0x100000002 also takes this path. Id 2 then
    // answers success with a null result, because that list belongs to id 12.
    if (dwId == SLAVE_DASH_STATUS_LIST &&
        static_cast<DWORD>(pSelector->qwValue) == kStatusCodeUnprotected) {
      DBLOG_AS(site, DBLOG_INFO, "Unprotected Clients Data...");
      *pdwError = ERR_MIRELUND_SUCCESS;
      return true;
    }
    if (!RunQuery(dwId, pSelector, ppResult, pdwError)) {
      // *pdwError is whatever code the query set.
      DBLOG_AS(site, DBLOG_INFO, "%s failed. Error: %u", kIds[dwId].pszQuery,
               static_cast<unsigned>(*pdwError));
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// A null pResult is refused. An unknown id logs and still reports success, releasing nothing.
ORV_EXPORT bool WINAPI DBFreeDashboardDetails(DWORD dwId, void* pResult, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // Uses kRefusal as it stands, while the Get export overrides its entry level and
    // missing-parameter line.
    if (!exportentry::Open(site, pdwError, {pResult}, kRefusal)) return false;
    if (IsKnownId(dwId))
      kIds[dwId].pfnRelease(pResult);
    else
      DBLOG_AS(site, DBLOG_INFO, "Invalid ID.");
    return exportentry::Succeed(site, pdwError);
  });
}
