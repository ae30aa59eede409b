// Internal helpers of the policy exports.
#ifndef MIRELUND_GRPPOL_POLICY_H
#define MIRELUND_GRPPOL_POLICY_H

#include <string>

#include "wrappers/CppSQLite3.h"
#include "grppol/grppol.h"

// Appends a zero-filled node at the tail of the list; NULL when ppHead is
// NULL or memory runs out.
ACPOLICY_LIST* AddNewNode(ACPOLICY_LIST** ppHead);
// Frees every node and sets the head to NULL.
void FreePolicyList(ACPOLICY_LIST** ppHead);

// The row of a loaded `policy` table whose decoded name equals wstrName
// ignoring letter case (made current), or -1.
int FindPolicyRowByName(CppSQLite3Table& tbl, const std::u16string& wstrName);

#endif
