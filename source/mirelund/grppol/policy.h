// Internal helpers of the policy exports.
#ifndef MIRELUND_GRPPOL_POLICY_H
#define MIRELUND_GRPPOL_POLICY_H

#include <platform/win32.h>

#include <string>

#include "grppol/records.h"

class CppSQLite3DB;
class CppSQLite3Table;

// Appends a zero-filled node at the tail of the list that *ppHead starts;
// NULL when ppHead is NULL or memory runs out. It walks the list to its end,
// so a caller that appends many nodes hands in the link of the last one.
ACPOLICY_LIST* AddNewNode(ACPOLICY_LIST** ppHead);
// Frees every node and sets the head to NULL.
void FreePolicyList(ACPOLICY_LIST** ppHead);

// The row of a loaded `policy` table whose decoded name equals wstrName
// ignoring letter case (made current), or -1.
int FindPolicyRowByName(CppSQLite3Table& tbl, const std::u16string& wstrName);

// Whether a `policy` row has that name ignoring letter case. It reads the
// one column, which the name's unique index holds, and stops at the first
// match.
bool PolicyNameExists(CppSQLite3DB* pDB, const std::u16string& wstrName);

// Gives the policy a new GUID on the caller's connection, inside the
// caller's transaction. FALSE: 4 no `policy` table, 1 update refused or no
// GUID could be made.
bool ChangePolicyGUID(CppSQLite3DB* pDB, WORD wPolicyId, DWORD* pdwError);

#endif
