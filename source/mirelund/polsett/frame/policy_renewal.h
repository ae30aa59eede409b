// A change of a global catalogue entry that policies use: those policies get
// a new GUID inside the change's transaction (which is how the server learns
// that their settings changed) and reach MySQL once "rizuvu.db" has
// committed and the change's connection is closed.
#ifndef MIRELUND_POLSETT_POLICY_RENEWAL_H
#define MIRELUND_POLSETT_POLICY_RENEWAL_H

#include <platform/win32.h>

#include <vector>

#include "polsett/frame/section_call.h"

namespace polsett {

// ChangePolicyGUID for each policy on the call's connection; a policy that
// cannot be renewed does not stop the change.
void RenewPolicyGuids(SectionCall& call, const std::vector<WORD>& vtPolicies);

// UpdatePolicyMetaDataToMySQL with DB_ACTION_UPDATE; its failure is only
// logged ("UpdatePolicyMetaDataToMySQL failed, Error: %lu.", level 4).
// Nothing to mirror for an empty list.
void MirrorRenewedPolicies(SectionCall& call, std::vector<WORD>& vtPolicies);

}  // namespace polsett

#endif
