// The adders of the import merge: the devices of an export file join the
// catalogue of "rizuvu.db" inside the import's transaction.
#include <vector>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/devices/devices.h"
#include "polsett/devices/devices_catalogue.h"
#include "polsett/devices/devices_frame.h"
#include "shared/fieldtext.h"
#include "polsett/polsett.h"

namespace {

using polsett::SectionCall;

// On a failed merge, the statement that was running is logged first, then the exception's message,
// and the call gives code 1.
constexpr polsett::devices::CatchLines kMergeCatch{
    {"SQL Query( %s )", true}, {"SQL operation failed (Error -> %s)", false}, 1};

// Skipped leaves the device out of the merged list but lets the merge go on. Failed ends the whole
// call with FALSE.
enum class NewDevice { Added, Skipped, Failed };

bool HaveCatalogue(SectionCall& call) {
  return polsett::devices::HaveGlobalTable(
      call, "DcGlobalDevices", GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES,
      "CreateGlobalTable(GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES) failed");
}

// A device the catalogue lacks: a new id (into the device), a free name for
// a USB device, the row. A USB device without a free name is skipped.
NewDevice AddNewDevice(SectionCall& call, DC_GLOBAL_DEVICE_INFO& device) {
  WORD wId = 0;
  // GetNewDeviceId writes its error into the call's code, and the log line reads that code back.
  if (!GetNewDeviceId(&call.Db(), &wId, "DcGlobalDevices", "DeviceId", call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "GetNewDeviceId() failed (Error -> %d)",
             static_cast<int>(*call.ErrorCode()));
    return NewDevice::Failed;
  }
  device.DeviceId = wId;
  // A skipped USB device has already been given its new id in place, but no row is inserted for
  // it.
  if (device.DevTypeId == polsett::devices::kUsbType &&
      !polsett::devices::MakeUsbNameUnique(call, device))
    return NewDevice::Skipped;
  polsett::devices::InsertIntoCatalogue(call, wId, device);
  return NewDevice::Added;
}

}  // namespace

BOOL AddDeviceInfoEx(CppSQLite3DB& rizuvuDB, std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo,
                     DWORD* pdwError) {
  return polsett::devices::Run(
      DBLOG_HERE, "Entry", &rizuvuDB, pdwError, kMergeCatch, [&](SectionCall& call) {
        if (!HaveCatalogue(call)) return false;
        // An empty vector is only logged. The loop does nothing, and the call still succeeds with
        // an empty result.
        if (vtDeviceInfo.empty()) call.Log(DBLOG_ERROR, "There is no device in vector.");
        const bool bEnumerated = call.Db().hasTable("DcEnumDevices");
        std::vector<DC_GLOBAL_DEVICE_INFO> vtKept;
        for (DC_GLOBAL_DEVICE_INFO& device : vtDeviceInfo) {
          CppSQLite3Table found = polsett::devices::FindInCatalogue(call, device);
          // If several catalogue rows match, the last one supplies the id and status.
          if (found.numRows() > 0) {  // the catalogue's id and status
            found.setRow(found.numRows() - 1);
            device.DeviceId = static_cast<WORD>(found.getIntField("DeviceId"));
            device.AuthenticationStatus =
                static_cast<BYTE>(found.getIntField("AuthenticationStatus"));
          } else {
            const NewDevice eNew = AddNewDevice(call, device);
            if (eNew == NewDevice::Failed) return false;
            if (eNew == NewDevice::Skipped) continue;
          }
          vtKept.push_back(device);
          // The enumerated table is probed once before the loop. Only devices kept and known by
          // their keys are removed from it.
          if (bEnumerated && polsett::devices::KnownByKeys(device))
            polsett::devices::RemoveFromEnumerated(call, device);
        }
        // The enumerated count is refreshed only when both DcEnumDevices and DcGlobalMisc are
        // present.
        if (call.Scalar("select count(*) from sqlite_master where type='table' and name='%s'",
                        {"DcEnumDevices"}) > 0 &&
            call.Db().hasTable("DcGlobalMisc"))
          polsett::devices::RefreshEnumeratedCount(call);
        // The caller's vector is replaced only on success. After a failure midway, its entries may
        // already carry new ids and statuses written through the loop's reference.
        vtDeviceInfo = std::move(vtKept);
        return true;
      });
}

// The older-release merge: a device matching an existing row by type and GUID is logged and passed
// over. The vector is never pruned here, and a Skipped result counts as success.
BOOL AddDevInfoFrmLwrVersionOfORV(CppSQLite3DB& rizuvuDB,
                                  std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo,
                                  DWORD* pdwError) {
  return polsett::devices::Run(
      DBLOG_HERE, "Entry", &rizuvuDB, pdwError, kMergeCatch, [&](SectionCall& call) {
        if (!HaveCatalogue(call)) return false;
        if (vtDeviceInfo.empty()) call.Log(DBLOG_ERROR, "There is no device in vector.");
        for (DC_GLOBAL_DEVICE_INFO& device : vtDeviceInfo) {
          const std::string strGuid = FieldText(device.DevGuid);
          if (call.Load("select * from DcGlobalDevices where DevTypeId=%d AND DevGuid=%Q;",
                        {device.DevTypeId, strGuid})
                  .numRows() > 0) {
            call.Log(DBLOG_ERROR, "Device (Dev GUID:: %s) already exist", strGuid.c_str());
            continue;
          }
          if (AddNewDevice(call, device) == NewDevice::Failed) return false;
        }
        return true;
      });
}
