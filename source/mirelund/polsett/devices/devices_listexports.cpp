// The list exports of both device families.
#include <new>

#include "internal/internal.h"
#include "polsett/devices/devices.h"
#include "polsett/devices/devices_frame.h"
#include "polsett/devices/devices_lists.h"
#include "shared/exportguard.h"
#include "shared/exportentry.h"
#include "polsett/polsett.h"

namespace {

using polsett::SectionCall;
using polsett::devices::DeviceFamily;
using polsett::devices::ListRequest;

// The lists refuse a null pointer, pdwError among them, with one line and
// no code; the frame has logged the entry line.
constexpr exportentry::ExportOpening kListOpening =
    exportentry::kOpening.Entry(exportentry::kNoEntry)
        .Joint()
        .Missing("NULL Params", exportentry::kKeepError);

// The frame every list shares: the pointers, the shared connection, the
// request, then the new list, whose address the caller keeps from here on
// whatever follows; build fills it.
template <typename List, typename Build>
bool RunList(const mirelund_log::Site& site, List** ppList, const ListRequest& request,
             DWORD* pdwError, Build&& build) {
  // GuardedExport wraps the whole frame. Run's result is turned into bool by comparing it with
  // FALSE, and that bool is the export's result.
  return GuardedExport(site.pszFunction, pdwError, [&] {
    // The steps below run in a fixed order on the shared connection g_RizUvuDB: the pointer check,
    // opening the database, checking the request, allocating, then building. Any false before the
    // allocation leaves *ppList as the caller passed it.
    return polsett::devices::Run(site, "Entry.", &g_RizUvuDB, pdwError,
                                 polsett::devices::kReadCatch, [&](SectionCall& call) {
                                   // With kListOpening, a null ppList or pdwError is logged once
                                   // as "NULL Params" and the error code is left as it is.
                                   if (!exportentry::Open(call.Site(), pdwError, {ppList},
                                                          kListOpening))
                                     return false;
                                   // OpenDatabase receives pdwError itself, so this line adds only
                                   // the log entry.
                                   if (!OpenDatabase(pdwError)) {
                                     call.Log(DBLOG_ERROR, "OpenDatabase failed.");
                                     return false;
                                   }
                                   // The check comes after the database is open. Valid() is false
                                   // only for a policy-aware family with a non-zero wPolicyId and
                                   // a non-empty szExcludeDeviceIds that does not parse, and that
                                   // case ends with ERR_MIRELUND_INVALID_PARAM.
                                   if (!request.Valid()) {
                                     call.Log(DBLOG_ERROR,
                                              "szExcludeDeviceIds is not a list of device ids.");
                                     call.SetError(ERR_MIRELUND_INVALID_PARAM);
                                     return false;
                                   }
                                   // The nothrow form turns an allocation failure into nullptr
                                   // instead of an exception. That failure is logged and returns
                                   // false before *ppList is touched.
                                   List* pList = new (std::nothrow) List;
                                   if (pList == nullptr) {
                                     call.Log(DBLOG_ERROR, "Memory Allocation Failed.");
                                     return false;
                                   }
                                   *ppList = pList;
                                   // Whatever build returns becomes the result of the frame.
                                   return build(call, *pList);
                                 }) != FALSE;
  });
}

// The request honours wPolicyId and the excluded ids only when family.bPolicyAware is set.
bool ByName(const mirelund_log::Site& site, const DeviceFamily& family,
            DC_GLOBAL_DEVICE_LIST** ppList, const DC_DEVICE_FILTER* pcFilter, DWORD* pdwError) {
  const ListRequest request(pcFilter, family.bPolicyAware);
  return RunList(site, ppList, request, pdwError, [&](SectionCall& call, auto& list) {
    return polsett::devices::ListByName(call, family, request, list);
  });
}

bool ByType(const mirelund_log::Site& site, const DeviceFamily& family,
            DC_DEVTYPE_DEVICE_LIST** ppList, DWORD* pdwError) {
  // The list by type has no use for a filter.
  const ListRequest request(nullptr, false);
  return RunList(site, ppList, request, pdwError, [&](SectionCall& call, auto& list) {
    return polsett::devices::ListByType(call, family, list);
  });
}

// The request is built exactly as in ByName, so the same policy and exclusion rules apply to the
// groups by computer.
bool ByComputer(const mirelund_log::Site& site, const DeviceFamily& family,
                DC_COMPUTER_DEVICE_LIST** ppList, const DC_DEVICE_FILTER* pcFilter,
                DWORD* pdwError) {
  const ListRequest request(pcFilter, family.bPolicyAware);
  return RunList(site, ppList, request, pdwError, [&](SectionCall& call, auto& list) {
    return polsett::devices::ListByComputer(call, family, request, list);
  });
}

}  // namespace

// Each export pairs one family, kCatalogue or kEnumerated, with one list kind. The site is taken
// here, so log lines name the export rather than the helpers.
bool WINAPI GetGlobalDevicesByName(DC_GLOBAL_DEVICE_LIST** ppList, const DC_DEVICE_FILTER* pcFilter,
                                   DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return ByName(site, polsett::devices::kCatalogue, ppList, pcFilter, pdwError);
  });
}

// The filter is accepted for the signature but never read; ByType always builds its request from a
// null filter.
bool WINAPI GetGlobalDevicesByDeviceType(DC_DEVTYPE_DEVICE_LIST** ppList,
                                         const DC_DEVICE_FILTER* /*pcFilter*/, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return ByType(site, polsett::devices::kCatalogue, ppList, pdwError);
  });
}

bool WINAPI GetGlobalDevicesByComputer(DC_COMPUTER_DEVICE_LIST** ppList,
                                       const DC_DEVICE_FILTER* pcFilter, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return ByComputer(site, polsett::devices::kCatalogue, ppList, pcFilter, pdwError);
  });
}

// These are the same three lists as the global exports, built over kEnumerated instead of
// kCatalogue.
bool WINAPI GetEnumeratedDevicesByName(DC_GLOBAL_DEVICE_LIST** ppList,
                                       const DC_DEVICE_FILTER* pcFilter, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return ByName(site, polsett::devices::kEnumerated, ppList, pcFilter, pdwError);
  });
}

// As with the global variant, the filter argument is dropped and the list is grouped by device
// type only.
bool WINAPI GetEnumeratedDevicesByDeviceType(DC_DEVTYPE_DEVICE_LIST** ppList,
                                             const DC_DEVICE_FILTER* /*pcFilter*/,
                                             DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return ByType(site, polsett::devices::kEnumerated, ppList, pdwError);
  });
}

bool WINAPI GetEnumeratedDevicesByComputer(DC_COMPUTER_DEVICE_LIST** ppList,
                                           const DC_DEVICE_FILTER* pcFilter, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return ByComputer(site, polsett::devices::kEnumerated, ppList, pcFilter, pdwError);
  });
}
