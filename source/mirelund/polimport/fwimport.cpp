/*
 * Replaces one policy's firewall rows in "rizuvu.db" with those of a policy in an attached export
 * file. ImportFirewallExceptions runs inside polsett::RunReader: it reads the file's marker row,
 * deletes the new policy's FirewallException and FirewallICMP rows and makes sure both tables
 * exist. It then either copies the rows with insert-select statements or hands each older row to
 * GetImportedFirewallExceptionList and writes the records that come back. The server's default
 * exceptions are loaded once for an older import; the row converter removes those it maps to, and
 * the rest are written at the end.
 */
#include "polimport/fwimport.h"

#include <cstring>
#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "polimport/fwimport_rows.h"
#include "polimport/polimport_limits.h"
#include "internal/internal.h"
#include "polsett/frame/frame.h"
#include "polsett/firewall/firewall.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// The ICMP type columns of FirewallICMP, as bracketed identifiers: a
// double-quoted name that the file's table lacks would turn into a text
// literal and store the type number as that type's status.
#define FWIMPORT_ICMP_COLUMNS                                                              \
  "[0], [3], [4], [5], [6], [8], [9], [10], [11], [12], [13], [14], [15], [16], [17], [18], " \
  "[30], [31], [32], [33], [34], [35], [36], [37], [38], [39], [40]"

// The writes name main's tables: a table that "rizuvu.db" lacks would
// otherwise resolve to the attached file's.
constexpr char kCopyWithApplication[] =
    "insert into main.FirewallException select fw_guid, ExceptionName, %d AS PolicyId, "
    "ExceptionStatus, Protocol, Direction, Action, IPAddressType, IPAddressStart, IPAddressEnd, "
    "PortType, PortStart, PortEnd, PortRange, DefaultException, RemoteIPAddressType, "
    "RemoteIPAddressStart, RemoteIPAddressEnd, RemotePortType, RemotePortStart, RemotePortEnd, "
    "RemotePortRange, ApplicationType, ApplicationName from %s.FirewallException where "
    "PolicyId=%d;";
// Used when the file's FirewallException lacks the application columns: every copied row gets the
// ApplicationType and ApplicationName passed as arguments. The insert names no columns, so this
// select list must follow main.FirewallException's column order.
constexpr char kCopyWithoutApplication[] =
    "insert into main.FirewallException select fw_guid, ExceptionName, %d AS PolicyId, "
    "ExceptionStatus, Protocol, Direction, Action, IPAddressType, IPAddressStart, IPAddressEnd, "
    "PortType, PortStart, PortEnd, PortRange, DefaultException, RemoteIPAddressType, "
    "RemoteIPAddressStart, RemoteIPAddressEnd, RemotePortType, RemotePortStart, RemotePortEnd, "
    "RemotePortRange,  %d AS ApplicationType,  %Q AS ApplicationName from %s.FirewallException "
    "where PolicyId=%d;";
// Copies every ICMP row of the file's policy, changing only the policy id; as the insert names no
// columns, the select order must match main.FirewallICMP's columns.
constexpr char kCopyIcmp[] =
    "insert into main.FirewallICMP select ExceptionName, %d AS PolicyId, " FWIMPORT_ICMP_COLUMNS
    " from %s.FirewallICMP where PolicyId=%d;";
// Copies the ICMP row stored under one exception name and stores it under another name, so each
// record of a split rule gets its own row; a name with no row in the file copies nothing.
constexpr char kCopyIcmpRenamed[] =
    "insert into main.FirewallICMP select %Q AS ExceptionName, %d AS PolicyId, " FWIMPORT_ICMP_COLUMNS
    " from %s.FirewallICMP where PolicyId=%d AND ExceptionName=%Q;";

// rizuvu.db's table of that id, made when missing; false with the
// creator's code.
bool EnsureTable(SectionCall& call, const char* pszMainTable, DWORD dwTableId) {
  DWORD dwProbe = 0;
  if (IsTableExists(&call.Db(), &dwProbe, pszMainTable) >= 0) return true;
  if (CreatePolicySettingTable(&call.Db(), dwTableId, call.ErrorCode())) return true;
  call.Log(DBLOG_ERROR, "CreatePolicySettingTable failed.");
  return false;
}

// A table that "rizuvu.db" lacks has nothing to clear, so no delete is run for it.
void ClearPolicyRows(SectionCall& call, const char* pszMainTable, WORD wNewPolicyId) {
  DWORD dwProbe = 0;
  if (IsTableExists(&call.Db(), &dwProbe, pszMainTable) <= 0) return;
  const std::string strDelete = std::string("delete from ") + pszMainTable + " where PolicyId =%d;";
  call.Run(strDelete.c_str(), {wNewPolicyId});
}

// Both inserts run on "rizuvu.db" and read from the attached schema strAttach, so the rows pass as
// stored and are never read into records; the ICMP rows are copied right after the exception rows.
void CopyCurrentLayout(SectionCall& call, CppSQLite3DB* pFileDB, const std::string& strAttach,
                       WORD wImportPolicyId, WORD wNewPolicyId) {
  call.Log(DBLOG_DEBUG, "No need to update structure of firewall exception.");
  // The column check runs on the file's own connection, and its result picks which of the two
  // insert texts is used.
  const bool bApplication = IsColumnExists(pFileDB, "FirewallException", "ApplicationType");
  if (bApplication)
    call.Format(kCopyWithApplication, {wNewPolicyId, strAttach, wImportPolicyId});
  else
    call.Format(kCopyWithoutApplication, {wNewPolicyId, 1, "", strAttach, wImportPolicyId});
  call.Log(DBLOG_DEBUG, "Query: %s", call.Statement().c_str());
  call.Db().runStatement(call.Statement().c_str());
  call.Format(kCopyIcmp, {wNewPolicyId, strAttach, wImportPolicyId});
  call.Log(DBLOG_DEBUG, "Query: %s", call.Statement().c_str());
  call.Db().runStatement(call.Statement().c_str());
}

// The ICMP row of a converted rule, under each ICMP record's own name: an
// older IN-OUT rule becomes two records, and both keep its statuses.
void CopyIcmpRows(SectionCall& call, const std::vector<FIREWALL_EXCEPTION>& vtRecords,
                  const char* pszStoredName, const std::string& strAttach, WORD wImportPolicyId,
                  WORD wNewPolicyId) {
  // Only records with Protocol 1 (ICMP) have ICMP rows. Each one is looked up in the file by the
  // row's stored name pszStoredName, while the inserted row carries the record's own name.
  for (const FIREWALL_EXCEPTION& record : vtRecords) {
    if (record.Protocol != 1) continue;
    call.Log(DBLOG_DEBUG, "Protocol is ICMP");
    // The record's UTF-16 name is encoded into the stored text form of ExceptionName before it is
    // inserted.
    const std::string strName = EncodeWideText(WideFieldText(record.ExceptionName));
    call.Run(kCopyIcmpRenamed, {strName, wNewPolicyId, strAttach, wImportPolicyId, pszStoredName});
  }
}

bool ConvertOlderLayout(SectionCall& call, CppSQLite3DB* pFileDB, const std::string& strAttach,
                        WORD wImportPolicyId, WORD wNewPolicyId, const WCHAR* pcwszInbound,
                        const WCHAR* pcwszOutbound, const char* pszVersion) {
  call.Log(DBLOG_DEBUG, "Need to update structure of firewall exception.");
  // Rows are read in rowid order on the file's own connection. LeaveOutSpoiledRow finds entries of
  // vtSpoiled by row position, so that list must follow this same order.
  call.Format("select * from FirewallException where PolicyId =%d order by rowid;",
              {wImportPolicyId});
  CppSQLite3Table rows = pFileDB->loadTable(call.Statement().c_str());
  // A policy with no rows writes nothing, not even the default exceptions that are otherwise added
  // at the end.
  if (rows.numRows() == 0) {
    call.Log(DBLOG_INFO, "No fw exception is configured for this policy.");
    return true;
  }
  DWORD* pdwError = call.ErrorCode();
  std::vector<FIREWALL_EXCEPTION> vtReference;
  // vtReference holds the server's default exceptions. The row converter removes each one that an
  // imported default maps to, so the final write adds only the unmatched ones.
  if (!GetDefaultFirewallException(&call.Db(), &vtReference, pdwError)) {
    call.Log(DBLOG_ERROR, "GetDefaultFirewallException Failed Error(%llu)",
             static_cast<unsigned long long>(*pdwError));
    return false;
  }
  // The rows are read into records as C texts and unsigned numbers: a row
  // holding a value its record cannot take whole (a text cut at a zero
  // byte, -1 read as 255) is left out as a row that does not convert is.
  const std::vector<std::string> vtSpoiled =
      polimport::SpoiledExceptionColumns(*pFileDB, wImportPolicyId);
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    if (LeaveOutSpoiledRow(call, rows, nRow, vtSpoiled)) continue;
    std::vector<FIREWALL_EXCEPTION> vtRecords;
    // File rows here are always converted as the older layout (1), and the marker's version text
    // chooses the rules for each version.
    if (!GetImportedFirewallExceptionList(&vtRecords, &rows, &call.Db(), 1, &vtReference,
                                          pcwszInbound, pcwszOutbound, pszVersion, pdwError)) {
      call.Log(DBLOG_ERROR,
               "GetImportedFirewallExceptionList failed, Error: %lu.. continue for next "
               "exception...",
               static_cast<unsigned long>(*pdwError));
      // A row that fails to convert is skipped and the loop goes on; only a failed write ends the
      // whole import.
      continue;
    }
    // A default rule with no mapping, or whose mapped defaults were all taken already, yields no
    // records.
    if (vtRecords.empty()) continue;
    if (!SetFirewallExceptionData(&call.Db(), &vtRecords, pdwError, wNewPolicyId, FALSE)) {
      call.Log(DBLOG_ERROR, "SetFirewallExceptionData failed, Error: %lu.",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    // The ICMP lookup uses the file row's raw stored ExceptionName, not the names of the converted
    // records.
    CopyIcmpRows(call, vtRecords, rows.fieldText("ExceptionName"), strAttach, wImportPolicyId,
                 wNewPolicyId);
  }
  call.Log(DBLOG_DEBUG, "Adding newly added FW exceptions.");
  // Writes what is left in vtReference, the defaults that no imported row was mapped to; if
  // nothing was mapped, this is the full default set.
  if (!SetFirewallExceptionData(&call.Db(), &vtReference, pdwError, wNewPolicyId, TRUE)) {
    call.Log(DBLOG_ERROR, "SetFirewallExceptionData failed, Error: %lu.",
             static_cast<unsigned long>(*pdwError));
    return false;
  }
  return true;
}

}  // namespace

// On failure *pMarker is left untouched and *pdwError is set. On success the marker is reset
// before filling, so the version text always ends with a zero byte.
bool ReadExportFileMarker(CppSQLite3DB* pFileDB, ExportFileMarker* pMarker, DWORD* pdwError) {
  if (!pFileDB->hasTable("ORVExportDB")) {
    DBLOG(DBLOG_ERROR, "ORVExportDB does not exists");
    *pdwError = ERR_MIRELUND_NO_TABLE;
    return false;
  }
  CppSQLite3Table marker = pFileDB->loadTable("select * from ORVExportDB;");
  if (marker.numRows() == 0) {
    DBLOG(DBLOG_ERROR, "Export Type not found");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  // Only the first row is used; any further rows are ignored.
  marker.setRow(0);
  *pMarker = ExportFileMarker();
  // Release 5.0 wrote no version column at all; its files read as a
  // version left NULL does, so their firewall rows take the oldest rules
  // instead of failing every import of such a file.
  const bool bHasVersion = IsColumnExists(pFileDB, "ORVExportDB", "ORVVersion");
  if (!bHasVersion) DBLOG(DBLOG_WARN, "ORVExportDB has no ORVVersion column.");
  const char* pszVersion =
      !bHasVersion || marker.fieldIsNull("ORVVersion") ? "" : marker.fieldText("ORVVersion");
  // At most four characters are copied, and the reset keeps the last byte zero: "7.3.1" is stored
  // as "7.3.".
  std::strncpy(pMarker->szORVImportVersion, pszVersion, sizeof(pMarker->szORVImportVersion) - 1);
  pMarker->nExportType = marker.getIntField("ExportType");
  DBLOG(DBLOG_WARN, "szORVImportVersion : %s", pMarker->szORVImportVersion);
  return true;
}

BOOL ImportFirewallExceptions(CppSQLite3DB* pFileDB, const std::string& strAttachName,
                              CppSQLite3DB* pDB, WORD wImportPolicyId, WORD wNewPolicyId,
                              BYTE bOldFirewallLayout, const WCHAR* pcwszInbound,
                              const WCHAR* pcwszOutbound, DWORD* pdwError) {
  // Failures that RunReader handles itself are given ERR_MIRELUND_QUERY and the error log level;
  // the lambda's false passes on the code already in *pdwError.
  return polsett::RunReader(
      DBLOG_HERE, polsett::TwoLine(DBLOG_ERROR, ERR_MIRELUND_QUERY), pDB, pdwError,
      [&](SectionCall& call) {
        ExportFileMarker marker;
        // The marker is read before any delete, so a file without a marker row leaves the policy's
        // existing rows in place.
        if (!ReadExportFileMarker(pFileDB, &marker, pdwError)) return false;
        // Both kinds of rows go together, so no ICMP row outlives its rule.
        ClearPolicyRows(call, "main.FirewallException", wNewPolicyId);
        ClearPolicyRows(call, "main.FirewallICMP", wNewPolicyId);
        DWORD dwProbe = 0;
        // The clearing runs before this check, so a file without FirewallException still succeeds
        // and leaves the new policy with no firewall rows at all.
        if (IsTableExists(pFileDB, &dwProbe, "FirewallException") < 1) return true;
        // The tables are made only after the clearing, which skips tables that do not exist yet.
        if (!EnsureTable(call, "main.FirewallException", POLSETT_TABLE_ID_FIREWALL_EXCEPTION) ||
            !EnsureTable(call, "main.FirewallICMP", POLSETT_TABLE_ID_FIREWALL_ICMP))
          return false;
        if (!bOldFirewallLayout) {
          CopyCurrentLayout(call, pFileDB, strAttachName, wImportPolicyId, wNewPolicyId);
          return true;
        }
        // The version text passed on is the marker's, cut to four characters.
        return ConvertOlderLayout(call, pFileDB, strAttachName, wImportPolicyId, wNewPolicyId,
                                  pcwszInbound, pcwszOutbound, marker.szORVImportVersion);
      });
}
