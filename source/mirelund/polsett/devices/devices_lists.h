// The three device lists (by name, by device type, by computer), built by
// one code for both device tables: the catalogue DcGlobalDevices and the
// enumerated devices DcEnumDevices. A family names its statements and
// columns and says where it differs: the catalogue honours a policy (only
// authorised devices, without the policy's exceptions or the caller's
// excluded ids), the enumerated devices ignore it; the catalogue's list by
// computer fills the first group only (or the asked-for computer's), the
// enumerated one every group; for one computer the catalogue lists its
// devices in one statement, the enumerated devices count and group in two.
//
// The builders run inside the caller's frame (devices_frame.h) on the
// process-wide connection: a CppSQLite3Exception leaves the list with what
// was appended before it.
#ifndef MIRELUND_POLSETT_DEVICES_LISTS_H
#define MIRELUND_POLSETT_DEVICES_LISTS_H

#include <cstddef>

#include "polsett/frame/columns.h"
#include "polsett/devices/device_records.h"
#include "polsett/devices/devices_request.h"
#include "polsett/frame/section_call.h"

namespace polsett::devices {

struct ByNameStatements {
  size_t nSearchPatterns;            // "%q" of the search patterns below
  const char* pszCountAll;           // no values
  const char* pszCountSearch;        // the search text
  const char* pszCountStatus;        // status 1 (policy-aware families)
  const char* pszCountStatusSearch;  // status 1, the search text
  const char* pszListUnfiltered;     // no values
  const char* pszSearchClause;       // the search text
  // Joining word, search clause, order clause [, offset, count].
  const char* pszListPaged;
  const char* pszListAll;
  // Status 1, the excluded ids, joining word, search, order [, offset, count].
  const char* pszListPagedExcluded;
  const char* pszListAllExcluded;
  // Status 1, the policy, joining word, search, order [, offset, count].
  const char* pszListPagedExceptions;
  const char* pszListAllExceptions;
};

struct ByComputerStatements {
  const char* pszSearchClause;  // the search text
  // Joining word, [status clause,] search clause.
  const char* pszCountGroups;
  const char* pszGroupsUnfiltered;  // no values
  // Joining word, [status clause,] search clause, order clause [, offset, count].
  const char* pszGroupsPaged;
  const char* pszGroupsAll;
  // One computer in one statement (its devices): "ComputerGuid", the GUID
  // and the order clause, with no clause, one clause or both.
  const char* pszOneNoClause;
  const char* pszOneOneClause;
  const char* pszOneBothClauses;
  // One computer in two (the count, then the groups): "ComputerGuid", the
  // GUID [, search clause].
  const char* pszOneCount;
  const char* pszOneCountSearch;
  const char* pszOneGroups;
  const char* pszOneGroupsSearch;
  // A group's devices: GUID, joining word, search, order (filtering);
  // GUID, status 1, policy, joining word, search, order (a policy); GUID,
  // order (not filtering).
  const char* pszDevices;
  const char* pszDevicesOfPolicy;
  const char* pszDevicesUnfiltered;
};

struct DeviceFamily {
  const char* pszTable;
  bool bPolicyAware;
  bool bFillEveryGroup;
  bool bOneComputerInTwo;
  FieldTable byNameColumns;  // the DC_DEVICE_INFO part of the list by name
  FieldTable listedColumns;  // of the lists by type and by computer
  ByNameStatements byName;
  const char* pszDevicesOfType;  // the type id
  ByComputerStatements byComputer;
};

extern const DeviceFamily kCatalogue;
extern const DeviceFamily kEnumerated;

bool ListByName(SectionCall& call, const DeviceFamily& family, const ListRequest& request,
                DC_GLOBAL_DEVICE_LIST& list);
bool ListByType(SectionCall& call, const DeviceFamily& family, DC_DEVTYPE_DEVICE_LIST& list);
bool ListByComputer(SectionCall& call, const DeviceFamily& family, const ListRequest& request,
                    DC_COMPUTER_DEVICE_LIST& list);

}  // namespace polsett::devices

#endif
