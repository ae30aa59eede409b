/*
 * Turns a ClientQuery into the SQL that selects matching clients. ConditionText picks a condition
 * text by condition code, reading the value behind pValue at the query's width or as a fixed type.
 * BuildClientQuery then wraps that text in the client_master, clientav and clientos join, and adds
 * the not-deleted filter unless the status asked for includes bit 8. Date bounds pass through
 * DateBound and names through UpperNameUtf8, so either one can refuse the query and log why.
 * PassesModuleStatus is a separate row filter over six bit and state pairs, not part of the
 * statement.
 */
#include "clientdb/records/conditions.h"

#include <common/timeconv.h>
#include <platform/text.h>

#include <cstring>

#include "clientdb/clientdb.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace clientdb {
namespace {

// Names must be shorter than this: UpperNameUtf8 refuses 260 UTF-16 units or more, so 259 is the
// longest name it accepts.
constexpr size_t kNameChars = 260;

// Indexed by wDayOfWeek with 0 as Sunday; DateBound checks the index first, since these seven
// entries are all there are.
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// A bound of the date window logged with its day name and taken in whole
// minutes; false for a day of week outside 0-6.
bool DateBound(const mirelund_log::Site& site, const char* pszLabel, const SYSTEMTIME& st,
               unsigned long long* pullSeconds) {
  if (st.wDayOfWeek > 6) {
    DBLOG_AS(site, DBLOG_ERROR, "Invalid day of week (%u) in %s.", st.wDayOfWeek, pszLabel);
    return false;
  }
  DBLOG_AS(site, DBLOG_INFO, "%s (%s %u/%u/%u  %u:%u)", pszLabel, kDayNames[st.wDayOfWeek],
           st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
  *pullSeconds = static_cast<unsigned long long>(ConvertSystemTimeToTime64WithoutSeconds(&st));
  return true;
}

bool VdbDateCondition(const mirelund_log::Site& site, const void* pValue, std::string& strText) {
  // The range is copied out of the caller's bytes rather than read in place, so pValue needs no
  // particular alignment.
  VDB_DATE_RANGE range;
  std::memcpy(&range, pValue, sizeof(range));
  unsigned long long ullStart = 0;
  if (!DateBound(site, "StartDate", range.stStart, &ullStart)) return false;
  mirelund_sql::SqlText text;
  // Without an end bound (bEndUsed anything but 1), the condition keeps installed clients whose
  // signature date is before the start bound.
  if (range.bEndUsed != 1) {
    strText = text.Format("%s.%s < %llu and %s.%s = %d", "clientav", "VdbDate", ullStart,
                          "clientav", "InstallationStatus", 1);
    return true;
  }
  unsigned long long ullEnd = 0;
  // With an end bound, the end value is the lower limit (included) and the start value the upper
  // limit (excluded); both bounds must pass the day-of-week check.
  if (!DateBound(site, "EndDate", range.stEnd, &ullEnd)) return false;
  strText =
      text.Format("%s.%s >= %llu and %s.%s < %llu and %s.%s = %d", "clientav", "VdbDate", ullEnd,
                  "clientav", "VdbDate", ullStart, "clientav", "InstallationStatus", 1);
  return true;
}

bool DomainCondition(const mirelund_log::Site& site, const void* pValue, std::string& strText) {
  std::string strDomain;
  // Domain names are matched upper-cased, so the text is converted before quoting; a null,
  // over-long or unconvertible name fails the whole query.
  if (!UpperNameUtf8(static_cast<const WCHAR*>(pValue), strDomain)) {
    DBLOG_AS(site, DBLOG_ERROR, "Invalid domain name.");
    return false;
  }
  mirelund_sql::SqlText text;
  strText = text.Format("%s.%s=%Q ", "client_master", "domain_name", strDomain.c_str());
  return true;
}

// "0 = t.c & v" (no bit of the value set) with the flag 1, else "t.c & v".
std::string BitsCondition(const char* pszColumn, DWORD dwValue, BYTE bFlag) {
  mirelund_sql::SqlText text;
  // Example: client_type, value 6, flag 0 gives client_master.client_type & 6, true when bit 2 or
  // bit 4 is set; flag 1 gives 0 = client_master.client_type & 6, true when neither is set.
  return text.Format(bFlag == 1 ? "0 = %s.%s & %u" : "%s.%s & %u", "client_master", pszColumn,
                     dwValue);
}

// The condition text alone; false when it cannot be built.
bool ConditionText(const mirelund_log::Site& site, const ClientQuery& q, std::string& strText) {
  mirelund_sql::SqlText text;
  // Read once at the query's width for every case, even the cases below that read pValue as
  // another type.
  const DWORD dwValue = ReadConditionValue(q.pValue, q.nValueWidth);
  switch (q.bCondition) {
    case CLIENT_QUERY_CONDITION_DOMAIN_NAME:
      return DomainCondition(site, q.pValue, strText);
    case CLIENT_QUERY_CONDITION_CLIENT_STATUS:
      // Status 0 without flag 1 means none of bits 1, 2 and 32 is set; in SQL & binds tighter than
      // !=, so each term is a single bit test.
      if (q.bFlag != 1 && dwValue == 0)
        strText = text.Format("(%s.%s & %d != %d) AND (%s.%s & %d != %d) AND (%s.%s & %d != %d)",
                              "client_master", "client_status", 1, 1, "client_master",
                              "client_status", 2, 2, "client_master", "client_status", 32, 32);
      else
        strText = BitsCondition("client_status", dwValue, q.bFlag);
      return true;
    case CLIENT_QUERY_CONDITION_CLIENT_TYPE:
      strText = BitsCondition("client_type", dwValue, q.bFlag);
      return true;
    case CLIENT_QUERY_CONDITION_GROUP_ID:
      strText = text.Format("%s.%s = %u", "client_master", "GroupId", dwValue);
      return true;
    case CLIENT_QUERY_CONDITION_VDB_DATE:
      return VdbDateCondition(site, q.pValue, strText);
    case CLIENT_QUERY_CONDITION_IP_ADDRESS:
      strText = text.Format("%s.%s = %u", "client_master", "ip_address", dwValue);
      return true;
    case CLIENT_QUERY_CONDITION_INSTALLATION_STATUS:
      DBLOG_AS(site, DBLOG_ERROR, "case CLIENT_QUERY_CONDITION_INSTALLATION_STATUS");
      strText = text.Format("%s.%s = %u", "clientav", "InstallationStatus", dwValue);
      return true;
    case CLIENT_QUERY_CONDITION_MODULE_STATUS:
      DBLOG_AS(site, DBLOG_ERROR, "case CLIENT_QUERY_CONDITION_MODULE_STATUS");
      // The value is not used here: the condition only keeps installed clients (InstallationStatus
      // 1).
      strText = text.Format("%s.%s = %u", "clientav", "InstallationStatus", 1u);
      return true;
    case CLIENT_QUERY_CONDITION_ROAMING_CLIENT: {
      DWORD dwBits = 0;  // always a DWORD, whatever the width says
      std::memcpy(&dwBits, q.pValue, sizeof(dwBits));
      // True only when every bit of the value is set: for 3, both bit 1 and bit 2 must be set.
      strText = text.Format("(%s.%s & %u) = %u", "client_master", "roaming_client", dwBits, dwBits);
      return true;
    }
    case CLIENT_QUERY_CONDITION_MODULE_STATUS_EX:
      DBLOG_AS(site, DBLOG_ERROR, "case CLIENT_QUERY_CONDITION_MODULE_STATUS_EX");
      // Flag 1 keeps installed clients missing at least one bit of the value in ModuleStatus; any
      // other flag keeps those that have all of them.
      strText = text.Format(q.bFlag == 1 ? "(%s.%s = %u) AND ((%s.%s & %u) != %u)"
                                         : "(%s.%s = %u) AND ((%s.%s & %u) = %u)",
                            "clientav", "InstallationStatus", 1u, "clientav", "ModuleStatus",
                            dwValue, dwValue);
      return true;
    case CLIENT_QUERY_CONDITION_CHANGE_POLICY: {
      DBLOG_AS(site, DBLOG_DEBUG, "case CLIENT_QUERY_CONDITION_CHANGE_POLICY");
      WORD wPolicyId = 0;
      // The policy id is read as a WORD whatever the width says; the clients kept are in a group
      // that uses the policy and have client_status bit 4 clear.
      std::memcpy(&wPolicyId, q.pValue, sizeof(wPolicyId));
      strText = text.Format("%s.%s IN (select %s from %s where %s=%d) AND %s.%s & %d !=%d",
                            "client_master", "GroupId", "GroupId", "groups", "PolicyId",
                            static_cast<int>(wPolicyId), "client_master", "client_status", 4, 4);
      return true;
    }
    default:
      DBLOG_AS(site, DBLOG_ERROR, "Invalid Query Condition.");
      return false;
  }
}

}  // namespace

DWORD ReadConditionValue(const void* pValue, int nValueWidth) {
  // Width 1 reads a byte, 2 a WORD, and any other width, including 0 or a negative one, four
  // bytes; memcpy keeps unaligned pointers readable.
  if (nValueWidth == 1) return *static_cast<const BYTE*>(pValue);
  if (nValueWidth == 2) {
    WORD w = 0;
    std::memcpy(&w, pValue, sizeof(w));
    return w;
  }
  DWORD dw = 0;
  std::memcpy(&dw, pValue, sizeof(dw));
  return dw;
}

bool BuildClientQuery(const mirelund_log::Site& site, const ClientQuery& query,
                      std::string& strSql) {
  std::string strCondition;
  if (!ConditionText(site, query, strCondition)) return false;
  mirelund_sql::SqlText sql;
  // Only a client-status query with bit 8 in its value skips the not-deleted filter, so deleted
  // clients can be asked for; value 9 with flag 0 lists clients with bit 1 or bit 8 set.
  const bool bAsksForDeleted = query.bCondition == CLIENT_QUERY_CONDITION_CLIENT_STATUS &&
                               (ReadConditionValue(query.pValue, query.nValueWidth) & 8) != 0;
  if (bAsksForDeleted)
    strSql = sql.Format(
        "select * from client_master, clientav, clientos where (%s) AND client_master.guid = "
        "clientav.guid and client_master.guid = clientos.guid;",
        strCondition.c_str());
  else if (query.bCondition == CLIENT_QUERY_CONDITION_CHANGE_POLICY)
    strSql = sql.Format(
        "select *, (client_status & %d) as order_status from client_master, clientav, clientos "
        "where (%s AND client_master.client_status & %d != %d) AND client_master.guid = "
        "clientav.guid and client_master.guid = clientos.guid order by order_status desc;",
        1, strCondition.c_str(), 8, 8);
  else
    strSql = sql.Format(
        "select * from client_master, clientav, clientos where (%s AND "
        "client_master.client_status & %d != %d) AND client_master.guid = clientav.guid and "
        "client_master.guid = clientos.guid;",
        strCondition.c_str(), 8, 8);
  return true;
}

bool PassesModuleStatus(DWORD dwFilter, DWORD dwModuleStatus, bool* pbKnown) {
  // Even filters pass when their bit is set and odd ones when it is clear: filter 2 passes a
  // status that has bit 64, filter 3 one that lacks it.
  static const DWORD kBits[] = {1, 1, 64, 64, 1024, 1024};
  *pbKnown = dwFilter <= MODULE_STATUS_FOR_BIT1024_CLEAR;
  if (!*pbKnown) return false;
  const bool bSet = (dwModuleStatus & kBits[dwFilter]) != 0;
  return (dwFilter % 2 == 0) ? bSet : !bSet;
}

bool UpperNameUtf8(const WCHAR* pcwszName, std::string& strOut) {
  if (pcwszName == nullptr) return false;
  // Copied so it can be upper-cased in place; the length is counted in UTF-16 units before
  // conversion.
  std::u16string wstrName(pcwszName);
  if (wstrName.size() >= kNameChars) return false;
  for (char16_t& c : wstrName) c = plat::ToUpper(c);
  return plat::TryToUtf8(wstrName, strOut);
}

}  // namespace clientdb
