// Group id lists and the SQL list texts of "IN %s" conditions, which the
// other parts of the library build on.
#ifndef MIRELUND_GRPPOL_ID_LISTS_H
#define MIRELUND_GRPPOL_ID_LISTS_H

#include <platform/win32.h>

#include <string>
#include <vector>

class CppMySqlDB;

// ---------------------------------------------------------------------------
// SQL list texts for "IN %s" conditions. An empty list gives an empty text;
// callers skip their statement then.

// "(5,7)": each id formatted from its number.
std::string BuildIdListText(const std::vector<WORD>& vtIds);
// "('a','b')": each text quoted on its own (embedded quotes doubled).
std::string BuildQuotedListText(const std::vector<std::string>& vtTexts);

// ---------------------------------------------------------------------------
// Group id lists, on the caller's open MySQL handle. They only append to
// the list (never clear, sort or de-duplicate it) and return false only
// when a query failed.

bool GetGroupsIDsForPolicy(CppMySqlDB* pHandle, std::vector<WORD>& vtGroupIDs, WORD wPolicyId);
// The direct sub-groups of a group; with bRecursive 1 the whole subtree in
// depth-first pre-order. Neither the group itself nor the root is listed,
// and a walk never enters a group it has already listed.
bool GetSubGroupsIDsForGroup(CppMySqlDB* pHandle, WORD wGroupId, std::vector<WORD>& vtGroupIDs,
                             BYTE bRecursive);
// Every group with an acsync row; with bRecursive 1 each followed by its
// subtree.
bool GetSyncGroupsIDs(CppMySqlDB* pHandle, std::vector<WORD>& vtGroupIDs, BYTE bRecursive);

#endif
