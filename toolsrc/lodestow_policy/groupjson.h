// "Group.dat": the server's whole group tree below the root group, read
// through the root folder's copy of the database library.
#ifndef LODESTOW_GROUPJSON_H
#define LODESTOW_GROUPJSON_H

#include <string>

#include "grppol/grppol.h"
#include "lodestow_policy/progress.h"

// The text of "Group.dat" for these groups, in their order; pProgress,
// when given, is shown after each group.
std::string GroupArrayJson(const ACGROUP_INFO* pGroups, DWORD dwCount,
                           CStepProgress* pProgress = nullptr);

// Reads every group (DBGetSubGroupsForGroup of group 0, recursive), gives
// their number in *pdwGrpCount and their text in *pstrJson (empty when
// there is none), code 0. False with the library's code when the read
// fails, or 1 when the library cannot be bound.
bool GetGroupJsonFromORVServer(DWORD* pdwGrpCount, std::string* pstrJson, DWORD* pdwError);

#endif
