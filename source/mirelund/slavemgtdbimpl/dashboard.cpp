// The dashboard's front door: one request id (1 to 13) picks the query,
// and the same id releases what it handed out.
#include "slavemgtdbimpl/dashboard.h"

namespace {

// Id 2's column code of the unprotected endpoints, whose list is id 12's.
constexpr DWORD kStatusCodeUnprotected = 2;

// The line of an id whose selector is missing; null when it reads none.
const char* MissingSelectorLine(DWORD dwId) {
  switch (dwId) {
    case SLAVE_DASH_OS_WISE_COUNT: return "Platform ID not specified.";
    case SLAVE_DASH_STATUS_LIST: return "Client type ID not specified.";
    case SLAVE_DASH_ASSET_LIST: return "OS ID not specified.";
    case SLAVE_DASH_DLP_LIST:
    case SLAVE_DASH_WEB_SECURITY_LIST:
    case SLAVE_DASH_MODULE_OFF_LIST:
    case SLAVE_DASH_PATCH_LIST:
    case SLAVE_DASH_CONNECTION_LIST:
    case SLAVE_DASH_DEPLOY_FAILED_LIST:
    case SLAVE_DASH_UNPROTECTED_LIST: return "Category ID not specified.";
    default: return nullptr;
  }
}

// The query's name in the dispatcher's failure line.
const char* QueryName(DWORD dwId) {
  switch (dwId) {
    case SLAVE_DASH_OS_WISE_COUNT: return "DBGetSlaveAssetOsWiseCount";
    case SLAVE_DASH_STATUS_LIST: return "DBGetSlaveStatusTabDetails";
    case SLAVE_DASH_SECURITY_TAB: return "DBGetSlaveSecurityTabDetails";
    case SLAVE_DASH_ASSET_LIST: return "DBGetSlaveAssetPopupDetails";
    case SLAVE_DASH_PATCH_LIST: return "DBGetSlavePatchPopupDetails";
    case SLAVE_DASH_VULNERABILITY_LIST: return "DBGetSlaveVulnPopupDetails";
    case SLAVE_DASH_UNPROTECTED_LIST: return "DBGetSlaveUnproPopupDetails";
    case SLAVE_DASH_SERVER_NAMES: return "DBGetSeverNameList";
    default: return "DBGetSlaveComPopupDetails";
  }
}

// Runs query(Result**) and hands its result out untyped.
template <typename Result, typename Query>
bool Hand(void** ppResult, Query&& query) {
  Result* pResult = nullptr;
  const bool bDone = query(&pResult);
  *ppResult = pResult;
  return bDone;
}

using ServerCounts = std::vector<SLAVE_SERVER_COUNT>;

// The query of id; pSel is non-null where the id reads it.
bool RunQuery(DWORD dwId, const DASHBOARD_SELECTOR* pSel, void** ppResult, DWORD* pdwError) {
  switch (dwId) {
    case SLAVE_DASH_OS_WISE_COUNT:
      return Hand<std::vector<SLAVE_OS_COUNT>>(ppResult, [&](auto** pp) {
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
        return DBGetSlavePatchPopupDetails(pSel->bSubId, pp, pdwError);
      });
    case SLAVE_DASH_VULNERABILITY_LIST:
      return Hand<std::vector<SLAVE_VULN_POPUP_INFO>>(
          ppResult, [&](auto** pp) { return DBGetSlaveVulnPopupDetails(pp, pdwError); });
    case SLAVE_DASH_UNPROTECTED_LIST:
      return Hand<std::vector<SLAVE_UNPROTECTED_CLIENT>>(ppResult, [&](auto** pp) {
        return DBGetSlaveUnproPopupDetails(pSel->qwValue, pp, pdwError);
      });
    case SLAVE_DASH_SERVER_NAMES:
      return Hand<std::vector<SLAVE_SERVER_NAME>>(
          ppResult, [&](auto** pp) { return DBGetSeverNameList(pp, pdwError); });
    default:  // 5, 6, 7, 10, 11
      return Hand<ServerCounts>(ppResult, [&](auto** pp) {
        return DBGetSlaveComPopupDetails(dwId, pSel->bSubId, pp, pdwError);
      });
  }
}

}  // namespace

ORV_EXPORT bool WINAPI DBGetDashboardDetails(DWORD dwId, const DASHBOARD_SELECTOR* pSelector,
                                             void** ppResult, DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  if (pdwError == nullptr || ppResult == nullptr) {
    DBLOG(DBLOG_INFO, "Invalid Parameter.");
    if (pdwError != nullptr) *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  *ppResult = nullptr;
  if (dwId < SLAVE_DASH_OS_WISE_COUNT || dwId > SLAVE_DASH_SERVER_NAMES) {
    DBLOG(DBLOG_INFO, "Invalid ID.");
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  }
  if (const char* pszLine = MissingSelectorLine(dwId); pszLine != nullptr && pSelector == nullptr) {
    DBLOG(DBLOG_INFO, "%s", pszLine);
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  if (dwId == SLAVE_DASH_STATUS_LIST &&
      static_cast<DWORD>(pSelector->qwValue) == kStatusCodeUnprotected) {
    DBLOG(DBLOG_INFO, "Unprotected Clients Data...");
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  }
  if (!RunQuery(dwId, pSelector, ppResult, pdwError)) {
    DBLOG(DBLOG_INFO, "%s failed. Error: %u", QueryName(dwId), static_cast<unsigned>(*pdwError));
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

ORV_EXPORT bool WINAPI DBFreeDashboardDetails(DWORD dwId, void* pResult, DWORD* pdwError) {
  if (pResult == nullptr || pdwError == nullptr) {
    DBLOG(DBLOG_INFO, "Invalid Parameter.");
    return false;
  }
  switch (dwId) {
    case SLAVE_DASH_OS_WISE_COUNT:
      DBFreeSlaveAssetOsWiseCount(static_cast<std::vector<SLAVE_OS_COUNT>*>(pResult));
      break;
    case SLAVE_DASH_SECURITY_TAB:
      DBFreeSlaveSecurityTabDetails(static_cast<SLAVE_SECURITY_TAB_INFO*>(pResult));
      break;
    case SLAVE_DASH_VULNERABILITY_LIST:
      delete static_cast<std::vector<SLAVE_VULN_POPUP_INFO>*>(pResult);
      break;
    case SLAVE_DASH_UNPROTECTED_LIST:
      delete static_cast<std::vector<SLAVE_UNPROTECTED_CLIENT>*>(pResult);
      break;
    case SLAVE_DASH_SERVER_NAMES:
      DBFreeServerNameList(static_cast<std::vector<SLAVE_SERVER_NAME>*>(pResult));
      break;
    case SLAVE_DASH_STATUS_LIST:
    case SLAVE_DASH_ASSET_LIST:
    case SLAVE_DASH_DLP_LIST:
    case SLAVE_DASH_WEB_SECURITY_LIST:
    case SLAVE_DASH_MODULE_OFF_LIST:
    case SLAVE_DASH_PATCH_LIST:
    case SLAVE_DASH_CONNECTION_LIST:
    case SLAVE_DASH_DEPLOY_FAILED_LIST:
      DBFreeSlaveStatusTabDetails(static_cast<std::vector<SLAVE_SERVER_COUNT>*>(pResult));
      break;
    default:
      DBLOG(DBLOG_INFO, "Invalid ID.");
      break;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}
