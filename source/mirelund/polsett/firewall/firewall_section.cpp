/*
 * Reads and writes a policy's firewall section. GetFirewallSetting reads the single
 * FirewallSettings row into the five switches. It then reads the policy's rules with their ICMP
 * statuses, falling back to the default list when the policy has none. SetFirewallSetting writes
 * the switches, empties or creates both rule tables, and reinserts every rule through
 * SetFirewallExceptionData, all inside the caller's transaction on pDB.
 */
#include "polsett/firewall/firewall_section.h"

#include <memory>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/firewall/firewall_lists.h"
#include "polsett/firewall/firewall_rules.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// The field order matches the %d order of both statements: before PolicyId in the update, after it
// in the insert.
const FieldColumn kSwitchColumns[] = {
    POLSETT_FIELD(FIREWALL_SETTINGS, FirewallStatus),
    POLSETT_FIELD(FIREWALL_SETTINGS, FirewallLevel),
    POLSETT_FIELD(FIREWALL_SETTINGS, NotifyUserOnViolation),
    POLSETT_FIELD(FIREWALL_SETTINGS, FirewallReport),
    POLSETT_FIELD(FIREWALL_SETTINGS, MonitorWiFi),
};

constexpr polsett::MainTable kMain = {
    "FirewallSettings", "select * from FirewallSettings where PolicyId=%d;",
    "select PolicyId from FirewallSettings where PolicyId=%d;",
    "update FirewallSettings set FirewallStatus=%d,FirewallLevel=%d,NotifyUserOnViolation=%d,"
    "FirewallReport=%d,MonitorWiFi=%d where PolicyId=%d;",
    "insert into FirewallSettings (PolicyId,FirewallStatus,FirewallLevel,NotifyUserOnViolation,"
    "FirewallReport,MonitorWiFi ) values (%d, %d, %d, %d, %d, %d);"};

constexpr polsett::ListTable kRuleList = {"FirewallException", POLSETT_TABLE_ID_FIREWALL_EXCEPTION,
                                          polsett::TableTest::HasTable, nullptr, nullptr};
constexpr polsett::ListTable kIcmpList = {"FirewallICMP", POLSETT_TABLE_ID_FIREWALL_ICMP,
                                          polsett::TableTest::HasTable, nullptr, nullptr};

// The policy's own rules, or the default rules when it has none.
bool ReadRules(SectionCall& call, WORD wPolicyId, std::vector<FIREWALL_EXCEPTION>& vtRules) {
  // The result is taken as a count; below 1, the policy's own rules are not read and the default
  // list is returned instead.
  const int nRules = IsTableExists(&call.Db(), call.ErrorCode(), kRuleList.pszName);
  call.Log(DBLOG_INFO, "Firewall exceptions row count (%d).", nRules);
  if (nRules < 1) {
    call.Log(DBLOG_INFO, "No exceptions list.");
    return polsett::TakeDefaultRules(call, vtRules);
  }
  const int nIcmpRows = IsTableExists(&call.Db(), call.ErrorCode(), kIcmpList.pszName);
  call.Log(DBLOG_INFO, "ICMP row count (%d).", nIcmpRows);
  // Format only fills call.Statement() for the log line; Load formats the same text again to run
  // it.
  call.Format("select * from FirewallException where PolicyId=%d;", {wPolicyId});
  call.Log(DBLOG_INFO, "GetDefaultFirewallException Query -. %s.", call.Statement().c_str());
  CppSQLite3Table rules =
      call.Load("select * from FirewallException where PolicyId=%d;", {wPolicyId});
  // A table that has rows, but none for this policy, also falls back to the default list.
  if (rules.numRows() == 0) {
    call.Log(DBLOG_INFO, "No exceptions list for this policy.");
    return polsett::TakeDefaultRules(call, vtRules);
  }
  std::unique_ptr<polsett::IcmpPairing> pIcmp;
  // Without FirewallICMP rows no pairing is made, so ICMP rules come back with an empty
  // vtICMPSettings. Ordering by rowid makes each name's rows arrive in insertion order, which the
  // k-th-to-k-th pairing relies on.
  if (nIcmpRows >= 1)
    pIcmp = std::make_unique<polsett::IcmpPairing>(
        call, "select * from FirewallICMP where PolicyId=%d order by rowid;",
        mirelund_sql::SqlValues{wPolicyId}, DBLOG_INFO);
  polsett::ReadFirewallRules(call, rules, {"FirewallException", true, true, nullptr}, pIcmp.get(),
                             vtRules);
  return true;
}

// Readies both rule tables for the policy's new rows: a missing one is
// made, an existing one loses the policy's rows (the ICMP rows first).
bool ClearRules(SectionCall& call, WORD wPolicyId) {
  // Presence is checked before creating, since a table that was just created has no rows to
  // delete.
  const bool bRules = call.Db().hasTable(kRuleList.pszName);
  const bool bIcmp = call.Db().hasTable(kIcmpList.pszName);
  if ((!bRules && !polsett::CreateList(call, kRuleList)) ||
      (!bIcmp && !polsett::CreateList(call, kIcmpList)))
    return false;
  if (bIcmp) call.Run("delete from FirewallICMP where PolicyId=%d;", {wPolicyId});
  call.Run("delete from FirewallException where PolicyId =%d;", {wPolicyId});
  return true;
}

}  // namespace

BOOL GetFirewallSetting(FIREWALL_SETTINGS* pFirewallSett, WORD wPolicyId, DWORD* pdwError) {
  // The && leaves the rules unread when the main row fails, so the error code is the main row's.
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError, [&](SectionCall& call) {
    return polsett::ReadMainRow(call, kMain, wPolicyId, {{kSwitchColumns, pFirewallSett}}) &&
           ReadRules(call, wPolicyId, pFirewallSett->vtExceptions);
  });
}

BOOL SetFirewallSetting(CppSQLite3DB* pDB, const FIREWALL_SETTINGS* pFirewallSett, WORD wPolicyId,
                        DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](SectionCall& call) {
    if (!polsett::WriteMainRow(call, kMain, wPolicyId, {{kSwitchColumns, pFirewallSett}}) ||
        !ClearRules(call, wPolicyId))
      return false;
    // The helper sets the error code itself through call.ErrorCode(); this branch only adds the
    // log line.
    if (!SetFirewallExceptionData(pDB, &pFirewallSett->vtExceptions, call.ErrorCode(), wPolicyId,
                                  TRUE)) {
      call.Log(DBLOG_ERROR, "SetFirewallExceptionData failed, Error: %lu.",
               static_cast<unsigned long>(*call.ErrorCode()));
      return false;
    }
    return true;
  });
}

// Names each stored table with the column set that describes it: the switches, the 23 rule
// columns, and the ICMP type columns.
polsett::StoredTables polsett::FirewallStoredTables() {
  return {{kMain.pszName, {kSwitchColumns}},
          {kRuleList.pszName, {FirewallRuleColumns()}},
          {kIcmpList.pszName, {IcmpStatusColumns()}}};
}
