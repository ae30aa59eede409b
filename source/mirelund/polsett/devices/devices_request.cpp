/*
 * Turns a caller's DC_DEVICE_FILTER into a ListRequest once, and formats the order and
 * size-bounded clauses that the list builders splice into their statements.
 */
#include "polsett/devices/devices_request.h"

#include <cstring>

#include "shared/fieldtext.h"

namespace polsett::devices {

ListRequest::ListRequest(const DC_DEVICE_FILTER* pcFilter, bool bPolicyAware)
    : m_pcFilter(pcFilter), m_bFiltering(pcFilter != nullptr && pcFilter->bFilter != 0) {
  // An absent filter, or one with bFilter at 0, keeps every default: page 0, no search, policy 0,
  // and valid.
  if (!m_bFiltering) return;
  m_dwPageNo = pcFilter->dwPageNo;
  m_dwPageSize = pcFilter->dwMaxRecordCount;
  // A sort order of 2 means descending; any other value sorts ascending.
  m_bDescending = pcFilter->bySortOrder == 2;
  m_bySortColumn = pcFilter->bySortColumn;
  m_strSearch = FieldText(pcFilter->szSearchText);
  m_strComputerGuid = FieldText(pcFilter->szComputerGuid);
  if (!bPolicyAware) return;
  m_wPolicyId = pcFilter->wPolicyId;
  const std::string strExcluded = FieldText(pcFilter->szExcludeDeviceIds);
  // The excluded ids are parsed only with a non-zero policy and a non-empty text, and a parse
  // failure makes Valid() false.
  if (m_wPolicyId != 0 && !strExcluded.empty())
    m_bValid = ParseIdList(strExcluded.c_str(), IdListForm::Parentheses, m_vtExcluded);
}

mirelund_sql::SqlValues ListRequest::SearchValues(size_t nCopies) const {
  return mirelund_sql::SqlValues(nCopies, mirelund_sql::SqlValue(m_strSearch));
}

std::string OrderClause(const char* pszColumn, bool bDescending) {
  return mirelund_sql::FormatSql(bDescending ? "order by %s %s desc" : "order by %s %s asc",
                                 {pszColumn, "COLLATE NOCASE"});
}

std::string BoundedClause(SectionCall& call, size_t cbBuffer, const char* pszFailure,
                          const char* pszTemplate, const mirelund_sql::SqlValues& values) {
  std::string strClause = mirelund_sql::FormatSql(pszTemplate, values);
  // Requiring a size below cbBuffer leaves room for the terminator. For example, a 1999-byte
  // clause fits a 2000-byte buffer, while a 2000-byte one becomes a blank.
  if (strClause.size() < cbBuffer) return strClause;
  call.Log(DBLOG_ERROR, "%s", pszFailure);
  return kBlank;
}

}  // namespace polsett::devices
