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
  if (!exportentry::Open(site, pdwError, pszGuid != nullptr && pvOut != nullptr,
                         exportentry::kOpening.Missing("NULL parameters received.")))
    return false;
  if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  return true;
}

}  // namespace

namespace unguarded {

bool DBIsPMServerUsedInPolicy(const char* pszPMServerGuid, BYTE* pbyUsed, DWORD* pdwError) {
  dbscope::CSqliteFile file;
  if (!OpenForServer(DBLOG_HERE, pszPMServerGuid, pbyUsed, pdwError, file)) return false;
  SectionCall call(DBLOG_HERE, file.get(), pdwError);
  try {
    const std::string& strQuery =
        call.Format("select * from pm_settings where pm_server_guid=%Q;", {pszPMServerGuid});
    call.Log(DBLOG_DEBUG, "Query: %s", strQuery.c_str());
    const bool bUsed = file.get()->loadTable(strQuery.c_str()).numRows() > 0;
    *pbyUsed = bUsed ? 1 : 0;
    call.Log(DBLOG_DEBUG,
             bUsed ? "PMServer: %s is used in policy" : "PMServer: %s is not used in policy",
             pszPMServerGuid);
  } catch (const CppSQLite3Exception& e) {
    return call.Caught(kCatch, false, e) != FALSE;
  }
  return call.Succeed() != FALSE;
}

bool DBUpdatePMSSettingsInPolicies(const char* pszPMServerGuid, WORD wPort, BYTE bySslEnable,
                                   std::vector<WORD>* pvtPolicyIds, DWORD* pdwError) {
  dbscope::CSqliteFile file;
  if (!OpenForServer(DBLOG_HERE, pszPMServerGuid, pvtPolicyIds, pdwError, file)) return false;
  pvtPolicyIds->clear();
  std::vector<WORD> vtChanged;
  // The new GUIDs and the new port and flag are one change: a GUID that
  // cannot be made leaves every policy as it was.
  const bool bDone =
      polsett::RunWriter(DBLOG_HERE, kCatch, file.get(), pdwError, [&](SectionCall& call) {
        dbscope::CSqliteTransaction transaction(file.get());
        CppSQLite3Table tbl = call.Load("select PolicyId from pm_settings where pm_server_guid=%Q;",
                                        {pszPMServerGuid});
        for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
          tbl.setRow(nRow);
          const WORD wPolicyId = static_cast<WORD>(tbl.getIntField("PolicyId"));
          if (!ChangePolicyGUID(file.get(), wPolicyId, call.ErrorCode())) {
            call.Log(DBLOG_ERROR, "ChangePolicyGUID failed for policy (%d), Error: %lu.",
                     static_cast<int>(wPolicyId), static_cast<unsigned long>(*call.ErrorCode()));
            return false;
          }
          vtChanged.push_back(wPolicyId);
        }
        if (vtChanged.empty()) return true;
        call.Run("update pm_settings set port=%lu,ssl_enable=%d where pm_server_guid=%Q;",
                 {wPort, bySslEnable, pszPMServerGuid});
        transaction.Commit();
        return true;
      }) != FALSE;
  file.Close();
  if (!bDone) return false;
  if (vtChanged.empty()) {
    DBLOG(DBLOG_ERROR, "PMS is not selected in any policy.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return true;
  }
  *pvtPolicyIds = vtChanged;
  MirrorPolicies(DBLOG_HERE, &vtChanged, DBLOG_WARN);
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI DBIsPMServerUsedInPolicy(const char* pszPMServerGuid, BYTE* pbyUsed, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBIsPMServerUsedInPolicy(pszPMServerGuid, pbyUsed, pdwError);
  });
}

bool WINAPI DBUpdatePMSSettingsInPolicies(const char* pszPMServerGuid, WORD wPort, BYTE bySslEnable,
                                          std::vector<WORD>* pvtPolicyIds, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return unguarded::DBUpdatePMSSettingsInPolicies(pszPMServerGuid, wPort, bySslEnable,
                                                    pvtPolicyIds, pdwError);
  });
}
