// The update-manager master rows (um_master): add, list, validate, single
// flags, and removal together with the side tables.
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/sqlformat.h"
#include "shared/guidres.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"
#include "orvaltum/policy_ums.h"
#include "orvaltum/util.h"
#include "shared/domain.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"

using mirelund_sql::FormatSql;
using orvaltum::TextOf;

namespace {

// client_master bits that the list reads.
const int kClientTypeUpdateManager = 16;

// The address under which a client update manager is reached: through its
// roaming proxy when it roams, else the first address that is set.
DWORD ChooseClientAddress(CppMySqlTable& tbl, int64_t llStatus) {
  // Each column's text is parsed as a 64-bit integer and cut to a DWORD, so only its low 32 bits
  // are kept.
  const DWORD dwFromRp = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("ip_add_from_rp_client")));
  // A roaming client always takes its roaming-proxy address, even when that is 0. Otherwise, for
  // example, a client with ip_address_from_client 0 and ip_address set gets ip_address, and the
  // proxy address, which may also be 0, is the last resort.
  if (llStatus & kClientStatusRoaming) return dwFromRp;
  const DWORD dwFromClient =
      static_cast<DWORD>(ParseInt64Text(tbl.fieldText("ip_address_from_client")));
  if (dwFromClient != 0) return dwFromClient;
  const DWORD dwAddress = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("ip_address")));
  if (dwAddress != 0) return dwAddress;
  return dwFromRp;
}

// Reads one row of the UmListQuery join. It uses um_guid rather than guid because the left join
// adds client_master's guid column, which is NULL when no client matches.
void FillUmMaster(CppMySqlTable& tbl, ALT_UM_MASTER& um) {
  const std::string strGuid = TextOf(tbl, "um_guid");
  orvaltum::CopyGuid(um.szGuid, strGuid.c_str());
  um.strUmName = TextOf(tbl, "um_name");
  um.strUrl = TextOf(tbl, "url");
  um.byIsAddedToOrv = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("is_added_to_orv")));
  um.byIsDefaultUm = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("is_default_um")));
  um.byIsAssocClient = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("is_assoc_client")));
  um.byIsUrlAssocToUm = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("is_url_assoc_to_UM")));
  um.byValidDetails = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("valid_details")));
  // Client fields are read only for rows marked as a client's; any other row keeps the
  // ALT_UM_MASTER defaults for them.
  if (um.byIsAssocClient != 1) return;
  const int64_t llStatus = ParseInt64Text(tbl.fieldText("client_status"));
  um.dwClientStatus = static_cast<DWORD>(llStatus);
  // A deleted client is reported as not a client, but dwClientStatus still carries the deleted
  // bit; its computer name and address are not read.
  if (llStatus & kClientStatusDeleted) {
    um.byIsAssocClient = 0;
    return;
  }
  um.strComputerName = TextOf(tbl, "computer_name");
  um.dwIpAddress = ChooseClientAddress(tbl, llStatus);
}

// Maps the public column ids to the four um_master columns DBSetUpdateManagerMasterData may set.
// Any other id gives nullptr, so only these names can reach the update statement.
const char* MasterColumnName(BYTE byColumnId) {
  switch (byColumnId) {
    case UM_MASTER_COLUMN_ADDED_TO_ORV:
      return "is_added_to_orv";
    case UM_MASTER_COLUMN_DEFAULT_UM:
      return "is_default_um";
    case UM_MASTER_COLUMN_ASSOC_CLIENT:
      return "is_assoc_client";
    case UM_MASTER_COLUMN_URL_ASSOC_TO_UM:
      return "is_url_assoc_to_UM";
    default:
      return nullptr;
  }
}

bool HasRow(CppMySqlDB* pHandle, const std::string& strSql) {
  return pHandle->runQuery(strSql.c_str()).numRows() > 0;
}

// Writes the master row of DBAddUpdateManagerMaster and gives the GUID it
// now stands under. FALSE with the code set when nothing may be written.
bool WriteUmMaster(CppMySqlDB* pHandle, const ALT_UM_MASTER& um, UM_BASIC_INFO& written,
                   std::string& strQuery, DWORD* pdwError) {
  // Adding an update manager to the console requires a name that no um_master row has yet,
  // whatever that row's GUID. An entry that is not being added skips this check.
  const bool bAdded = um.byIsAddedToOrv == 1;
  if (bAdded) {
    strQuery = FormatSql("select * from um_master where um_name=%Q;", um.strUmName.c_str());
    if (HasRow(pHandle, strQuery)) {
      DBLOG(DBLOG_ERROR, "already exist... um name: %s.", um.strUmName.c_str());
      *pdwError = ERR_MIRELUND_DUPLICATE_RECORD;
      return false;
    }
  }
  int nClientFlag = 0;
  bool bInsert = true;
  // An empty GUID means a new update manager: it gets a fresh GUID and is inserted with
  // is_assoc_client 0.
  if (um.szGuid[0] == '\0') {
    char szNewGuid[40] = {};
    if (!GenerateGUID(szNewGuid) || szNewGuid[0] == '\0') {
      DBLOG(DBLOG_ERROR, "GenerateGUID failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    orvaltum::CopyGuid(written.szGuid, szNewGuid);
  } else {
    // The zeroed 40-character buffer receives 39 bytes of the given GUID, so its last byte stays a
    // terminator.
    char szGiven[40] = {};
    std::memcpy(szGiven, um.szGuid, sizeof(szGiven) - 1);
    orvaltum::CopyGuid(written.szGuid, szGiven);
    // A given GUID marks the entry as a client's update manager: on insert, is_assoc_client gets
    // 1.
    nClientFlag = 1;
    if (bAdded) {
      // Only an existing client update manager can be added under its own
      // GUID; the policies must not list a GUID that um_master lacks.
      strQuery = FormatSql("select guid from um_master where guid=%Q;", written.szGuid);
      if (!HasRow(pHandle, strQuery)) {
        DBLOG(DBLOG_ERROR, "No record exists...for guid :%s.", written.szGuid);
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      // When an entry with a given GUID is being added, the existing row is updated with
      // is_added_to_orv and is_assoc_client set to 1. A given GUID that is not being added is
      // inserted as a new row instead.
      bInsert = false;
    }
  }
  written.strUmName = um.strUmName;
  written.strUrl = um.strUrl;
  if (bInsert) {
    strQuery = FormatSql(
        "insert into um_master (guid, um_name, url, is_added_to_orv, is_default_um, "
        "is_assoc_client, is_url_assoc_to_UM ) values (%Q, %Q, %Q, %d, %d, %d ,%d);",
        written.szGuid, um.strUmName.c_str(), um.strUrl.c_str(), um.byIsAddedToOrv,
        um.byIsDefaultUm, nClientFlag, um.byIsUrlAssocToUm);
  } else {
    strQuery = FormatSql(
        "update um_master set um_name=%Q, url=%Q, is_added_to_orv=%d,is_assoc_client=%d "
        "where guid=%Q;",
        um.strUmName.c_str(), um.strUrl.c_str(), 1, 1, written.szGuid);
  }
  DBLOG(DBLOG_DEBUG, "%s", strQuery.c_str());
  // An exception from this statement reaches DBAddUpdateManagerMaster, which logs strQuery and
  // reports ERR_MIRELUND_INSERT.
  pHandle->runStatement(strQuery.c_str());
  return true;
}

// Removes one update manager's side rows and its master row (a client
// update manager falls back to "not added" unless bRemoveClientUm), all or
// nothing. FALSE when it has no master row.
bool RemoveUpdateManager(CppMySqlDB* pHandle, const std::string& strGuid, bool bRemoveClientUm,
                         bool& bWasAdded, std::string& strQuery) {
  // The flags are read before the transaction starts. bWasAdded lets the caller take only added
  // update managers out of the policies.
  strQuery = FormatSql(
      "select is_added_to_orv,is_assoc_client,is_url_assoc_to_UM from um_master where guid=%Q;",
      strGuid.c_str());
  DBLOG(DBLOG_DEBUG, "Query: %s.", strQuery.c_str());
  CppMySqlTable tbl = pHandle->runQuery(strQuery.c_str());
  if (tbl.numRows() == 0) {
    DBLOG(DBLOG_ERROR, "No record exists...for guid :%s.", strGuid.c_str());
    return false;
  }
  bWasAdded = ParseInt64Text(tbl.fieldText("is_added_to_orv")) == 1;
  const bool bAssocClient = ParseInt64Text(tbl.fieldText("is_assoc_client")) != 0;
  const bool bUrlAssoc = ParseInt64Text(tbl.fieldText("is_url_assoc_to_UM")) != 0;

  // Each GUID gets its own transaction and its own Commit, so GUIDs removed before a later failure
  // stay removed.
  dbscope::CMySqlTransaction transaction(pHandle);
  static const char* const kSideTables[] = {
      "delete from um_status where guid = %Q;", "delete from um_settings where guid = %Q;",
      "delete from um_rollback where guid = %Q;", "delete from um_scheduler where guid = %Q;"};
  for (const char* pszFormat : kSideTables) {
    strQuery = FormatSql(pszFormat, strGuid.c_str());
    ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
  }
  // A client's update manager keeps its master row but loses its name, its added flag and
  // valid_details. Its URL is kept only when is_url_assoc_to_UM is set.
  if (bAssocClient && !bRemoveClientUm) {
    if (bUrlAssoc)
      strQuery = FormatSql(
          "update um_master set um_name=%Q, is_added_to_orv=%d,valid_details=%d where guid=%Q;", "",
          0, 0, strGuid.c_str());
    else
      strQuery = FormatSql(
          "update um_master set um_name=%Q, url=%Q, is_added_to_orv=%d,valid_details=%d "
          "where guid=%Q;",
          "", "", 0, 0, strGuid.c_str());
  } else {
    strQuery = FormatSql("delete from um_master where guid = %Q;", strGuid.c_str());
  }
  ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
  transaction.Commit();
  return true;
}

// Takes the removed added update managers out of every policy.
void RemoveFromPolicies(const std::vector<UM_BASIC_INFO>& vtRemoved) {
  // A failure in the policies is only logged and does not change the result of
  // DBDeleteUpdateManager.
  if (vtRemoved.empty()) return;
  DWORD dwPolicyError = 0;
  if (!UpdateUMInfoListToPolicies(vtRemoved, &dwPolicyError, 1))
    DBLOG(DBLOG_ERROR, "UpdateUMInfoListToPolicies failed, Error: %lu.",
          static_cast<unsigned long>(dwPolicyError));
}

// The update managers added to the console (UM_LIST_ADDED) or those that
// serve clients without being added, each with its client row if any.
std::string UmListQuery(BYTE byListKind) {
  // Any byListKind other than UM_LIST_ADDED gives the client list. Only constants pass through %s,
  // so no caller text is placed into the SQL.
  const std::string strInner =
      byListKind == UM_LIST_ADDED
          ? FormatSql("select *, %s AS um_guid from %s where %s=%d", "guid", "um_master",
                      "is_added_to_orv", 1)
          : FormatSql("select *, %s AS um_guid from %s where %s=%d AND %s=%d", "guid", "um_master",
                      "is_assoc_client", 1, "is_added_to_orv", 0);
  // The left join keeps update managers that have no client row. The bit test keeps only clients
  // with the update-manager bit: a client_type of 17 passes, and 1 does not.
  return FormatSql(
      "select * from (%s) AS umTable left join (select %s, %s, %s, %s, %s, %s from %s where "
      "%s & %d = %d) as clients on umTable.%s = clients.%s;",
      strInner.c_str(), "guid", "computer_name", "ip_address", "ip_address_from_client",
      "ip_add_from_rp_client", "client_status", "client_master", "client_type",
      kClientTypeUpdateManager, kClientTypeUpdateManager, "guid", "guid");
}

}  // namespace

ORV_EXPORT bool WINAPI DBAddUpdateManagerMaster(const ALT_UM_MASTER* pUmMaster, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pUmMaster},
                           exportentry::kOpening.NullError("pdwError == NULL.")
                               .Preset()
                               .Missing("Invalid parameter.")))
      return false;
    // The vector holds exactly one entry, filled by WriteUmMaster, so the policies receive the
    // GUID the row was actually stored under.
    std::vector<UM_BASIC_INFO> vtUmList(1);
    std::string strQuery;
    {
      // The MySQL handle's block closes before the policy update, so the handle is not held during
      // the policy work.
      dbscope::CMySqlHandle mysql;
      if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
      try {
        if (!WriteUmMaster(mysql.get(), *pUmMaster, vtUmList[0], strQuery, pdwError)) return false;
      } catch (const std::exception& e) {
        DBLOG_AS(site, DBLOG_ERROR, "Exception: %s", e.what());
        DBLOG_AS(site, DBLOG_ERROR, "%s", strQuery.c_str());
        *pdwError = ERR_MIRELUND_INSERT;
        return false;
      }
    }
    // Only an update manager added to the console goes into the policies. A failure there is
    // logged, and the call still succeeds.
    if (pUmMaster->byIsAddedToOrv == 1) {
      DWORD dwPolicyError = 0;
      if (!AddUMInfoListToPolicies(vtUmList, &dwPolicyError))
        DBLOG_AS(site, DBLOG_ERROR, "AddUMInfoListToPolicies failed, Error: %lu",
                 static_cast<unsigned long>(dwPolicyError));
    }
    return exportentry::Succeed(site, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBGetUpdateManagerInfoList(BYTE byListKind,
                                                  std::vector<ALT_UM_MASTER>** ppvtUmList,
                                                  DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppvtUmList},
                           exportentry::kOpening.Preset().Missing("invalid parameter")))
      return false;
    *ppvtUmList = nullptr;
    dbscope::CMySqlHandle mysql;
    if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
    std::string strQuery;
    std::unique_ptr<std::vector<ALT_UM_MASTER>> pvtList;
    try {
      strQuery = UmListQuery(byListKind);
      DBLOG_AS(site, DBLOG_DEBUG, "Query: %s.", strQuery.c_str());
      CppMySqlTable tbl = mysql.get()->runQuery(strQuery.c_str());
      const int nRows = tbl.numRows();
      // An empty result is reported as ERR_MIRELUND_NO_RECORD with FALSE, not as an empty list.
      if (nRows == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record exists...failed.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      // Allocation uses nothrow new, so running out of memory becomes an error code instead of an
      // exception. The list is released through DBFreeUpdateManagerInfoList.
      pvtList.reset(new (std::nothrow) std::vector<ALT_UM_MASTER>());
      if (!pvtList) {
        DBLOG_AS(site, DBLOG_ERROR, "new vector<ALT_UM_MASTER> failed.");
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
      exportlist::ReadRows(tbl, *pvtList, FillUmMaster);
    } catch (const std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s", strQuery.c_str());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportlist::HandOut(site, pvtList, ppvtUmList, mysql, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBFreeUpdateManagerInfoList(std::vector<ALT_UM_MASTER>* pvtUmList) {
  const mirelund_log::Site site = DBLOG_HERE;
  // pdwError is nullptr because this call reports no error code.
  return RunExport({__func__}, nullptr, [&] {
    return exportlist::FreeResult(site, pvtUmList, "NULL parameter(s) found.");
  });
}

ORV_EXPORT bool WINAPI DBValidateUpdateManagerDetails(const char* pszGuid, BYTE byValue,
                                                      DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid}, orvaltum::kOpening)) return false;
    dbscope::CMySqlHandle mysql;
    if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
    std::string strQuery;
    try {
      strQuery =
          FormatSql("update um_master set valid_details=%d where guid=%Q;", byValue, pszGuid);
      ORVALTUM_RUN_LOGGED(site, mysql.get(), strQuery);
    } catch (const std::exception& e) {
      return orvaltum::UpdateFailed(site, e, strQuery, pdwError);
    }
    return orvaltum::ReleaseAndSucceed(site, mysql, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBDeleteUpdateManager(const std::vector<std::string>* pvtGuids,
                                             DWORD dwRemoveClientUm, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // The GUIDs are removed one at a time. A GUID with no master row is skipped without error. A
    // client's update manager is fully deleted only when dwRemoveClientUm is exactly 1.
    if (!exportentry::Open(site, pdwError, {pvtGuids}, orvaltum::kOpening)) return false;
    std::vector<UM_BASIC_INFO> vtRemoved;
    bool bFailed = false;
    {
      dbscope::CMySqlHandle mysql;
      if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
      std::string strQuery;
      try {
        // The first exception stops the loop, so the GUIDs after it are not tried.
        for (const std::string& strGuid : *pvtGuids) {
          bool bWasAdded = false;
          if (!RemoveUpdateManager(mysql.get(), strGuid, dwRemoveClientUm == 1, bWasAdded,
                                   strQuery))
            continue;
          // Only update managers that were added to the console appear in policies, so only they
          // are collected for removal.
          if (!bWasAdded) continue;
          UM_BASIC_INFO removed;
          orvaltum::CopyGuid(removed.szGuid, strGuid.c_str());
          vtRemoved.push_back(removed);
        }
      } catch (const std::exception& e) {
        DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception: %s.", e.what());
        DBLOG_AS(site, DBLOG_ERROR, "Query: %s", strQuery.c_str());
        bFailed = true;
      }
    }
    // Update managers removed before a failure are gone for good: the
    // policies must not keep listing them.
    RemoveFromPolicies(vtRemoved);
    if (bFailed) {
      *pdwError = ERR_MIRELUND_UPDATE;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBSetUpdateManagerMasterData(const char* pszGuid, BYTE byColumnId,
                                                    BYTE byValue, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid}, orvaltum::kOpening)) return false;
    const char* pszColumn = MasterColumnName(byColumnId);
    // An unknown column id returns FALSE without setting a code here.
    if (pszColumn == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "invalid default case.");
      return false;
    }
    dbscope::CMySqlHandle mysql;
    if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
    std::string strQuery;
    try {
      // byValue is written into the mapped column as is, with no range check.
      strQuery =
          FormatSql("update um_master set %s =%d where guid =%Q;", pszColumn, byValue, pszGuid);
      ORVALTUM_RUN_LOGGED(site, mysql.get(), strQuery);
    } catch (const std::exception& e) {
      return orvaltum::UpdateFailed(site, e, strQuery, pdwError);
    }
    return orvaltum::ReleaseAndSucceed(site, mysql, pdwError);
  });
}
