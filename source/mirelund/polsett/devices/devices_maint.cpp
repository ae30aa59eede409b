// Maintenance of the device catalogue: add, delete, change. Each call has a
// connection of its own and one "BEGIN IMMEDIATE TRANSACTION;".
#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/devices/devices.h"
#include "polsett/devices/devices_catalogue.h"
#include "polsett/devices/devices_frame.h"
#include "polsett/devices/devices_request.h"
#include "shared/errors.h"
#include "shared/fieldtext.h"
#include "polsett/frame/policy_renewal.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

namespace {

using polsett::SectionCall;
using polsett::devices::CatchLines;
using polsett::devices::Outcome;
using DeviceVector = std::vector<DC_GLOBAL_DEVICE_INFO>;

// Each maintenance export logs a caught exception with its own lines; only kChangeCatch supplies a
// second line.
constexpr CatchLines kAddCatch{{"SQL operation failed (Error -> %s)", false}, {nullptr, false}, 1};
constexpr CatchLines kDeleteCatch{{"CppSQLite3Exception: %s", false}, {nullptr, false}, 1};
constexpr CatchLines kChangeCatch{{"SQL Query( %s )", true}, {"CppSQLite3Exception: %s", false}, 1};

// The two flags decide the outcome after commit. bAdded means at least one device was inserted,
// and bDuplicate means at least one was skipped because it was already catalogued.
struct AddTally {
  bool bAdded = false;
  bool bDuplicate = false;
};

// One element of AddDeviceInfo; false fails the whole call (rolled back).
bool AddOne(SectionCall& call, DC_GLOBAL_DEVICE_INFO& device, AddTally& tally) {
  const std::string strName = FieldText(device.DeviceName);
  call.Log(DBLOG_ERROR, "Add device: %s", strName.c_str());
  // The USB name check runs before MergeDeviceType and before the catalogue lookup. A taken name
  // fails the whole call, so devices inserted earlier in the loop are rolled back too.
  if (device.DevTypeId == polsett::devices::kUsbType &&
      call.Load("select * from DcGlobalDevices where DeviceName=%Q;", {strName}).numRows() > 0) {
    call.Log(DBLOG_ERROR, "USB device:: name is duplicate, so returning FALSE");
    call.SetError(ERR_MIRELUND_USB_NAME_TAKEN);
    return false;
  }
  // The merge runs before both the lookup and the insert, so both see the merged device.
  polsett::devices::MergeDeviceType(device);
  // A device already in the catalogue is skipped, and the loop goes on to the next one.
  if (polsett::devices::FindInCatalogue(call, device).numRows() > 0) {
    call.Log(DBLOG_ERROR, "Device SrNo:(%s) Model Number:(%s) already exist, so continue..",
             FieldText(device.SerialNo).c_str(), FieldText(device.ModelName).c_str());
    tally.bDuplicate = true;
    return true;
  }
  tally.bAdded = true;
  WORD wId = 0;
  // GetNewDeviceId writes its error into the call's error code, and the log line reads it from
  // there.
  if (!GetNewDeviceId(&call.Db(), &wId, "DcGlobalDevices", "DeviceId", call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "GetNewDeviceId() failed (Error -> %d)",
             static_cast<int>(*call.ErrorCode()));
    return false;
  }
  polsett::devices::InsertIntoCatalogue(call, wId, device);
  // The device is removed from the enumerated table only when KnownByKeys holds.
  if (polsett::devices::KnownByKeys(device)) polsett::devices::RemoveFromEnumerated(call, device);
  return true;
}

Outcome AddDevices(SectionCall& call, DeviceVector& vtDevices) {
  // Every return before Commit leaves the transaction uncommitted, so a single failing device
  // undoes the whole batch.
  dbscope::CSqliteTransaction transaction(&call.Db());
  if (!polsett::devices::HaveGlobalTable(
          call, "DcGlobalDevices", GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES,
          "CreateGlobalTable(GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES) failed"))
    return Outcome::Failed;
  // An empty vector is only logged here. The loop then adds nothing, and the call ends as Kept
  // with ERR_MIRELUND_UPDATED_EXISTING.
  if (vtDevices.empty()) call.Log(DBLOG_ERROR, "There is no device in vector.");
  AddTally tally;
  for (DC_GLOBAL_DEVICE_INFO& device : vtDevices)
    if (!AddOne(call, device, tally)) return Outcome::Failed;
  // The enumerated count is refreshed inside the transaction, before Commit.
  polsett::devices::RefreshEnumeratedCount(call);
  transaction.Commit();
  // Any insert means success even alongside duplicates. For example, three devices with two
  // duplicates and one new one give Succeeded, while three duplicates give Failed with
  // ERR_MIRELUND_DUPLICATE_RECORD.
  if (tally.bAdded) return Outcome::Succeeded;
  if (tally.bDuplicate) {
    call.Log(DBLOG_INFO, "Device already exit. so returning FALSE.");
    call.SetError(ERR_MIRELUND_DUPLICATE_RECORD);
    return Outcome::Failed;
  }
  call.SetError(ERR_MIRELUND_UPDATED_EXISTING);  // nothing to add
  call.Log(DBLOG_INFO, "Exit.");
  return Outcome::Kept;
}

// "(4,9,12)": the ids of the devices, for the IN clauses.
std::string DeviceIdsText(const DeviceVector& vtDevices) {
  std::vector<DWORD> vtIds;
  vtIds.reserve(vtDevices.size());
  for (const DC_GLOBAL_DEVICE_INFO& device : vtDevices) vtIds.push_back(device.DeviceId);
  return polsett::IdListText(vtIds, true);
}

// The policies with device control on that except one of the devices.
std::vector<WORD> AffectedPolicies(SectionCall& call, const std::string& strIds) {
  // The query selects the policies whose DeviceControl is 1 and that hold an exception for any of
  // the ids.
  CppSQLite3Table tbl = call.Load(
      "select distinct PolicyId from DcDevExceptions where DeviceId IN %s AND PolicyId IN "
      "(select PolicyId from DcSettings where DeviceControl=%d);",
      {strIds, 1});
  std::vector<WORD> vtPolicies;
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    vtPolicies.push_back(static_cast<WORD>(tbl.getIntField("PolicyId")));
  }
  return vtPolicies;
}

// Delete and change: the affected policies are found before anything
// changes and get a new GUID in the same transaction.
template <typename Change>
std::vector<WORD> ChangeAndRenew(SectionCall& call, const std::string& strIds, Change& change) {
  dbscope::CSqliteTransaction transaction(&call.Db());
  // The affected policies must be read before the change, because deleting devices removes the
  // very DcDevExceptions rows this query reads.
  const std::vector<WORD> vtPolicies = AffectedPolicies(call, strIds);
  change(call, strIds);
  polsett::RenewPolicyGuids(call, vtPolicies);
  transaction.Commit();
  return vtPolicies;
}

template <typename Change>
bool ChangeCatalogue(const mirelund_log::Site& site, const CatchLines& lines,
                     DeviceVector* pvtDevices, DWORD* pdwError, Change&& change) {
  return polsett::devices::RunOwnFileExport(
      site, "Entry.", lines, pvtDevices, pdwError,
      [&](SectionCall& call, dbscope::CSqliteFile& file) {
        // An empty vector fails before the file is opened or any transaction begins.
        if (pvtDevices->empty()) {
          call.Log(DBLOG_ERROR, "0 >= vtDeviceInfo.size(), so returning FALSE.");
          return false;
        }
        const std::string strIds = DeviceIdsText(*pvtDevices);
        if (!polsett::devices::OpenOwnFile(call, file, "OpenDatabase failed.")) return false;
        std::vector<WORD> vtPolicies = ChangeAndRenew(call, strIds, change);
        // The file is closed after the commit, and only then are the renewed policies mirrored,
        // using the list captured inside the transaction.
        file.Close();
        polsett::MirrorRenewedPolicies(call, vtPolicies);
        return true;
      });
}

void DeleteDevices(SectionCall& call, const std::string& strIds) {
  // Exceptions are deleted before the devices they refer to, within the same transaction.
  call.Run("delete from DcDevExceptions where DeviceId IN %s;", {strIds});
  call.Run("delete from DcGlobalDevices where DeviceId IN %s;", {strIds});
}

// The id text passed to the change callback is not used here; each device is handled on its own.
void ChangeDevices(SectionCall& call, const DeviceVector& vtDevices) {
  for (const DC_GLOBAL_DEVICE_INFO& device : vtDevices) {
    const std::string strName = FieldText(device.DeviceName);
    call.Log(DBLOG_ERROR, "Device ID::%d, Name: %s", device.DeviceId, strName.c_str());
    CppSQLite3Table stored =
        call.Load("select DevTypeId,AuthenticationStatus from DcGlobalDevices where DeviceId=%d;",
                  {device.DeviceId});
    stored.setRow(stored.numRows() - 1);  // a device the catalogue lacks fails the call here
    const BYTE byStoredType = static_cast<BYTE>(stored.getIntField("DevTypeId"));
    const BYTE byStoredStatus = static_cast<BYTE>(stored.getIntField("AuthenticationStatus"));
    // The stored type, not the incoming one, decides whether the name may change.
    if (byStoredType == polsett::devices::kUsbType)  // a USB device keeps its name
      call.Run("update DcGlobalDevices set AuthenticationStatus=%d where DeviceId=%d;",
               {device.AuthenticationStatus, device.DeviceId});
    else
      call.Run(
          "update DcGlobalDevices set AuthenticationStatus=%d,DeviceName=%Q where DeviceId=%d;",
          {device.AuthenticationStatus, strName, device.DeviceId});
    // Only a change from authorised to unauthorised drops the device's exceptions; every other
    // change keeps them.
    if (byStoredStatus == polsett::devices::kAuthorisedStatus &&
        device.AuthenticationStatus == polsett::devices::kUnauthorisedStatus)
      call.Run("delete from DcDevExceptions where DeviceId=%d;", {device.DeviceId});
  }
}

}  // namespace

// Adding has no policy renewal. It runs its own file and transaction through AddDevices rather
// than through ChangeCatalogue.
bool WINAPI AddDeviceInfo(std::vector<DC_GLOBAL_DEVICE_INFO>* vtDeviceInfo, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return polsett::devices::RunOwnFileExport(
        site, "Entry", kAddCatch, vtDeviceInfo, pdwError,
        [&](SectionCall& call, dbscope::CSqliteFile& file) {
          if (!polsett::devices::OpenOwnFile(call, file, "OpenDatabase failed"))
            return Outcome::Failed;
          return AddDevices(call, *vtDeviceInfo);
        });
  });
}

bool WINAPI DeleteDeviceInfo(std::vector<DC_GLOBAL_DEVICE_INFO>* vtDeviceInfo, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return ChangeCatalogue(site, kDeleteCatch, vtDeviceInfo, pdwError, DeleteDevices);
  });
}

bool WINAPI ChangeDeviceInfo(std::vector<DC_GLOBAL_DEVICE_INFO>* vtDeviceInfo, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // The lambda ignores the id text and passes the full vector to ChangeDevices.
    return ChangeCatalogue(
        site, kChangeCatch, vtDeviceInfo, pdwError,
        [&](SectionCall& call, const std::string&) { ChangeDevices(call, *vtDeviceInfo); });
  });
}
