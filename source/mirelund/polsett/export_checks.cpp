/*
 * Checks that an entry runs before its work, each logging under the caller's site. HasArguments
 * tests the error pointer and whether data was given. FindClientPolicy turns a client GUID into
 * the policy id it maps to.
 */
#include "internal/internal.h"
#include "internal/patchsrv.h"
#include "polsett/front_door.h"

namespace polsett {

// A null pdwError gives false with no code set. Missing data logs pszNoData and gives false,
// setting code 1 only when bCodeForNoData asks for it.
bool HasArguments(const mirelund_log::Site& site, DWORD* pdwError, bool bHasData,
                  const char* pszNoData, bool bCodeForNoData) {
  DBLOG_AS(site, DBLOG_INFO, "Entry.");
  if (pdwError == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "NULL == pdwError.");
    return false;
  }
  if (!bHasData) {
    DBLOG_AS(site, DBLOG_ERROR, "%s", pszNoData);
    if (bCodeForNoData) *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  return true;
}

// pdwError is read after a failed lookup, so it must not be null; the lookup's own code is left in
// place and logged.
bool FindClientPolicy(const mirelund_log::Site& site, const char* pszClientGuid, WORD* pwPolicyId,
                      DWORD* pdwError) {
  if (!GetPolicyIdFromClientGUID(pszClientGuid, pwPolicyId, pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "GetPolicyIdFromClientGUID failed. Error: %lu",
             static_cast<unsigned long>(*pdwError));
    return false;
  }
  DBLOG_AS(site, DBLOG_DEBUG, "Policy id is %d.", static_cast<int>(*pwPolicyId));
  return true;
}

}  // namespace polsett
