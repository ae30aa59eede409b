/*
 * Gives policies new GUIDs and mirrors their metadata to MySQL. Failures of either step are not
 * returned to the caller.
 */
#include "polsett/policy_renewal.h"

#include "grppol/grppol.h"

namespace polsett {

// Each policy's GUID error code is discarded, so a failed change neither stops the loop nor
// reaches the caller.
void RenewPolicyGuids(SectionCall& call, const std::vector<WORD>& vtPolicies) {
  for (WORD wPolicyId : vtPolicies) {
    DWORD dwGuidError = 0;
    ChangePolicyGUID(&call.Db(), wPolicyId, &dwGuidError);
  }
}

void MirrorRenewedPolicies(SectionCall& call, std::vector<WORD>& vtPolicies) {
  // An empty list skips the MySQL mirror entirely.
  if (!vtPolicies.empty()) MirrorPolicies(call, vtPolicies);
}

void MirrorPolicies(SectionCall& call, std::vector<WORD>& vtPolicies) {
  DWORD dwMirrorError = 0;
  // A failed mirror is only logged as a warning.
  if (!UpdatePolicyMetaDataToMySQL(&vtPolicies, DB_ACTION_UPDATE, &dwMirrorError)) {
    call.Log(DBLOG_WARN, "UpdatePolicyMetaDataToMySQL failed, Error: %lu.",
             static_cast<unsigned long>(dwMirrorError));
  }
}

}  // namespace polsett
