// The schedule (um_scheduler) and the update history (um_updt_details) of
// an update manager.
#include <common/timeconv.h>

#include <exception>
#include <memory>
#include <new>

#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/sqlformat.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"
#include "orvaltum/util.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"

using mirelund_sql::FormatSql;
using orvaltum::TextOf;

namespace {

// Reads the column as a 64-bit count and converts it to SYSTEMTIME. The result starts zeroed, so
// any field the conversion does not set stays zero.
SYSTEMTIME TimeOf(CppMySqlTable& tbl, const char* pszColumn) {
  SYSTEMTIME st{};
  ConvertTime64ToSystemTime(ParseInt64Text(tbl.fieldText(pszColumn)), &st);  // no time: all zero
  return st;
}

// The reverse of TimeOf. It produces the 64-bit value written with %lld into from_systime and
// to_systime.
long long SecondsOf(const SYSTEMTIME& st) {
  return static_cast<long long>(ConvertSystemTimeToTime64(&st));
}

// Looks for a um_scheduler row of the GUID and returns the matching statement text: an update when
// a row exists, an insert otherwise. Only the named schedule members are written; the reserved
// bytes never reach the table. The lookup and the later write are separate statements, and
// strQuery holds the select so a failing lookup is logged with its text.
std::string ScheduleStatement(CppMySqlDB* pHandle, const char* pszGuid, const UM_SCHEDULER_INFO& s,
                              std::string& strQuery) {
  strQuery = FormatSql("select * from um_scheduler where guid=%Q;", pszGuid);
  const bool bExists = pHandle->runQuery(strQuery.c_str()).numRows() > 0;
  if (bExists)
    return FormatSql(
        "update um_scheduler set isDefault=%d, frequency=%d, IsRepeateUpdate=%d,repeateDay_hr=%d, "
        "weekDay=%d, start_hr=%d, start_min=%lu where guid=%Q;",
        s.byIsDefault, s.byFrequency, s.byIsRepeateUpdate, s.byRepeateDayHr, s.wWeekDay, s.wStartHr,
        s.wStartMin, pszGuid);
  return FormatSql(
      "insert into um_scheduler (guid, isDefault, frequency, IsRepeateUpdate, repeateDay_hr, "
      "weekDay, start_hr, start_min ) values (%Q, %d, %d, %d, %d, %d, %d, %lu);",
      pszGuid, s.byIsDefault, s.byFrequency, s.byIsRepeateUpdate, s.byRepeateDayHr, s.wWeekDay,
      s.wStartHr, s.wStartMin);
}

// Fills only the named members, so the reserved bytes keep whatever the buffer held; the caller
// value-initializes them to zero. The casts keep the low bits, so a stored frequency of 300 reads
// back as 44.
void ReadSchedule(CppMySqlTable& tbl, UM_SCHEDULER_INFO& s) {
  s.byIsDefault = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("isDefault")));
  s.byFrequency = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("frequency")));
  s.byRepeateDayHr = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("repeateDay_hr")));
  s.byIsRepeateUpdate = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("IsRepeateUpdate")));
  s.wWeekDay = static_cast<WORD>(ParseInt64Text(tbl.fieldText("weekDay")));
  s.wStartHr = static_cast<WORD>(ParseInt64Text(tbl.fieldText("start_hr")));
  s.wStartMin = static_cast<WORD>(ParseInt64Text(tbl.fieldText("start_min")));
}

// Replaces the whole update history of the GUID: first every row is deleted, then each element is
// inserted in vector order, all inside one MySQL transaction. An empty vector leaves the GUID with
// no history. An exception skips Commit and reaches the caller.
void ReplaceHistory(CppMySqlDB* pHandle, const char* pszGuid,
                    const std::vector<UM_UPDATE_DETAILS>& vtDetails, std::string& strQuery) {
  dbscope::CMySqlTransaction transaction(pHandle);
  strQuery = FormatSql("delete from um_updt_details where guid=%Q;", pszGuid);
  pHandle->runStatement(strQuery.c_str());
  for (const UM_UPDATE_DETAILS& d : vtDetails) {
    DBLOG(DBLOG_INFO,
          "itrUmStatus->dwPlatformID=(%lu) From version.(=%s) itrUmStatus->strToVersion.c_str(=%s)",
          static_cast<unsigned long>(d.dwPlatformID), d.strFromVersion.c_str(),
          d.strToVersion.c_str());
    strQuery = FormatSql(
        "insert into um_updt_details (guid, platform_id, platform_desc, um_type, from_version, "
        "from_systime, to_version, to_systime, platform_download ) values (%Q, %lu, %Q, %d, %Q, "
        "%lld, %Q, %lld, %d);",
        pszGuid, d.dwPlatformID, d.strPlatformDesc.c_str(), d.byUmType, d.strFromVersion.c_str(),
        SecondsOf(d.stFromSysTime), d.strToVersion.c_str(), SecondsOf(d.stToSysTime),
        d.byPlatformDownload);
    pHandle->runStatement(strQuery.c_str());
  }
  // strQuery names the commit, so if Commit throws, the caller logs "commit;" as the failing step
  // rather than the last insert.
  strQuery = "commit;";
  transaction.Commit();
}

// The integer columns are read through ParseInt64Text and narrowed by cast, so oversized stored
// values keep only their low bits.
void ReadHistoryRow(CppMySqlTable& tbl, UM_UPDATE_DETAILS& d) {
  d.dwPlatformID = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("platform_id")));
  d.strPlatformDesc = TextOf(tbl, "platform_desc");
  d.strFromVersion = TextOf(tbl, "from_version");
  d.strToVersion = TextOf(tbl, "to_version");
  d.byUmType = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("um_type")));
  d.stToSysTime = TimeOf(tbl, "to_systime");
  d.stFromSysTime = TimeOf(tbl, "from_systime");
  d.byPlatformDownload = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("platform_download")));
}

}  // namespace

ORV_EXPORT bool WINAPI DBSetUpdateManagerSchedulerSett(const char* pszGuid,
                                                       const UM_SCHEDULER_INFO* pSchedule,
                                                       DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  // The body runs inside RunExport, which is given the function name and pdwError. Every path
  // inside returns its own bool.
  return RunExport({__func__}, pdwError, [&] {
    // Both the GUID and the schedule must be non-null before any database work is done.
    if (!exportentry::Open(site, pdwError, {pszGuid, pSchedule}, orvaltum::kOpening)) return false;
    dbscope::CMySqlHandle mysql;
    if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
    std::string strQuery;
    try {
      const std::string strStatement =
          ScheduleStatement(mysql.get(), pszGuid, *pSchedule, strQuery);
      // The returned write statement replaces the select in strQuery before it runs, so a failure
      // is logged with the write's text.
      strQuery = strStatement;
      ORVALTUM_RUN_LOGGED(site, mysql.get(), strQuery);
    } catch (const std::exception& e) {
      return orvaltum::UpdateFailed(site, e, strQuery, pdwError);
    }
    return orvaltum::ReleaseAndSucceed(site, mysql, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBGetUpdateManagerSchedulerSett(const char* pszGuid,
                                                       UM_SCHEDULER_INFO** ppSchedule,
                                                       DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // Both out-pointer and GUID are checked before *ppSchedule is reset. This means a refused call
    // leaves the caller's pointer untouched.
    if (!exportentry::Open(site, pdwError, {ppSchedule, pszGuid},
                           exportentry::kOpening.NullError("Invalid parameter.")
                               .Preset()
                               .Missing("invalid parameter")))
      return false;
    *ppSchedule = nullptr;
    dbscope::CMySqlHandle mysql;
    if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
    // The nothrow allocation is value-initialized, so the reserved bytes are zero. An allocation
    // failure is reported as an invalid parameter.
    std::unique_ptr<UM_SCHEDULER_INFO> pSchedule(new (std::nothrow) UM_SCHEDULER_INFO());
    if (!pSchedule) {
      DBLOG_AS(site, DBLOG_ERROR, "new UM_SCHEDULER_INFO failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    try {
      const std::string strQuery = FormatSql("select * from um_scheduler where guid=%Q ;", pszGuid);
      DBLOG_AS(site, DBLOG_DEBUG, "Query: %s.", strQuery.c_str());
      CppMySqlTable tbl = mysql.get()->runQuery(strQuery.c_str());
      // With no schedule row the call returns 11. The unique_ptr frees the buffer on this and
      // every other early return.
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record exists...failed.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      ReadSchedule(tbl, *pSchedule);
    } catch (const std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportlist::HandOut(site, pSchedule, ppSchedule, mysql, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBFreeUpdateManagerSchedulerSett(UM_SCHEDULER_INFO* pSchedule) {
  const mirelund_log::Site site = DBLOG_HERE;
  // The null error pointer means a failed free reports no code, only the log message.
  return RunExport({__func__}, nullptr,
                   [&] { return exportlist::FreeResult(site, pSchedule, "Invalid parameter."); });
}

ORV_EXPORT bool WINAPI DBSetUMupdtDetails(const char* pszGuid,
                                          const std::vector<UM_UPDATE_DETAILS>* pvtDetails,
                                          DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // Both the GUID and the history vector must be non-null.
    if (!exportentry::Open(site, pdwError, {pszGuid, pvtDetails}, orvaltum::kOpening)) return false;
    dbscope::CMySqlHandle mysql;
    if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
    std::string strQuery;
    try {
      // Any exception from the delete, the inserts or the commit ends up here with strQuery naming
      // the failing step.
      ReplaceHistory(mysql.get(), pszGuid, *pvtDetails, strQuery);
    } catch (const std::exception& e) {
      return orvaltum::UpdateFailed(site, e, strQuery, pdwError);
    }
    return orvaltum::ReleaseAndSucceed(site, mysql, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBGetUpdtInfoList(const char* pszGuid,
                                         std::vector<UM_UPDATE_DETAILS>** ppvtDetails,
                                         DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // A missing GUID is refused like a missing pdwError: no code.
    if (!exportentry::Open(
            site, pdwError, {pszGuid},
            exportentry::kOpening.Joint().Missing("NULL == pdwError.", exportentry::kKeepError)) ||
        !exportentry::Open(site, pdwError, {ppvtDetails},
                           exportentry::kOpening.Entry(exportentry::kNoEntry)
                               .Preset()
                               .Missing("invalid parameter")))
      return false;
    *ppvtDetails = nullptr;
    // The MySQL handle is opened only after both pointers passed and *ppvtDetails was reset.
    dbscope::CMySqlHandle mysql;
    if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
    std::string strQuery;
    std::unique_ptr<std::vector<UM_UPDATE_DETAILS>> pvtList;
    try {
      strQuery = FormatSql("select * from um_updt_details where guid=%Q ;", pszGuid);
      CppMySqlTable tbl = mysql.get()->runQuery(strQuery.c_str());
      // An empty history is a failure with code 11, checked before the vector is allocated.
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record exists...failed.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      // The allocation sits inside the try, and its failure is reported as an invalid parameter,
      // not a query error.
      pvtList.reset(new (std::nothrow) std::vector<UM_UPDATE_DETAILS>());
      if (!pvtList) {
        DBLOG_AS(site, DBLOG_ERROR, "new vector<UM_UPDATE_DETAILS> failed.");
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
      // Each row of the result becomes one element through ReadHistoryRow, in the order MySQL
      // returned the rows.
      exportlist::ReadRows(tbl, *pvtList, ReadHistoryRow);
    } catch (const std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s", strQuery.c_str());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportlist::HandOut(site, pvtList, ppvtDetails, mysql, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBFreeUMupdtInfoList(std::vector<UM_UPDATE_DETAILS>* pvtDetails) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    // As with the schedule free, a null pointer is refused without an error code.
    return exportlist::FreeResult(site, pvtDetails, "NULL parameter(s) found.");
  });
}
