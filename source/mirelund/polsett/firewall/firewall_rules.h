// Firewall rules as their tables hold them: the columns of FirewallException
// and FirewallDefaultException (the same names), and the ICMP rows of
// FirewallICMP and FirewallDefaultICMP, one column per ICMP message type.
// The rule lists of a policy, the default list and the firewall section all
// read and write rules through this one unit.
#ifndef MIRELUND_POLSETT_FIREWALL_RULES_H
#define MIRELUND_POLSETT_FIREWALL_RULES_H

#include <platform/win32.h>

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "polsett/frame/columns.h"
#include "polsett/firewall/firewall_records.h"
#include "polsett/frame/section_call.h"
#include "wrappers/CppSQLite3.h"

namespace polsett {

// The rule columns in the order of the FirewallException insert (after its
// PolicyId): fw_guid, ExceptionStatus, ExceptionName, ..., ApplicationName.
// ApplicationName is UTF-8 text, ExceptionName the blob text form; a NULL
// text column leaves its field empty and is logged.
FieldTable FirewallRuleColumns();

// The ICMP type columns of FirewallICMP and FirewallDefaultICMP, each read
// into a status byte.
FieldTable IcmpStatusColumns();

// The ICMP rows of one list, handed to its ICMP rules. A rule's ICMP row
// is the one with the same stored ExceptionName; rules may share a name, so
// the k-th ICMP rule of a name (in rule order) takes the k-th ICMP row of
// that name (in row order). A rule left without a row gets no statuses.
class IcmpPairing {
 public:
  // Loads the list's ICMP rows with pszSelect (ExceptionName, PolicyId,
  // then one column per ICMP type). dwTraceLevel, when not 0, is the level
  // of "Getting ICMP", "No of Columns: %d" and the per-column lines.
  IcmpPairing(SectionCall& call, const char* pszSelect, const mirelund_sql::SqlValues& values,
              DWORD dwTraceLevel);
  IcmpPairing(const IcmpPairing&) = delete;
  IcmpPairing& operator=(const IcmpPairing&) = delete;

  // Appends the statuses of the next ICMP row named pszStoredName (the
  // rule's ExceptionName column as stored), one a type in column order.
  void Take(const char* pszStoredName, std::vector<FIREWALL_ICMP_STATUS>& vtStatuses);

 private:
  SectionCall& m_call;
  CppSQLite3Table m_rows;
  DWORD m_dwTraceLevel;
  std::unordered_map<std::string, std::deque<int>> m_byName;  // row numbers in row order
};

// How a rule result is read.
struct RuleSource {
  const char* pszTable;         // named in the NULL lines
  bool bReadGuid;               // fw_guid (an older default table lacks it)
  bool bReadDefaultFlag;        // DefaultException; without it every rule gets 1
  const char* pszNameTrace;     // a level-8 line a rule with its name as "%S", or null
};

// Appends one rule a row of rules, in row order; an ICMP rule (Protocol 1)
// takes its statuses from pIcmp when one is given.
void ReadFirewallRules(SectionCall& call, CppSQLite3Table& rules, const RuleSource& source,
                       IcmpPairing* pIcmp, std::vector<FIREWALL_EXCEPTION>& vtRules);

// How a rule is added to a list: the rule's insert and its ICMP row's
// ("... (ExceptionName,PolicyId,%s) values (%Q, ..., %s);"), with the values
// that come before the rule's own (the policy id, or none where the
// statement holds it) and before the ICMP statuses.
struct RuleInsert {
  const char* pszRule;
  const char* pszIcmp;
  mirelund_sql::SqlValues head;
};

// Adds the rule, logging "Saving FW Exception Name: %S" (level 8), and,
// with bWriteIcmp and an ICMP rule, its ICMP row: a column per entry of
// vtICMPSettings, named by the type. An ICMP rule without entries logs
// "vtICMPSettings is empty." (level 4) and gets no ICMP row. A failing
// statement throws.
void InsertRule(SectionCall& call, const RuleInsert& insert, const FIREWALL_EXCEPTION& rule,
                bool bWriteIcmp);

}  // namespace polsett

#endif
