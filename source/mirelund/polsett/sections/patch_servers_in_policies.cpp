/*
 * Two exports act on one patch-management server across all policies: one tells whether any policy
 * names it, the other moves every such policy to a new port and SSL flag. Each export runs inside
 * GuardedExport. It checks its pointers and opens its own connection with OpenForServer, then does
 * its work through the section frame with kCatch. The update export closes its connection before
 * handling the result, mirrors only the policies it changed, and hands them back in *pvtPolicyIds.
 */
#include <vector>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/exports/front_door.h"
#include "polsett/sections/patch_lists.h"
#include "polsett/frame/section_call.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// "CppSQLite3Exception: %s", "Query: %s" and code 9 for both exports.
constexpr polsett::CatchStyle kCatch = polsett::TwoLine(DBLOG_ERROR, ERR_MIRELUND_QUERY);

// The export's first checks and its own connection to "rizuvu.db".
bool OpenForServer(const mirelund_log::Site& site, const char* pszGuid, const void* pvOut,
                   DWORD* pdwError, dbscope::CSqliteFile& file) {
  // Both pointers must be non-null; when they are not, Open logs the problem and sets the error
  // itself.
  if (!exportentry::Open(site, pdwError, pszGuid != nullptr && pvOut != nullptr,
                         exportentry::kOpening.Missing("NULL parameters received.")))
    return false;
  // A failed open replaces whatever code Open left with ERR_MIRELUND_DB_OPEN.
  if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  return true;
}

// Gives every policy that names the server a new GUID and the server's new
// port and flag, as one change: a GUID that cannot be made leaves every
// policy as it was. The policies changed are added to *pvtChanged.
bool ChangePolicies(const mirelund_log::Site& site, CppSQLite3DB* pDB, const char* pszGuid,
                    WORD wPort, BYTE bySslEnable, std::vector<WORD>* pvtChanged, DWORD* pdwError) {
  return polsett::RunWriter(site, kCatch, pDB, pdwError, [&](SectionCall& call) {
           // The transaction is committed only at the end. Every earlier return, and any exception
           // that RunWriter catches, leaves it uncommitted.
           dbscope::CSqliteTransaction transaction(pDB);
           CppSQLite3Table tbl =
               call.Load("select PolicyId from pm_settings where pm_server_guid=%Q;", {pszGuid});
           for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
             tbl.setRow(nRow);
             const WORD wPolicyId = static_cast<WORD>(tbl.getIntField("PolicyId"));
             // ChangePolicyGUID writes its error into the call's code, and the first failure ends
             // the loop. Policies already pushed stay in *pvtChanged even though nothing is
             // committed.
             if (!ChangePolicyGUID(pDB, wPolicyId, call.ErrorCode())) {
               call.Log(DBLOG_ERROR, "ChangePolicyGUID failed for policy (%d), Error: %lu.",
                        static_cast<int>(wPolicyId), static_cast<unsigned long>(*call.ErrorCode()));
               return false;
             }
             pvtChanged->push_back(wPolicyId);
           }
           // With no matching policy, nothing is updated or committed and true is returned; the
           // caller turns the empty list into ERR_MIRELUND_NO_RECORD.
           if (pvtChanged->empty()) return true;
           // One statement sets port and flag on every row of the server, and it runs only after
           // every GUID change succeeded.
           call.Run("update pm_settings set port=%lu,ssl_enable=%d where pm_server_guid=%Q;",
                    {wPort, bySslEnable, pszGuid});
           transaction.Commit();
           return true;
         }) != FALSE;
}

}  // namespace

bool WINAPI DBIsPMServerUsedInPolicy(const char* pszPMServerGuid, BYTE* pbyUsed, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CSqliteFile file;
    if (!OpenForServer(site, pszPMServerGuid, pbyUsed, pdwError, file)) return false;
    // The read runs on this export's own connection, not on a shared one.
    return polsett::RunOpenedReader(site, kCatch, file.get(), pdwError, [&](SectionCall& call) {
             const std::string& strQuery = call.Format(
                 "select * from pm_settings where pm_server_guid=%Q;", {pszPMServerGuid});
             call.Log(DBLOG_DEBUG, "Query: %s", strQuery.c_str());
             // Any row counts as used: two policies naming the server give numRows 2 and *pbyUsed
             // 1.
             const bool bUsed = file.get()->loadTable(strQuery.c_str()).numRows() > 0;
             *pbyUsed = bUsed ? 1 : 0;
             call.Log(
                 DBLOG_DEBUG,
                 bUsed ? "PMServer: %s is used in policy" : "PMServer: %s is not used in policy",
                 pszPMServerGuid);
             return true;
           }) != FALSE;
  });
}

bool WINAPI DBUpdatePMSSettingsInPolicies(const char* pszPMServerGuid, WORD wPort, BYTE bySslEnable,
                                          std::vector<WORD>* pvtPolicyIds, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CSqliteFile file;
    if (!OpenForServer(site, pszPMServerGuid, pvtPolicyIds, pdwError, file)) return false;
    // The list is cleared before any work, so every failure returns with it empty.
    pvtPolicyIds->clear();
    std::vector<WORD> vtChanged;
    const bool bDone =
        ChangePolicies(site, file.get(), pszPMServerGuid, wPort, bySslEnable, &vtChanged, pdwError);
    // The connection is closed before the result is handled, whether the change succeeded or
    // failed.
    file.Close();
    if (!bDone) return false;
    // When no policy names the server, the case is logged as an error, yet the export returns true
    // with ERR_MIRELUND_NO_RECORD in *pdwError, so callers must check the code too.
    if (vtChanged.empty()) {
      DBLOG_AS(site, DBLOG_ERROR, "PMS is not selected in any policy.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return true;
    }
    *pvtPolicyIds = vtChanged;
    // Only the changed policies are mirrored. Its outcome is not checked, so the export still ends
    // with success.
    MirrorPolicies(site, &vtChanged, DBLOG_WARN);
    return exportentry::Succeed(site, pdwError);
  });
}
