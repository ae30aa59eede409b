// The tables of a policy export file that the check of a policy's copy
// never sees, checked whole before the import reads them, against the
// fields their readers read them into: the custom-application catalogue and
// the DLP global lists (no PolicyId) before their merges, the policy table
// itself before any policy is written.
#ifndef MIRELUND_POLIMPORT_LIMITS_H
#define MIRELUND_POLIMPORT_LIMITS_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "wrappers/CppSQLite3.h"

namespace polimport {

// False (code 1, logged with table and column) when a row of the file's
// AppCtrlCustomApps or AppCtrlCustomAppsSignature (attached to db as
// strSchema) holds a value that the field its reader reads it into cannot
// take: a text or signature past its field, an integer past its width. A
// table or column the file lacks is not checked. Database errors throw.
bool CheckCustomAppFields(CppSQLite3DB& db, const std::string& strSchema, DWORD* pdwError);

// The same for the DLP global lists: a domain, file type or share path, or
// an allowed application's texts, past the field the DLP list import reads
// them into (and refuses them past); an id past 32 bits or a flag past its
// byte, or either not an integer; a dictionary text that is not a text or
// holds a zero byte (its reader would take it cut there).
bool CheckDlpListFields(CppSQLite3DB& db, const std::string& strSchema, DWORD* pdwError);

// The same for the policy table: an ExFlags that is not an integer a DWORD
// takes, a name or description that is a number rather than the blob text
// form (which the row readers decode and measure).
bool CheckPolicyTableFields(CppSQLite3DB& db, const std::string& strSchema, DWORD* pdwError);

// For every row of the file's FirewallException table, in rowid order, the
// first column holding a value that an exception record cannot take whole
// (a number that is not an unsigned one of its field, a text past its
// field or holding a zero byte, a name that is a number or past its field);
// empty for a row that fits. Database errors throw.
std::vector<std::string> SpoiledExceptionColumns(CppSQLite3DB& file);

}  // namespace polimport

#endif
