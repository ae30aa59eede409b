/*
 * Turns a client GUID into the policy id it maps to for the export entries, logging either the
 * lookup's failure code or the id it found under the caller's site.
 */
#include "internal/internal.h"
#include "polsett/exports/front_door.h"

namespace polsett {

// pdwError is read after a failed lookup, so it must not be null; the lookup's code is left as
// set.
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
