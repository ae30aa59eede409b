/*
 * Reads one FirewallException row of an export file into a FIREWALL_EXCEPTION record and turns it
 * into today's records. RowFields reads columns by name and refuses values that would be cut or
 * wrapped. ReadRule uses it for each layout and puts an older row's single address block on the
 * local or remote side. GetImportedFirewallExceptionList then maps a default rule onto the
 * server's reference defaults, using up each one it takes, or applies the rules for each version:
 * it moves addresses to the remote side, splits IN-OUT rules into two named records, or derives a
 * missing direction.
 */
#include "polimport/fwimport_rows.h"

#include <common/textconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal/internal.h"
#include "polsett/frame/frame.h"
#include "polsett/exports/exports.h"
#include "shared/dblog.h"
#include "shared/sqlformat.h"
#include "shared/exportentry.h"

namespace {

constexpr char kTable[] = "FirewallException";
// Direction values: 1 is inbound, 2 is outbound and 3 is both ways; 0 means the rule names none.
constexpr BYTE kInbound = 1;
constexpr BYTE kOutbound = 2;
constexpr BYTE kBothWays = 3;
constexpr size_t kKeptNameChars = 99;  // room for " - " and a direction word

// One address-and-port side of a rule, local or remote: references into
// the record.
struct Side {
  // Each member binds to a field of one record, so a Side must not outlive that record; the array
  // references keep the field sizes that the memcpy calls rely on.
  BYTE& AddressType;
  char (&AddressStart)[16];
  char (&AddressEnd)[16];
  BYTE& PortType;
  DWORD& PortStart;
  DWORD& PortEnd;
  char (&PortRange)[2000];
};

// Local and Remote give two views with the same shape over one record, so copying between them
// moves a rule's data from one side to the other.
Side Local(FIREWALL_EXCEPTION& rule) {
  return {rule.IPAddressType, rule.IPAddressStart, rule.IPAddressEnd, rule.PortType,
          rule.PortStart,     rule.PortEnd,        rule.PortRange};
}

Side Remote(FIREWALL_EXCEPTION& rule) {
  return {rule.RemoteIPAddressType, rule.RemoteIPAddressStart, rule.RemoteIPAddressEnd,
          rule.RemotePortType,      rule.RemotePortStart,      rule.RemotePortEnd,
          rule.RemotePortRange};
}

// Copies the address type and both 16-byte address fields whole, terminators included, and leaves
// the ports alone.
void CopyAddresses(const Side& from, const Side& to) {
  to.AddressType = from.AddressType;
  std::memcpy(to.AddressStart, from.AddressStart, sizeof(to.AddressStart));
  std::memcpy(to.AddressEnd, from.AddressEnd, sizeof(to.AddressEnd));
}

// Copies the port type, both port numbers and the full 2000-byte range text.
void CopyPorts(const Side& from, const Side& to) {
  to.PortType = from.PortType;
  to.PortStart = from.PortStart;
  to.PortEnd = from.PortEnd;
  std::memcpy(to.PortRange, from.PortRange, sizeof(to.PortRange));
}

// Types and numbers 0, texts empty.
void Clear(const Side& side, bool bPortsToo) {
  // A record built by default supplies the zero values, and its local side serves as the source
  // for either target side.
  FIREWALL_EXCEPTION blank;
  CopyAddresses(Local(blank), side);
  // Ports are cleared only when asked: the outbound record of a mapped default keeps the
  // reference's ports.
  if (bPortsToo) CopyPorts(Local(blank), side);
}

// The columns of one side, local or remote.
struct SideColumns {
  const char* pszAddressType;
  const char* pszAddressStart;
  const char* pszAddressEnd;
  const char* pszPortType;
  const char* pszPortStart;
  const char* pszPortEnd;
  const char* pszPortRange;
};
// The names follow the order of Side's fields, so ReadSide can fill either side from either set;
// an older row is read with the local names only.
constexpr SideColumns kLocalColumns = {"IPAddressType", "IPAddressStart", "IPAddressEnd", "PortType",
                                       "PortStart",     "PortEnd",        "PortRange"};
constexpr SideColumns kRemoteColumns = {"RemoteIPAddressType", "RemoteIPAddressStart",
                                        "RemoteIPAddressEnd",  "RemotePortType",
                                        "RemotePortStart",     "RemotePortEnd",
                                        "RemotePortRange"};

// A row's values by column name: NULL numbers read 0, NULL texts empty
// (logged); a text longer than its field is refused, never cut, and so is
// a negative number, which would be wrapped (-1 read as 255 or 4294967295).
// The failure lines name the exception and the column.
class RowFields {
 public:
  // Keeps the row and the exception name by reference, so both must outlive this object; ReadRule
  // declares the name in a local before it.
  RowFields(const CppSQLite3Table& row, const std::string& strException)
      : m_row(row), m_strException(strException) {}

  // A number column into a DWORD field; NULL reads 0.
  DWORD Number(const char* pszColumn) const {
    // The upper bound is UINT32_MAX, so a DWORD field fails only on text that StoredId does not
    // accept.
    return static_cast<DWORD>(Integer(pszColumn, UINT32_MAX));
  }
  BYTE Byte(const char* pszColumn) const {
    // Example: a stored 300 parses but is above 255, so the field gets 0 and NumbersFit turns
    // false, while a stored 3 reads as 3.
    return static_cast<BYTE>(Integer(pszColumn, UINT8_MAX));
  }
  // False once a number column held a text that is not an integer, or one
  // its field cannot take: cut, it would be another rule.
  bool NumbersFit() const { return m_bNumbersFit; }
  const std::string& Exception() const { return m_strException; }

  template <size_t N>
  bool Text(const char* pszColumn, char (&aszField)[N]) const {
    // The field is zeroed first, so NULL gives an empty text and a shorter value stays terminated.
    std::memset(aszField, 0, N);
    if (m_row.fieldIsNull(pszColumn)) {
      DBLOG(DBLOG_INFO, "(%s.%s) is NULL.", kTable, pszColumn);
      return true;
    }
    const char* pszText = m_row.fieldText(pszColumn);
    const size_t cchText = std::strlen(pszText);
    if (cchText >= N) {
      DBLOG(DBLOG_ERROR, "(%s.%s) of exception %s holds %zu characters; the field takes %zu.",
            kTable, pszColumn, m_strException.c_str(), cchText, N - 1);
      return false;
    }
    std::memcpy(aszField, pszText, cchText);
    return true;
  }

  // Numbers are read first and only mark a failure; the texts stop at the first one that does not
  // fit, so the caller must still check NumbersFit after a true result.
  bool ReadSide(const SideColumns& columns, const Side& side) const {
    side.AddressType = Byte(columns.pszAddressType);
    side.PortType = Byte(columns.pszPortType);
    side.PortStart = Number(columns.pszPortStart);
    side.PortEnd = Number(columns.pszPortEnd);
    return Text(columns.pszAddressStart, side.AddressStart) &&
           Text(columns.pszAddressEnd, side.AddressEnd) &&
           Text(columns.pszPortRange, side.PortRange);
  }

 private:
  // Parses the text through StoredId into 32 bits and checks it against dwMax. A failure returns
  // 0, clears m_bNumbersFit and is logged only for the first failing column of the row.
  int64_t Integer(const char* pszColumn, uint32_t dwMax) const {
    if (m_row.fieldIsNull(pszColumn)) return 0;
    uint32_t dwValue = 0;
    if (mirelund_sql::StoredId(m_row.fieldText(pszColumn), dwValue) && dwValue <= dwMax)
      return dwValue;
    if (m_bNumbersFit)
      DBLOG(DBLOG_ERROR, "(%s.%s) of exception %s holds a value its field cannot take.", kTable,
            pszColumn, m_strException.c_str());
    m_bNumbersFit = false;
    return 0;
  }

  const CppSQLite3Table& m_row;
  const std::string& m_strException;
  // Mutable so the const readers can record a failed number; once false, it stays false for this
  // row.
  mutable bool m_bNumbersFit = true;
};

// The stored name: the blob text of at most 100 UTF-16 units.
bool ReadName(const CppSQLite3Table& row, FIREWALL_EXCEPTION& rule, DWORD* pdwError) {
  // A NULL name fails without setting *pdwError.
  if (row.fieldIsNull("ExceptionName")) {
    DBLOG(DBLOG_INFO, "(%s.%s) is NULL.", kTable, "ExceptionName");
    return false;
  }
  // The size compared below is counted in UTF-16 units, while the log line reports it in bytes.
  const std::u16string wstrName = DecodeWideText(row.fieldText("ExceptionName"));
  if (wstrName.size() > sizeof(rule.ExceptionName) / sizeof(WCHAR)) {
    DBLOG(DBLOG_ERROR, "(%s.%s) holds %zu bytes; the field takes %zu.", kTable, "ExceptionName",
          wstrName.size() * sizeof(WCHAR), sizeof(rule.ExceptionName));
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  // Only the decoded units are copied; the rest of the field keeps what the record already held.
  std::memcpy(rule.ExceptionName, wstrName.data(), wstrName.size() * sizeof(WCHAR));
  return true;
}

bool ReadApplication(const CppSQLite3Table& row, const RowFields& fields,
                     FIREWALL_EXCEPTION& rule) {
  // A bad ApplicationType only clears NumbersFit, which ReadRule checks after this returns.
  rule.ApplicationType = fields.Byte("ApplicationType");
  // A NULL name leaves ApplicationName as it was and does not count as a failure.
  if (row.fieldIsNull("ApplicationName")) {
    DBLOG(DBLOG_INFO, "(%s.%s) is NULL.", "FirewallDefaultException", "ApplicationName");
    return true;
  }
  const int nCapacity = static_cast<int>(sizeof(rule.ApplicationName) / sizeof(WCHAR));
  // Converts the UTF-8 text into UTF-16 within the field's capacity in units; a name that does not
  // fit fails the row rather than being cut.
  if (ConvertUTF8ToWideChar(row.fieldText("ApplicationName"), nCapacity, rule.ApplicationName))
    return true;
  DBLOG(DBLOG_ERROR, "(%s.%s) of exception %s does not fit its field of %d characters.", kTable,
        "ApplicationName", fields.Exception().c_str(), nCapacity - 1);
  return false;
}

// The fields the layout holds; false (code 1 unless set) for a row that
// does not fit the record.
bool ReadRule(const CppSQLite3Table& row, BYTE bOldFirewallLayout, FIREWALL_EXCEPTION& rule,
              DWORD* pdwError) {
  if (!ReadName(row, rule, pdwError)) return false;
  std::string strException;
  // The UTF-8 form of the name labels every failure line RowFields writes for this row.
  ConvertWideCharToUTF8(WideFieldText(rule.ExceptionName).c_str(), strException);
  const RowFields fields(row, strException);
  rule.ExceptionStatus = fields.Byte("ExceptionStatus");
  *pdwError = ERR_MIRELUND_INVALID_PARAM;  // what a value that does not fit gives from here on
  rule.DefaultException = fields.Byte("DefaultException");
  rule.Protocol = fields.Byte("Protocol");
  rule.Direction = fields.Byte("Direction");
  rule.Action = fields.Byte("Action");
  // The flag is checked before the direction is used, since a refused Direction would read as 0.
  if (!fields.NumbersFit()) return false;
  // The one block of an older row is the remote side of an outbound rule.
  const bool bRemoteBlock = bOldFirewallLayout && rule.Direction == kOutbound;
  // Example: an older row with Direction 2 fills RemoteIPAddressStart from the IPAddressStart
  // column, while Direction 1 or 3 fills the local side.
  if (!fields.ReadSide(kLocalColumns, bRemoteBlock ? Remote(rule) : Local(rule))) return false;
  // Older rows have no fw_guid, remote or application columns, so reading stops here.
  if (bOldFirewallLayout) return fields.NumbersFit();
  if (!fields.Text("fw_guid", rule.fw_guid)) return false;
  if (!fields.ReadSide(kRemoteColumns, Remote(rule))) return false;
  const int nColumns = row.fieldCount();
  DBLOG(DBLOG_ERROR, "TABLE_NAME_FIREWALL_EXCEPTION Columns: %d", nColumns);
  constexpr int kColumnsWithoutApplication = 22;
  // A row of 22 columns has no application columns and keeps the record's application fields as
  // they were; any other count reads them.
  return (nColumns == kColumnsWithoutApplication || ReadApplication(row, fields, rule)) &&
         fields.NumbersFit();
}

// A default rule of a file mapped onto today's default rules.
void AppendMappedDefaults(CppSQLite3DB* pDB, FIREWALL_EXCEPTION rule,
                          std::vector<FIREWALL_EXCEPTION>& vtOut,
                          std::vector<FIREWALL_EXCEPTION>& vtReference) {
  // The rule is a copy, so the caller's record is not changed; the imported direction is kept to
  // choose the outbound case below.
  const BYTE byOldDirection = rule.Direction;
  rule.Direction = 0;
  std::u16string wstrName = WideFieldText(rule.ExceptionName);
  // Spaces are trimmed in place inside the string's buffer, and the resize drops what follows the
  // new terminator, so the lookup uses the trimmed name.
  StrTrimW(&wstrName[0], u" ");
  wstrName.resize(std::char_traits<char16_t>::length(wstrName.c_str()));
  std::string strName;
  ConvertWideCharToUTF8(wstrName.c_str(), strName);
  mirelund_sql::SqlText sql;
  // One old name may have several mapping rows, each naming a reference GUID and a direction, and
  // each matched row adds one record.
  CppSQLite3Table mappings = pDB->loadTable(sql.Format(
      "select * from FirewallExceptionMappingwithOld where old_exception =%Q;", strName.c_str()));
  if (mappings.numRows() == 0) {
    DBLOG(DBLOG_WARN, "Firewall: %s (Not found in GUID mapping table).", strName.c_str());
    return;
  }
  for (int nRow = 0; nRow < mappings.numRows(); ++nRow) {
    mappings.setRow(nRow);
    const char* pszGuid = mappings.getStringField("fw_guid");
    const int nMappedDirection = mappings.getIntField("Direction");
    auto match = std::find_if(vtReference.begin(), vtReference.end(),
                              [&](const FIREWALL_EXCEPTION& ref) {
                                return _stricmp(ref.fw_guid, pszGuid) == 0;
                              });
    // A GUID that is not, or no longer, in vtReference is skipped, so each reference default is
    // taken by at most one imported rule.
    if (match == vtReference.end()) continue;
    // The record takes the reference's GUID, name, default flag, protocol, ports and application,
    // and keeps the imported addresses, status and action.
    std::memcpy(rule.fw_guid, match->fw_guid, sizeof(rule.fw_guid));
    std::memcpy(rule.ExceptionName, match->ExceptionName, sizeof(rule.ExceptionName));
    rule.DefaultException = match->DefaultException;
    rule.Protocol = match->Protocol;
    CopyPorts(Local(*match), Local(rule));
    CopyPorts(Remote(*match), Remote(rule));
    rule.ApplicationType = match->ApplicationType;
    std::memcpy(rule.ApplicationName, match->ApplicationName, sizeof(rule.ApplicationName));
    DBLOGW(DBLOG_DEBUG, u"Matched with FW Exception: %s, direction: %d.",
           WideFieldText(rule.ExceptionName).c_str(), nMappedDirection);
    // Erasing uses the reference up, so ConvertOlderLayout's final write does not add it a second
    // time.
    vtReference.erase(match);
    // Example: an imported IN-OUT default (3) mapped to an outbound default (2) moves its local
    // addresses to the remote side and empties the local address, while keeping the reference's
    // ports.
    if (byOldDirection == kBothWays && nMappedDirection == kOutbound) {
      // The imported addresses sit on the remote side of this record only.
      FIREWALL_EXCEPTION outbound = rule;
      CopyAddresses(Local(outbound), Remote(outbound));
      Clear(Local(outbound), false);
      vtOut.push_back(outbound);
    } else {
      vtOut.push_back(rule);
    }
  }
}

// The two records of an older IN-OUT rule.
bool AppendSplit(FIREWALL_EXCEPTION rule, const WCHAR* pcwszInbound, const WCHAR* pcwszOutbound,
                 std::vector<FIREWALL_EXCEPTION>& vtOut, DWORD* pdwError) {
  std::u16string wstrKept = WideFieldText(rule.ExceptionName);
  if (wstrKept.size() > kKeptNameChars) wstrKept.resize(kKeptNameChars);
  DBLOGW(DBLOG_DEBUG, u"Exception: %s  %s  %s ", wstrKept.c_str(), pcwszInbound, pcwszOutbound);
  const size_t cchName = sizeof(rule.ExceptionName) / sizeof(WCHAR);
  FIREWALL_EXCEPTION inbound = rule;
  FIREWALL_EXCEPTION outbound = rule;
  // Both records take the form "<name> - <word>". If either one does not fit the field,
  // StringCchPrintfW fails and the whole rule fails with code 1 rather than being stored cut.
  const bool bNamed =
      SUCCEEDED(StringCchPrintfW(inbound.ExceptionName, cchName, u"%s - %s", wstrKept.c_str(),
                                 pcwszInbound)) &&
      SUCCEEDED(StringCchPrintfW(outbound.ExceptionName, cchName, u"%s - %s", wstrKept.c_str(),
                                 pcwszOutbound));
  if (!bNamed) {
    DBLOGW(DBLOG_ERROR, u"Exception name (%s) with its direction does not fit the field.",
           wstrKept.c_str());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  DBLOGW(DBLOG_DEBUG, u"stFwExcep.wszExceptionName: %s", inbound.ExceptionName);
  DBLOGW(DBLOG_DEBUG, u"stFwExcep.wszExceptionName: %s", outbound.ExceptionName);
  // The outbound record carries the local addresses and ports on its remote side and has its local
  // side cleared; the inbound record keeps the local side as read.
  CopyAddresses(Local(outbound), Remote(outbound));
  CopyPorts(Local(outbound), Remote(outbound));
  Clear(Local(outbound), true);
  // The inbound record is appended before the outbound one.
  vtOut.push_back(inbound);
  vtOut.push_back(outbound);
  return true;
}

// A rule of a file between "6.4" and "7.3" that names no direction gets
// the direction of its filled sides.
void DeriveDirection(FIREWALL_EXCEPTION& rule) {
  // A side counts as filled when its start port is nonzero or its start address is not empty; the
  // end values are not looked at.
  const bool bRemote = rule.RemotePortStart != 0 || rule.RemoteIPAddressStart[0] != '\0';
  const bool bLocal = rule.PortStart != 0 || rule.IPAddressStart[0] != '\0';
  DBLOG(DBLOG_DEBUG,
        "stFwExcep.dwRemotePortStart : %d stFwExcep.szRemoteIPAddressStart : %s "
        "stFwExcep.dwLocalPortStart : %d stFwExcep.szLocalIPAddressStart : %s",
        static_cast<int>(rule.RemotePortStart), rule.RemoteIPAddressStart,
        static_cast<int>(rule.PortStart), rule.IPAddressStart);
  // Example: RemotePortStart 443 with no local values gives 2 (outbound), and when neither side is
  // filled Direction stays 0.
  if (bRemote && bLocal) rule.Direction = kBothWays;
  else if (bRemote) rule.Direction = kOutbound;
  else if (bLocal) rule.Direction = kInbound;
  if (rule.Direction != 0) DBLOG(DBLOG_DEBUG, "stFwExcep.byDirection : %d", rule.Direction);
}

bool AppendConverted(FIREWALL_EXCEPTION rule, const WCHAR* pcwszInbound,
                     const WCHAR* pcwszOutbound, const char* pszVersion,
                     std::vector<FIREWALL_EXCEPTION>& vtOut, DWORD* pdwError) {
  // The first flag covers versions up to and including "6.4", the second those strictly before
  // "7.3"; the version text holds at most four characters.
  const bool bUpTo64 = polsett::CompareProductVersions(pszVersion, "6.4") <= 0;
  const bool bBefore73 = polsett::CompareProductVersions(pszVersion, "7.3") < 0;
  // An inbound rule of 6.4 or older also gets its local addresses copied to the remote side, while
  // the local side stays filled.
  if (rule.Direction == kInbound && bUpTo64) {
    CopyAddresses(Local(rule), Remote(rule));
    vtOut.push_back(rule);
    return true;
  }
  if (rule.Direction == kBothWays && bBefore73) {
    DBLOG(DBLOG_INFO,
          "Direction is IN-OUT, so need to import this as two exceptions  pszORVImportVersion : "
          "%s atof(pszORVImportVersion) : %d ",
          pszVersion, static_cast<int>(std::atof(pszVersion)));
    // For 6.4 or older the addresses are copied to the remote side first, so after the split the
    // inbound record has them on both sides.
    if (bUpTo64) CopyAddresses(Local(rule), Remote(rule));
    return AppendSplit(rule, pcwszInbound, pcwszOutbound, vtOut, pdwError);
  }
  DBLOG(DBLOG_DEBUG, "Direction : %d  pszORVImportVersion : %s ", rule.Direction, pszVersion);
  // Only files after "6.4" and before "7.3" derive a missing direction; other versions keep 0.
  if (!bUpTo64 && bBefore73 && rule.Direction == 0) DeriveDirection(rule);
  vtOut.push_back(rule);
  return true;
}

}  // namespace

BOOL GetFirewallExceptionData(CppSQLite3Table* pTable, FIREWALL_EXCEPTION* pRecord,
                              BYTE bOldFirewallLayout, DWORD* pdwError) {
  DBLOG(DBLOG_DEBUG, "Entry.");
  // Without all three pointers the call returns FALSE and sets no code.
  if (pTable == nullptr || pRecord == nullptr || pdwError == nullptr) return FALSE;
  // Reading goes into a local record, so *pRecord changes only on success.
  FIREWALL_EXCEPTION rule;
  try {
    // ReadRule sets the failure code itself in every case except a NULL name, which leaves
    // *pdwError as it was.
    if (!ReadRule(*pTable, bOldFirewallLayout, rule, pdwError)) return FALSE;
  } catch (const CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  }
  *pRecord = rule;
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_DEBUG, "Exit.");
  return TRUE;
}

BOOL GetImportedFirewallExceptionList(std::vector<FIREWALL_EXCEPTION>* pvtOut,
                                      CppSQLite3Table* pRow, CppSQLite3DB* pDB,
                                      BYTE bOldFirewallLayout,
                                      std::vector<FIREWALL_EXCEPTION>* pvtReference,
                                      const WCHAR* pcwszInbound, const WCHAR* pcwszOutbound,
                                      const char* pszVersion, DWORD* pdwError) {
  // Refuses the call unless exportentry::Open accepts the six pointers; pszVersion is not among
  // them, and a null version reads as empty below.
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, {pvtOut, pvtReference, pcwszInbound, pcwszOutbound, pRow, pDB},
          exportentry::kOpening.Entry(DBLOG_DEBUG).Joint().Missing("Invalid input.")))
    return FALSE;
  FIREWALL_EXCEPTION rule;
  if (!GetFirewallExceptionData(pRow, &rule, bOldFirewallLayout, pdwError)) {
    DBLOG(DBLOG_ERROR, "GetFirewallExceptionData failed, Error: %lu.",
          static_cast<unsigned long>(*pdwError));
    return FALSE;
  }
  DBLOGW(DBLOG_DEBUG, u"FW Exception: %s.", WideFieldText(rule.ExceptionName).c_str());
  const char* pszText = pszVersion != nullptr ? pszVersion : "";
  try {
    // A default rule goes through the mapping table and may add zero or more records while using
    // up entries of *pvtReference; any other rule follows the rules for its version.
    if (rule.DefaultException == 1) {
      AppendMappedDefaults(pDB, rule, *pvtOut, *pvtReference);
    } else if (!AppendConverted(rule, pcwszInbound, pcwszOutbound, pszText, *pvtOut, pdwError)) {
      return FALSE;
    }
  } catch (const CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_DEBUG, "Exit.");
  return TRUE;
}

// Labels a row for log lines: "NULL" for a NULL name, otherwise the UTF-8 form of the decoded
// name, or the stored text as it stands when decoding throws or the conversion fails.
std::string ExceptionLabel(const CppSQLite3Table& rows) {
  if (rows.fieldIsNull("ExceptionName")) return "NULL";
  const char* pszStored = rows.fieldText("ExceptionName");
  std::string strLabel;
  try {
    if (ConvertWideCharToUTF8(DecodeWideText(pszStored).c_str(), strLabel)) return strLabel;
  } catch (const CppSQLite3Exception&) {
    // Not in the blob text form: logged as stored.
  }
  return pszStored;
}

void LogLeftOutException(polsett::SectionCall& call, const char* pszTable,
                         const std::string& strColumn, const std::string& strException) {
  call.Log(DBLOG_ERROR,
           "(%s.%s) of exception %s holds a value its field cannot take; the exception is left "
           "out.",
           pszTable, strColumn.c_str(), strException.c_str());
}

// vtSpoiled holds, for each row position, the name of a column whose value does not fit, or an
// empty text for a good row; positions past its end count as good.
bool LeaveOutSpoiledRow(polsett::SectionCall& call, const CppSQLite3Table& rows, int nRow,
                        const std::vector<std::string>& vtSpoiled) {
  const size_t nAt = static_cast<size_t>(nRow);
  if (nAt >= vtSpoiled.size() || vtSpoiled[nAt].empty()) return false;
  // Returns true after logging, and the caller then skips the row.
  LogLeftOutException(call, "FirewallException", vtSpoiled[nAt], ExceptionLabel(rows));
  return true;
}
