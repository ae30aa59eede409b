// The values a policy's copy wrote, the file's rows it reads one by one,
// and the file's own tables the imports read into records (the
// custom-application and device catalogues, the device exceptions, the DLP
// global lists, the policy table, the group tree, the firewall exceptions,
// the rows a conversion of an older file reads one by one), checked
// against the fields the readers will read them into: the copy statements
// move a file's values as they stand, and a Direction of 259 in a one-byte
// field, or a path longer than its WCHAR field, would be read back cut
// into some other value. The fields come from the readers' own column
// tables or records, and each table is checked with one select over its
// rows (a policy's copy: the new policy's rows).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/internal.h"
#include "polimport/polimport_copy.h"
#include "polimport/polimport_limits.h"
#include "grppol/records.h"
#include "polsett/catalogues/catalogues.h"
#include "polsett/devices/devices.h"
#include "polsett/dlp/dlp.h"
#include "polsett/firewall/firewall.h"
#include "polsett/frame/frame.h"
#include "shared/dblog.h"
#include "shared/fieldconv.h"

namespace polimport {

namespace {

enum class Fits : BYTE {
  Integer,    // a value whose integer is one of nLimit bytes: from 0 to the highest
  Unsigned,   // a stored integer (or NULL) from 0 to the highest of nLimit bytes
  Chars,      // a text of fewer than nLimit bytes, without a zero byte
  Utf8Units,  // a UTF-8 text of fewer than nLimit UTF-16 units
  Bytes,      // the blob text form of at most nLimit bytes
  Units,      // the blob text form of at most nLimit UTF-16 units
  Text,       // a text of any length without a zero byte (or NULL): a whole std::string
  BlobText,   // a text or blob (or NULL): the blob text form, never a number
};

struct FieldLimit {
  const char* pszColumn;
  Fits eFits;
  size_t nLimit;
};

// The limits of a table's columns, asked of the readers' column tables;
// a column read without a limit (a whole string, a 64-bit integer, a
// conversion of its own) has none. The integer fields of the records are
// unsigned: a negative number would be read back wrapped (-1 as 255).
std::vector<FieldLimit> FieldLimitsOf(const std::vector<FieldTable>& vtParts) {
  std::vector<FieldLimit> vtLimits;
  for (const FieldTable& part : vtParts) {
    for (const FieldColumn& column : part) {
      switch (column.eKind) {
        case FieldKind::AtoiInteger:
        case FieldKind::Integer:
        case FieldKind::Integer64:
          if (column.wSize < sizeof(int64_t))
            vtLimits.push_back({column.pszColumn, Fits::Integer, column.wSize});
          break;
        case FieldKind::Utf8Text:
          vtLimits.push_back({column.pszColumn, Fits::Chars, column.wSize});
          break;
        case FieldKind::Utf8Wide:
          vtLimits.push_back({column.pszColumn, Fits::Utf8Units, column.wSize / sizeof(WCHAR)});
          break;
        case FieldKind::WideBlob:
          vtLimits.push_back({column.pszColumn, Fits::Units, column.wSize / sizeof(WCHAR) - 1});
          break;
        case FieldKind::WideString:
          if (column.wMaxChars > 0)
            vtLimits.push_back({column.pszColumn, Fits::Units, column.wMaxChars});
          break;
        case FieldKind::BlobBytes:
          vtLimits.push_back({column.pszColumn, Fits::Bytes, column.wSize});
          break;
        default:
          break;
      }
    }
  }
  return vtLimits;
}

// A name between the quote marks given, each of them inside doubled.
std::string Quoted(const std::string& strName, char cQuote = '"') {
  std::string strOut(1, cQuote);
  for (char c : strName) strOut += c == cQuote ? std::string(2, c) : std::string(1, c);
  return strOut + cQuote;
}

// The decoded length in bytes of a value in the blob text form: after the
// offset byte, an escape is 0x01 and one more byte; the zero byte's
// escape (0x01 0x01) becomes one byte before the other escapes lose
// their 0x01.
std::string DecodedBytes(const std::string& strColumn) {
  return "length(cast(replace(replace(substr(cast(" + strColumn +
         " as blob), 2), x'0101', x'02'), x'01', '') as blob))";
}

// The UTF-16 units of a UTF-8 text: its characters, and one more for each
// lead byte of a four-byte sequence.
std::string Utf8Units(const std::string& strColumn) {
  std::string strNoLeads = "cast(" + strColumn + " as blob)";
  for (const char* pszLead : {"F0", "F1", "F2", "F3", "F4"})
    strNoLeads = "replace(" + strNoLeads + ", x'" + pszLead + "', '')";
  return "(length(cast(" + strColumn + " as text)) + length(cast(" + strColumn +
         " as blob)) - length(cast(" + strNoLeads + " as blob)))";
}

// True in SQL for a text the readers would take up to a zero byte it holds.
std::string HoldsZeroByte(const std::string& strColumn) {
  return "instr(cast(" + strColumn + " as blob), x'00') > 0";
}

// True in SQL for a value that does not fit its field.
std::string DoesNotFit(const FieldLimit& limit) {
  const std::string strColumn = Quoted(limit.pszColumn);
  const std::string strLimit = std::to_string(limit.nLimit);
  switch (limit.eFits) {
    case Fits::Integer:
      return "cast(" + strColumn + " as integer) not between 0 and " +
             std::to_string(IntegerFieldHighest(limit.nLimit));
    case Fits::Unsigned:
      return "typeof(" + strColumn + ") not in ('integer', 'null') or " + strColumn +
             " not between 0 and " + std::to_string(IntegerFieldHighest(limit.nLimit));
    case Fits::Chars:
      return "length(cast(" + strColumn + " as blob)) >= " + strLimit + " or " +
             HoldsZeroByte(strColumn);
    case Fits::Text:
      return "typeof(" + strColumn + ") not in ('text', 'null') or " + HoldsZeroByte(strColumn);
    case Fits::BlobText:
      return "typeof(" + strColumn + ") not in ('text', 'blob', 'null')";
    case Fits::Utf8Units:
      return Utf8Units(strColumn) + " >= " + strLimit + " or " + HoldsZeroByte(strColumn);
    case Fits::Bytes:
      return DecodedBytes(strColumn) + " > " + strLimit;
    case Fits::Units:
      return DecodedBytes(strColumn) + " / 2 > " + strLimit;
  }
  return "0";
}

// One table of a schema to check: the rows of one policy, or every row
// of a table without PolicyId.
struct Checked {
  const std::string& strSchema;
  const std::string& strTable;
  std::optional<WORD> wPolicyId;
};

// "case when <test> then '<column>' ... end": the first column of a row
// whose value does not fit its field; and the tests joined by "or".
struct Tests {
  std::string strWhich;
  std::string strAny;
};

Tests TestsOf(const std::vector<FieldLimit>& vtLimits) {
  Tests tests{"case", ""};
  for (const FieldLimit& limit : vtLimits) {
    const std::string strTest = "(" + DoesNotFit(limit) + ")";
    tests.strWhich += " when " + strTest + " then " + Quoted(limit.pszColumn, '\'');
    tests.strAny += (tests.strAny.empty() ? "" : " or ") + strTest;
  }
  tests.strWhich += " else '' end";
  return tests;
}

std::string From(const Checked& checked) {
  return Quoted(checked.strSchema) + "." + Quoted(checked.strTable);
}

// One select: the first column of the checked rows whose value does not
// fit its field, or no row.
std::string CheckStatement(const Checked& checked, const std::vector<FieldLimit>& vtLimits) {
  const Tests tests = TestsOf(vtLimits);
  const std::string strPolicy =
      checked.wPolicyId ? "PolicyId = " + std::to_string(*checked.wPolicyId) + " and " : "";
  return "select " + tests.strWhich + " from " + From(checked) + " where " + strPolicy + "(" +
         tests.strAny + ") limit 1;";
}

// The columns of a table of the schema (none: it has no such table).
std::vector<std::string> ColumnsOf(CppSQLite3DB& db, const Checked& checked) {
  CppSQLite3Table columns =
      db.loadTable(("select name from pragma_table_info(" + Quoted(checked.strTable, '\'') +
                    ", " + Quoted(checked.strSchema, '\'') + ");")
                       .c_str());
  std::vector<std::string> vtNames;
  for (int nRow = 0; nRow < columns.numRows(); ++nRow) {
    columns.setRow(nRow);
    vtNames.emplace_back(columns.fieldText(0));
  }
  return vtNames;
}

// The limits of the columns the table has.
std::vector<FieldLimit> StoredLimits(CppSQLite3DB& db, const Checked& checked,
                                     const std::vector<FieldLimit>& vtLimits) {
  const std::vector<std::string> vtColumns = ColumnsOf(db, checked);
  std::vector<FieldLimit> vtStored;
  for (const FieldLimit& limit : vtLimits)
    for (const std::string& strColumn : vtColumns)
      if (strColumn == limit.pszColumn) vtStored.push_back(limit);
  return vtStored;
}

// The first column of the checked rows holding a value that does not fit
// its field, of the limited columns the table has; empty when none.
std::string FirstSpoiledColumn(CppSQLite3DB& db, const Checked& checked,
                               const std::vector<FieldLimit>& vtLimits) {
  if (vtLimits.empty()) return {};
  const std::vector<FieldLimit> vtStored = StoredLimits(db, checked, vtLimits);
  if (vtStored.empty()) return {};
  CppSQLite3Table spoiled = db.loadTable(CheckStatement(checked, vtStored).c_str());
  if (spoiled.numRows() == 0) return {};
  spoiled.setRow(0);
  return spoiled.fieldText(0);
}

// A table of the file checked whole before the import reads it.
struct FileTable {
  const char* pszTable;
  std::vector<FieldLimit> vtLimits;
};

// The integer columns of a reader's tables, each a stored integer (or
// NULL) its field takes: for a table read whole into records, whose
// integers no other check sees.
std::vector<FieldLimit> StoredIntegersOf(const std::vector<FieldTable>& vtParts) {
  std::vector<FieldLimit> vtIntegers;
  for (const FieldLimit& limit : FieldLimitsOf(vtParts))
    if (limit.eFits == Fits::Integer)
      vtIntegers.push_back({limit.pszColumn, Fits::Unsigned, limit.nLimit});
  return vtIntegers;
}

// The custom-application catalogue as its merge reads it: the columns of
// the catalogue read, and the signatures, which are refused whole when
// longer than their fields.
std::vector<FileTable> CustomAppTables() {
  return {{"AppCtrlCustomApps",
           FieldLimitsOf({polsett::CustomAppIdColumns(), polsett::CustomAppProcessColumns()})},
          {"AppCtrlCustomAppsSignature",
           {{"Signature", Fits::Bytes, sizeof(CUSTOM_APP_SIGNATURE::Signature)},
            {"Version", Fits::Bytes, sizeof(CUSTOM_APP_SIGNATURE::Version)}}}};
}

// The DLP global lists as their merge reads them: the texts of the lists
// into the fields the DLP list import fills (and refuses past), the ids
// into 32 bits, the flags into a byte; the dictionaries' texts, which have
// no width, whole.
std::vector<FileTable> DlpListTables() {
  constexpr size_t kId = sizeof(DWORD);
  return {
      {"DlpGlobalDictionary",
       {{"DictionaryId", Fits::Unsigned, kId},
        {"DictionaryName", Fits::Text, 0},
        {"Description", Fits::Text, 0},
        {"Keywords", Fits::Text, 0},
        {"KeywordCount", Fits::Unsigned, kId}}},
      {"DlpGlobalDomainWhiteList",
       {{"domain_id", Fits::Unsigned, kId},
        {"domain_name", Fits::Chars, sizeof(DLP_ADMNSETT_DOMAIN_DATA::domain_name)}}},
      {"DlpGlobalCustomFileTypes",
       {{"FileTypeId", Fits::Unsigned, kId},
        {"FileTypeName", Fits::Chars, sizeof(DLP_ADMNSETT_CUSTOM_EXTENSION_DATA::FileTypeName)}}},
      {"DlpGlobalAppWhiteList",
       {{"LocalAppId", Fits::Unsigned, kId},
        {"Application", Fits::Chars, sizeof(DLP_ADMNSETT_APP_DATA::Application)},
        {"ApplicationName", Fits::Chars, sizeof(DLP_ADMNSETT_APP_DATA::ApplicationName)},
        {"ApplicationId", Fits::Chars, sizeof(DLP_ADMNSETT_APP_DATA::ApplicationId)},
        {"OsPlatformId", Fits::Unsigned, sizeof(BYTE)}}},
      {"DlpGlobalNetShareWhiteList",
       {{"id", Fits::Unsigned, kId},
        {"folder_path", Fits::Chars, sizeof(DLP_ADMNSETT_NETSHARE_DATA::folder_path)},
        {"subfolder_flag", Fits::Unsigned, sizeof(DLP_ADMNSETT_NETSHARE_DATA::subfolder_flag)}}},
  };
}

// The policy table's values beside the id: ExFlags a DWORD, the names and
// the description in the blob text form (their lengths are the row
// readers' to check: a release-5.0 file keeps narrow names).
std::vector<FileTable> PolicyTables() {
  return {{"policy",
           {{"ExFlags", Fits::Unsigned, sizeof(DWORD)},
            {"PolicyName", Fits::BlobText, 0},
            {"OldPolicyName", Fits::BlobText, 0},
            {"PolicyDescription", Fits::BlobText, 0}}}};
}

// The device catalogue as its merge reads it: the numbers of the device
// record (an id cut to 16 bits would be another device). Its texts the
// reader cuts to their fields with a line of its own. The merge also reads
// every policy's device exceptions into 16-bit ids and a DWORD and writes
// them back under the merged ids: a policy id cut to 16 bits would give
// the exception to another policy.
std::vector<FileTable> DeviceTables() {
  std::vector<FieldLimit> vtExceptions = {{"PolicyId", Fits::Unsigned, sizeof(WORD)}};
  for (const FieldLimit& limit : StoredIntegersOf(polsett::StoredColumnsOf("DcDevExceptions")))
    vtExceptions.push_back(limit);
  return {{"DcGlobalDevices", StoredIntegersOf(polsett::FileDeviceColumns())},
          {"DcDevExceptions", vtExceptions}};
}

// The device table of older releases, read when the file lacks the other.
std::vector<FileTable> OlderDeviceTables() {
  return {{"DevCtrlDevInfo", StoredIntegersOf({polsett::OlderFileDeviceColumns()})}};
}

// The group tree as the group imports read it: the ids into 16 bits (a
// larger one would name another group, or make a group a child of the
// root), the GUID into the group record's field.
std::vector<FileTable> GroupTables() {
  constexpr size_t kId = sizeof(WORD);
  return {{"groups",
           {{"GroupId", Fits::Unsigned, kId},
            {"ParentGrpId", Fits::Unsigned, kId},
            {"PolicyId", Fits::Unsigned, kId},
            {"GroupGUID", Fits::Chars, sizeof(ACGROUP_INFO::GroupGUID)}}}};
}

// The release-5.0 scan exclusions, which the conversion reads and writes
// back: the policy id into 16 bits, the flags into their bytes.
std::vector<FileTable> ScanExclusionTables() {
  return {{"ScanExclusion",
           {{"PolicyId", Fits::Unsigned, sizeof(WORD)},
            {"IncludeSubFolder", Fits::Unsigned, sizeof(BYTE)},
            {"ExcludeFor", Fits::Unsigned, sizeof(BYTE)}}}};
}

// The application control of files before "5.3", which the conversion
// reads row by row and writes back renumbered: the maps take any old id,
// but the policy ids and statuses are carried over as they stand, and so
// are the custom applications' values (their texts read up to a zero
// byte).
std::vector<FileTable> OlderAppControlTables() {
  const std::vector<FieldLimit> vtSelection = {{"PolicyId", Fits::Unsigned, sizeof(WORD)},
                                               {"AccessStatus", Fits::Unsigned, sizeof(BYTE)}};
  return {{"AppCtrlCategory", vtSelection},
          {"AppCtrlSubCategory", vtSelection},
          {"AppCtrlApps", vtSelection},
          {"AppCtrlCustomApps",
           {{"ApplicationId", Fits::Unsigned, sizeof(CUSTOMIZED_APPLICATION::ApplicationId)},
            {"Submit", Fits::Unsigned, sizeof(CUSTOMIZED_APPLICATION::Submit)},
            {"AppType", Fits::Unsigned, sizeof(CUSTOMIZED_APPLICATION::dwAppType)},
            {"ApplicationName", Fits::Text, 0},
            {"ApplicationPath", Fits::Text, 0},
            {"Description", Fits::Text, 0},
            {"ProcessName", Fits::Text, 0}}}};
}

// The policy names of a release-5.0 file, plain narrow texts read up to
// a zero byte into a name of fewer than 256 characters.
std::vector<FileTable> NarrowNameTables() {
  return {{"policy", {{"PolicyName", Fits::Chars, sizeof(ACPOLICY::PolicyName) / sizeof(WCHAR)}}}};
}

// The tables of each set.
std::vector<FileTable> TablesOf(FileTables eTables) {
  switch (eTables) {
    case FileTables::CustomApps: return CustomAppTables();
    case FileTables::DlpLists: return DlpListTables();
    case FileTables::PolicyTable: return PolicyTables();
    case FileTables::Devices: return DeviceTables();
    case FileTables::OlderDevices: return OlderDeviceTables();
    case FileTables::Groups: return GroupTables();
    case FileTables::ScanExclusions: return ScanExclusionTables();
    case FileTables::OlderAppControl: return OlderAppControlTables();
    case FileTables::NarrowPolicyNames: return NarrowNameTables();
  }
  return {};
}

// A firewall exception as the record takes it whole: every number an
// unsigned one of its field (a -1 would be read as 255 or 4294967295), the
// texts within their fields and without a zero byte, the name in the blob
// text form.
std::vector<FieldLimit> ExceptionLimits() {
  std::vector<FieldLimit> vtLimits;
  for (const char* pszByte :
       {"ExceptionStatus", "Protocol", "Direction", "Action", "IPAddressType", "PortType",
        "DefaultException", "RemoteIPAddressType", "RemotePortType", "ApplicationType"})
    vtLimits.push_back({pszByte, Fits::Unsigned, sizeof(BYTE)});
  for (const char* pszPort : {"PortStart", "PortEnd", "RemotePortStart", "RemotePortEnd"})
    vtLimits.push_back({pszPort, Fits::Unsigned, sizeof(DWORD)});
  for (const char* pszAddress :
       {"IPAddressStart", "IPAddressEnd", "RemoteIPAddressStart", "RemoteIPAddressEnd"})
    vtLimits.push_back({pszAddress, Fits::Chars, sizeof(FIREWALL_EXCEPTION::IPAddressStart)});
  for (const char* pszRange : {"PortRange", "RemotePortRange"})
    vtLimits.push_back({pszRange, Fits::Chars, sizeof(FIREWALL_EXCEPTION::PortRange)});
  vtLimits.push_back({"fw_guid", Fits::Chars, sizeof(FIREWALL_EXCEPTION::fw_guid)});
  vtLimits.push_back({"ApplicationName", Fits::Utf8Units,
                      sizeof(FIREWALL_EXCEPTION::ApplicationName) / sizeof(WCHAR)});
  vtLimits.push_back({"ExceptionName", Fits::BlobText, 0});
  vtLimits.push_back({"ExceptionName", Fits::Units,
                      sizeof(FIREWALL_EXCEPTION::ExceptionName) / sizeof(WCHAR)});
  return vtLimits;
}

// False, with code 1 and the line naming the table, the column and the
// file's policy when the rows were one policy's.
bool Refuse(const std::string& strTable, const std::string& strColumn,
            std::optional<WORD> wFilePolicyId, DWORD* pdwError) {
  if (wFilePolicyId)
    DBLOG(DBLOG_ERROR, "(%s.%s) of policy %d of the file holds a value its field cannot take.",
          strTable.c_str(), strColumn.c_str(), *wFilePolicyId);
  else
    DBLOG(DBLOG_ERROR, "(%s.%s) of the file holds a value its field cannot take.",
          strTable.c_str(), strColumn.c_str());
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  return false;
}

// False (code 1, logged) at the first table holding a value that does not
// fit, in its rows of that policy when one is given.
bool CheckFileTables(CppSQLite3DB& db, const std::string& strSchema,
                     const std::vector<FileTable>& vtTables, DWORD* pdwError,
                     std::optional<WORD> wPolicyId = std::nullopt) {
  for (const FileTable& table : vtTables) {
    const std::string strTable = table.pszTable;
    const std::string strColumn =
        FirstSpoiledColumn(db, {strSchema, strTable, wPolicyId}, table.vtLimits);
    if (!strColumn.empty()) return Refuse(strTable, strColumn, wPolicyId, pdwError);
  }
  return true;
}

// The file's tables that a policy's copy reads row by row and writes
// again, where the check of the copied rows comes too late: a text read
// up to a zero byte, or an integer read as its low 32 bits (a restricted
// site's BlockSubdomain of 4294967297 written as 1), is written whole as
// another value. Each is held to the fields its reader takes it into; the
// custom file-activity extensions, which the copy matches by name, to
// names without a zero byte.
std::vector<FileTable> TablesReadByRow() {
  std::vector<FileTable> vtTables;
  for (const char* pszTable :
       {"WebSecRestrictedSites", "DcAuthWiFiInfo", "FAMExtensionStatus", "DlpAppSettings"})
    vtTables.push_back({pszTable, FieldLimitsOf(polsett::StoredColumnsOf(pszTable))});
  return vtTables;
}

}  // namespace

bool CheckCopiedFields(PolicyCopy& copy) {
  CppSQLite3Table tables = copy.Db().loadTable(
      "select m.name from main.sqlite_master m where m.type = 'table' and exists (select 1 from "
      "pragma_table_info(m.name, 'main') k where k.name = 'PolicyId') order by m.name;");
  const std::string strMain = "main";
  for (int nRow = 0; nRow < tables.numRows(); ++nRow) {
    tables.setRow(nRow);
    const std::string strTable = tables.fieldText(0);
    const std::string strColumn =
        FirstSpoiledColumn(copy.Db(), {strMain, strTable, copy.NewId()},
                           FieldLimitsOf(polsett::StoredColumnsOf(strTable.c_str())));
    if (!strColumn.empty()) return Refuse(strTable, strColumn, copy.ImportId(), copy.Error());
  }
  return true;
}

bool CheckRowsReadByRow(PolicyCopy& copy) {
  static const std::vector<FileTable> kPolicyRows = TablesReadByRow();
  static const std::vector<FileTable> kExtensions = {
      {"FAMAllExtensions", {{"ExtensionName", Fits::Text, 0}}}};
  return CheckFileTables(copy.Db(), copy.Attach(), kPolicyRows, copy.Error(), copy.ImportId()) &&
         CheckFileTables(copy.Db(), copy.Attach(), kExtensions, copy.Error());
}

bool CheckFileFields(CppSQLite3DB& db, const std::string& strSchema, FileTables eTables,
                     DWORD* pdwError) {
  return CheckFileTables(db, strSchema, TablesOf(eTables), pdwError);
}

std::vector<std::string> SpoiledExceptionColumns(CppSQLite3DB& file,
                                                 std::optional<WORD> wPolicyId) {
  const std::string strSchema = "main";
  const std::string strTable = "FirewallException";
  const Checked checked = {strSchema, strTable, wPolicyId};
  const std::vector<FieldLimit> vtStored = StoredLimits(file, checked, ExceptionLimits());
  const std::string strWhich = vtStored.empty() ? "''" : TestsOf(vtStored).strWhich;
  const std::string strPolicy =
      wPolicyId ? " where PolicyId = " + std::to_string(*wPolicyId) : std::string();
  CppSQLite3Table rows = file.loadTable(
      ("select " + strWhich + " from " + From(checked) + strPolicy + " order by rowid;").c_str());
  std::vector<std::string> vtSpoiled;
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    vtSpoiled.emplace_back(rows.fieldText(0));
  }
  return vtSpoiled;
}

}  // namespace polimport
