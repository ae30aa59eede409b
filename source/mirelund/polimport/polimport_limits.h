// The tables of a policy export file that the check of a policy's copy
// never sees, checked whole before the import reads them, against the
// fields their readers read them into: the catalogues and the policies'
// selections their merges rewrite, before the merges; the policy table
// before any policy is written; the group tree; the firewall exceptions
// read row by row; and the rows a conversion of an older file reads one
// by one.
#ifndef MIRELUND_POLIMPORT_LIMITS_H
#define MIRELUND_POLIMPORT_LIMITS_H

#include <platform/win32.h>

#include <optional>
#include <string>
#include <vector>

#include "wrappers/CppSQLite3.h"

namespace polimport {

// The tables of an export file that an import reads into records itself,
// outside a policy's copy, each checked whole before it is read.
enum class FileTables : BYTE {
  CustomApps,         // AppCtrlCustomApps and AppCtrlCustomAppsSignature, before their merge
  DlpLists,           // the DLP global lists and dictionaries, before their merge
  PolicyTable,        // policy, before any policy is written
  Devices,            // DcGlobalDevices and DcDevExceptions, before the device merge
  OlderDevices,       // DevCtrlDevInfo, read instead when the file lacks DcGlobalDevices
  Groups,             // groups, before the group tree is imported
  ScanExclusions,     // ScanExclusion of a release-5.0 file, before the conversion rewrites it
  OlderAppControl,    // the application control of a file before "5.3", before it is renumbered
  NarrowPolicyNames,  // the release-5.0 policy names, plain narrow texts
};

// False (code 1, logged with table and column) when a row of those tables
// of the file (attached to db as strSchema) holds a value that the field
// its reader reads it into cannot take: a text past its field or holding
// a zero byte its reader would stop at, a signature past its field, an
// integer that is not one of its field's (the fields are unsigned: -1
// would be read as 255), an id or flag that is not a stored integer at
// all (a text would be read as 0). The DLP dictionaries' texts have no
// width, but are read whole; the policy table's names and description
// must be texts, not numbers. A table or column the file lacks is not
// checked. Database errors throw.
bool CheckFileFields(CppSQLite3DB& db, const std::string& strSchema, FileTables eTables,
                     DWORD* pdwError);

// For every row of the file's FirewallException table (those of the policy
// when given), in rowid order, the first column holding a value that an
// exception record cannot take whole (a number that is not an unsigned one
// of its field, a text past its field or holding a zero byte, a name that
// is a number or past its field); empty for a row that fits. Database
// errors throw.
std::vector<std::string> SpoiledExceptionColumns(CppSQLite3DB& file,
                                                 std::optional<WORD> wPolicyId = std::nullopt);

}  // namespace polimport

#endif
