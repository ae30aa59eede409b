// The console's overview: clients counted by OS platform, the dashboard's
// twelve counts, the clients of a policy in a policy state, and the policy
// state of one client written.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb/groups/grouplist.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

namespace {

// The platform bits of the OS selector with their log line and platform.
struct PlatformBit {
  int nBit;
  const char* pszLog;
  int nPlatform;
};
// Bits 1, 2 and 4 map to platforms 0, 1 and 2; a selector of 5 counts Windows and Mac with two
// statements whose results are added.
constexpr PlatformBit kPlatformBits[] = {
    {1, "Counting for Windows.", 0}, {2, "Counting for Linux.", 1}, {4, "Counting for Mac.", 2}};

// The number of clients matching the selector, counted over the same
// joins with count(*) instead of fetching their rows.
DWORD CountByType(CppMySqlDB* pHandle, int nOsSelector, std::string& strSql) {
  mirelund_sql::SqlText sql;
  // A selector of zero or below counts every client not marked deleted (bit 8) in client_master
  // alone, without the joins; in a positive selector, bits other than 1, 2 and 4 count nothing.
  if (nOsSelector <= 0) {
    DBLOG(DBLOG_ERROR, "Counting for all OS.");
    strSql = sql.Format("select count(%s) from %s where %s & %d != %d", "guid", "client_master",
                        "client_status", 8, 8);
    return static_cast<DWORD>(pHandle->runScalar(strSql.c_str()));
  }
  DWORD dwCount = 0;
  for (const PlatformBit& bit : kPlatformBits) {
    if ((nOsSelector & bit.nBit) == 0) continue;
    DBLOG(DBLOG_ERROR, "%s", bit.pszLog);
    // strSql is the caller's string, so after a throw it still holds the statement that failed,
    // which DBGetClientRecordCountByType logs.
    strSql = sql.Format(
        "select count(*) from %s, %s, %s where (%s.%s & %d != %d ) AND (%s.%s = %s.%s AND %s.%s = "
        "%s.%s) AND (%s.%s = %d)",
        "client_master", "clientos", "clientav", "client_master", "client_status", 8, 8,
        "client_master", "guid", "clientos", "guid", "client_master", "guid", "clientav", "guid",
        "clientos", "OsPlatform", bit.nPlatform);
    // Each platform is counted by its own statement and the counts are summed, so a client joined
    // to several clientos rows can be counted more than once.
    dwCount += static_cast<DWORD>(pHandle->runScalar(strSql.c_str()));
  }
  return dwCount;
}

// The dashboard's counts share one join and one filter (the clients not
// deleted); each count is a condition on top of them, summed in one
// statement. The server's date is taken once, before it, so that every age
// band is measured from the same moment and no row calls the stored
// function.
constexpr char kSignatureFilter[] =
    "( client_master.client_type & 1 = 1) AND (client_master.client_type & 4 != 4) AND "
    "(clientav.InstallationStatus = 1)";

// One count: its index and its condition.
struct DashboardCount {
  // The slot in CLIENT_DASHBOARD_COUNTS::dwCount; slot 0 is the total and is filled separately.
  int nIndex;
  std::string strCondition;
};

// uDays days before the server's date, as a Unix time.
std::string DaysBack(const std::string& strNow, unsigned uDays) {
  mirelund_sql::SqlText sql;
  // strNow is quoted into the statement; with uDays 2, this is two days before the server's date,
  // as seconds since the epoch.
  return sql.Format("unix_timestamp(cast(%Q as datetime) + interval -%u day)", strNow.c_str(),
                    uDays);
}

// Signatures from uFrom days old (included) to uTo days old (excluded).
std::string AgeBand(const std::string& strNow, unsigned uFrom, unsigned uTo) {
  // A signature is in the band when it is at least uFrom and fewer than uTo days old; a band whose
  // uFrom is not below uTo counts nothing, such as the first band with uDays 5.
  return std::string(kSignatureFilter) + " AND (clientav.VdbDate <= " + DaysBack(strNow, uFrom) +
         " AND clientav.VdbDate > " + DaysBack(strNow, uTo) + ")";
}

std::vector<DashboardCount> DashboardCounts(const std::string& strNow, unsigned uDays) {
  // The first band starts at the threshold in days and ends at 3 days; with uDays 1 it spans
  // signatures 1 to 3 days old.
  const std::string strFirstBand = AgeBand(strNow, uDays, 3);
  // Indices 4 and 7 get the same band, so they always hold equal counts; index 3 counts signatures
  // newer than the threshold and 11 those 30 days old or more; the status bits 1, 2 and 32 are
  // counted regardless of signature.
  return {
      {2, "client_master.client_status & 1"},
      {5, "client_master.client_status & 2"},
      {1, "clientav.InstallationStatus = 2"},
      {3, std::string(kSignatureFilter) + " AND (clientav.VdbDate > " + DaysBack(strNow, uDays) + ")"},
      {7, strFirstBand},
      {4, strFirstBand},
      {8, AgeBand(strNow, 3, 7)},
      {9, AgeBand(strNow, 7, 15)},
      {10, AgeBand(strNow, 15, 30)},
      {11, std::string(kSignatureFilter) + " AND (clientav.VdbDate <= " + DaysBack(strNow, 30) + ")"},
      {6, "client_master.client_status & 32"},
  };
}

// count(*) (index 0), then one conditional sum a count.
std::string DashboardStatement(const std::vector<DashboardCount>& vtCounts) {
  // Column 0 is the total and column i+1 belongs to vtCounts[i], which is the order FillDashboard
  // reads them in.
  std::string strSql = "select count(*)";
  for (const DashboardCount& count : vtCounts)
    strSql += ", sum(CASE WHEN (" + count.strCondition + ") THEN 1 ELSE 0 END)";
  // Every count, the total included, covers only clients joined in all three tables and not marked
  // deleted.
  return strSql +
         " from client_master, clientav, clientos where (client_master.guid = clientav.guid AND "
         "client_master.guid = clientos.guid AND client_master.client_status & 8 != 8);";
}

// A column of the result as a count ("" and NULL, as a sum over no rows
// gives, are 0).
DWORD CountAt(CppMySqlTable& tbl, int nCol) {
  const char* pszText = tbl.getStringField(nCol, "");
  // strtol gives 0 for empty or non-numeric text; the value passes through int before it becomes a
  // DWORD.
  return static_cast<DWORD>(static_cast<int>(std::strtol(pszText, nullptr, 10)));
}

void StoreCount(CLIENT_DASHBOARD_COUNTS* pCounts, int nIndex, DWORD dwCount) {
  std::memcpy(&pCounts->dwCount[nIndex], &dwCount, sizeof(dwCount));
}

void FillDashboard(CppMySqlDB* pHandle, CLIENT_DASHBOARD_COUNTS* pCounts, unsigned uDays) {
  // Only row 0 of this result is read; its text, or "" when the field is NULL, becomes the base of
  // every band.
  CppMySqlTable now = pHandle->runQuery("select GetCurrentDateTime();");
  now.setRow(0);
  const std::vector<DashboardCount> vtCounts = DashboardCounts(now.getStringField(0, ""), uDays);
  const std::string strSql = DashboardStatement(vtCounts);
  DBLOG(DBLOG_DEBUG, "Dashboard counts (%s)", strSql.c_str());
  CppMySqlTable tbl = pHandle->runQuery(strSql.c_str());
  tbl.setRow(0);
  // Slot 0 takes the total; the other slots follow each count's own index, not its position in the
  // list.
  StoreCount(pCounts, 0, CountAt(tbl, 0));
  for (size_t i = 0; i < vtCounts.size(); ++i)
    StoreCount(pCounts, vtCounts[i].nIndex, CountAt(tbl, static_cast<int>(i + 1)));
}

std::string PolicyStatusQuery(WORD wPolicyId, BYTE bPolicyStatus) {
  mirelund_sql::SqlText sql;
  // Status 1 stands for policy states 1, 3 and 4 together; any other status is matched exactly.
  const char* pszStates =
      bPolicyStatus == 1
          ? "(client_master.policy_status = 1 OR client_master.policy_status = 4 OR "
            "client_master.policy_status = 3)"
          : sql.Format("client_master.policy_status = %d", static_cast<int>(bPolicyStatus));
  // Held as a std::string, whichever branch produced it, before query formats the full statement.
  const std::string strStates = pszStates;
  mirelund_sql::SqlText query;
  // Also joins groups and policy so each row carries its group and policy names; clients marked
  // deleted (bit 8) are left out.
  return query.Format(
      " select *, groups.GroupName,policy.PolicyName from client_master, clientav, clientos, "
      "groups, policy where client_master.GroupId IN (select GroupId from groups where PolicyId = "
      "%d) AND %s AND (client_master.client_status & %d)!= %d AND client_master.GroupId = "
      "groups.GroupId AND groups.PolicyId = policy.PolicyId AND client_master.guid = "
      "clientav.guid AND client_master.guid = clientos.guid ;",
      static_cast<int>(wPolicyId), strStates.c_str(), 8, 8);
}

}  // namespace

bool WINAPI DBGetClientRecordCountByType(int nOsSelector, DWORD* pdwCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pdwCount}, clientdb::kOpening)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    std::string strSql;
    try {
      *pdwCount = CountByType(handle.get(), nOsSelector, strSql);
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception:: %s)", e.what());
      // On a query exception *pdwCount is left unwritten and the error reports the last statement
      // built.
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "query : %s", strSql.c_str());
    }
    return exportentry::Succeed(site, pdwError, "Exit");
  });
}

bool WINAPI DBGetClientCountForDashbord(CLIENT_DASHBOARD_COUNTS* pCounts, DWORD dwThresholdHours,
                                        DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pCounts}, clientdb::kOpening)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      // The threshold is taken in whole days: 50 hours gives 2, and anything under 24 gives 0,
      // which makes count 3 the signatures newer than the current date and starts the first band
      // at 0 days.
      FillDashboard(handle.get(), pCounts, dwThresholdHours / 24);
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Exception (Error -> %s)",
                               e.what());
    }
    return exportentry::Succeed(site, pdwError, "Exit");
  });
}

bool WINAPI DBGetClientsForPolicyStatus(WORD wPolicyId, BYTE bPolicyStatus,
                                        CLIENTTABLEREC_EX** ppClients, DWORD* pdwCount,
                                        DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppClients, pdwCount}, clientdb::kOpening)) return false;
    *ppClients = nullptr;
    *pdwCount = 0;
    CMySqlHandle handle;
    // The outputs are cleared before the database opens, so a failed open leaves NULL and 0.
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_INFO, "OpenMySQLDatabase failed");
      return false;
    }
    DBLOG_AS(site, DBLOG_ERROR, "Parameters passed : Policy ID : %u, Policy status : %d",
             static_cast<unsigned>(wPolicyId), static_cast<int>(bPolicyStatus));
    const std::string strSql = PolicyStatusQuery(wPolicyId, bPolicyStatus);
    DWORD dwError = ERR_MIRELUND_SUCCESS;
    // ListRows runs the query and fills one CLIENTTABLEREC_EX per row through the callback, which
    // returns false when a row's client fields cannot be read.
    if (!clientdb::ListRows(
            site, handle.get(), strSql.c_str(), "new failed for CLIENTAGENTINFO.", ppClients,
            pdwCount, &dwError, [&](CppMySqlTable& tbl, CLIENTTABLEREC_EX& rec) {
              if (!GetDataFromTable(tbl, TABLE_ID_CLIENTS, &rec.ClientRec.AgentInfo)) {
                DBLOG_AS(site, DBLOG_ERROR, "GetDataFromTable for TABLE_ID_CLIENTS failed.");
                return false;
              }
              clientdb::ReadWideNames(tbl, rec.GroupName, rec.PolicyName);
              return true;
            })) {
      // An empty state is a result; the other failures report 1, as the
      // list's allocation does, or 9 for the database.
      if (dwError == ERR_MIRELUND_NO_RECORD) {
        *pdwError = ERR_MIRELUND_NO_RECORD;
        // The outputs stay NULL and 0 in this case.
        return true;
      }
      *pdwError = dwError == ERR_MIRELUND_QUERY ? ERR_MIRELUND_INVALID_PARAM : dwError;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBSetClientDataByColumn(const char* pszGuid, DWORD dwColumnType,
                                    const CLIENTTABLEREC* pRecord, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid, pRecord}, clientdb::kOpening)) return false;
    CMySqlHandle handle;
    if (!handle.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_INFO, "OpenMySQLDatabase failed");
      return false;
    }
    DBLOG_AS(site, DBLOG_INFO, "Parameters passed : Guid : %s, Column type : %lu", pszGuid,
             static_cast<unsigned long>(dwColumnType));
    // Only bit 1 of dwColumnType, the policy status, is handled; without it the call succeeds and
    // writes nothing.
    if ((dwColumnType & 1) == 0) return exportentry::Succeed(site, pdwError);
    DBLOG_AS(site, DBLOG_INFO, "Column type : PolicyStatus");
    try {
      mirelund_sql::SqlText sql;
      // The new status comes from pRecord->AgentInfo and the guid is quoted; an update that
      // matches no row still succeeds, and its return value is only logged.
      const char* pszSql =
          sql.Format(" update client_master set policy_status = %d where guid = %Q;",
                     static_cast<int>(pRecord->AgentInfo.policy_status), pszGuid);
      DBLOG_AS(site, DBLOG_DEBUG, "Query: %s", pszSql);
      DBLOG_AS(site, DBLOG_DEBUG, "iRet: %d", handle.get()->runStatement(pszSql));
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_INFO, "Exception : %s", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
