/*
 * Replaces the server's default firewall rules and their ICMP rows, and the table that maps old
 * exception names to rule GUIDs. SetDefaultFirewallException checks its pointers, opens a
 * connection of its own and hands it to a RunWriter frame. The frame calls ReplaceDefaults, which
 * creates the global tables if needed, deletes every old row and inserts the new rules through
 * InsertRule. It then writes the mappings, all in one transaction committed only at the end.
 */
#include <cstring>
#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "shared/textconv.h"
#include "polsett/frame/blob_text.h"
#include "polsett/firewall/firewall_lists.h"
#include "polsett/firewall/firewall_rules.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "shared/exportentry.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// The default rows have no policy column: the rule insert takes no leading values, and the ICMP
// insert writes PolicyId as a literal 0.
const polsett::RuleInsert kDefaultRule = {
    "insert into FirewallDefaultException (fw_guid,ExceptionStatus,ExceptionName,Protocol,"
    "Direction,Action,IPAddressType,IPAddressStart,IPAddressEnd,PortType,PortStart,PortEnd,"
    "PortRange,DefaultException,RemoteIPAddressType,RemoteIPAddressStart,RemoteIPAddressEnd,"
    "RemotePortType,RemotePortStart,RemotePortEnd,RemotePortRange,ApplicationType,"
    "ApplicationName ) values (%Q, %d, %Q, %d, %d, %d, %d, %Q, %Q, %d, %d, %d, %Q, %d, %d, %Q, "
    "%Q, %d, %d, %d, %Q, %d, %Q);",
    "insert or replace into FirewallDefaultICMP (ExceptionName,PolicyId,%s) values (%Q, 0, %s);",
    {}};

struct GlobalTable {
  DWORD dwId;
  const char* pszFailed;
};

// These tables are created in this order before any delete, so the deletes and inserts below never
// meet a missing table.
const GlobalTable kTables[] = {
    {GLOBAL_TABLE_ID_DEFAULT_FIREWALL_EXCEPTION,
     "CreateGlobalTable(Default Firewall Exception) failed."},
    {GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP, "CreateGlobalTable(Default Firewall ICMP) failed."},
    {GLOBAL_TABLE_ID_FIREWALL_EXCEPTION_MAPPING_WITH_OLD,
     "CreateGlobalTable(Firewall exception mapping with old exceptions) failed."},
};

// Stops at the first table that cannot be created; the error code is whatever CreateGlobalTable
// left in the call's code.
bool CreateTables(SectionCall& call) {
  for (const GlobalTable& table : kTables) {
    if (!CreateGlobalTable(&call.Db(), table.dwId, call.ErrorCode())) {
      call.Log(DBLOG_ERROR, "%s", table.pszFailed);
      return false;
    }
  }
  return true;
}

bool InsertMapping(SectionCall& call, const FIREWALL_EXCEPTION_MAPPING& mapping) {
  // The record is packed: its text is read through a plain pointer.
  const std::u16string wstrOld =
      WideFieldText(static_cast<const void*>(mapping.old_exception),
                             sizeof(mapping.old_exception) / sizeof(WCHAR));
  std::string strOld;
  if (!ConvertWideCharToUTF8(wstrOld.c_str(), strOld)) {
    call.Log(DBLOG_ERROR, "UTF8 failed.");
    call.SetError(ERR_MIRELUND_UTF8);
    return false;
  }
  // fw_guid is bounded by strnlen, so a GUID field filled to its end without a terminator still
  // yields its full text.
  const mirelund_sql::SqlValues values{
      strOld, std::string(mapping.fw_guid, strnlen(mapping.fw_guid, sizeof(mapping.fw_guid))),
      mapping.Direction};
  const char* const pszInsert =
      "insert or replace into FirewallExceptionMappingwithOld (old_exception,fw_guid,Direction) "
      "values (%Q, %Q, %d);";
  // The statement is formatted twice, once for the debug line and once inside Run, so the logged
  // text matches what runs.
  call.Log(DBLOG_DEBUG, "%s", call.Format(pszInsert, values).c_str());
  call.Run(pszInsert, values);
  return true;
}

// The whole replacement in one transaction of its own connection.
bool ReplaceDefaults(SectionCall& call, const std::vector<FIREWALL_EXCEPTION>& vtRules,
                     const std::vector<FIREWALL_EXCEPTION_MAPPING>& vtMappings) {
  // Every step below runs on this transaction; a failing step returns before Commit, so no partial
  // replacement is committed.
  dbscope::CSqliteTransaction transaction(&call.Db());
  if (!CreateTables(call)) return false;
  // ICMP rows are cleared before the rules they belong to, and both are cleared before any insert,
  // so a repeated call leaves one copy of each rule.
  call.Run("delete from FirewallDefaultICMP;", {});
  call.Run("delete from FirewallDefaultException;", {});
  for (const FIREWALL_EXCEPTION& rule : vtRules)
    polsett::InsertRule(call, kDefaultRule, rule, rule.Protocol == 1);
  call.Run("delete from FirewallExceptionMappingwithOld;", {});
  for (const FIREWALL_EXCEPTION_MAPPING& mapping : vtMappings)
    if (!InsertMapping(call, mapping)) return false;
  transaction.Commit();
  return true;
}

}  // namespace

// The defaults are replaced whole, all or nothing: a second call leaves one
// copy of each rule, and a failure leaves the previous defaults.
bool WINAPI SetDefaultFirewallException(const std::vector<FIREWALL_EXCEPTION>* pvtRules,
                                        const std::vector<FIREWALL_EXCEPTION_MAPPING>* pvtMappings,
                                        DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // Only a refusal logs the entry line here; the writer's frame logs its own.
    if (pvtRules == nullptr || pvtMappings == nullptr || pdwError == nullptr) {
      // Open is given false as "arguments present", so it logs the refusal and sets the code (when
      // pdwError is not null) and returns false.
      return exportentry::Open(site, pdwError, false,
                               exportentry::kOpening.Joint().Missing("NULL parameter"));
    }
    dbscope::CSqliteFile file;
    if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    // RunWriter returns a BOOL; the comparison turns it into the bool that GuardedExport expects.
    return polsett::RunWriter(site, polsett::TwoLine(DBLOG_DEBUG), file.get(), pdwError,
                              [&](SectionCall& call) {
                                return ReplaceDefaults(call, *pvtRules, *pvtMappings);
                              }) != FALSE;
  });
}
