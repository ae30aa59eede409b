// The lists by name and by device type.
#include "polsett/devices/devices_lists.h"

#include "internal/internal.h"
#include "polsett/devices/devices_rows.h"

namespace polsett::devices {

namespace {

// The search clause must be shorter than 2000 bytes so that its terminator still fits; a longer
// one is logged by BoundedClause and replaced by a blank.
constexpr size_t kClauseBytes = 2000;
// This is the buffer GetDeviceColumn fills with the sort column's name.
constexpr size_t kColumnBytes = 260;
// This is the status value bound first in every status or policy statement, the "status 1" of
// ByNameStatements.
constexpr DWORD kAuthorised = 1;

// Only the type name is read into each DC_DEVTYPE_DEVICES group; the type id is read separately
// from the same row.
const FieldColumn kTypeGroup[] = {POLSETT_FIELD(DC_DEVTYPE_DEVICES, DevTypeName).LogNull()};

// The count: devices that match the status and the search, whatever the
// page and the exclusions.
DWORD CountByName(SectionCall& call, const ByNameStatements& st, const ListRequest& request) {
  // The search counts only when filtering, while PolicyId is already 0 unless the request is both
  // filtering and policy-aware. For example, policy 5 with search "ab" and two search patterns
  // gives the values {1, "ab", "ab"} and pszCountStatusSearch.
  const bool bSearch = request.Filtering() && request.HasSearch();
  const bool bStatus = request.PolicyId() != 0;
  mirelund_sql::SqlValues values;
  if (bStatus) values.emplace_back(kAuthorised);
  if (bSearch) {
    const mirelund_sql::SqlValues search = request.SearchValues(st.nSearchPatterns);
    values.insert(values.end(), search.begin(), search.end());
  }
  const char* pszCount = bStatus ? (bSearch ? st.pszCountStatusSearch : st.pszCountStatus)
                                 : (bSearch ? st.pszCountSearch : st.pszCountAll);
  // The total is the number of rows the count statement returns, not a value read from a column.
  return static_cast<DWORD>(call.Load(pszCount, values).numRows());
}

std::string ByNameOrder(SectionCall& call, const ListRequest& request) {
  char szColumn[kColumnBytes] = {};
  // If GetDeviceColumn fails, the order clause is a blank, and the list still loads without an
  // order.
  if (GetDeviceColumn(szColumn, request.SortColumn()))
    return OrderClause(szColumn, request.Descending());
  call.Log(DBLOG_ERROR, "GetDeviceColumn() Failed.");
  return kBlank;
}

CppSQLite3Table LoadFilteredByName(SectionCall& call, const ByNameStatements& st,
                                   const ListRequest& request) {
  const std::string strOrder = ByNameOrder(call, request);
  const std::string strSearch =
      request.HasSearch()
          ? BoundedClause(call, kClauseBytes, "StringCchCopy() Failed for search query.",
                          st.pszSearchClause, request.SearchValues(st.nSearchPatterns))
          : kBlank;
  const bool bPolicy = request.PolicyId() != 0;
  // The joining word is " AND " when a policy clause already precedes the search and " where "
  // when it does not. It is a blank when there is no search.
  const std::string strJoin = IsSet(strSearch) ? (bPolicy ? " AND " : " where ") : kBlank;
  const bool bPaging = request.Paging();
  mirelund_sql::SqlValues values;
  // Values are appended in the order the statements expect: status 1, then either the excluded ids
  // as text or the policy id.
  if (bPolicy) {
    values.emplace_back(kAuthorised);
    if (request.HasExcludedIds())
      values.emplace_back(IdListText(request.ExcludedIds(), bPaging));
    else
      values.emplace_back(request.PolicyId());
  }
  values.insert(values.end(), {strJoin, strSearch, strOrder});
  const char* pszList = nullptr;
  if (bPaging) {
    // For example, page 3 with a page size of 20 gives offset 40 and count 20.
    values.insert(values.end(), {request.Offset(), request.PageSize()});
    pszList =
        !bPolicy ? st.pszListPaged
                 : (request.HasExcludedIds() ? st.pszListPagedExcluded : st.pszListPagedExceptions);
  } else {
    // Without a page number and a page size both above 0, the whole matching list is loaded, and
    // this is logged at error level.
    call.Log(DBLOG_ERROR, "(0 >= pcFilter->dwPageNo) || (0 >= pcFilter->dwMaxRecordCount).");
    call.Log(DBLOG_ERROR, "so query for all records.");
    pszList = !bPolicy
                  ? st.pszListAll
                  : (request.HasExcludedIds() ? st.pszListAllExcluded : st.pszListAllExceptions);
  }
  return call.Load(pszList, values);
}

}  // namespace

bool ListByName(SectionCall& call, const DeviceFamily& family, const ListRequest& request,
                DC_GLOBAL_DEVICE_LIST& list) {
  const ByNameStatements& st = family.byName;
  list.dwTotalCount = CountByName(call, st, request);
  // An unfiltered request uses pszListUnfiltered with no values, while the count is still taken
  // through pszCountAll.
  CppSQLite3Table tbl = request.Filtering() ? LoadFilteredByName(call, st, request)
                                            : call.Load(st.pszListUnfiltered, {});
  return AppendDevices(call, tbl, family.pszTable, family.byNameColumns,
                       {kGlobalPlacedColumns, kGlobalTypeColumns}, list.vtDevices);
}

bool ListByType(SectionCall& call, const DeviceFamily& family, DC_DEVTYPE_DEVICE_LIST& list) {
  CppSQLite3Table types =
      call.Load("select * from DcGlobalDevTypes order by DevTypeName COLLATE NOCASE asc ;", {});
  // With no device types, the list stays empty and the call succeeds.
  if (types.numRows() == 0) return true;
  const SQLiteFieldReader typeReader(call, kTypesTable, types, kTypeGroup);
  for (int nRow = 0; nRow < types.numRows(); ++nRow) {
    types.setRow(nRow);
    DC_DEVTYPE_DEVICES group;
    if (!typeReader.Read(&group)) return false;
    // The type id is narrowed to a BYTE before it is bound to pszDevicesOfType.
    const BYTE byTypeId = static_cast<BYTE>(types.getIntField("DevTypeId"));
    CppSQLite3Table devices = call.Load(family.pszDevicesOfType, {byTypeId});
    // If a group's devices fail to append, the call returns false, and the groups pushed before it
    // stay in the list.
    if (!AppendDevices(call, devices, family.pszTable, family.listedColumns,
                       {kDevTypePlacedColumns, kNoColumns}, group.vtDevices))
      return false;
    // A group is added only after all of its devices have been appended.
    list.vtDevices.push_back(std::move(group));
  }
  return true;
}

}  // namespace polsett::devices
