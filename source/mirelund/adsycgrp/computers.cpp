// Computers found in synchronised containers (`adsynclient`) and the
// remote-install decision: the computer's own selection in the nearest
// synchronised group first, that group's IsInstallClientAuto second.
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "adsycgrp/adsycgrp.h"
#include "adsycgrp/computers.h"
#include "adsycgrp/util.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/textconv.h"
#include "shared/exportguard.h"
#include "shared/domain.h"
#include "shared/exportentry.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;
using dbscope::CMySqlTransaction;

namespace {

// Longest computer name and ADS path the lookups take, terminator included.
const int kComputerNameBytes = 65;
// Size of the heap buffer that receives the narrow ADS path in DBGetSyncedGroupFlag;
// ConvertToMultiByte is given this size as its limit.
const int kAdsPathBytes = 1024;

// Field capacities in WCHARs, used so that WideField reads no further than each field.
const size_t kNameChars = sizeof(AD_COMPUTER_INFO::ComputerName) / sizeof(WCHAR);
const size_t kPathChars = sizeof(AD_COMPUTER_INFO::ComputerPath) / sizeof(WCHAR);

// A group counts as bound when acsync has at least one row with its GroupId. The query can throw;
// every caller runs it inside a try block.
bool HasBinding(CppMySqlDB* pHandle, WORD wGroupId) {
  mirelund_sql::SqlText bufSql;
  return pHandle
             ->runQuery(bufSql.Format("SELECT GroupId FROM acsync WHERE GroupId = %d",
                                      static_cast<int>(wGroupId)))
             .numRows() > 0;
}

// The group itself when it has a binding, else its nearest bound ancestor.
bool FindSyncedGroup(CppMySqlDB* pHandle, WORD wGroupId, WORD* pwSynced, DWORD* pdwError) {
  // The group is checked first, so DBGetParentSyncedGroupID is only asked to start from its
  // parent. Example: group 7 has no acsync row and its parent 5 has one, so the result is 5.
  if (HasBinding(pHandle, wGroupId)) {
    *pwSynced = wGroupId;
    return true;
  }
  return DBGetParentSyncedGroupID(pHandle, wGroupId, pwSynced, pdwError);
}

// One computer of the list into the prepared insert.
bool InsertComputer(CppMySqlStatement* pStatement, WORD wGroupId, const AD_COMPUTER_INFO& computer,
                    DWORD* pdwError) {
  // Reading at most the field's capacity covers a name or path that fills its field with no
  // terminator.
  const std::u16string wstrName = adsync::WideField(computer.ComputerName, kNameChars);
  const std::u16string wstrPath = adsync::WideField(computer.ComputerPath, kPathChars);
  DBLOGW(DBLOG_INFO, u"Adding record for (%s) for group (%hu).", wstrName.c_str(), wGroupId);
  std::string strName;
  std::string strPath;
  if (!adsync::ToUtf8(wstrName, strName) || !adsync::ToUtf8(wstrPath, strPath)) {
    DBLOGW(DBLOG_ERROR, u"ConvertWideCharToUTF8() failed for (%s).", wstrName.c_str());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  // The selection flag and the group id are bound by address, so both must be lvalues that outlive
  // BindAndExecute.
  const BYTE bSelected = computer.IsSelForInstall;
  std::vector<BIND_PARAM> params;
  // The insert names no columns, so this order (group, name, path, selection) must match the
  // column order of adsynclient.
  params.push_back({2, &wGroupId, 0});
  params.push_back({254, strName.c_str(), 0});
  params.push_back({254, strPath.c_str(), 0});
  params.push_back({1, &bSelected, 0});
  if (!BindAndExecute(pStatement, params)) {
    DBLOG(DBLOG_ERROR, "BindAndExecute() failed.");
    *pdwError = adsync::kErrInsert;
    return false;
  }
  DBLOG(DBLOG_INFO, "Record inserted.");
  return true;
}

// The decision for a computer its synchronised group does not list: the
// group's own install flag.
bool DecideByGroupFlag(const mirelund_log::Site& site, CppMySqlDB* pHandle, WORD wSynced,
                       const WCHAR* pcwszComputerName, BYTE* pbDecision, DWORD* pdwError) {
  // Only the first acsync row for the group is read. Any IsInstallClientAuto value other than 1
  // gives a decision of 0.
  mirelund_sql::SqlText bufSql;
  CppMySqlTable tbl = pHandle->runQuery(bufSql.Format(
      "SELECT IsInstallClientAuto FROM acsync WHERE GroupId = %d", static_cast<int>(wSynced)));
  // The caller found wSynced through an acsync row, so reaching this branch means the binding
  // disappeared between the two queries.
  if (tbl.numRows() == 0) {
    DBLOG_AS(site, DBLOG_ERROR, "Group(%hu) is not synchronized. Exit", wSynced);
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  tbl.setRow(0);
  const WORD wAuto = adsync::ColumnWord(tbl, "IsInstallClientAuto");
  *pbDecision = wAuto == 1 ? 1 : 0;
  DBLOGW_AS(site, DBLOG_INFO, u"In Group(%hu), computer(%s) selection status = %d. Exit", wSynced,
            pcwszComputerName, static_cast<int>(wAuto));
  return true;
}

}  // namespace

// Walks up the parent chain and returns the first parent that has a binding. Example: chain 9→4→2,
// where only 2 is bound. The first pass reads parent 4, which is unbound; the second reads 2,
// which is bound, so the result is 2. *pwSyncedGroupId is written on every step, so after a
// failure it holds the last parent read.
bool DBGetParentSyncedGroupID(CppMySqlDB* pHandle, WORD wGroupId, WORD* pwSyncedGroupId,
                              DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  DBLOG(DBLOG_ERROR, "Finding parent of group (%hu).", wGroupId);
  try {
    // Up the parent chain one group at a time; a chain that comes back to a
    // group already passed would never reach a bound group or the root.
    std::set<WORD> setPassed;
    WORD wCurrent = wGroupId;
    for (;;) {
      // std::set::insert reports false in .second when the value is already present, which detects
      // a cycle such as 3→6→3 before the same query repeats forever.
      if (!setPassed.insert(wCurrent).second) {
        DBLOG(DBLOG_ERROR, "Parent chain of group (%hu) loops.", wGroupId);
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
      mirelund_sql::SqlText bufSql;
      CppMySqlTable tbl = pHandle->runQuery(bufSql.Format(
          "SELECT ParentGrpId FROM groups WHERE GroupId = %d", static_cast<int>(wCurrent)));
      if (tbl.numRows() == 0) {
        DBLOG(DBLOG_ERROR, "Record not found for group (%hu).", wCurrent);
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      tbl.setRow(0);
      const WORD wParent = adsync::ColumnWord(tbl, "ParentGrpId");
      *pwSyncedGroupId = wParent;
      // This runs before the binding check, so a binding on the root or default group is never
      // returned. A chain that reaches either of them fails.
      if (wParent == kRootGroupId || wParent == kDefaultGroupId) {
        DBLOG(DBLOG_ERROR, "Can't sync with Default or ORV Console groups. Exit");
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
      if (HasBinding(pHandle, wParent)) break;
      wCurrent = wParent;
    }
  } catch (std::exception& e) {
    DBLOG(DBLOG_ERROR, "Exception: (%s).", e.what());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  DBLOG(DBLOG_ERROR, "Synced group found. ID(%hu).", *pwSyncedGroupId);
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// Looks up the computer's own row in the given synchronised group. The name is compared in narrow
// form, limited to kComputerNameBytes including the terminator, because that size is passed to
// ConvertToMultiByte.
bool DBIsComputerApplicableToInstall(CppMySqlDB* pHandle, WORD wSyncedGroupId,
                                     const WCHAR* pcwszComputerName, BYTE* pbDecision,
                                     DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  // Names are stored as UTF-8, which is also the narrow code page here.
  char szName[kComputerNameBytes] = {0};
  if (!ConvertToMultiByte(pcwszComputerName, szName, kComputerNameBytes)) {
    DBLOG(DBLOG_ERROR, "ConvertToMultiByte failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  try {
    mirelund_sql::SqlText bufSql;
    CppMySqlTable tbl = pHandle->runQuery(bufSql.Format(
        "SELECT IsSelForInstall FROM adsynclient WHERE computer_name = %Q AND GroupID = %d", szName,
        static_cast<int>(wSyncedGroupId)));
    // ERR_MIRELUND_NO_RECORD is the signal DBIsApplicableToInstallClient uses to fall back to the
    // group's flag, so only "not listed" may report it.
    if (tbl.numRows() == 0) {
      DBLOG(DBLOG_ERROR, "Computer(%s) in group(%hu) newly added. Exit", szName, wSyncedGroupId);
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    tbl.setRow(0);
    const WORD wSelected = adsync::ColumnWord(tbl, "IsSelForInstall");
    *pbDecision = wSelected == 1 ? 1 : 0;
    DBLOG(DBLOG_INFO, "In Group(%hu), computer(%s) selection status = %d. Exit", wSyncedGroupId,
          szName, static_cast<int>(wSelected));
  } catch (std::exception& e) {
    DBLOG(DBLOG_ERROR, "Exception: (%s).", e.what());
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  DBLOG(DBLOG_INFO, "Exit");
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// Inserts every computer for the group in one transaction. Every pointer is checked before a
// connection is taken, so a null entry fails before anything is written. If an insert fails, the
// function returns without reaching Commit.
bool WINAPI DBAddSyncComputers(WORD wGroupId, std::vector<AD_COMPUTER_INFO*>* pvtComputers,
                               DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // The third argument is a single presence flag, so an empty list is rejected the same way as a
    // null list pointer.
    if (!exportentry::Open(site, pdwError, !(pvtComputers == nullptr || pvtComputers->empty()),
                           exportentry::kOpening.NullError("NULL parameter received.")
                               .Missing("NULL parameter/ empty computer list received.")))
      return false;
    for (const AD_COMPUTER_INFO* pComputer : *pvtComputers) {
      if (pComputer == nullptr) {
        DBLOG_AS(site, DBLOG_ERROR, "NULL parameter/ empty computer list received.");
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
    }
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      CMySqlTransaction txn(handle.get());
      CppMySqlStatement statement(*handle.get());
      // A statement that could not be prepared fails in BindAndExecute.
      PrepateStatement(&statement, "INSERT INTO adsynclient VALUES(?,?,?,?)");
      for (const AD_COMPUTER_INFO* pComputer : *pvtComputers)
        if (!InsertComputer(&statement, wGroupId, *pComputer, pdwError)) return false;
      txn.Commit();
    } catch (std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception: (%s).", e.what());
      *pdwError = adsync::kErrInsert;
      return false;
    }
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

// Removes every adsynclient row of the group. The affected count is only logged, so a group with
// no rows still succeeds.
bool WINAPI DBDeleteExistingSyncClients(WORD wGroupId, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {},
                           exportentry::kOpening.NullError("NULL parameter received.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText bufSql;
      const int nDeleted = handle.get()->runStatement(
          bufSql.Format("DELETE FROM adsynclient WHERE GroupID = %d", static_cast<int>(wGroupId)));
      DBLOG_AS(site, DBLOG_ERROR, "Group(%hu). Affected rows = %d.", wGroupId, nDeleted);
    } catch (std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception: (%s).", e.what());
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

// Makes the decision in three steps: find the group itself or its nearest bound ancestor; use the
// computer's own selection there; if the computer is not listed, use that group's
// IsInstallClientAuto. Example: the computer is absent from bound group 5, and acsync row 5 has
// IsInstallClientAuto = 1, so the decision is 1.
bool WINAPI DBIsApplicableToInstallClient(const WCHAR* pcwszComputerName, WORD wGroupId,
                                          BYTE* pbDecision, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pcwszComputerName, pbDecision},
                           exportentry::kOpening.NullError("NULL parameter received.")
                               .Missing("NULL parameter/ empty computer list received.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      WORD wSynced = 0;
      if (!FindSyncedGroup(handle.get(), wGroupId, &wSynced, pdwError)) {
        DBLOG_AS(site, DBLOG_ERROR, "DBGetParentSyncedGroupID failed. Error = %lu",
                 static_cast<unsigned long>(*pdwError));
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
      if (DBIsComputerApplicableToInstall(handle.get(), wSynced, pcwszComputerName, pbDecision,
                                          pdwError))
        return true;
      // Only "not listed" falls through to the group flag. Any other failure is returned with the
      // error the lookup set.
      if (*pdwError != ERR_MIRELUND_NO_RECORD) {
        DBLOG_AS(site, DBLOG_ERROR, "DBIsComputerApplicableToInstall failed. Error = %lu",
                 static_cast<unsigned long>(*pdwError));
        return false;
      }
      // Not listed in the group: the group's own flag decides.
      if (!DecideByGroupFlag(site, handle.get(), wSynced, pcwszComputerName, pbDecision, pdwError))
        return false;
    } catch (std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception: (%s).", e.what());
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

// Looks up an exact AdsPath match in acsync and returns its IsInstallClientAuto as 0 or 1. If
// several rows share the path, the first one returned decides.
bool WINAPI DBGetSyncedGroupFlag(const WCHAR* pcwszAdsPath, BYTE* pbFlag, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError,
                           !(pcwszAdsPath == nullptr || pcwszAdsPath[0] == 0 || pbFlag == nullptr),
                           exportentry::kOpening.NullError("NULL parameter received.")
                               .Missing("Inpur parameter is NULL. Exit")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    DBLOGW_AS(site, DBLOG_ERROR, u"ADS path = (%s).", pcwszAdsPath);
    // The () value-initialises the buffer to zeros, and unique_ptr frees it on every return path.
    std::unique_ptr<char[]> path(new char[kAdsPathBytes]());
    if (!ConvertToMultiByte(pcwszAdsPath, path.get(), kAdsPathBytes)) {
      DBLOG_AS(site, DBLOG_ERROR, "ConvertToMultiByte failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    try {
      mirelund_sql::SqlText bufSql;
      CppMySqlTable tbl = handle.get()->runQuery(bufSql.Format(
          "SELECT IsInstallClientAuto,GroupId FROM acsync WHERE AdsPath = %Q", path.get()));
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "Group synced for given ADS path not found. Exit");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      tbl.setRow(0);
      const WORD wAuto = adsync::ColumnWord(tbl, "IsInstallClientAuto");
      *pbFlag = wAuto == 1 ? 1 : 0;
      DBLOG_AS(site, DBLOG_INFO, "Flag (%s) status for Group(%hu) = %d. Exit",
               "IsInstallClientAuto", adsync::ColumnWord(tbl, "GroupId"), static_cast<int>(wAuto));
    } catch (std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception: (%s).", e.what());
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

// Maps each group in the set to its synced group (itself or its nearest bound ancestor). The
// result is all or nothing: the first failure frees the partial map, and *ppmapSynced stays null.
// An empty set gives an empty map. The caller releases the map with
// DBFreeParentSyncedGroupOfRmInstlClients.
bool WINAPI DBGetParentSyncedGroupOfRmInstlClients(std::set<WORD>* psetGroupIds,
                                                   std::map<WORD, WORD>** ppmapSynced,
                                                   DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {psetGroupIds, ppmapSynced},
                           exportentry::kOpening.NullError("NULL parameter received.")
                               .Missing("Inpur parameter is NULL. Exit")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    *ppmapSynced = nullptr;
    std::unique_ptr<std::map<WORD, WORD>> pairs;
    try {
      pairs.reset(new std::map<WORD, WORD>());
      for (WORD wGroupId : *psetGroupIds) {
        DBLOG_AS(site, DBLOG_INFO, "Fetching parent synced group of group (%hu)..", wGroupId);
        WORD wSynced = 0;
        if (!FindSyncedGroup(handle.get(), wGroupId, &wSynced, pdwError)) {
          DBLOG_AS(site, DBLOG_ERROR, "DBGetParentSyncedGroupID failed. Error = %lu",
                   static_cast<unsigned long>(*pdwError));
          DBLOG_AS(site, DBLOG_ERROR, "Exit");
          return false;
        }
        (*pairs)[wGroupId] = wSynced;
        DBLOG_AS(site, DBLOG_INFO, "Pair <Grp(%hu), Parent(%hu)> Added", wGroupId, wSynced);
      }
    } catch (std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception: (%s).", e.what());
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    *ppmapSynced = pairs.release();
    DBLOG_AS(site, DBLOG_INFO, "Exit");
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  });
}

bool WINAPI DBFreeParentSyncedGroupOfRmInstlClients(std::map<WORD, WORD>* pmapSynced) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    // Deleting a null pointer is a no-op. The map must be the one allocated with new by
    // DBGetParentSyncedGroupOfRmInstlClients.
    delete pmapSynced;
    DBLOG_AS(site, DBLOG_INFO, "Exit");
    return true;
  });
}
