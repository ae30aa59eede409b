// A caller's DC_DEVICE_FILTER as the device lists use it, and the clauses
// they build from it. The filter's texts come from outside: the search
// text only ever reaches a statement through "%q" inside a LIKE literal
// (its quotes doubled, its % and _ still wildcards), and the excluded ids
// only as the decimal list rebuilt from the parsed ids.
#ifndef MIRELUND_POLSETT_DEVICES_REQUEST_H
#define MIRELUND_POLSETT_DEVICES_REQUEST_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "polsett/devices/device_records.h"
#include "polsett/frame/id_list.h"
#include "polsett/frame/section_call.h"
#include "shared/sqlformat.h"

namespace polsett::devices {

// A clause that is absent: a single blank, as the statements expect.
constexpr char kBlank[] = " ";

class ListRequest {
 public:
  // bPolicyAware: the list honours wPolicyId (and the excluded ids); the
  // enumerated lists ignore both.
  ListRequest(const DC_DEVICE_FILTER* pcFilter, bool bPolicyAware);

  // False when the excluded ids are used and are not a list of ids.
  bool Valid() const { return m_bValid; }

  bool FilterGiven() const { return m_pcFilter != nullptr; }
  // A filter with bFilter non-zero.
  bool Filtering() const { return m_bFiltering; }
  // 0 when not filtering or not policy-aware.
  WORD PolicyId() const { return m_wPolicyId; }
  bool HasSearch() const { return !m_strSearch.empty(); }
  bool HasComputer() const { return !m_strComputerGuid.empty(); }
  const std::string& ComputerGuid() const { return m_strComputerGuid; }
  bool HasExcludedIds() const { return !m_vtExcluded.empty(); }
  const std::vector<DWORD>& ExcludedIds() const { return m_vtExcluded; }
  bool Descending() const { return m_bDescending; }
  BYTE SortColumn() const { return m_bySortColumn; }

  // dwPageNo and dwMaxRecordCount both above 0; offset and count of the
  // page, 32-bit unsigned.
  bool Paging() const { return m_dwPageNo > 0 && m_dwPageSize > 0; }
  DWORD Offset() const { return (m_dwPageNo - 1) * m_dwPageSize; }
  DWORD PageSize() const { return m_dwPageSize; }

  // The search text nCopies times, for the "%q" of the search patterns.
  mirelund_sql::SqlValues SearchValues(size_t nCopies) const;

 private:
  const DC_DEVICE_FILTER* m_pcFilter;
  bool m_bFiltering = false;
  bool m_bValid = true;
  WORD m_wPolicyId = 0;
  DWORD m_dwPageNo = 0;
  DWORD m_dwPageSize = 0;
  bool m_bDescending = false;
  BYTE m_bySortColumn = 0;
  std::string m_strSearch;
  std::string m_strComputerGuid;
  std::vector<DWORD> m_vtExcluded;
};

// "order by <column> COLLATE NOCASE asc|desc".
std::string OrderClause(const char* pszColumn, bool bDescending);

// A clause formatted into a buffer of cbBuffer bytes: when it does not fit
// (with its terminator), pszFailure is logged (level 1) and the clause is
// a blank.
std::string BoundedClause(SectionCall& call, size_t cbBuffer, const char* pszFailure,
                          const char* pszTemplate, const mirelund_sql::SqlValues& values);

// A clause other than the blank (the statements compare case-insensitively;
// a clause is never anything but a blank or a text of its own).
inline bool IsSet(const std::string& strClause) { return strClause != kBlank; }

}  // namespace polsett::devices

#endif
