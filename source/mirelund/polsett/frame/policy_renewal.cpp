/*
 * Renews each listed policy's GUID on the call's connection without looking at its error code,
 * then mirrors a non-empty list at warning level.
 */
#include "polsett/frame/policy_renewal.h"

#include "grppol/grppol.h"

namespace polsett {

void RenewPolicyGuids(SectionCall& call, const std::vector<WORD>& vtPolicies) {
  for (WORD wPolicyId : vtPolicies) {
    DWORD dwGuidError = 0;
    ChangePolicyGUID(&call.Db(), wPolicyId, &dwGuidError);
  }
}

void MirrorRenewedPolicies(SectionCall& call, std::vector<WORD>& vtPolicies) {
  if (!vtPolicies.empty()) MirrorPolicies(call.Site(), &vtPolicies, DBLOG_WARN);
}

}  // namespace polsett
