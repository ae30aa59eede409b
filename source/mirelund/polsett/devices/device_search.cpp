// DBGetDCSearchData (93): the names the device-list search boxes offer.
#include <cctype>
#include <string>
#include <vector>

#include "internal/internal.h"
#include "polsett/frame/section_call.h"
#include "shared/exportguard.h"
#include "shared/exportentry.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// The value every AuthenticationStatus placeholder of the authorised mode receives, so only
// authorised catalogue devices offer names.
constexpr int kAuthorised = 1;  // DcGlobalDevices.AuthenticationStatus

// The union merges computer, device and model names and the names of the device types in use into
// one column, dropping duplicates across them.
const char kGlobalNames[] =
    "select distinct ComputerName as name from DcGlobalDevices union select distinct DeviceName "
    "as name from DcGlobalDevices union select distinct ModelName as name from DcGlobalDevices "
    "union select DevTypeName as name from DcGlobalDevTypes where DevTypeId IN (select distinct "
    "DevTypeId from DcGlobalDevices);";
// The same over DcEnumDevices, without model names; type names still come from DcGlobalDevTypes.
const char kEnumeratedNames[] =
    "select distinct ComputerName as name from DcEnumDevices union select distinct DeviceName as "
    "name from DcEnumDevices union select DevTypeName as name from DcGlobalDevTypes where "
    "DevTypeId IN (select distinct DevTypeId from DcEnumDevices);";
// All three %s take the same rebuilt "(id,...)" list, so every part covers the same devices. An
// empty list never reaches this text because SearchStatement stops first.
const char kExceptionNames[] =
    "select distinct ComputerName as name from DcGlobalDevices where DeviceId IN %s union select "
    "distinct DeviceName as name from DcGlobalDevices where DeviceId IN %s union select "
    "DevTypeName as name from DcGlobalDevTypes where DevTypeId IN (select distinct DevTypeId from "
    "DcGlobalDevices where DeviceId IN %s);";
// Names of authorised devices outside the list. With no ids the list is "()", so no device is left
// out.
const char kAuthorisedNames[] =
    "select distinct ComputerName as name from DcGlobalDevices where DeviceId NOT IN %s AND "
    "AuthenticationStatus=%d union select distinct DeviceName as name from DcGlobalDevices where "
    "DeviceId NOT IN %s AND AuthenticationStatus=%d union select DevTypeName as name from "
    "DcGlobalDevTypes where DevTypeId IN (select distinct DevTypeId from DcGlobalDevices where "
    "DeviceId NOT IN %s  AND AuthenticationStatus=%d);";

// The caller's id list goes into the statement, so it is taken apart and
// rebuilt from its numbers: "(" id {"," id} ")" with decimal 16-bit ids
// and blanks around them, "()" or the empty text (both give "", no ids).
bool RebuildIdList(const std::string& strText, std::string& strList) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < strText.size() && std::isspace(static_cast<unsigned char>(strText[i]))) ++i;
  };
  strList.clear();
  skipBlanks();
  // Blank or empty text gives true with strList empty, meaning no ids.
  if (i == strText.size()) return true;
  // The list must open with "(", so text such as "3,7" gives false.
  if (strText[i++] != '(') return false;
  skipBlanks();
  // "()" with only blanks around it gives the empty list too.
  if (i < strText.size() && strText[i] == ')') {
    ++i;
    skipBlanks();
    return i == strText.size();
  }
  strList = "(";
  for (;;) {
    skipBlanks();
    unsigned long ulId = 0;
    const size_t nStart = i;
    // At most six digits are read per id, so ulId cannot overflow before the range check: "65536"
    // is read and then refused.
    while (i < strText.size() && std::isdigit(static_cast<unsigned char>(strText[i])) &&
           i - nStart < 6) {
      ulId = ulId * 10 + static_cast<unsigned long>(strText[i++] - '0');
    }
    // No digits, as in "(,3)", or a value above 0xFFFF fails the whole list.
    if (i == nStart || ulId > 0xFFFF) return false;
    // The number is rewritten from its value, so blanks and leading zeros drop: " ( 3 , 07 ) "
    // becomes "(3,7)".
    strList += std::to_string(ulId);
    skipBlanks();
    // Text ending before ")", as "(3,7", fails.
    if (i == strText.size()) return false;
    const char ch = strText[i++];
    if (ch == ')') break;
    if (ch != ',') return false;
    strList += ',';
  }
  strList += ')';
  skipBlanks();
  // Anything but blanks after ")" fails.
  return i == strText.size();
}

// The statement of a mode; empty when the mode collects nothing.
std::string SearchStatement(SectionCall& call, DWORD dwSearchFor, const std::string& strIds) {
  switch (dwSearchFor) {
    case SEARCH_FOR_GLOBAL_DEVICES:
      return kGlobalNames;
    case SEARCH_FOR_ENUMERATED_DEVICES:
      return kEnumeratedNames;
    case SEARCH_FOR_EXCEPTION_DEVICES:
      // The exception mode without ids gives an empty statement, so the export succeeds with an
      // empty vector.
      if (strIds.empty()) {
        call.Log(DBLOG_ERROR, "No device in exception, so break.");
        return {};
      }
      return call.Format(kExceptionNames, {strIds, strIds, strIds});
    case SEARCH_FOR_AUTHORISED_DEVICES: {
      const std::string strList = strIds.empty() ? "()" : strIds;
      return call.Format(kAuthorisedNames,
                         {strList, kAuthorised, strList, kAuthorised, strList, kAuthorised});
    }
    // An unknown mode collects nothing; the export still succeeds with the vector cleared.
    default:
      call.Log(DBLOG_INFO, "SEARCH_FOR_MODULE is not proper.");
      return {};
  }
}

// Names are appended in the order the rows come back, and a null name becomes "". A SQLite error
// logs the message and the statement, sets ERR_MIRELUND_INVALID_PARAM and returns false.
bool CollectNames(SectionCall& call, const std::string& strSql, std::vector<std::string>& vtNames) {
  try {
    CppSQLite3Table tbl = call.Db().loadTable(strSql.c_str());
    for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
      tbl.setRow(nRow);
      const char* pszName = tbl.fieldText("name");
      vtNames.emplace_back(pszName != nullptr ? pszName : "");
    }
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "Query failed (Error -> %s)", e.message());
    call.Log(DBLOG_ERROR, "Query(%s)", strSql.c_str());
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  return true;
}

}  // namespace

bool WINAPI DBGetDCSearchData(std::string strIdList, DWORD dwSearchFor,
                              std::vector<std::string>* pvtNames, DWORD* pdwError) {
  // The lines carry the name the management server knows the search by.
  const mirelund_log::Site site{"DBGetSearchData", DBLOG_SOURCE, __LINE__};
  return GuardedExport(__func__, pdwError, [&] {
    return polsett::RunReader(site, polsett::kOneLine, &g_RizUvuDB, pdwError, [&](SectionCall& call) {
      // A null pvtNames fails here, before anything else is read.
      if (!exportentry::Open(
              call.Site(), pdwError, {pvtNames},
              exportentry::kOpening.Entry(exportentry::kNoEntry).Joint().Missing("NULL parameter")))
        return false;
      std::string strIds;
      // Only these two modes read strIdList; the others ignore its text, even when malformed.
      const bool bUsesIds =
          dwSearchFor == SEARCH_FOR_EXCEPTION_DEVICES || dwSearchFor == SEARCH_FOR_AUTHORISED_DEVICES;
      // A bad list fails before the database is opened.
      if (bUsesIds && !RebuildIdList(strIdList, strIds)) {
        call.Log(DBLOG_ERROR, "Invalid device id list.");
        call.SetError(ERR_MIRELUND_INVALID_PARAM);
        return false;
      }
      if (!OpenDatabase(pdwError)) {
        call.Log(DBLOG_ERROR, "OpenDatabase failed.");
        call.SetError(ERR_MIRELUND_DB_OPEN);
        return false;
      }
      // The vector is cleared only after every check has passed, so on an earlier failure it keeps
      // the caller's contents.
      pvtNames->clear();
      const std::string strSql = SearchStatement(call, dwSearchFor, strIds);
      return strSql.empty() || CollectNames(call, strSql, *pvtNames);
    });
  });
}
