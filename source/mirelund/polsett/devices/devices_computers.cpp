// The list by computer: one group a computer, with the devices filled for
// the computers the caller is looking at.
#include <platform/text.h>

#include "polsett/devices/devices_lists.h"
#include "polsett/devices/devices_rows.h"

namespace polsett::devices {

namespace {

// The limit BoundedClause gets for each clause built below.
constexpr size_t kClauseBytes = 2000;
// With a policy filter, only devices of this status are listed.
constexpr DWORD kAuthorised = 1;
// The column name is passed to the statements as a value.
constexpr char kGuidColumn[] = "ComputerGuid";

const FieldColumn kDeviceType[] = {POLSETT_FIELD(DC_COMPUTER_DEVICE_INFO, DevTypeName).LogNull()};

// The clauses one call builds from the filter.
struct ComputerClauses {
  // Every clause starts as kBlank and is handed to the statements even when unused.
  std::string strSearch = kBlank;
  std::string strStatus = kBlank;
  std::string strJoin = kBlank;
  std::string strOrder;  // of the groups (filtering only)

  // Joining word, [status clause,] search clause.
  mirelund_sql::SqlValues Values(const DeviceFamily& family) const {
    // Policy-aware families take the status clause between the joining word and the search,
    // matching their statements' placeholders.
    if (family.bPolicyAware) return {strJoin, strStatus, strSearch};
    return {strJoin, strSearch};
  }
};

ComputerClauses BuildClauses(SectionCall& call, const DeviceFamily& family,
                             const ListRequest& request) {
  ComputerClauses c;
  // Without filtering every clause stays blank and the order is empty.
  if (!request.Filtering()) return c;
  if (request.HasSearch())
    c.strSearch = BoundedClause(call, kClauseBytes, "StringCchCopy() Failed for search query.",
                                family.byComputer.pszSearchClause, request.SearchValues(3));
  if (request.PolicyId() != 0)
    c.strStatus = BoundedClause(
        call, kClauseBytes, "StringCchCopy() Failed for search szQuery.",
        IsSet(c.strSearch) ? "AuthenticationStatus=%d AND " : "AuthenticationStatus=%d ",
        {kAuthorised});
  // " where " is used only when at least one clause is set.
  if (IsSet(c.strSearch) || IsSet(c.strStatus)) c.strJoin = " where ";
  // Groups are sorted by ComputerName, descending only when the request asks for it.
  c.strOrder = OrderClause("ComputerName", request.Descending());
  return c;
}

// One computer's devices in one statement; their number is the total.
CppSQLite3Table LoadOneComputer(SectionCall& call, const ByComputerStatements& st,
                                const ListRequest& request, const ComputerClauses& c) {
  const std::string& strGuid = request.ComputerGuid();
  const bool bSearch = IsSet(c.strSearch);
  const bool bStatus = IsSet(c.strStatus);
  // One statement each for no clause, one clause or both. With a single clause, " where " leads,
  // then the GUID condition, then that clause.
  if (!bSearch && !bStatus) return call.Load(st.pszOneNoClause, {kGuidColumn, strGuid, c.strOrder});
  if (bSearch != bStatus)
    return call.Load(st.pszOneOneClause, {" where ", kGuidColumn, strGuid,
                                          bSearch ? c.strSearch : c.strStatus, c.strOrder});
  return call.Load(st.pszOneBothClauses,
                   {" where ", c.strStatus, kGuidColumn, strGuid, c.strSearch, c.strOrder});
}

// The groups of the request; the total set on the way.
CppSQLite3Table LoadGroups(SectionCall& call, const DeviceFamily& family,
                           const ListRequest& request, const ComputerClauses& c,
                           DC_COMPUTER_DEVICE_LIST& list, int& nGroupRows) {
  const ByComputerStatements& st = family.byComputer;
  // This count sets the total; the two one-computer paths below overwrite it.
  list.dwTotalCount = static_cast<DWORD>(call.Load(st.pszCountGroups, c.Values(family)).numRows());
  CppSQLite3Table groups;
  if (!request.Filtering()) {
    groups = call.Load(st.pszGroupsUnfiltered, {});
  } else if (request.HasComputer() && family.bOneComputerInTwo) {
    const std::string& strGuid = request.ComputerGuid();
    const bool bSearch = IsSet(c.strSearch);
    mirelund_sql::SqlValues values{kGuidColumn, strGuid};
    if (bSearch) values.emplace_back(c.strSearch);
    list.dwTotalCount = static_cast<DWORD>(
        call.Load(bSearch ? st.pszOneCountSearch : st.pszOneCount, values).numRows());
    groups = call.Load(bSearch ? st.pszOneGroupsSearch : st.pszOneGroups, values);
  } else if (request.HasComputer()) {
    // Otherwise one statement gives the computer's devices. Their number is the total, and only
    // the first row is read as the group.
    groups = LoadOneComputer(call, st, request, c);
    list.dwTotalCount = static_cast<DWORD>(groups.numRows());
    nGroupRows = groups.numRows() > 0 ? 1 : 0;  // the computer's group, once
    return groups;
  } else {
    mirelund_sql::SqlValues values = c.Values(family);
    values.emplace_back(c.strOrder);
    // Paging appends the offset and page size after the order.
    if (request.Paging()) values.insert(values.end(), {request.Offset(), request.PageSize()});
    groups = call.Load(request.Paging() ? st.pszGroupsPaged : st.pszGroupsAll, values);
  }
  nGroupRows = groups.numRows();
  return groups;
}

bool FillsGroup(const DeviceFamily& family, const ListRequest& request, int nIndex,
                const char* pszGuid) {
  // With a computer filter, only the group whose GUID matches it, ignoring case, is filled.
  if (request.Filtering() && request.HasComputer())
    return _stricmp(pszGuid, request.ComputerGuid().c_str()) == 0;
  // Otherwise every group is filled when the family asks for it or an unfiltering filter was
  // given; else only the first.
  if (family.bFillEveryGroup) return true;
  if (request.FilterGiven() && !request.Filtering()) return true;
  return nIndex == 0;
}

bool FillGroup(SectionCall& call, const DeviceFamily& family, const ListRequest& request,
               const ComputerClauses& c, DC_COMPUTER_DEVICES& group) {
  const ByComputerStatements& st = family.byComputer;
  const std::string strGuid = group.ComputerGuid;
  // A group's devices are always sorted by DeviceName ascending, whatever sort the request asks
  // for.
  const std::string strOrder = OrderClause("DeviceName", false);
  CppSQLite3Table devices;
  if (!request.Filtering()) {
    devices = call.Load(st.pszDevicesUnfiltered, {strGuid, strOrder});
  } else {
    // " AND " joins the search to the statement's own conditions only when a search is set.
    const std::string strJoin = IsSet(c.strSearch) ? " AND " : kBlank;
    // The policy statement also receives kAuthorised and the policy id.
    devices = request.PolicyId() != 0
                  ? call.Load(st.pszDevicesOfPolicy, {strGuid, kAuthorised, request.PolicyId(),
                                                      strJoin, c.strSearch, strOrder})
                  : call.Load(st.pszDevices, {strGuid, strJoin, c.strSearch, strOrder});
  }
  // A failed append stops the whole list.
  if (!AppendDevices(call, devices, family.pszTable, family.listedColumns, {kNoColumns, kNoColumns},
                     group.vtDevices))
    return false;
  // Each device's type name; a type DcGlobalDevTypes lacks fails the list
  // ("Invalid row index requested").
  for (DC_COMPUTER_DEVICE_INFO& device : group.vtDevices) {
    CppSQLite3Table type =
        call.Load("select * from DcGlobalDevTypes where DevTypeId=%d;", {device.DevTypeId});
    type.setRow(0);
    if (!SQLiteFieldReader(call, kTypesTable, type, kDeviceType).Read(&device)) return false;
  }
  return true;
}

}  // namespace

bool ListByComputer(SectionCall& call, const DeviceFamily& family, const ListRequest& request,
                    DC_COMPUTER_DEVICE_LIST& list) {
  const ComputerClauses c = BuildClauses(call, family, request);
  int nGroupRows = 0;
  CppSQLite3Table groups = LoadGroups(call, family, request, c, list, nGroupRows);
  // With no groups the list succeeds with its total set and no entries.
  if (nGroupRows == 0) return true;
  // One reader serves every group row; setRow moves it before each read.
  const SQLiteFieldReader groupReader(call, family.pszTable, groups, kComputerGroupColumns);
  for (int nRow = 0; nRow < nGroupRows; ++nRow) {
    groups.setRow(nRow);
    DC_COMPUTER_DEVICES group;
    // A failed read returns false; the groups pushed so far stay in the list.
    if (!groupReader.Read(&group)) return false;
    if (FillsGroup(family, request, nRow, group.ComputerGuid) &&
        !FillGroup(call, family, request, c, group))
      return false;
    // Every group is pushed, filled or not, so an unfilled group has an empty vtDevices.
    list.vtDevices.push_back(std::move(group));
  }
  return true;
}

}  // namespace polsett::devices
