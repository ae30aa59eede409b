// The custom-application catalogue of a policy export file checked before
// its merge against the fields the merge reads it into: the catalogue has
// no PolicyId, so the check of a policy's copy never sees it.
#ifndef MIRELUND_POLIMPORT_LIMITS_H
#define MIRELUND_POLIMPORT_LIMITS_H

#include <platform/win32.h>

#include <string>

#include "wrappers/CppSQLite3.h"

namespace polimport {

// False (code 1, logged with table and column) when a row of the file's
// AppCtrlCustomApps or AppCtrlCustomAppsSignature (attached to db as
// strSchema) holds a value that the field its reader reads it into cannot
// take: a text or signature past its field, an integer past its width. A
// table or column the file lacks is not checked. Database errors throw.
bool CheckCustomAppFields(CppSQLite3DB& db, const std::string& strSchema, DWORD* pdwError);

}  // namespace polimport

#endif
