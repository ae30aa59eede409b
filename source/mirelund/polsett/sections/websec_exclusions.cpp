// The two URL exclusion lists of the web security section on their own,
// for the settings front door's exclusion filters.
#include <string>
#include <vector>

#include "internal/internal.h"
#include "polsett/sections/websec_section.h"
#include "polsett/sections/websec_tables.h"

namespace {

using namespace polsett;
using namespace polsett::websec;

// The list's rows of the policy, when the table holds any rows at all; the
// table's row count is logged with pszCountLine. A URL longer than the
// field is cut (and the cut logged).
template <typename E>
bool ReadCountedList(SectionCall& call, const ListTable& list, const char* pszCountLine,
                     WORD wPolicyId, const FieldTable& columns, std::vector<E>& vtList) {
  const int nRows = IsTableExists(&call.Db(), call.ErrorCode(), list.pszName);
  call.Log(DBLOG_INFO, pszCountLine, nRows);
  if (nRows <= 0) return true;
  CppSQLite3Table tbl = call.Load(list.pszSelect, {wPolicyId});
  return ReadRows(call, list.pszName, tbl, columns, vtList,
                  [&](const CppSQLite3Table& row) { return SkipsRow(row, list); });
}

}  // namespace

BOOL GetWebSecurityExclusions(std::vector<std::string>* pvtBrowsPhishURLs, DWORD* pdwError,
                              WORD wPolicyId, BYTE byBrowsPhish, BYTE byWebCat,
                              std::vector<RESTRICTED_WEBSITES>* pvtWebCatExclusions) {
  return RunReader(DBLOG_HERE, kOneLine, pdwError, [&](SectionCall& call) {
    if (byBrowsPhish == 1 && !ReadCountedList(call, kBrowsPhishUrls,
                                              "Browsing and phishing exclusion url row count (%d).",
                                              wPolicyId, kUrlColumn, *pvtBrowsPhishURLs))
      return false;
    return byWebCat != 1 ||
           ReadCountedList(call, kWebCatUrls, "Web category exclusion row count (%d).", wPolicyId,
                           kSiteColumns, *pvtWebCatExclusions);
  });
}

BOOL SetWebSecurityExclusions(const std::vector<RESTRICTED_WEBSITES>* pvtWebCatExclusions,
                              const std::vector<std::string>* pvtBrowsPhishURLs, CppSQLite3DB* pDB,
                              WORD wPolicyId, BYTE byBrowsPhish, BYTE byWebCat, DWORD* pdwError) {
  return RunWriter(DBLOG_HERE, kOneLine, pDB, pdwError, [&](SectionCall& call) {
    if (byBrowsPhish == 1 && !WriteList(call, kBrowsPhishUrls.Tested(TableTest::RowCount),
                                        wPolicyId, kUrlColumn, *pvtBrowsPhishURLs))
      return false;
    return byWebCat != 1 || WriteList(call, kWebCatUrls.Tested(TableTest::RowCount), wPolicyId,
                                      kSiteColumns, *pvtWebCatExclusions);
  });
}
