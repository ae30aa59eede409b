/*
 * Maps firewall rules to and from their table rows. kRuleColumns holds the 23 stored rule fields
 * in insert order, and kIcmpStatusColumns holds one column per ICMP type. ReadFirewallRules slices
 * the rule columns around fw_guid and DefaultException so that a source lacking either can skip
 * it. It appends a rule per row and lets an IcmpPairing give each ICMP rule the next unclaimed
 * ICMP row of its stored name. InsertRule writes a rule after the caller's head values, then an
 * ICMP row built from vtICMPSettings.
 */
#include "polsett/firewall/firewall_rules.h"

#include <cstring>
#include <string>

#include "polsett/frame/blob_text.h"
#include "shared/fieldconv.h"

namespace polsett {

namespace {

// The order is the insert's, not the struct's: DefaultException sits at index 13, between
// PortRange and RemoteIPAddressType. ReadFirewallRules slices this array by index, so moving an
// entry changes which reader gets which column.
const FieldColumn kRuleColumns[] = {
    POLSETT_FIELD(FIREWALL_EXCEPTION, fw_guid).LogNull(),
    POLSETT_FIELD(FIREWALL_EXCEPTION, ExceptionStatus),
    POLSETT_FIELD(FIREWALL_EXCEPTION, ExceptionName).LogNull(),
    POLSETT_FIELD(FIREWALL_EXCEPTION, Protocol),
    POLSETT_FIELD(FIREWALL_EXCEPTION, Direction),
    POLSETT_FIELD(FIREWALL_EXCEPTION, Action),
    POLSETT_FIELD(FIREWALL_EXCEPTION, IPAddressType),
    POLSETT_FIELD(FIREWALL_EXCEPTION, IPAddressStart).LogNull(),
    POLSETT_FIELD(FIREWALL_EXCEPTION, IPAddressEnd).LogNull(),
    POLSETT_FIELD(FIREWALL_EXCEPTION, PortType),
    POLSETT_FIELD(FIREWALL_EXCEPTION, PortStart),
    POLSETT_FIELD(FIREWALL_EXCEPTION, PortEnd),
    POLSETT_FIELD(FIREWALL_EXCEPTION, PortRange).LogNull(),
    POLSETT_FIELD(FIREWALL_EXCEPTION, DefaultException),
    POLSETT_FIELD(FIREWALL_EXCEPTION, RemoteIPAddressType),
    POLSETT_FIELD(FIREWALL_EXCEPTION, RemoteIPAddressStart).LogNull(),
    POLSETT_FIELD(FIREWALL_EXCEPTION, RemoteIPAddressEnd).LogNull(),
    POLSETT_FIELD(FIREWALL_EXCEPTION, RemotePortType),
    POLSETT_FIELD(FIREWALL_EXCEPTION, RemotePortStart),
    POLSETT_FIELD(FIREWALL_EXCEPTION, RemotePortEnd),
    POLSETT_FIELD(FIREWALL_EXCEPTION, RemotePortRange).LogNull(),
    POLSETT_FIELD(FIREWALL_EXCEPTION, ApplicationType),
    POLSETT_FIELD(FIREWALL_EXCEPTION, ApplicationName).As(FieldKind::Utf8Wide).LogNull(),
};

// Each column is named by the type number as text, so POLSETT_ICMP_TYPE(8) names column "8", and
// each reads into the Status byte.
#define POLSETT_ICMP_TYPE(type) POLSETT_COLUMN(FIREWALL_ICMP_STATUS, Status, #type)
const FieldColumn kIcmpStatusColumns[] = {
    POLSETT_ICMP_TYPE(0),  POLSETT_ICMP_TYPE(3),  POLSETT_ICMP_TYPE(4),  POLSETT_ICMP_TYPE(5),
    POLSETT_ICMP_TYPE(6),  POLSETT_ICMP_TYPE(8),  POLSETT_ICMP_TYPE(9),  POLSETT_ICMP_TYPE(10),
    POLSETT_ICMP_TYPE(11), POLSETT_ICMP_TYPE(12), POLSETT_ICMP_TYPE(13), POLSETT_ICMP_TYPE(14),
    POLSETT_ICMP_TYPE(15), POLSETT_ICMP_TYPE(16), POLSETT_ICMP_TYPE(17), POLSETT_ICMP_TYPE(18),
    POLSETT_ICMP_TYPE(30), POLSETT_ICMP_TYPE(31), POLSETT_ICMP_TYPE(32), POLSETT_ICMP_TYPE(33),
    POLSETT_ICMP_TYPE(34), POLSETT_ICMP_TYPE(35), POLSETT_ICMP_TYPE(36), POLSETT_ICMP_TYPE(37),
    POLSETT_ICMP_TYPE(38), POLSETT_ICMP_TYPE(39), POLSETT_ICMP_TYPE(40),
};
#undef POLSETT_ICMP_TYPE

// The parts of the table a reader may leave out.
constexpr size_t kGuidColumn = 0;
// These must stay the indexes of fw_guid and DefaultException in kRuleColumns.
constexpr size_t kDefaultFlagColumn = 13;
constexpr size_t kColumnCount = sizeof(kRuleColumns) / sizeof(kRuleColumns[0]);
static_assert(kColumnCount == 23, "a column for every stored rule field");

// Searches linearly for an exact name match; an unknown name throws instead of returning an index.
int ColumnIndex(const CppSQLite3Table& tbl, const char* pszColumn) {
  for (int nIndex = 0; nIndex < tbl.fieldCount(); ++nIndex)
    if (std::strcmp(tbl.nameOfField(nIndex), pszColumn) == 0) return nIndex;
  throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

// Keeps the low 8 bits of the parsed number, so "257" gives 1.
BYTE LowByte(const char* pszText) { return static_cast<BYTE>(ParseInt64Text(pszText)); }

// The rule's ICMP row: a column per entry, named by its type.
void InsertIcmpRow(SectionCall& call, const RuleInsert& insert, const FIREWALL_EXCEPTION& rule) {
  call.Log(DBLOG_DEBUG, "Protocol is ICMP");
  // Without statuses there would be no column list, so no ICMP insert is run.
  if (rule.vtICMPSettings.empty()) {
    call.Log(DBLOG_WARN, "vtICMPSettings is empty.");
    return;
  }
  call.Log(DBLOG_DEBUG, "Calculating values for ICMP Table");
  std::string strColumns;
  std::string strValues;
  for (const FIREWALL_ICMP_STATUS& status : rule.vtICMPSettings) {
    const int nType = static_cast<int>(status.Type);
    const int nStatus = status.Status;
    call.Log(DBLOG_DEBUG, "ICMP Type(%d) Status(%d)", nType, nStatus);
    if (!strColumns.empty()) {
      strColumns += ',';
      strValues += ',';
    }
    // Both lists are made of numbers only.
    strColumns += "'" + std::to_string(nType) + "'";
    strValues += std::to_string(nStatus);
  }
  call.Log(DBLOG_DEBUG, "%s", strColumns.c_str());
  call.Log(DBLOG_DEBUG, "%s", strValues.c_str());
  // The values follow the placeholders: the column list for the %s in the parentheses, the encoded
  // ExceptionName for %Q, the caller's head values such as the policy id, then the status list.
  mirelund_sql::SqlValues values{strColumns, EncodeWideField(rule.ExceptionName)};
  values.insert(values.end(), insert.head.begin(), insert.head.end());
  values.emplace_back(strValues);
  call.Run(insert.pszIcmp, values);
}

}  // namespace

FieldTable FirewallRuleColumns() { return FieldTable(kRuleColumns); }
FieldTable IcmpStatusColumns() { return FieldTable(kIcmpStatusColumns); }

// Runs the select once and indexes its rows by the stored ExceptionName text; m_rows stays loaded
// so Take can reposition it.
IcmpPairing::IcmpPairing(SectionCall& call, const char* pszSelect,
                         const mirelund_sql::SqlValues& values, DWORD dwTraceLevel)
    : m_call(call), m_rows(call.Load(pszSelect, values)), m_dwTraceLevel(dwTraceLevel) {
  if (m_rows.numRows() == 0) return;  // a result without rows has no columns either
  const int nName = ColumnIndex(m_rows, "ExceptionName");
  for (int nRow = 0; nRow < m_rows.numRows(); ++nRow) {
    m_rows.setRow(nRow);
    const char* pszName = m_rows.fieldText(nName);
    // A row with a NULL name is never indexed, so it is never paired.
    if (pszName != nullptr) m_byName[pszName].push_back(nRow);
  }
}

void IcmpPairing::Take(const char* pszStoredName, std::vector<FIREWALL_ICMP_STATUS>& vtStatuses) {
  if (pszStoredName == nullptr) return;
  const auto it = m_byName.find(pszStoredName);
  if (it == m_byName.end() || it->second.empty()) return;
  // Consuming the front row gives two rules of one name the first and second rows; a third rule of
  // that name gets nothing.
  m_rows.setRow(it->second.front());
  it->second.pop_front();
  const int nColumns = m_rows.fieldCount();
  if (m_dwTraceLevel != 0) {
    m_call.Log(m_dwTraceLevel, "Getting ICMP");
    m_call.Log(m_dwTraceLevel, "No of Columns: %d", nColumns);
  }
  // ExceptionName and PolicyId come first; every later column is a type.
  for (int nColumn = 2; nColumn < nColumns; ++nColumn) {
    FIREWALL_ICMP_STATUS status;
    // Column "3" holding "1" gives Type 3, Status 1.
    status.Type = static_cast<DWORD>(ParseInt64Text(m_rows.nameOfField(nColumn)));
    status.Status = LowByte(m_rows.fieldText(nColumn));
    if (m_dwTraceLevel != 0) {
      m_call.Log(m_dwTraceLevel, "Index(%d): Column Name(%s), Status(%d)", nColumn,
                 m_rows.nameOfField(nColumn), status.Status);
    }
    vtStatuses.push_back(status);
  }
}

void ReadFirewallRules(SectionCall& call, CppSQLite3Table& rules, const RuleSource& source,
                       IcmpPairing* pIcmp, std::vector<FIREWALL_EXCEPTION>& vtRules) {
  if (rules.numRows() == 0) return;
  // head takes indexes 1 to 12 (ExceptionStatus to PortRange) and tail takes 14 to 22
  // (RemoteIPAddressType to ApplicationName), leaving fw_guid and DefaultException to the optional
  // readers.
  const SQLiteFieldReader head(
      call, source.pszTable, rules,
      FieldTable(kRuleColumns + kGuidColumn + 1, kDefaultFlagColumn - kGuidColumn - 1));
  const SQLiteFieldReader tail(
      call, source.pszTable, rules,
      FieldTable(kRuleColumns + kDefaultFlagColumn + 1, kColumnCount - kDefaultFlagColumn - 1));
  const FieldTable guid(kRuleColumns + kGuidColumn, 1);
  const FieldTable flag(kRuleColumns + kDefaultFlagColumn, 1);
  // A skipped column becomes a zero-length table, so its name is never looked up and the field
  // stays zero-filled.
  const SQLiteFieldReader guidReader(call, source.pszTable, rules,
                                     source.bReadGuid ? guid : FieldTable(guid.pColumns, 0));
  const SQLiteFieldReader flagReader(call, source.pszTable, rules,
                                     source.bReadDefaultFlag ? flag : FieldTable(flag.pColumns, 0));
  const int nName = ColumnIndex(rules, "ExceptionName");
  // A rule is some 5 KB: grown a row at a time, the list would copy them
  // over and over.
  vtRules.reserve(vtRules.size() + static_cast<size_t>(rules.numRows()));
  for (int nRow = 0; nRow < rules.numRows(); ++nRow) {
    rules.setRow(nRow);
    vtRules.emplace_back();
    FIREWALL_EXCEPTION& rule = vtRules.back();
    guidReader.Read(&rule);
    head.Read(&rule);
    flagReader.Read(&rule);
    tail.Read(&rule);
    // A source without the flag marks every rule as a default rule.
    if (!source.bReadDefaultFlag) rule.DefaultException = 1;
    if (source.pszNameTrace != nullptr)
      call.LogWide(DBLOG_DEBUG, source.pszNameTrace, WideFieldText(rule.ExceptionName));
    // The raw column text is passed, which is the form IcmpPairing indexed its rows by, not the
    // decoded ExceptionName.
    if (rule.Protocol == 1 && pIcmp != nullptr)
      pIcmp->Take(rules.fieldText(nName), rule.vtICMPSettings);
  }
}

// The rule row goes in before its ICMP row. insert.head comes first, so the rule's 23 values
// follow the statement's leading placeholders.
void InsertRule(SectionCall& call, const RuleInsert& insert, const FIREWALL_EXCEPTION& rule,
                bool bWriteIcmp) {
  call.LogWide(DBLOG_DEBUG, "Saving FW Exception Name: %S", WideFieldText(rule.ExceptionName));
  mirelund_sql::SqlValues values = insert.head;
  AppendValues(call, Fields(FirewallRuleColumns(), &rule), values);
  call.Run(insert.pszRule, values);
  if (bWriteIcmp && rule.Protocol == 1) InsertIcmpRow(call, insert, rule);
}

}  // namespace polsett
