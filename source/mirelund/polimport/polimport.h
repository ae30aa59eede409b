// The copy of one policy's settings from an export file into "rizuvu.db",
// run by the policy imports for every imported policy.
#ifndef MIRELUND_POLIMPORT_H
#define MIRELUND_POLIMPORT_H

#include <platform/win32.h>

#include <string>

#include "orvaltum/records.h"
#include "wrappers/CppSQLite3.h"

// Copies the settings of the file's policy wImportPolicyId onto
// wNewPolicyId of "rizuvu.db" (pDB, with the file attached as
// strAttachName; pFileDB is a connection of its own on the same file),
// then gives the policy a new GUID. Columns and sections an older file
// lacks come from policy 0; plain passwords of files before "7.0" are
// enciphered; update URLs and patch servers are matched to this server's.
// Runs inside the caller's transaction and never ends it: on FALSE the
// caller rolls back. FALSE: a null record (code untouched), 4 or 0 for a
// settings table missing or empty in the file, 1 for a password that does
// not fit or cannot be enciphered, the code of a table creation, of the
// firewall step or of the GUID change, 9 for a database error.
BOOL ImportPolicyByIdEx(CppSQLite3DB* pFileDB, const std::string& strAttachName, CppSQLite3DB* pDB,
                        WORD wImportPolicyId, WORD wNewPolicyId,
                        IMPORT_POL_MYSQL_DATA* pImportPolMysqlData, DWORD* pdwError);

// ---------------------------------------------------------------------------
// The services polimport offers the units above it (C++, no exports), each a
// header of its own that they reach through this face: the check of an
// export file's custom-application catalogue before its merge
// (polimport_limits.h), the firewall step and the firewall exception rows
// of files of every layout (fwimport.h, fwimport_rows.h) and the
// conversion of files of older releases (convert_policies.h).
#include "polimport/convert_policies.h"
#include "polimport/fwimport.h"
#include "polimport/fwimport_rows.h"
#include "polimport/polimport_limits.h"

#endif
