#include "import_check.h"

#include <common/widefield.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "polsett/frame/blob_text.h"
#include "polsett/frame/stored_tables.h"
#include "shared/fieldconv.h"

namespace import_check {

namespace {

// The application-control sub-categories a policy import leaves out.
constexpr char kSkippedSubCategories[] =
    "74,123,391,449,507,508,509,510,526,571,676,757,771,802,813,820,1023,1145,1275,1297,1735,"
    "1790,1857,2008,2094,2128";

// The file attached to the live connection for the check's statements.
class Attached {
 public:
  Attached(CppSQLite3DB& db, const fs::path& file, const char* pszName) : db_(db), name_(pszName) {
    CppSQLite3FormatBuffer sql;
    db_.runStatement(sql.format("attach %Q as %s;", file.c_str(), pszName));
  }
  ~Attached() {
    try {
      db_.runStatement(("detach database " + name_ + ";").c_str());
    } catch (const CppSQLite3Exception&) {
      // The connection's end detaches it all the same.
    }
  }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  CppSQLite3DB& db_;
  std::string name_;
};

// The first column of a statement's rows.
std::vector<std::string> Values(CppSQLite3DB& db, const std::string& strSql) {
  CppSQLite3Table rows = db.loadTable(strSql.c_str());
  std::vector<std::string> vtRows;
  for (int r = 0; r < rows.numRows(); ++r) {
    rows.setRow(r);
    vtRows.emplace_back(rows.fieldText(0));
  }
  return vtRows;
}

// The rows of a statement, a line each, sorted.
std::vector<std::string> Lines(CppSQLite3DB& db, const std::string& strSql) {
  CppSQLite3Table rows = db.loadTable(strSql.c_str());
  std::vector<std::string> vtLines;
  for (int r = 0; r < rows.numRows(); ++r) {
    rows.setRow(r);
    std::string strLine;
    for (int c = 0; c < rows.fieldCount(); ++c)
      strLine +=
          std::string(c == 0 ? "" : "|") + (rows.fieldIsNull(c) ? "<null>" : rows.fieldText(c));
    vtLines.push_back(strLine);
  }
  std::sort(vtLines.begin(), vtLines.end());
  return vtLines;
}

// What one side holds that the other does not, as the check's lines.
std::string MultisetDifference(const std::string& strWhat, const std::vector<std::string>& vtFile,
                               const std::vector<std::string>& vtLive) {
  std::vector<std::string> vtFileOnly;
  std::vector<std::string> vtLiveOnly;
  std::set_difference(vtFile.begin(), vtFile.end(), vtLive.begin(), vtLive.end(),
                      std::back_inserter(vtFileOnly));
  std::set_difference(vtLive.begin(), vtLive.end(), vtFile.begin(), vtFile.end(),
                      std::back_inserter(vtLiveOnly));
  std::string strOut;
  for (const std::string& strRow : vtFileOnly)
    strOut += strWhat + ": the file's row " + strRow.substr(0, 200) + " is not stored\n";
  for (const std::string& strRow : vtLiveOnly)
    strOut += strWhat + ": stored row " + strRow.substr(0, 200) + " is not the file's\n";
  return strOut;
}

std::vector<std::string> ColumnsOf(CppSQLite3DB& db, const std::string& strSchema,
                                   const std::string& strTable) {
  CppSQLite3FormatBuffer sql;
  return Values(db, sql.format("select name from pragma_table_info(%Q, %Q) order by cid;",
                               strTable.c_str(), strSchema.c_str()));
}

bool Has(const std::vector<std::string>& vtNames, const std::string& strName) {
  return std::find(vtNames.begin(), vtNames.end(), strName) != vtNames.end();
}

// A value as the check compares it: its type and bytes, a NULL text as
// the empty text where the import reads it so.
std::string Exact(const std::string& strColumn, bool bNullAsEmpty = false) {
  const std::string strValue = bNullAsEmpty ? "ifnull(" + strColumn + ", '')" : strColumn;
  return "quote(" + strValue + ")";
}

// The column of the table's reader (none: it reads the column otherwise).
const FieldColumn* ReaderColumn(const std::string& strTable, const std::string& strColumn) {
  for (const FieldTable& part : polsett::StoredColumnsOf(strTable.c_str()))
    for (const FieldColumn& column : part)
      if (strColumn == column.pszColumn) return &column;
  return nullptr;
}

// A stored value (strColumn: the column's expression, of the column
// named strName) as its reader takes it into its record's field, where
// that is not the value itself: an integer cut to its field's width (the
// record's integers are unsigned: -1 reads as 255 in a byte), a text cut
// at a zero byte or at its field. Compared with the file's value as it
// stands, a value the import stored that its reader cannot take whole
// shows as a difference.
std::string AsRead(const std::string& strTable, const std::string& strName,
                   const std::string& strColumn, bool bNullAsEmpty = false) {
  const std::string strExact = Exact(strColumn, bNullAsEmpty);
  const FieldColumn* pColumn = ReaderColumn(strTable, strName);
  if (pColumn == nullptr) return strExact;
  switch (pColumn->eKind) {
    case FieldKind::Integer:
    case FieldKind::AtoiInteger: {
      if (pColumn->wSize >= sizeof(int64_t)) return strExact;
      const std::string strMask = std::to_string(IntegerFieldHighest(pColumn->wSize));
      return "case when typeof(" + strColumn + ") = 'integer' then quote(" + strColumn + " & " +
             strMask + ") else " + strExact + " end";
    }
    case FieldKind::Text:
    case FieldKind::Utf8Text: {
      const std::string strBytes = "cast(" + strColumn + " as blob)";
      const std::string strKept = "min(instr(" + strBytes + " || x'00', x'00') - 1, " +
                                  std::to_string(pColumn->wSize - 1) + ")";
      return "case when typeof(" + strColumn + ") = 'text' then quote(cast(substr(" + strBytes +
             ", 1, " + strKept + ") as text)) else " + strExact + " end";
    }
    default:
      return strExact;
  }
}

// --- The policy row.

std::u16string Decoded(CppSQLite3Table& row, int nColumn) {
  return row.fieldIsNull(nColumn) ? std::u16string() : DecodeWideText(row.fieldText(nColumn));
}

std::u16string Folded(std::u16string wstrText) {
  for (char16_t& ch : wstrText) ch = plat::ToLower(ch);
  return wstrText;
}

std::string ComparePolicyRow(CppSQLite3DB& db, const PolicyPair& pair) {
  const std::string strWhat =
      "policy " + std::to_string(pair.wFile) + " as " + std::to_string(pair.wLive);
  const char* pszSelect =
      "select quote(ifnull(ExFlags, 0)), PolicyName, OldPolicyName, PolicyDescription from "
      "%s.policy where PolicyId = %d;";
  CppSQLite3FormatBuffer fileSql;
  CppSQLite3FormatBuffer liveSql;
  CppSQLite3Table file = db.loadTable(fileSql.format(pszSelect, "B", pair.wFile));
  CppSQLite3Table live = db.loadTable(liveSql.format(pszSelect, "main", pair.wLive));
  if (file.numRows() != 1 || live.numRows() != 1) return strWhat + ": no row on one side\n";
  file.setRow(0);
  live.setRow(0);
  std::string strOut;
  if (std::string(file.fieldText(0)) != live.fieldText(0))
    strOut += strWhat + ": ExFlags " + file.fieldText(0) + " stored as " + live.fieldText(0) + "\n";
  try {
    if (Folded(Decoded(file, 1)) != Folded(Decoded(live, 1)))
      strOut += strWhat + ": PolicyName differs beyond letter case\n";
    for (int nColumn : {2, 3})
      if (Decoded(file, nColumn) != Decoded(live, nColumn))
        strOut +=
            strWhat + ": " + (nColumn == 2 ? "OldPolicyName" : "PolicyDescription") + " differs\n";
  } catch (const CppSQLite3Exception& e) {
    strOut += strWhat + ": a text does not decode: " + e.message() + "\n";
  }
  return strOut;
}

// --- The per-policy tables.

struct TableRule {
  std::string strTable;
  std::string strFileKept;                 // the file's rows the import copies (SQL)
  std::string strLiveKept;                 // the stored rows compared (SQL)
  std::vector<std::string> vtIgnored;      // columns the import renumbers
  std::vector<std::string> vtNullAsEmpty;  // texts the import reads NULL as empty
  bool bCompared = true;
};

// Rows the import leaves out where the server lacks the catalogue entry
// they select (or for another reason the condition says).
TableRule Kept(const char* pszTable, const char* pszFileKept, const char* pszLiveKept = "") {
  return {pszTable, pszFileKept, pszLiveKept, {}, {}, true};
}

TableRule NotCompared(const char* pszTable) { return {pszTable, "", "", {}, {}, false}; }

// The rows of the server's catalogue: "<column> IN (select <column> from
// main.<catalogue>)".
std::string In(const char* pszColumn, const char* pszCatalogue) {
  return std::string(pszColumn) + " IN (select " + pszColumn + " from main." + pszCatalogue + ")";
}

const std::vector<TableRule>& Rules() {
  static const std::string strSkipped =
      std::string("SubCategoryId NOT IN (") + kSkippedSubCategories + ")";
  static const std::string strFileTypes =
      "(CategoryId != 5 and " + In("FileTypeId", "DlpGlobalFileTypes") +
      ") or (CategoryId = 5 and " + In("FileTypeId", "DlpGlobalCustomFileTypes") + ")";
  static const std::vector<TableRule> kRules = {
      // The exporting server's own default rules: the import keeps the
      // server's.
      NotCompared("FirewallDefaultICMP"),
      NotCompared("FirewallDefaultException"),
      // Rebuilt from the server's update managers.
      NotCompared("UpdateURLs"),
      // Compared on their own: verbatim or an unknown server cleared; the
      // extensions by their names.
      NotCompared("pm_settings"),
      NotCompared("FAMCstmExtForPolicy"),
      NotCompared("FAMExtensionStatus"),
      {"WebSecRestrictedSites", "", "", {"URLID"}, {"URL"}, true},
      {"DcAuthWiFiInfo", "", "", {}, {"SSID", "MacAddress"}, true},
      Kept("AppCtrlSubCategory", strSkipped.c_str()),
      Kept("AppCtrlApps", strSkipped.c_str()),
      Kept("DcDevExceptions", In("DeviceId", "DcGlobalDevices").c_str()),
      Kept("DcDevCat", In("CategoryId", "DcGlobalDevCat").c_str()),
      Kept("DcDevTypes", In("DevTypeId", "DcGlobalDevTypes").c_str()),
      // Application 62's status goes into 102's.
      Kept("DlpAppSettings",
           (In("LocalAppId", "DlpGlobalApplications") + " and LocalAppId not in (62, 102)").c_str(),
           "LocalAppId not in (62, 102)"),
      Kept("DlpFileTypeSettings", strFileTypes.c_str()),
      Kept("DlpDictionarySettings", In("DictionaryId", "DlpGlobalDictionary").c_str()),
      Kept("DlpCDataSettings", In("CategoryId", "DlpGlobalCDataCat").c_str()),
      Kept("DlpCDataSubCatSettings", In("SubCatId", "DlpGlobalCDataSubCat").c_str()),
      Kept("DlpCDataCountrySettings", In("CountryId", "DlpGlobalCDataCountry").c_str()),
      Kept("DlpDomainWhiteListSettings", In("domain_id", "DlpGlobalDomainWhiteList").c_str()),
      Kept("DlpAppWhiteListSettings", In("LocalAppId", "DlpGlobalAppWhiteList").c_str()),
      Kept("DlpNetShareWhiteListSettings", In("id", "DlpGlobalNetShareWhiteList").c_str()),
      Kept("DlpSchdFileTypeSettings", In("FileTypeId", "DlpScanGlobalFileTypes").c_str()),
      Kept("DlpSchdDictionarySettings", In("DictionaryId", "DlpGlobalDictionary").c_str()),
      Kept("DlpSchdCDataSubCatSettings", In("SubCatId", "DlpGlobalCDataSubCat").c_str()),
      Kept("DlpSchdCDataCountrySettings", In("CountryId", "DlpGlobalCDataCountry").c_str()),
  };
  return kRules;
}

TableRule RuleOf(const std::string& strTable) {
  for (const TableRule& rule : Rules())
    if (strTable == rule.strTable) return rule;
  return Kept(strTable.c_str(), "");
}

// The per-policy tables of the imported file (those with PolicyId).
std::vector<std::string> PolicyTables(CppSQLite3DB& db) {
  return Values(db,
                "select m.name from F.sqlite_master m where m.type = 'table' and m.name != "
                "'policy' and exists (select 1 from pragma_table_info(m.name, 'F') k where k.name "
                "= 'PolicyId') order by m.name;");
}

// The statement of a policy's rows of a table, those kept when given.
std::string RowsOf(const std::string& strColumns, const char* pszSchema,
                   const std::string& strTable, WORD wPolicyId, const std::string& strKept) {
  return "select " + strColumns + " from " + pszSchema + ".\"" + strTable +
         "\" where PolicyId = " + std::to_string(wPolicyId) +
         (strKept.empty() ? std::string() : " and (" + strKept + ")") + ";";
}

std::string CompareTable(CppSQLite3DB& db, const std::string& strTable,
                         const std::vector<PolicyPair>& vtPairs) {
  const TableRule rule = RuleOf(strTable);
  if (!rule.bCompared) return {};
  const std::vector<std::string> vtLive = ColumnsOf(db, "main", strTable);
  std::string strFileColumns;
  std::string strLiveColumns;
  for (const std::string& strColumn : ColumnsOf(db, "F", strTable)) {
    if (strColumn == "PolicyId") continue;
    if (Has(rule.vtIgnored, strColumn)) continue;
    if (!Has(vtLive, strColumn)) return strTable + ": column " + strColumn + " is not stored\n";
    const bool bNullAsEmpty = Has(rule.vtNullAsEmpty, strColumn);
    const std::string strJoin = strFileColumns.empty() ? "" : " || '|' || ";
    const std::string strQuoted = "\"" + strColumn + "\"";
    strFileColumns += strJoin + Exact(strQuoted, bNullAsEmpty);
    strLiveColumns += strJoin + AsRead(strTable, strColumn, strQuoted, bNullAsEmpty);
  }
  if (strFileColumns.empty()) return {};
  std::string strOut;
  for (const PolicyPair& pair : vtPairs) {
    const std::string strFile =
        RowsOf(strFileColumns, "F", strTable, pair.wFile, rule.strFileKept);
    const std::string strLive =
        RowsOf(strLiveColumns, "main", strTable, pair.wLive, rule.strLiveKept);
    strOut += MultisetDifference(strTable + " of policy " + std::to_string(pair.wFile),
                                 Lines(db, strFile), Lines(db, strLive));
  }
  return strOut;
}

// The rows of the tables compared on their own, for one policy on one side.
std::string OwnRule(const char* pszSchema, const char* pszWhich, WORD wPolicyId) {
  const std::string strSchema = pszSchema;
  const std::string strId = std::to_string(wPolicyId);
  if (std::string(pszWhich) == "addresses")
    return "select quote(ifnull(s.URL, '')) || '|' || quote(u.IPAddress) from " + strSchema +
           ".WebSecRestrictedSites s join " + strSchema +
           ".WebSecURLIP u on u.URLID = s.URLID where s.PolicyId = " + strId + ";";
  // The file's extensions the copy takes: of a category the server has,
  // and a custom one (category 0) only when the policy uses it.
  const std::string strTaken =
      strSchema == "main"
          ? std::string()
          : " and e.CategoryId IN (select CategoryId from main.FAMAllExtensions) and "
            "(e.CategoryId != 0 or e.ExtensionId IN (select ExtensionId from F.FAMCstmExtForPolicy "
            "where PolicyId = " +
                strId + "))";
  // The drives as the file holds them, and as the reader takes the
  // stored ones into their byte.
  const std::string strDrives =
      strSchema == "main" ? AsRead("FAMExtensionStatus", "SelectedDrives", "s.SelectedDrives")
                          : Exact("s.SelectedDrives");
  if (std::string(pszWhich) == "extension statuses")
    return "select lower(e.ExtensionName) || '|' || " + strDrives + " from " + strSchema +
           ".FAMExtensionStatus s join " + strSchema +
           ".FAMAllExtensions e on e.ExtensionId = s.ExtensionId where s.PolicyId = " + strId +
           strTaken + ";";
  return "select lower(e.ExtensionName) from " + strSchema + ".FAMCstmExtForPolicy c join " +
         strSchema +
         ".FAMAllExtensions e on e.ExtensionId = c.ExtensionId where c.PolicyId = " + strId +
         " and e.CategoryId = 0" + strTaken + ";";
}

std::string CompareOwnRules(CppSQLite3DB& db, const std::vector<PolicyPair>& vtPairs) {
  std::string strOut;
  for (const PolicyPair& pair : vtPairs) {
    for (const char* pszWhich : {"addresses", "extension statuses", "custom extensions"})
      strOut +=
          MultisetDifference(std::string(pszWhich) + " of policy " + std::to_string(pair.wFile),
                             Lines(db, OwnRule("F", pszWhich, pair.wFile)),
                             Lines(db, OwnRule("main", pszWhich, pair.wLive)));
    // A patch server the server does not know is cleared, the rest kept.
    const char* pszPatch =
        "select quote(enable_pms) || '|' || quote(pm_server_guid) || '|' || quote(pm_server) || "
        "'|' || quote(port) || '|' || quote(ssl_enable) || '|' || "
        "quote(use_ms_pmserver_for_roaming) from %s.pm_settings where PolicyId = %d;";
    CppSQLite3FormatBuffer fileSql;
    CppSQLite3FormatBuffer liveSql;
    const std::vector<std::string> vtFile = Lines(db, fileSql.format(pszPatch, "F", pair.wFile));
    const std::vector<std::string> vtLive = Lines(db, liveSql.format(pszPatch, "main", pair.wLive));
    if (vtFile == vtLive) continue;
    if (vtFile.size() == 1 && vtLive.size() == 1 &&
        vtLive[0] == "0|''|''|0|0" + vtFile[0].substr(vtFile[0].rfind('|')))
      continue;
    strOut +=
        MultisetDifference("pm_settings of policy " + std::to_string(pair.wFile), vtFile, vtLive);
  }
  return strOut;
}

// --- The DLP global lists.

struct DlpList {
  const char* pszTable;
  const char* pszId;
  const char* pszKey;                  // rows without it are left out
  std::vector<const char*> vtTexts;    // read whole, NULL as empty
  std::vector<const char*> vtNumbers;  // NULL read as 0
  // Beside the id and the key (letter case aside), what the server's list
  // holds as the file had it: a found domain, file type or application
  // stays as the server has it, but keeps its id under the key.
  std::vector<const char*> vtStored;
};

const std::vector<DlpList>& DlpLists() {
  static const std::vector<DlpList> kLists = {
      {"DlpGlobalDictionary",
       "DictionaryId",
       "DictionaryName",
       {"DictionaryName", "Description", "Keywords"},
       {"KeywordCount"},
       {"DictionaryName", "Description", "Keywords", "KeywordCount"}},
      {"DlpGlobalDomainWhiteList", "domain_id", "domain_name", {"domain_name"}, {}, {}},
      {"DlpGlobalCustomFileTypes", "FileTypeId", "FileTypeName", {"FileTypeName"}, {}, {}},
      {"DlpGlobalAppWhiteList",
       "LocalAppId",
       "ApplicationId",
       {"Application", "ApplicationId"},
       {"OsPlatformId"},
       {"ApplicationName"}},
      {"DlpGlobalNetShareWhiteList",
       "id",
       "folder_path",
       {"folder_path"},
       {"subfolder_flag"},
       {"subfolder_flag"}},
  };
  return kLists;
}

// A list's entries as the import reads them, in rowid order.
std::vector<std::string> EntriesRead(CppSQLite3DB& db, const char* pszSchema, const DlpList& list) {
  std::string strColumns = "''";
  for (const char* pszText : list.vtTexts)
    strColumns += " || '|' || quote(cast(ifnull(" + std::string(pszText) + ", '') as blob))";
  for (const char* pszNumber : list.vtNumbers)
    strColumns += " || '|' || quote(ifnull(" + std::string(pszNumber) + ", 0))";
  return Values(db, "select " + strColumns + " from " + pszSchema + "." + list.pszTable +
                        " where " + list.pszKey + " is not null order by rowid;");
}

// A list's entries by id and key, with the values kept as stored.
std::vector<std::string> EntriesKept(CppSQLite3DB& db, const char* pszSchema, const DlpList& list) {
  std::string strColumns = "quote(" + std::string(list.pszId) + ") || '|' || quote(cast(lower(" +
                           list.pszKey + ") as blob))";
  for (const char* pszColumn : list.vtStored)
    strColumns += " || '|' || quote(" + std::string(pszColumn) + ")";
  return Values(db, "select " + strColumns + " from " + pszSchema + "." + list.pszTable +
                        " where " + list.pszKey + " is not null;");
}

std::string CompareDlpLists(CppSQLite3DB& db) {
  std::string strOut;
  for (const DlpList& list : DlpLists()) {
    if (ColumnsOf(db, "B", list.pszTable).empty()) continue;
    // The import writes the entries it read back into the file, with the
    // server's ids: what it read is what the file held.
    if (EntriesRead(db, "B", list) != EntriesRead(db, "F", list)) {
      strOut += std::string(list.pszTable) + ": the entries read differ from the file's\n";
      continue;
    }
    // Each entry stands in the server's list under its id and key.
    std::vector<std::string> vtLive = EntriesKept(db, "main", list);
    std::sort(vtLive.begin(), vtLive.end());
    for (const std::string& strEntry : EntriesKept(db, "F", list))
      if (!std::binary_search(vtLive.begin(), vtLive.end(), strEntry))
        strOut +=
            std::string(list.pszTable) + ": entry " + strEntry.substr(0, 200) + " is not stored\n";
  }
  return strOut;
}

// --- The firewall list.

std::string Utf8Hex(const std::string& strBytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string strOut;
  for (unsigned char c : strBytes) {
    strOut += kHex[c >> 4];
    strOut += kHex[c & 0xF];
  }
  return strOut;
}

template <size_t N>
std::string CharsHex(const char (&aszField)[N]) {
  return Utf8Hex(std::string(aszField, strnlen(aszField, N)));
}

// A record's values in the order of ExceptionColumns(): numbers as quote()
// gives a stored integer, texts as the hex of their bytes.
std::vector<std::pair<const char*, std::string>> RecordValues(const FIREWALL_EXCEPTION& rule) {
  auto n = [](DWORD dw) { return std::to_string(dw); };
  return {{"fw_guid", CharsHex(rule.fw_guid)},
          {"ExceptionStatus", n(rule.ExceptionStatus)},
          {"Protocol", n(rule.Protocol)},
          {"Direction", n(rule.Direction)},
          {"Action", n(rule.Action)},
          {"IPAddressType", n(rule.IPAddressType)},
          {"IPAddressStart", CharsHex(rule.IPAddressStart)},
          {"IPAddressEnd", CharsHex(rule.IPAddressEnd)},
          {"PortType", n(rule.PortType)},
          {"PortStart", n(rule.PortStart)},
          {"PortEnd", n(rule.PortEnd)},
          {"PortRange", CharsHex(rule.PortRange)},
          {"DefaultException", n(rule.DefaultException)},
          {"RemoteIPAddressType", n(rule.RemoteIPAddressType)},
          {"RemoteIPAddressStart", CharsHex(rule.RemoteIPAddressStart)},
          {"RemoteIPAddressEnd", CharsHex(rule.RemoteIPAddressEnd)},
          {"RemotePortType", n(rule.RemotePortType)},
          {"RemotePortStart", n(rule.RemotePortStart)},
          {"RemotePortEnd", n(rule.RemotePortEnd)},
          {"RemotePortRange", CharsHex(rule.RemotePortRange)},
          {"ApplicationType", n(rule.ApplicationType)},
          {"ApplicationName", Utf8Hex(plat::ToUtf8(WideFieldText(rule.ApplicationName)))}};
}

bool IsTextColumn(const char* pszColumn) {
  static const std::vector<std::string> kTexts = {
      "fw_guid",         "IPAddressStart",       "IPAddressEnd",
      "PortRange",       "RemoteIPAddressStart", "RemoteIPAddressEnd",
      "RemotePortRange", "ApplicationName"};
  return Has(kTexts, pszColumn);
}

bool SameRecord(const FIREWALL_EXCEPTION& a, const FIREWALL_EXCEPTION& b) {
  if (RecordValues(a) != RecordValues(b) ||
      WideFieldText(a.ExceptionName) != WideFieldText(b.ExceptionName) ||
      a.vtICMPSettings.size() != b.vtICMPSettings.size())
    return false;
  for (size_t i = 0; i < a.vtICMPSettings.size(); ++i)
    if (a.vtICMPSettings[i].Type != b.vtICMPSettings[i].Type ||
        a.vtICMPSettings[i].Status != b.vtICMPSettings[i].Status)
      return false;
  return true;
}

// The file row's values as the record would hold them; false for a row of
// a default exception (mapped onto the server's).
struct FileRule {
  std::u16string wstrName;
  std::vector<std::pair<const char*, std::string>> vtValues;
  std::vector<std::string> vtIcmp;  // "type=status"
  bool bDefault = false;
};

std::vector<FileRule> FileRules(CppSQLite3DB& file) {
  const FIREWALL_EXCEPTION blank;
  std::string strSelect = "select ExceptionName, quote(DefaultException)";
  const std::vector<std::string> vtColumns = ColumnsOf(file, "main", "FirewallException");
  for (const auto& value : RecordValues(blank)) {
    if (!Has(vtColumns, value.first)) {
      strSelect += std::string(", '") + (IsTextColumn(value.first) ? "" : "<absent>") + "'";
      continue;
    }
    const std::string strColumn = std::string("\"") + value.first + "\"";
    strSelect += IsTextColumn(value.first) ? ", hex(cast(ifnull(" + strColumn + ", '') as blob))"
                                           : ", quote(ifnull(" + strColumn + ", 0))";
  }
  CppSQLite3Table rows =
      file.loadTable((strSelect + " from FirewallException order by rowid;").c_str());
  std::vector<FileRule> vtRules;
  for (int r = 0; r < rows.numRows(); ++r) {
    rows.setRow(r);
    FileRule rule;
    rule.wstrName = rows.fieldIsNull(0) ? u"" : DecodeWideText(rows.fieldText(0));
    rule.bDefault = std::string(rows.fieldText(1)) == "1";
    int nColumn = 2;
    for (const auto& value : RecordValues(blank))
      rule.vtValues.emplace_back(value.first, rows.fieldText(nColumn++));
    if (!rows.fieldIsNull(0)) {
      CppSQLite3FormatBuffer sql;
      CppSQLite3Table icmp = file.loadTable(
          sql.format("select * from FirewallICMP where ExceptionName = %Q;", rows.fieldText(0)));
      if (icmp.numRows() == 1) {
        icmp.setRow(0);
        for (int c = 2; c < icmp.fieldCount(); ++c)
          rule.vtIcmp.push_back(std::string(icmp.nameOfField(c)) + "=" +
                                (icmp.fieldIsNull(c) ? "0" : icmp.fieldText(c)));
      }
    }
    vtRules.push_back(rule);
  }
  return vtRules;
}

std::string CompareRecord(const FIREWALL_EXCEPTION& record, const FileRule& rule) {
  std::string strOut;
  const std::string strName = plat::ToUtf8(rule.wstrName);
  const auto vtRecord = RecordValues(record);
  for (size_t i = 0; i < vtRecord.size(); ++i)
    if (rule.vtValues[i].second != "<absent>" && rule.vtValues[i].second != vtRecord[i].second)
      strOut += "exception " + strName + ": " + vtRecord[i].first + " " +
                rule.vtValues[i].second.substr(0, 40) + " is " + vtRecord[i].second.substr(0, 40) +
                "\n";
  if (WideFieldText(record.ExceptionName) != rule.wstrName)
    strOut += "exception " + strName + ": its name differs\n";
  if (record.Protocol == 1) {
    std::vector<std::string> vtIcmp;
    for (const FIREWALL_ICMP_STATUS& status : record.vtICMPSettings)
      vtIcmp.push_back(std::to_string(status.Type) + "=" + std::to_string(status.Status));
    if (vtIcmp != rule.vtIcmp) strOut += "exception " + strName + ": its ICMP statuses differ\n";
  }
  return strOut;
}

}  // namespace

std::string UnexplainedDifferences(CppSQLite3DB& live, const fs::path& before,
                                   const fs::path& after, const std::vector<PolicyPair>& vtPairs) {
  Attached b(live, before, "B");
  Attached f(live, after, "F");
  std::string strOut;
  for (const PolicyPair& pair : vtPairs) strOut += ComparePolicyRow(live, pair);
  for (const std::string& strTable : PolicyTables(live)) {
    if (ColumnsOf(live, "main", strTable).empty()) {
      for (const PolicyPair& pair : vtPairs)
        if (live.runScalar(("select count(*) from F.\"" + strTable +
                            "\" where PolicyId = " + std::to_string(pair.wFile) + ";")
                               .c_str()) > 0)
          strOut += strTable + ": not stored\n";
      continue;
    }
    strOut += CompareTable(live, strTable, vtPairs);
  }
  strOut += CompareOwnRules(live, vtPairs);
  strOut += CompareDlpLists(live);
  return strOut;
}

std::string UnexplainedListDifferences(const std::vector<FIREWALL_EXCEPTION>& vtList,
                                       const fs::path& file,
                                       const std::vector<FIREWALL_EXCEPTION>& vtPolicy,
                                       std::vector<std::u16string>& vtLeftOut) {
  CppSQLite3DB db;
  db.openReadOnly(file.c_str());
  const std::vector<FileRule> vtRules = FileRules(db);
  auto same = [](const std::u16string& a, const std::u16string& b) {
    return Folded(a) == Folded(b);
  };
  std::string strOut;
  vtLeftOut.clear();
  for (const FIREWALL_EXCEPTION& record : vtList) {
    const std::u16string wstrName = WideFieldText(record.ExceptionName);
    const auto rule = std::find_if(vtRules.begin(), vtRules.end(), [&](const FileRule& r) {
      return !r.bDefault && same(r.wstrName, wstrName);
    });
    const bool bOwn =
        std::any_of(vtPolicy.begin(), vtPolicy.end(),
                    [&](const FIREWALL_EXCEPTION& p) { return SameRecord(p, record); });
    if (rule == vtRules.end()) {
      if (!bOwn && record.DefaultException == 0)
        strOut +=
            "exception " + plat::ToUtf8(wstrName) + " is neither the file's nor the policy's\n";
      continue;
    }
    const std::string strDifferences = CompareRecord(record, *rule);
    if (!strDifferences.empty() && !bOwn) strOut += strDifferences;
  }
  for (const FileRule& rule : vtRules) {
    if (rule.bDefault) continue;
    const bool bListed =
        std::any_of(vtList.begin(), vtList.end(), [&](const FIREWALL_EXCEPTION& r) {
          return same(WideFieldText(r.ExceptionName), rule.wstrName) &&
                 CompareRecord(r, rule).empty();
        });
    if (!bListed) vtLeftOut.push_back(rule.wstrName);
  }
  return strOut;
}

}  // namespace import_check
