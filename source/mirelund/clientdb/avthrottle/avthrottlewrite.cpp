// The throttle row of one client: read, written under the machine-wide
// mutex (made, or updated in place unless it was let through), and updated
// through a prepared statement.
#include <string>

#include "clientdb/avthrottle/avthrottle.h"
#include "clientdb/avthrottle/avthrottlelock.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

// The record's values, copied out of the packed record so that they can be
// bound and formatted where they are aligned.
struct ThrottleValues {
  // Each field is copied by value at construction. The copies stay valid for as long as the
  // ThrottleValues object lives.
  explicit ThrottleValues(const AVTHROTTLE_INFO& info)
      : wInstalled(info.is_avinstalled),
        wVisited(info.is_visited),
        llRequestTime(info.av_download_req_time) {}
  WORD wInstalled;
  WORD wVisited;
  long long llRequestTime;
};

// Updates the client's row through a prepared statement.
bool FormatAvThrottleData(const AVTHROTTLE_INFO* pInfo, const char* pszGuid, CppMySqlDB* pHandle) {
  try {
    mirelund_sql::SqlText sql;
    // The GUID is formatted into the text; only the three row values are bound to the
    // placeholders, in the order they appear.
    const char* pszSql = sql.Format(
        "update %s set is_avinstalled=?, is_visited=?, av_download_req_time =? where guid=%Q  ;",
        "avthrottle", pszGuid);
    DBLOG(DBLOG_INFO, "Updating Query=%s", pszSql);
    CppMySqlStatement statement(*pHandle);
    if (!PrepateStatement(&statement, pszSql)) {
      DBLOG(DBLOG_ERROR, "update PrepateStatement Failed.");
      return false;
    }
    // values must outlive BindAndExecute, which receives pointers to its fields. It stays in scope
    // until the function returns.
    const ThrottleValues values(*pInfo);
    DBLOG(DBLOG_INFO, "before BindAndExecute");
    // Each entry gives a size and a pointer: 2 bytes for each WORD flag and 8 bytes for the
    // request time.
    if (!BindAndExecute(&statement, {{2, &values.wInstalled, 0},
                                     {2, &values.wVisited, 0},
                                     {8, &values.llRequestTime, 0}})) {
      DBLOG(DBLOG_ERROR, "BindAndExecute Failed.");
      return false;
    }
    return true;
  } catch (const mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "(Error => %s).", e.what());
    return false;
  }
}

// The insert's work under the mutex; false with 1 for a row let through.
bool WriteUnderLock(CppMySqlDB* pHandle, const AVTHROTTLE_INFO& info, DWORD* pdwError) {
  // The length bound is one less than the size of the guid field.
  const std::string strGuid = FieldText(info.guid, sizeof(info.guid) - 1);
  const ThrottleValues values(info);
  mirelund_sql::SqlText sql;
  CppMySqlTable tbl =
      pHandle->runQuery(sql.Format("select * from avthrottle where guid = %Q;", strGuid.c_str()));
  // Only the first matching row is inspected. A row already let through is refused with code 1 and
  // left untouched; any other row is overwritten in place.
  if (tbl.numRows() > 0) {
    tbl.setRow(0);
    if (ParseInt64Text(tbl.fieldText("is_visited")) == 1) {
      DBLOG(DBLOG_ERROR, "Client (%s) already visited!!", strGuid.c_str());
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    pHandle->runStatement(sql.Format("update %s set %s=%d, %s=%d, %s=%lld where %s=%Q;",
                                     "avthrottle", "is_avinstalled", values.wInstalled,
                                     "is_visited", values.wVisited, "av_download_req_time",
                                     values.llRequestTime, "guid", strGuid.c_str()));
  } else {
    // The insert lists its values by position: guid, installed, visited, request time, then 0. It
    // therefore depends on the table's column order.
    pHandle->runStatement(sql.Format("insert into %s values(%Q, %d, %d, %lld, 0);", "avthrottle",
                                     strGuid.c_str(), values.wInstalled, values.wVisited,
                                     values.llRequestTime));
  }
  return true;
}

}  // namespace

bool WINAPI DBGetAVThrottelClientInfo(const char* pszGuid, AVTHROTTLE_INFO* pInfo,
                                      DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid, pInfo}, clientdb::kOpening)) return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText sql;
      CppMySqlTable tbl =
          handle.get()->runQuery(sql.Format("select * from avthrottle where guid=%Q  ;", pszGuid));
      // No row fails with code 11. A row that GetDataFromTable cannot convert fails with 9.
      if (tbl.numRows() == 0)
        return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                                 "No record exists...failed.");
      tbl.setRow(0);
      if (!GetDataFromTable(tbl, TABLE_ID_AVTHROTTLE, pInfo))
        return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "%s",
                                 "GetDataFromTable failed.");
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query on %s failed (Err -> %s)", "avthrottle", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBInsertAVThrottleRecord(AVTHROTTLE_INFO* pInfo, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pInfo}, clientdb::kOpening)) return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // The lock is taken after the database handle is opened. It is released when lock leaves scope
    // at the end of this lambda, after the read and the write have both run.
    clientdb::CAvThrottleLock lock;
    if (!lock.Acquire()) {
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    try {
      // WriteUnderLock sets code 1 itself for a row already let through. Only exceptions are
      // mapped to code 6, in the catch below.
      if (!WriteUnderLock(handle.get(), *pInfo, pdwError)) return false;
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Insert failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_INSERT;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBUpdateAVThrottleRecord(const char* pszGuid, AVTHROTTLE_INFO* pInfo, DWORD* pdwError) {
  // The site carries its own function name instead of __func__, and GuardedExport receives that
  // same name.
  const mirelund_log::Site site{"DBUpdateAvThrottleRecord", DBLOG_SOURCE, __LINE__};
  return GuardedExport(site.pszFunction, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid, pInfo}, clientdb::kOpening)) return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText sql;
      CppMySqlTable tbl = handle.get()->runQuery(
          sql.Format("select * from avthrottle where guid = %Q  ;", pszGuid));
      *pdwError = clientdb::kErrUpdate;
      DBLOG_AS(site, DBLOG_INFO, "iNumRows =%d", tbl.numRows());
      if (tbl.numRows() != 1) {
        DBLOG_AS(site, DBLOG_ERROR, "Multiple records exists. or No Record Found");
        return false;
      }
      if (!FormatAvThrottleData(pInfo, pszGuid, handle.get())) {
        DBLOG_AS(site, DBLOG_ERROR, "FormatAvThrottleData failed.");
        return false;
      }
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Update failed (Error -> %s)", e.what());
      *pdwError = clientdb::kErrUpdate;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
