// The firewall step of a policy import: a policy's exceptions taken from an
// export file attached to the "rizuvu.db" connection. Both firewall
// importers also read the file's marker row here.
#ifndef MIRELUND_POLIMPORT_FWIMPORT_H
#define MIRELUND_POLIMPORT_FWIMPORT_H

#include <platform/win32.h>

#include <string>

#include "wrappers/CppSQLite3.h"

// The marker row of an export file: its type and its version text cut to
// four characters (an SQL NULL reads as empty). False, logged: 4 without
// ORVExportDB ("ORVExportDB does not exists"), 11 without a row ("Export
// Type not found"). A file lacking the ORVVersion column throws.
struct ExportFileMarker {
  int nExportType = 0;
  char szORVImportVersion[5] = {};
};
bool ReadExportFileMarker(CppSQLite3DB* pFileDB, ExportFileMarker* pMarker, DWORD* pdwError);

// Replaces the new policy's FirewallException and FirewallICMP rows of
// "rizuvu.db" (pDB, with the file attached as strAttachName) by those of
// the file's policy wImportPolicyId: copied as they stand from a current
// layout (ApplicationType 1 and no application name when the file lacks
// those columns), converted row by row from an older one
// (bOldFirewallLayout 1), after which the server's default exceptions that
// no imported default was mapped to are added with their ICMP rows. A row
// that cannot be converted is skipped (logged). Runs inside the caller's
// transaction. FALSE: 4 or 11 for the marker row, the code of a table
// creation or of the rows' writer, 9 for a database error.
BOOL ImportFirewallExceptions(CppSQLite3DB* pFileDB, const std::string& strAttachName,
                              CppSQLite3DB* pDB, WORD wImportPolicyId, WORD wNewPolicyId,
                              BYTE bOldFirewallLayout, const WCHAR* pcwszInbound,
                              const WCHAR* pcwszOutbound, DWORD* pdwError);

#endif
