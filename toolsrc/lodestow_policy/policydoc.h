// The JSON document of one policy, as the importing release reads it from
// "Policy/<name>.dat": eight top-level keys from the policy's record, then
// the thirteen section objects in a fixed order. Nothing of patch
// management is written.
#ifndef LODESTOW_POLICYDOC_H
#define LODESTOW_POLICYDOC_H

#include <string>

#include "grppol/grppol.h"
#include "lodestow_policy/toollog.h"
#include "polsett/records.h"

// Builds the (pretty) document of the policy and its settings into
// *pstrJson. The first section that cannot be written logs its builder's
// failure ("GetScanSettingInJson failed." and so on, level 1) through the
// caller's log and gives false, *pstrJson untouched. Anything thrown while
// writing the top-level keys reaches the caller.
bool BuildPolicyDocument(CToolLog& log, const ACPOLICY& policy,
                         const ALL_POLICY_SETTINGS& settings, std::string* pstrJson);

#endif
