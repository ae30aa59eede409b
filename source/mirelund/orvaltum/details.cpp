// The full description of one update manager: its master values, settings,
// status per platform and rollback list, read and written by section bits.
#include <common/timeconv.h>

#include <exception>
#include <memory>
#include <new>

#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/sqlformat.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"
#include "orvaltum/policy_ums.h"
#include "orvaltum/util.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"

using mirelund_sql::FormatSql;
using orvaltum::TextOf;

namespace {

// client_type bit of the client whose update manager is described when no
// GUID is given.
const int kClientTypeDefaultClient = 4;

// Reads a column that holds a 64-bit time value, the form ReplaceStatus writes through
// ConvertSystemTimeToTime64, and turns it back into a SYSTEMTIME so that status rows round-trip.
SYSTEMTIME TimeOf(CppMySqlTable& tbl, const char* pszColumn) {
  SYSTEMTIME st{};
  ConvertTime64ToSystemTime(ParseInt64Text(tbl.fieldText(pszColumn)), &st);  // no time: all zero
  return st;
}

// The GUID of the default client into szGuid; false when there is none.
bool GetDefaultClientGuid(CppMySqlDB* pHandle, char (&szGuid)[40], std::string& strQuery) {
  DBLOG(DBLOG_INFO, "Input GUID is NULL, so taking guid of default client from database.");
  // The test "client_type & 4 = 4" matches any client with the default-client bit set, whatever
  // its other bits are. A client_type of 5 or 12 matches, but 3 does not. Only one guid is taken,
  // even when several rows match.
  strQuery = FormatSql("select guid from client_master where client_type & %d = %d",
                       kClientTypeDefaultClient, kClientTypeDefaultClient);
  CppMySqlTable tbl = pHandle->runQuery(strQuery.c_str());
  if (tbl.numRows() == 0) {
    DBLOG(DBLOG_ERROR, "Could not get AC client guid.");
    return false;
  }
  orvaltum::CopyGuid(szGuid, TextOf(tbl, "guid").c_str());
  return true;
}

// Runs a section's SELECT; no row is logged and reported as false.
bool LoadSection(CppMySqlDB* pHandle, const char* pszFormat, const char* pszGuid,
                 CppMySqlTable& tbl, std::string& strQuery) {
  // pszFormat must contain exactly one %Q, which is filled with the guid. The text stays in
  // strQuery so that the caller can log the statement that was running if runQuery throws.
  strQuery = FormatSql(pszFormat, pszGuid);
  // The same table object is reused by every section, so each SELECT replaces the rows of the
  // section before it.
  tbl = pHandle->runQuery(strQuery.c_str());
  if (tbl.numRows() > 0) return true;
  DBLOG(DBLOG_ERROR, "No record exists...failed.");
  return false;
}

// The guid comes from the argument, not from the row. Each flag column is cut to a BYTE, so a
// stored 300 reads back as 44.
void ReadMaster(CppMySqlTable& tbl, const char* pszGuid, ALT_UM_DETAILS& details) {
  orvaltum::CopyGuid(details.szGuid, pszGuid);
  details.strUmName = TextOf(tbl, "um_name");
  details.strUrl = TextOf(tbl, "url");
  details.byIsAddedToOrv = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("is_added_to_orv")));
  details.byIsDefaultUm = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("is_default_um")));
  details.byIsAssocClient = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("is_assoc_client")));
  details.byIsUrlAssocToUm = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("is_url_assoc_to_UM")));
}

// bySettingsRead marks that the settings fields hold database values. It is only set when the
// UM_DETAILS_SETTINGS section was requested and found.
void ReadSettings(CppMySqlTable& tbl, ALT_UM_DETAILS& details) {
  details.bySettingsRead = 1;
  details.byAutoUpdate = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("auto_update")));
  details.byBackup = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("backup")));
  details.byDelReports = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("del_reports")));
  // The day count is cut to a BYTE, so a stored 365 comes back as 109.
  details.byDelRptsAfterDays =
      static_cast<BYTE>(ParseInt64Text(tbl.fieldText("del_rpts_after_days")));
  details.bySpDownload = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("sp_download")));
  details.byIsLimitedDownloadSpeed =
      static_cast<BYTE>(ParseInt64Text(tbl.fieldText("is_limited_download_speed")));
  details.dwDownloadSpeedInKB =
      static_cast<DWORD>(ParseInt64Text(tbl.fieldText("download_speed_inkB")));
}

// Called once per row by exportlist::ReadRows, which appends one rollback entry per row.
void ReadRollbackRow(CppMySqlTable& tbl, UM_ROLLBACK_INFO& rollback) {
  rollback.strPlatformDesc = TextOf(tbl, "platform_desc");
  rollback.dwPlatformID = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("platform_id")));
}

// Called once per row of um_status. The time field goes through TimeOf, so a zero or missing
// systime gives an all-zero SYSTEMTIME.
void ReadStatusRow(CppMySqlTable& tbl, UM_STATUS_INFO& status) {
  status.strPlatformDesc = TextOf(tbl, "platform_desc");
  status.strUmType = TextOf(tbl, "um_type");
  status.strVersion = TextOf(tbl, "version");
  status.dwPlatformID = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("platform_id")));
  status.byServicePack = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("service_pack")));
  status.byObDownload = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("ob_download")));
  status.stSysTime = TimeOf(tbl, "systime");
  status.byPlatformDownload = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("platform_download")));
}

// Reads the selected sections; false (code 11 set) when one has no row.
bool ReadSections(CppMySqlDB* pHandle, const char* pszGuid, DWORD dwFlags, ALT_UM_DETAILS& details,
                  std::string& strQuery, DWORD* pdwError) {
  CppMySqlTable tbl;
  *pdwError = ERR_MIRELUND_NO_RECORD;
  // Sections are read in a fixed order: master, settings, rollback, status. The first section with
  // no row stops the read with NO_RECORD and leaves the earlier sections filled. Rollback and
  // status count as missing when they have no rows, so requesting an empty rollback list fails the
  // whole call.
  if (dwFlags & UM_DETAILS_MASTER) {
    if (!LoadSection(pHandle, "select * from um_master where guid=%Q ;", pszGuid, tbl, strQuery))
      return false;
    ReadMaster(tbl, pszGuid, details);
  }
  if (dwFlags & UM_DETAILS_SETTINGS) {
    if (!LoadSection(pHandle, "select * from um_settings where guid=%Q ;", pszGuid, tbl, strQuery))
      return false;
    ReadSettings(tbl, details);
  }
  if (dwFlags & UM_DETAILS_ROLLBACK) {
    if (!LoadSection(pHandle, "select * from um_rollback where guid=%Q ;", pszGuid, tbl, strQuery))
      return false;
    exportlist::ReadRows(tbl, details.vtUmRollback, ReadRollbackRow);
  }
  if (dwFlags & UM_DETAILS_STATUS) {
    if (!LoadSection(pHandle, "select * from um_status where guid=%Q ;", pszGuid, tbl, strQuery))
      return false;
    exportlist::ReadRows(tbl, details.vtUmStatus, ReadStatusRow);
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// All status rows of the guid are deleted before the vector is inserted row by row. An empty
// vector therefore clears the status. The time is stored as a 64-bit value, which TimeOf reads
// back.
void ReplaceStatus(CppMySqlDB* pHandle, const char* pszGuid, const ALT_UM_DETAILS& details,
                   std::string& strQuery) {
  strQuery = FormatSql("delete from um_status where guid=%Q;", pszGuid);
  ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
  for (const UM_STATUS_INFO& status : details.vtUmStatus) {
    strQuery = FormatSql(
        "insert into um_status (guid, platform_id, platform_desc, um_type, version, "
        "service_pack, ob_download, systime, platform_download ) values (%Q, %lu, %Q, %Q, %Q, "
        "%d, %d, %lld, %d);",
        pszGuid, status.dwPlatformID, status.strPlatformDesc.c_str(), status.strUmType.c_str(),
        status.strVersion.c_str(), status.byServicePack, status.byObDownload,
        ConvertSystemTimeToTime64(&status.stSysTime), status.byPlatformDownload);
    ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
  }
}

// A SELECT decides between UPDATE and INSERT, so the settings row is created the first time it is
// written.
void WriteSettings(CppMySqlDB* pHandle, const char* pszGuid, const ALT_UM_DETAILS& d,
                   std::string& strQuery) {
  strQuery = FormatSql("select * from um_settings where guid=%Q;", pszGuid);
  const bool bExists = pHandle->runQuery(strQuery.c_str()).numRows() > 0;
  if (bExists)
    strQuery = FormatSql(
        "update um_settings set auto_update=%d, backup=%d, del_reports=%d,del_rpts_after_days=%d, "
        "sp_download=%d, is_limited_download_speed=%d, download_speed_inkB=%lu where guid=%Q;",
        d.byAutoUpdate, d.byBackup, d.byDelReports, d.byDelRptsAfterDays, d.bySpDownload,
        d.byIsLimitedDownloadSpeed, d.dwDownloadSpeedInKB, pszGuid);
  else
    strQuery = FormatSql(
        "insert into um_settings (guid, auto_update, backup, del_reports, del_rpts_after_days, "
        "sp_download, is_limited_download_speed, download_speed_inkB ) values (%Q, %d, %d, %d, "
        "%d, %d, %d, %lu);",
        pszGuid, d.byAutoUpdate, d.byBackup, d.byDelReports, d.byDelRptsAfterDays, d.bySpDownload,
        d.byIsLimitedDownloadSpeed, d.dwDownloadSpeedInKB);
  ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
}

// Same delete-then-insert pattern as ReplaceStatus. The list stored afterwards is exactly
// details.vtUmRollback.
void ReplaceRollback(CppMySqlDB* pHandle, const char* pszGuid, const ALT_UM_DETAILS& details,
                     std::string& strQuery) {
  strQuery = FormatSql("delete from um_rollback where guid=%Q;", pszGuid);
  ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
  for (const UM_ROLLBACK_INFO& rollback : details.vtUmRollback) {
    strQuery = FormatSql(
        "insert into um_rollback (guid, platform_id, platform_desc ) values (%Q, %lu, %Q);",
        pszGuid, rollback.dwPlatformID, rollback.strPlatformDesc.c_str());
    ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
  }
}

// Writes the selected sections in one transaction. False (code 10 set, and
// nothing written) when the new name belongs to another update manager.
bool WriteSections(CppMySqlDB* pHandle, const char* pszGuid, DWORD dwFlags, const ALT_UM_DETAILS& d,
                   bool& bNameChanged, std::string& strQuery, DWORD* pdwError) {
  // Commit is only reached after every selected statement has run. An early return or an exception
  // leaves this scope without it.
  dbscope::CMySqlTransaction transaction(pHandle);
  if (dwFlags & UM_DETAILS_MASTER) {
    // The master update does no duplicate-name check. It marks bNameChanged even when the name and
    // url are unchanged, so the policies are refreshed anyway.
    strQuery = FormatSql(
        "update um_master set um_name=%Q, url=%Q, is_added_to_orv=%d,is_default_um=%d,"
        "is_assoc_client=%d where guid=%Q;",
        d.strUmName.c_str(), d.strUrl.c_str(), d.byIsAddedToOrv, d.byIsDefaultUm, d.byIsAssocClient,
        pszGuid);
    ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
    bNameChanged = true;
  }
  if (dwFlags & UM_DETAILS_NAME_URL) {
    // An empty name skips the duplicate check, so several update managers can be left with an
    // empty um_name.
    if (!d.strUmName.empty()) {
      strQuery = FormatSql("select * from um_master where guid!=%Q AND um_name=%Q;", pszGuid,
                           d.strUmName.c_str());
      DBLOG(DBLOG_DEBUG, "Query: %s.", strQuery.c_str());
      if (pHandle->runQuery(strQuery.c_str()).numRows() > 0) {
        DBLOG(DBLOG_ERROR, "duplicate... um name: %s OR url: %s.", d.strUmName.c_str(),
              d.strUrl.c_str());
        *pdwError = ERR_MIRELUND_DUPLICATE_RECORD;
        return false;
      }
    }
    // When both MASTER and NAME_URL are set, the master update at the top has already run inside
    // the same transaction before this check.
    strQuery = FormatSql("update um_master set um_name=%Q, url=%Q where guid=%Q;",
                         d.strUmName.c_str(), d.strUrl.c_str(), pszGuid);
    ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
    bNameChanged = true;
  }
  if (dwFlags & UM_DETAILS_STATUS) ReplaceStatus(pHandle, pszGuid, d, strQuery);
  if (dwFlags & UM_DETAILS_SETTINGS) WriteSettings(pHandle, pszGuid, d, strQuery);
  if (dwFlags & UM_DETAILS_ROLLBACK) ReplaceRollback(pHandle, pszGuid, d, strQuery);
  // strQuery is set before Commit, so a failure while committing is logged against "commit;" and
  // not the last statement.
  strQuery = "commit;";
  transaction.Commit();
  return true;
}

}  // namespace

// The export allocates the details, resolves the guid (the given one, or the default client's),
// reads the sections chosen by dwFlags and hands the object out. The caller must return it through
// DBFreeUpdateManagerDetails.
ORV_EXPORT bool WINAPI DBGetUpdateManagerDetails(const char* pszGuid, DWORD dwFlags,
                                                 ALT_UM_DETAILS** ppDetails, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppDetails},
                           exportentry::kOpening.NullError("Invalid parameter.")
                               .Preset()
                               .Missing("invalid parameter")))
      return false;
    *ppDetails = nullptr;
    dbscope::CMySqlHandle mysql;
    // The pooled handle is opened before the allocation, so an allocation failure still has a
    // handle whose scope cleans it up.
    if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
    std::unique_ptr<ALT_UM_DETAILS> pDetails(new (std::nothrow) ALT_UM_DETAILS());
    // An allocation failure is reported as ERR_MIRELUND_INVALID_PARAM, not as a separate memory
    // code.
    if (!pDetails) {
      DBLOG_AS(site, DBLOG_ERROR, "new ALT_UM_DETAILS failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    std::string strQuery;
    try {
      // Both a caller's guid and the default client's are normalised into this 40-char buffer, so
      // ReadSections always sees a bounded, terminated guid.
      char szGuid[40] = {};
      if (pszGuid != nullptr) {
        orvaltum::CopyGuid(szGuid, pszGuid);
      } else if (!GetDefaultClientGuid(mysql.get(), szGuid, strQuery)) {
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      DBLOG_AS(site, DBLOG_INFO, "szClientGuild: %s", szGuid);
      if (!ReadSections(mysql.get(), szGuid, dwFlags, *pDetails, strQuery, pdwError)) return false;
    } catch (const std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception: %s", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s", strQuery.c_str());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    // Ownership passes to *ppDetails only here, after every selected section was read.
    return exportlist::HandOut(site, pDetails, ppDetails, mysql, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBFreeUpdateManagerDetails(ALT_UM_DETAILS* pDetails) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr,
                   [&] { return exportlist::FreeResult(site, pDetails, "Invalid parameter."); });
}

// Writes the sections selected by dwFlags and then, if a name or url may have changed, pushes the
// new name and url to the policies.
ORV_EXPORT bool WINAPI DBSetUpdateManagerDetails(const char* pszGuid, DWORD dwFlags,
                                                 const ALT_UM_DETAILS* pDetails, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid, pDetails}, orvaltum::kOpening)) return false;
    bool bNameChanged = false;
    {
      // The inner braces end the database handle's scope before the policy update runs, so that
      // update does not overlap this handle.
      dbscope::CMySqlHandle mysql;
      if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
      std::string strQuery;
      try {
        if (!WriteSections(mysql.get(), pszGuid, dwFlags, *pDetails, bNameChanged, strQuery,
                           pdwError))
          return false;
      } catch (const std::exception& e) {
        // A thrown query leaves WriteSections before Commit; UpdateFailed sets the code and logs
        // the query.
        return orvaltum::UpdateFailed(site, e, strQuery, pdwError);
      }
    }
    // A policy update failure is only logged. The export still reports success, because the
    // database write has already been committed.
    if (bNameChanged) {
      // A one-entry list carries this update manager's guid with the caller's name and url. It is
      // built from pDetails, not read back from the database.
      std::vector<UM_BASIC_INFO> vtUmList(1);
      orvaltum::CopyGuid(vtUmList[0].szGuid, pszGuid);
      vtUmList[0].strUmName = pDetails->strUmName;
      vtUmList[0].strUrl = pDetails->strUrl;
      DWORD dwPolicyError = 0;
      if (!UpdateUMInfoListToPolicies(vtUmList, &dwPolicyError, 0))
        DBLOG_AS(site, DBLOG_ERROR, "UpdateUMInfoListToPolicies failed, Error:%lu.",
                 static_cast<unsigned long>(dwPolicyError));
    }
    return exportentry::Succeed(site, pdwError);
  });
}
