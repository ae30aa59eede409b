// Chosen firewall exceptions of a policy (export 80).
#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "grppol/grppol.h"
#include "polsett/frame/frame.h"
#include "polsett/firewall/firewall.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

using acpolset::Copy;
using acpolset::ExportTable;
using acpolset::Rows;

// The exceptions are written by SetFirewallExceptions after the copies; the
// default list's tables are carried empty.
constexpr ExportTable kFirewallTables[] = {
    Copy(acpolset::CreateText(
             "policy",
             "create table IF NOT EXISTS policy (PolicyId integer PRIMARY KEY NOT NULL,ExFlags "
             "integer,PolicyName blob UNIQUE NOT NULL,OldPolicyName blob,GUID varchar NOT "
             "NULL,RpPolicyInfo blob NOT NULL,CpPolicyInfo blob NOT NULL,PolicyDescription blob );"),
         Rows::OnePolicy)
        .WithStatement("insert into policy select * from xyz.policy where PolicyId = %u;"),
    Copy(POLSETT_TABLE_ID_FIREWALL_SETTINGS, Rows::OnePolicy)
        .WithStatement("insert into FirewallSettings select * from xyz.FirewallSettings where "
                       "PolicyId = %u;"),
    Copy(POLSETT_TABLE_ID_FIREWALL_EXCEPTION, Rows::None),
    Copy(POLSETT_TABLE_ID_FIREWALL_ICMP, Rows::None),
    Copy(GLOBAL_TABLE_ID_DEFAULT_FIREWALL_EXCEPTION, Rows::None),
    Copy(GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP, Rows::None),
};

// The stored exceptions the caller names, in the caller's order: for each
// name the first stored exception of exactly that name (letter case
// included); a name listed twice is taken twice.
std::vector<FIREWALL_EXCEPTION> ChooseExceptions(SectionCall& call,
                                                 const std::vector<FIREWALL_EXCEPTION>& vtWanted,
                                                 const std::vector<FIREWALL_EXCEPTION>& vtStored) {
  std::vector<FIREWALL_EXCEPTION> vtChosen;
  for (const FIREWALL_EXCEPTION& wanted : vtWanted) {
    const std::u16string wstrName = WideFieldText(wanted.ExceptionName);
    for (const FIREWALL_EXCEPTION& stored : vtStored) {
      // Names are compared exactly on their decoded wide text. A wanted name with no stored match
      // adds nothing, so the result can be shorter than vtWanted.
      if (WideFieldText(stored.ExceptionName) != wstrName) continue;
      call.LogWide(DBLOG_ERROR, "Copying Exception (%S)", wstrName);
      vtChosen.push_back(stored);
      // Stopping at the first match means a stored name held twice yields only its first record,
      // while a wanted name listed twice still yields two copies.
      break;
    }
  }
  return vtChosen;
}

// Writes the chosen exceptions into the file as the policy's; 1 when they
// cannot be read or written.
DWORD WriteExceptions(SectionCall& call, WORD wPolicyId,
                      const std::vector<FIREWALL_EXCEPTION>& vtWanted) {
  std::vector<FIREWALL_EXCEPTION> vtStored;
  DWORD dwError = 0;
  // GetFirewallExceptions is given no database handle, whereas SetFirewallExceptions below writes
  // through call.Db(), the export file opened by ExportExceptions.
  if (!GetFirewallExceptions(wPolicyId, &vtStored, &dwError)) {
    call.Log(DBLOG_ERROR, "GetFirewallExceptions Failed (Error -> %llu)",
             static_cast<unsigned long long>(dwError));
    // The detailed code in dwError is only logged; both failures return ERR_MIRELUND_INVALID_PARAM
    // as this step's result.
    return ERR_MIRELUND_INVALID_PARAM;
  }
  const std::vector<FIREWALL_EXCEPTION> vtChosen = ChooseExceptions(call, vtWanted, vtStored);
  // Called even when no wanted name matched, so the file can end up with an empty exception list
  // for the policy.
  if (!SetFirewallExceptions(&call.Db(), wPolicyId, &vtChosen, &dwError)) {
    call.Log(DBLOG_ERROR, "SetFirewallExceptions Failed (Error -> %llu)",
             static_cast<unsigned long long>(dwError));
    return ERR_MIRELUND_INVALID_PARAM;
  }
  return ERR_MIRELUND_SUCCESS;
}

bool ExportExceptions(const mirelund_log::Site& site, WORD wPolicyId,
                      const std::vector<FIREWALL_EXCEPTION>* pvtExceptions, WCHAR* pwszExportFile,
                      DWORD dwCapacity, DWORD* pdwError) {
  using namespace acpolset;
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  if (!StartExport(call, pdwError, true)) return false;
  // A missing or empty list is rejected only when an export path was given. The error is set
  // through the call, and the log is closed with End.
  if (pwszExportFile != nullptr && (pvtExceptions == nullptr || pvtExceptions->empty())) {
    call.Log(DBLOG_ERROR, "No input exceptions.");
    call.Log(DBLOG_ERROR, "End");
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  polsett::ExportPreparation prep = RizuvuPreparation(EXPORT_TYPE_FIREWALL_EXCEPTIONS, true);
  // Overrides the preparation's message for a failed UTF-8 conversion before PrepareExportFile
  // uses it.
  prep.pszLiveUtf8Failed = "UTF8 failed.";
  polsett::ExportTarget target;
  // PrepareExportFile fills target, which FillExportFile then writes into. On failure this returns
  // before FillExportFile is reached.
  if (!polsett::PrepareExportFile(call, prep, true, pwszExportFile, dwCapacity, target))
    return false;
  ExportSelection selection;
  selection.dwPolicyId = wPolicyId;
  ExportFileSpec spec(EXPORT_TYPE_FIREWALL_EXCEPTIONS, {}, kFirewallTables, false);
  // The lambda holds the policy id and the caller's list pointer by value, and the list is
  // dereferenced only if FillExportFile runs this hook.
  spec.afterCopies = [wPolicyId, pvtExceptions](SectionCall& c, ExportSelection&) {
    return WriteExceptions(c, wPolicyId, *pvtExceptions);
  };
  // FillExportFile gets the prepared target, the table list and the selection, and its result goes
  // back unchanged to GuardedExport.
  return FillExportFile(call, target, pwszExportFile, spec, selection);
}

}  // namespace

bool WINAPI DBExportFirewallExceptions(WORD wPolicyId,
                                       const std::vector<FIREWALL_EXCEPTION>* pvtExceptions,
                                       WCHAR* pwszExportFile, DWORD dwCapacity, DWORD* pdwError) {
  // The log site is captured here, in the exported entry point, and handed down, so the section's
  // log lines carry this entry point's site.
  const mirelund_log::Site site = DBLOG_HERE;
  // The work is passed as a lambda that captures by reference; GuardedExport also receives the
  // function name and the error pointer.
  return GuardedExport(__func__, pdwError, [&] {
    return ExportExceptions(site, wPolicyId, pvtExceptions, pwszExportFile, dwCapacity, pdwError);
  });
}
