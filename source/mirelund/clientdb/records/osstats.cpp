// The OS versions whose client numbers changed: recorded by deletions and
// moves, handed out with their current numbers, forgotten once used.
#include "clientdb/records/osstats.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "clientdb/clientdb.h"
#include "clientdb/records/util.h"
#include "grppol/grppol.h"
#include "shared/exportguard.h"
#include "internal/internal.h"
#include "shared/textconv.h"
#include "shared/sqlformat.h"

namespace {

// The values of the IsUpdating column. 0 marks a version that is recorded and not yet handed out.
// 1 marks a version that DBGetOrvStatisticsData has handed out, and only such rows may be deleted
// by DBFreeOrvStatisticsData.
const int kRecorded = 0;
const int kHandedOut = 1;

// One row of the read: false for a row that has no version text that fits.
bool ReadStatRow(CppMySqlTable& tbl, ORV_STAT_OS_INFO& info) {
  // A null version text makes the caller skip the row, so the returned vector can be shorter than
  // the result.
  const char* pszVersion = tbl.fieldText("OsVersion");
  if (pszVersion == nullptr) {
    DBLOG(DBLOG_ERROR, "fieldIsNull(ORV_STAT_OS_INFO_COL_OS_VERSION) so continue...");
    return false;
  }
  // The text must leave room for its terminator. With a 32-byte field, a 31-character text is
  // copied and a 32-character one is refused.
  if (std::strlen(pszVersion) >= sizeof(info.OsVersion)) {
    DBLOG(DBLOG_ERROR, "StringCchCopyA failed so continue...");
    return false;
  }
  std::strcpy(info.OsVersion, pszVersion);
  const char* pszCount = tbl.fieldText("count");
  // A version with no live client finds no match in the LEFT JOIN, so its count is NULL. A null
  // text is read as 0.
  info.count = pszCount != nullptr ? static_cast<DWORD>(std::atoi(pszCount)) : 0;
  return true;
}

}  // namespace

// pdwError starts as ERR_MIRELUND_INVALID_PARAM, so the conversion and empty-text exits report
// that code without setting it themselves. The caller owns pHandle and its connection.
bool Int_DBAddOrvStatisticsData(const WCHAR* pcwszOsVersion, CppMySqlDB* pHandle, DWORD* pdwError) {
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  std::string strOsVersion;
  if (!ConvertWideCharToUTF8(pcwszOsVersion, strOsVersion)) {
    DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8 failed.");
    return false;
  }
  DBLOG(DBLOG_DEBUG, "OS is: %s", strOsVersion.c_str());
  // The empty check comes after conversion because it tests the UTF-8 text, not the wide one.
  if (strOsVersion.empty()) {
    DBLOG(DBLOG_ERROR, "0 >= strOsVersion.length(), so returning FALSE.");
    return false;
  }
  mirelund_sql::SqlText sql;
  const char* pszSql = "";
  try {
    pszSql = sql.Format("select * from orvStatOsInfo where OsVersion=%Q;", strOsVersion.c_str());
    CppMySqlTable tbl = pHandle->runQuery(pszSql);
    // An unknown version is inserted as recorded (0).
    if (tbl.numRows() == 0) {
      pszSql = sql.Format("insert into orvStatOsInfo (OsVersion, IsUpdating ) values (%Q, %d);",
                          strOsVersion.c_str(), kRecorded);
      pHandle->runStatement(pszSql);
    } else {
      DBLOG(DBLOG_DEBUG, "Already exist. OS: %s. Checking for flag IsUpdating...",
            strOsVersion.c_str());
      // Only the first row is read. A missing flag counts as 0.
      tbl.setRow(0);
      const char* pszFlag = tbl.fieldText("IsUpdating");
      // A version recorded and not yet handed out is a duplicate. A handed-out version is set back
      // to 0, so a later free of the list that contained it keeps this row, because that delete
      // only matches rows still at 1.
      if (static_cast<BYTE>(pszFlag != nullptr ? std::atoi(pszFlag) : 0) != kHandedOut) {
        DBLOG(DBLOG_WARN, "Already exist. so returning.");
        *pdwError = ERR_MIRELUND_DUPLICATE_RECORD;
        return false;
      }
      pszSql = sql.Format("Update orvStatOsInfo set IsUpdating=%d where OsVersion=%Q;", kRecorded,
                          strOsVersion.c_str());
      pHandle->runStatement(pszSql);
    }
  } catch (const mysqlpp::Exception& e) {
    // pszSql holds the last statement that was formatted, or the empty text if the first Format
    // threw. Every database failure here is reported as ERR_MIRELUND_INSERT.
    DBLOG(DBLOG_ERROR, "MySQL Exception: %s", e.what());
    DBLOG(DBLOG_ERROR, "Query: %s", pszSql);
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// The bodies of the exports, under the exports' own names so that their
// lines carry them; the exports run them inside GuardedExport.
bool WINAPI DBAddOrvStatisticsData(const WCHAR* pcwszOsVersion, DWORD* pdwError) {
  // site is taken outside the lambda so the entry and success logs name this export. The flow is
  // to check the pointer, take a pooled connection, record the version, and mark success.
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pcwszOsVersion}, clientdb::kOpening)) return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    if (!Int_DBAddOrvStatisticsData(pcwszOsVersion, handle.get(), pdwError)) return false;
    return exportentry::Succeed(site, pdwError);
  });
}

// The caller gets a vector allocated with new and must pass it to DBFreeOrvStatisticsData, which
// deletes it. *ppvtStats is set to null right after the checks, so any later failure leaves it
// null.
bool WINAPI DBGetOrvStatisticsData(std::vector<ORV_STAT_OS_INFO>** ppvtStats, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {ppvtStats},
            clientdb::kOpening.NullError("NULL == pdwError").Missing("invalid parameter")))
      return false;
    *ppvtStats = nullptr;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    std::unique_ptr<std::vector<ORV_STAT_OS_INFO>> stats(new std::vector<ORV_STAT_OS_INFO>());
    mirelund_sql::SqlText sql;
    const char* pszSql = "";
    try {
      // Every row is marked handed out before the read, so each version in the result is at 1. A
      // version recorded again after this call goes back to 0 and survives the free.
      pszSql = sql.Format("Update orvStatOsInfo set IsUpdating=%d", kHandedOut);
      handle.get()->runStatement(pszSql);
      // This yields each recorded version with the number of clients whose status lacks the
      // deleted bit. The LEFT JOIN keeps versions that have no such client.
      pszSql = sql.Format(
          "select count, tOrvStatInfo.OsVersion as OsVersion from (select OsVersion from "
          "orvStatOsInfo) as tOrvStatInfo LEFT JOIN (select count(*) as count, OsVersion from "
          "clientos, client_master where clientos.guid=client_master.guid AND "
          "client_master.client_status & %d != %d GROUP BY clientos.OsVersion) as tClientOs ON "
          "tOrvStatInfo.OsVersion= tClientOs.OsVersion;",
          kClientStatusDeleted, kClientStatusDeleted);
      CppMySqlTable tbl = handle.get()->runQuery(pszSql);
      // An empty table still returns true and hands over an empty vector, which must be freed too.
      // Returning before Succeed keeps ERR_MIRELUND_NO_RECORD in pdwError.
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *ppvtStats = stats.release();  // empty, and the caller's to free
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return true;
      }
      for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
        tbl.setRow(nRow);
        ORV_STAT_OS_INFO info = {};
        if (ReadStatRow(tbl, info)) stats->push_back(info);
      }
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception: %s", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s", pszSql);
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    *ppvtStats = stats.release();
    return exportentry::Succeed(site, pdwError);
  });
}

// A bDelete of 1 also forgets the listed versions that are still handed out. Any other value only
// frees the vector.
bool WINAPI DBFreeOrvStatisticsData(std::vector<ORV_STAT_OS_INFO>* pvtStats, BYTE bDelete,
                                    DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pvtStats},
            clientdb::kOpening.NullError("NULL == pdwError").Missing("invalid parameter")))
      return false;
    if (bDelete == 1) {
      dbscope::CMySqlHandle handle;
      if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
      std::vector<std::string> vtVersions;
      for (const ORV_STAT_OS_INFO& info : *pvtStats)
        vtVersions.push_back(FieldText(info.OsVersion, sizeof(info.OsVersion)));
      // An empty list forgets nothing: no statement is sent for it.
      const std::string strList = BuildQuotedListText(vtVersions);
      if (!strList.empty()) {
        mirelund_sql::SqlText sql;
        const char* pszSql =
            sql.Format("delete from orvStatOsInfo where OsVersion IN %s AND IsUpdating=%d;",
                       strList.c_str(), kHandedOut);
        try {
          handle.get()->runStatement(pszSql);
        } catch (const mysqlpp::Exception& e) {
          // A failed delete is only logged. The call still frees the vector and reports success.
          DBLOG_AS(site, DBLOG_ERROR, "Exception: %s", e.what());
          DBLOG_AS(site, DBLOG_ERROR, "%s", pszSql);
        }
      }
    }
    // The vector is deleted whether or not the delete statement ran.
    delete pvtStats;
    return exportentry::Succeed(site, pdwError);
  });
}
