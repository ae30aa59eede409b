// The group tree of a groups-and-policies export file merged into
// "rizuvu.db", level by level below the root group.
#ifndef MIRELUND_ACPOLSET_GROUP_IMPORT_H
#define MIRELUND_ACPOLSET_GROUP_IMPORT_H

#include <platform/win32.h>

#include <utility>
#include <vector>

#include "wrappers/CppSQLite3.h"

// (group id inside the file, policy id in "rizuvu.db") for every group of
// the file that uses an imported policy, in reading order.
using GroupPolicyPairs = std::vector<std::pair<WORD, WORD>>;

// Files that name their groups by GUID: existing groups (GUID match) only
// move to their imported policy; new ones get a name unique on their level.
// pvtGroupIds is emptied, then receives every "rizuvu.db" group id written,
// in writing order. Runs inside the caller's transaction and never ends it:
// on FALSE (code 1, or the code of the id allocation that failed) the
// caller rolls back what was written. The default group 1 of the file and
// its sub-groups are left out, and so is every group the file's tree does
// not reach from the root group 0.
BOOL ImportGroupsWithGUID(CppSQLite3DB* pFileDB, const GroupPolicyPairs& vtGroupPolicy,
                          CppSQLite3DB* pDB, std::vector<WORD>* pvtGroupIds, DWORD* pdwError);

// Older files without GroupGUID: groups matched by name and by the names of
// their parents up to the root. Same contract as ImportGroupsWithGUID.
BOOL ImportGroups(CppSQLite3DB* pFileDB, const GroupPolicyPairs& vtGroupPolicy,
                  CppSQLite3DB* pDB, std::vector<WORD>* pvtGroupIds, DWORD* pdwError);

#endif
