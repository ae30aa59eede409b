/*
 * Parses and formats comma-separated decimal id lists, gathers a list filter's paging, sort,
 * search and exclusion settings into ListRequest, and builds ORDER BY and size-bounded SQL
 * clauses. Parsing "( 1 , 2 )" gives 1 and 2, which DeviceIdList writes back as "(1,2)".
 */
#include "polsett/devices_request.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "polsett/devices_text.h"

namespace polsett::devices {

namespace {

void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

// One decimal id at p (blanks around it skipped); false without digits or
// past 32 bits.
bool ParseOneId(const char*& p, DWORD& dwId) {
  SkipBlanks(p);
  // A missing digit refuses the id, so an empty text, "1,,2" and "1," all fail.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  uint64_t ullValue = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    ullValue = ullValue * 10 + static_cast<unsigned>(*p++ - '0');
    // The check runs after every digit, so the value never exceeds UINT32_MAX before the next
    // multiply and the 64-bit arithmetic cannot overflow. "4294967296" fails at its tenth digit.
    if (ullValue > UINT32_MAX) return false;
  }
  SkipBlanks(p);
  dwId = static_cast<DWORD>(ullValue);
  return true;
}

}  // namespace

bool ParseDeviceIds(const char* pszText, std::vector<DWORD>& vtIds) {
  vtIds.clear();
  const char* p = pszText;
  SkipBlanks(p);
  const bool bParens = *p == '(';
  if (bParens) ++p;
  for (;;) {
    DWORD dwId = 0;
    if (!ParseOneId(p, dwId)) return false;
    vtIds.push_back(dwId);
    if (*p != ',') break;
    ++p;
  }
  if (bParens) {
    if (*p != ')') return false;
    ++p;
    SkipBlanks(p);
  }
  // Leftover text fails: "1,2)" without an opening parenthesis stops at ')'. On failure, vtIds
  // keeps the ids read so far.
  return *p == '\0';
}

std::string DeviceIdList(const std::vector<DWORD>& vtIds, bool bParens) {
  std::string strList = bParens ? "(" : "";
  for (size_t i = 0; i < vtIds.size(); ++i) {
    if (i > 0) strList += ',';
    strList += std::to_string(vtIds[i]);
  }
  if (bParens) strList += ')';
  return strList;
}

ListRequest::ListRequest(const DC_DEVICE_FILTER* pcFilter, bool bPolicyAware)
    : m_pcFilter(pcFilter), m_bFiltering(pcFilter != nullptr && pcFilter->bFilter != 0) {
  if (!m_bFiltering) return;
  m_dwPageNo = pcFilter->dwPageNo;
  m_dwPageSize = pcFilter->dwMaxRecordCount;
  // Only the value 2 sorts descending; any other value sorts ascending.
  m_bDescending = pcFilter->bySortOrder == 2;
  m_bySortColumn = pcFilter->bySortColumn;
  m_strSearch = FieldText(pcFilter->szSearchText);
  m_strComputerGuid = FieldText(pcFilter->szComputerGuid);
  if (!bPolicyAware) return;
  m_wPolicyId = pcFilter->wPolicyId;
  const std::string strExcluded = FieldText(pcFilter->szExcludeDeviceIds);
  // Exclusions are read only for a policy-aware list with a nonzero policy id and nonempty text.
  // Text that does not parse sets m_bValid to false.
  if (m_wPolicyId != 0 && !strExcluded.empty())
    m_bValid = ParseDeviceIds(strExcluded.c_str(), m_vtExcluded);
}

SqlValues ListRequest::SearchValues(size_t nCopies) const {
  return SqlValues(nCopies, SqlValue(m_strSearch));
}

std::string OrderClause(const char* pszColumn, bool bDescending) {
  return FormatSql(bDescending ? "order by %s %s desc" : "order by %s %s asc",
                   {pszColumn, "COLLATE NOCASE"});
}

std::string BoundedClause(SectionCall& call, size_t cbBuffer, const char* pszFailure,
                          const char* pszTemplate, const SqlValues& values) {
  std::string strClause = FormatSql(pszTemplate, values);
  // The clause must be shorter than cbBuffer to leave room for a terminator. With cbBuffer 256, a
  // 255-character clause passes, and a 256-character one is logged and replaced by kBlank.
  if (strClause.size() < cbBuffer) return strClause;
  call.Log(DBLOG_ERROR, "%s", pszFailure);
  return kBlank;
}

}  // namespace polsett::devices
