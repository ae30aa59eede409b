// Firewall exception rows of an export file turned into the records this
// release stores. Older files keep one address-and-port block whose side
// depends on the direction, mark rules for both directions as one "IN-OUT"
// rule, leave the direction open, and name their default rules instead of
// identifying them by GUID. Both firewall importers read their rows here.
//
// Versions ("6.4", "7.3") compare as numbers (polsett/version_compare.h);
// an empty version is older than every release.
#ifndef MIRELUND_POLIMPORT_FWIMPORT_ROWS_H
#define MIRELUND_POLIMPORT_FWIMPORT_ROWS_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "polsett/frame/frame.h"
#include "polsett/records.h"
#include "wrappers/CppSQLite3.h"

// Reads the current row of pTable, a FirewallException result of either
// layout (bOldFirewallLayout 1: no fw_guid, remote or application columns;
// the one block is the remote one for an outbound rule, else the local
// one). A current row of 22 columns has no application columns
// (ApplicationType 1, no name). A NULL text leaves its field empty (logged),
// but a NULL ExceptionName fails with the code untouched. A text longer
// than its field (name 200 bytes decoded, addresses 15, port ranges 1999,
// fw_guid 39, application name 259 characters) fails with 1: nothing is
// cut; so does a number that is not an unsigned one of its field (a -1 is
// never wrapped to 255 or 4294967295). 9 for a database error; 0 and TRUE
// otherwise.
BOOL GetFirewallExceptionData(CppSQLite3Table* pTable, FIREWALL_EXCEPTION* pRecord,
                              BYTE bOldFirewallLayout, DWORD* pdwError);

// Appends the records the current row of pRow stands for to pvtOut:
// - a default rule: one record per row of FirewallExceptionMappingwithOld
//   (on pDB) for its trimmed name whose GUID is in pvtReference, taking
//   that reference rule's GUID, name, ports, protocol and application
//   (direction 0); the reference rule is removed from pvtReference. An old
//   IN-OUT default mapped outbound carries its addresses on the remote side.
//   No mapping: nothing appended, TRUE.
// - an inbound rule of a file up to "6.4": its addresses on both sides;
// - an IN-OUT rule of a file before "7.3": two records named
//   "<name> - <inbound word>" (local blocks) and "<name> - <outbound word>"
//   (the local blocks moved to the remote side), both direction 3;
// - a rule of a file after "6.4" and before "7.3" without a direction: the
//   direction of its filled sides (both 3, remote 2, local 1);
// - any other rule as it reads.
// FALSE: a null argument or a row that cannot be read (code 1, or that of
// GetFirewallExceptionData); 9 for a database error.
BOOL GetImportedFirewallExceptionList(std::vector<FIREWALL_EXCEPTION>* pvtOut,
                                      CppSQLite3Table* pRow, CppSQLite3DB* pDB,
                                      BYTE bOldFirewallLayout,
                                      std::vector<FIREWALL_EXCEPTION>* pvtReference,
                                      const WCHAR* pcwszInbound, const WCHAR* pcwszOutbound,
                                      const char* pszVersion, DWORD* pdwError);

// The current exception row's name for a log line: its stored name
// decoded, the stored text itself when it does not decode, "NULL" for none.
std::string ExceptionLabel(const CppSQLite3Table& rows);

// Logs, under the importer's call, that a file's exception is left out
// because a column of it holds a value its record cannot take.
void LogLeftOutException(polsett::SectionCall& call, const char* pszTable,
                         const std::string& strColumn, const std::string& strException);

// True when the current row of rows, the nRow-th of the rows vtSpoiled
// describes (polimport::SpoiledExceptionColumns), holds a value its record
// cannot take: the importer leaves it out, and the line says so.
bool LeaveOutSpoiledRow(polsett::SectionCall& call, const CppSQLite3Table& rows, int nRow,
                        const std::vector<std::string>& vtSpoiled);

#endif
