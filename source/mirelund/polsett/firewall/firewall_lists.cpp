/*
 * Reads and writes firewall rule lists. The default list lives in FirewallDefaultException and
 * FirewallDefaultICMP on whichever connection is passed; per-policy lists live in
 * FirewallException and FirewallICMP. Each reader loads the rule rows, pairs them with ICMP rows
 * read in rowid order through IcmpPairing, and hands both to ReadFirewallRules. A policy with no
 * rows falls back to the defaults through TakeDefaultRules. SetFirewallExceptions clears or
 * creates both policy tables, then inserts each rule through InsertRule with a PolicyRule
 * template. Readers and writers run inside RunReader or RunWriter frames, except
 * SetFirewallExceptionData, which builds its own SectionCall and leaves undoing to its caller.
 */
#include "polsett/firewall/firewall_lists.h"

#include <memory>
#include <string>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/frame/blob_text.h"
#include "polsett/firewall/firewall_rules.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// Unlike the default-rule insert, this statement begins with PolicyId, filled from the leading
// values PolicyRule supplies.
const char kInsertRuleRow[] =
    "insert into FirewallException (PolicyId, fw_guid, ExceptionStatus, ExceptionName, Protocol, "
    "Direction, Action, IPAddressType, IPAddressStart, IPAddressEnd, PortType, PortStart, "
    "PortEnd, PortRange, DefaultException, RemoteIPAddressType, RemoteIPAddressStart, "
    "RemoteIPAddressEnd, RemotePortType, RemotePortStart, RemotePortEnd, RemotePortRange, "
    "ApplicationType, ApplicationName ) values (%d, %Q, %d, %Q, %d, %d, %d, %d, %Q, %Q, %d, %d, "
    "%d, %Q, %d, %d, %Q, %Q, %d, %d, %d, %Q, %d, %Q);";

// A policy's rule and ICMP row, after the policy id.
polsett::RuleInsert PolicyRule(WORD wPolicyId) {
  return {kInsertRuleRow,
          "insert into FirewallICMP (ExceptionName,PolicyId,%s) values (%Q, %d, %s);",
          {wPolicyId}};
}

// Both list tables use the HasTable test, which ClearOrCreateList consults to decide between
// clearing a policy's rows and creating the table.
constexpr polsett::ListTable kRuleTable = {"FirewallException",
                                           POLSETT_TABLE_ID_FIREWALL_EXCEPTION,
                                           polsett::TableTest::HasTable, nullptr, nullptr};
constexpr polsett::ListTable kIcmpTable = {"FirewallICMP", POLSETT_TABLE_ID_FIREWALL_ICMP,
                                           polsett::TableTest::HasTable, nullptr, nullptr};

bool RefuseNull(SectionCall& call) {
  call.Log(DBLOG_ERROR, "NULL parameter");
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// The ICMP rows of a list, when its ICMP table has any.
std::unique_ptr<polsett::IcmpPairing> IcmpRowsOf(SectionCall& call, int nIcmpRows,
                                                 const char* pszSelect,
                                                 const mirelund_sql::SqlValues& values,
                                                 DWORD dwTraceLevel) {
  // A zero or negative count from IsTableExists gives no pairing, and ReadFirewallRules receives a
  // null pointer for the ICMP rows.
  if (nIcmpRows <= 0) return nullptr;
  return std::make_unique<polsett::IcmpPairing>(call, pszSelect, values, dwTraceLevel);
}

}  // namespace

bool GetDefaultFirewallException(CppSQLite3DB* pDB, std::vector<FIREWALL_EXCEPTION>* pvtRules,
                                 DWORD* pdwError) {
  return polsett::RunReader(
      DBLOG_HERE, polsett::TwoLine(DBLOG_ERROR), pDB, pdwError, [&](SectionCall& call) {
        // The null check sits inside the reader so that the refusal is logged and coded through
        // the call's frame.
        if (pDB == nullptr || pvtRules == nullptr) return RefuseNull(call);
        if (!call.Db().hasTable("FirewallDefaultException")) {
          call.Log(DBLOG_INFO, "Table does not exists.");
          call.Log(DBLOG_INFO, "End");
          // For the defaults a missing table is a failure with its own code, whereas a missing
          // policy table below is success with an untouched list.
          call.SetError(ERR_MIRELUND_NO_TABLE);
          return false;
        }
        // Whether the default table has an fw_guid column is checked here and passed to
        // ReadFirewallRules; the policy reader always passes true.
        const bool bGuid = IsColumnExists(pDB, "FirewallDefaultException", "fw_guid");
        const int nIcmpRows = IsTableExists(pDB, call.ErrorCode(), "FirewallDefaultICMP");
        CppSQLite3Table rules = call.Load("select * from FirewallDefaultException;", {});
        const auto icmp =
            IcmpRowsOf(call, nIcmpRows, "select * from FirewallDefaultICMP order by rowid;", {}, 0);
        polsett::ReadFirewallRules(
            call, rules, {"FirewallDefaultException", bGuid, false, "Default FW Exception: %S"},
            icmp.get(), *pvtRules);
        return true;
      });
}

namespace polsett {

bool TakeDefaultRules(SectionCall& call, std::vector<FIREWALL_EXCEPTION>& vtRules) {
  call.Log(DBLOG_INFO, "Calling GetDefaultFirewallException");
  // The defaults are read on the same connection and into the same error code as the calling
  // section, so a failure's code reaches the caller unchanged.
  if (!GetDefaultFirewallException(&call.Db(), &vtRules, call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "GetDefaultFirewallException Failed Error(%u).",
             static_cast<unsigned>(*call.ErrorCode()));
    call.Log(DBLOG_ERROR, "End");
    return false;
  }
  call.Log(DBLOG_INFO, "End.");
  return true;
}

}  // namespace polsett

bool GetFirewallExceptions(WORD wPolicyId, std::vector<FIREWALL_EXCEPTION>* pvtRules,
                           DWORD* pdwError) {
  return polsett::RunReader(
      DBLOG_HERE, polsett::TwoLine(DBLOG_ERROR), pdwError, [&](SectionCall& call) {
        // This reader takes no connection argument, so only the list pointer is checked.
        if (pvtRules == nullptr) return RefuseNull(call);
        if (!call.Db().hasTable("FirewallException")) {
          call.Log(DBLOG_INFO, "No exceptions list.");
          call.Log(DBLOG_INFO, "End.");
          return true;
        }
        const int nIcmpRows = IsTableExists(&call.Db(), call.ErrorCode(), "FirewallICMP");
        call.Log(DBLOG_DEBUG, "ICMP row count (%d).", nIcmpRows);
        CppSQLite3Table rules =
            call.Load("select * from FirewallException where PolicyId=%d;", {wPolicyId});
        // A policy without rules gets the default list in its place, read on the same connection.
        if (rules.numRows() == 0) {
          call.Log(DBLOG_INFO, "No exceptions list for this policy");
          return polsett::TakeDefaultRules(call, *pvtRules);
        }
        const auto icmp =
            IcmpRowsOf(call, nIcmpRows, "select * from FirewallICMP where PolicyId=%d order by rowid;",
                       {wPolicyId}, DBLOG_DEBUG);
        polsett::ReadFirewallRules(call, rules, {"FirewallException", true, true, nullptr},
                                   icmp.get(), *pvtRules);
        return true;
      });
}

bool SetFirewallExceptions(CppSQLite3DB* pDB, WORD wPolicyId,
                           const std::vector<FIREWALL_EXCEPTION>* pvtRules, DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](SectionCall& call) {
    if (pDB == nullptr || pvtRules == nullptr) return RefuseNull(call);
    // Both tables are prepared before any insert; if either fails, nothing is written.
    if (!polsett::ClearOrCreateList(call, kRuleTable, wPolicyId) ||
        !polsett::ClearOrCreateList(call, kIcmpTable, wPolicyId))
      return false;
    // TRUE asks for ICMP rows as well; the rule and ICMP tables were both prepared just above.
    if (!SetFirewallExceptionData(pDB, pvtRules, call.ErrorCode(), wPolicyId, TRUE)) {
      call.Log(DBLOG_ERROR, "SetFirewallExceptionData failed, Error: %lu.",
               static_cast<unsigned long>(*call.ErrorCode()));
      return false;
    }
    return true;
  });
}

BOOL SetFirewallExceptionData(CppSQLite3DB* pDB, const std::vector<FIREWALL_EXCEPTION>* pvtRules,
                              DWORD* pdwError, WORD wPolicyId, BOOL bWriteIcmp) {
  // No frame wraps this function; it logs and sets codes through a SectionCall of its own on the
  // given connection.
  SectionCall call(DBLOG_HERE, pDB, pdwError);
  call.Log(DBLOG_DEBUG, "Entry.");
  // Returns through RefuseNull with code 1 before any insert.
  if (pDB == nullptr || pvtRules == nullptr) return RefuseNull(call);
  try {
    const polsett::RuleInsert insert = PolicyRule(wPolicyId);
    for (const FIREWALL_EXCEPTION& rule : *pvtRules)
      polsett::InsertRule(call, insert, rule, bWriteIcmp != FALSE);
  } catch (const CppSQLite3Exception& e) {
    // Rows already added stay for the caller's transaction to undo.
    call.Log(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    // Only database exceptions are turned into ERR_MIRELUND_QUERY here; anything else propagates
    // to the caller.
    call.SetError(ERR_MIRELUND_QUERY);
    return FALSE;
  }
  // The call's Succeed supplies the BOOL result, TRUE once every rule has been inserted.
  return call.Succeed();
}
