/*
 * Catalogue steps shared by the device writers, each run through SectionCall on the writer's
 * connection. A device is first normalised with MergeDeviceType and found again with
 * FindInCatalogue. A new one is written with InsertIntoCatalogue, whose values come from
 * CatalogueRowValues. Its DcEnumDevices row is then removed with RemoveFromEnumerated and the
 * stored count is refreshed. No helper begins or ends a transaction, so each writer's own
 * transaction covers them all.
 */
#include "polsett/devices/devices_catalogue.h"

#include <cstring>
#include <string>

#include "grppol/grppol.h"
#include "shared/fieldtext.h"

namespace polsett::devices {

namespace {

// Device types 3 and 5 are both stored under this type.
constexpr BYTE kMergedType = 14;

}  // namespace

bool HaveGlobalTable(SectionCall& call, const char* pszTable, DWORD dwTableId,
                     const char* pszFailure) {
  // hasTable is checked first, so creation runs only for a missing table; a failed creation leaves
  // its code in the call's error code.
  if (call.Db().hasTable(pszTable) || CreateGlobalTable(&call.Db(), dwTableId, call.ErrorCode()))
    return true;
  call.Log(DBLOG_ERROR, "%s", pszFailure);
  call.Log(DBLOG_ERROR, "End");
  return false;
}

void MergeDeviceType(DC_DEVICE_INFO& device) {
  // Other types stay as they are. Callers apply this before their lookups, so a reported type 3 or
  // 5 is matched against rows stored as 14.
  if (device.DevTypeId == 3 || device.DevTypeId == 5) device.DevTypeId = kMergedType;
}

CppSQLite3Table FindInCatalogue(SectionCall& call, const DC_DEVICE_INFO& device) {
  // A model-added device is matched by ModelName and AddedAs alone, and a serial-added one by
  // SerialNo and AddedAs. Any other AddedAs, the default 1 included, is matched by the five keys.
  if (device.AddedAs == kAddedAsModel)
    return call.Load("select * from DcGlobalDevices where ModelName=%Q AND AddedAs=%d;",
                     {FieldText(device.ModelName), device.AddedAs});
  if (device.AddedAs == kAddedAsSerial)
    return call.Load("select * from DcGlobalDevices where SerialNo=%Q AND AddedAs=%d;",
                     {FieldText(device.SerialNo), device.AddedAs});
  return call.Load(
      "select * from DcGlobalDevices where DevTypeId=%d AND DevGuid=%Q AND VendorId=%u AND "
      "ProductId=%u AND SerialNo=%Q;",
      {device.DevTypeId, FieldText(device.DevGuid), device.VendorId, device.ProductId,
       FieldText(device.SerialNo)});
}

// The order must match the insert's column list and its placeholders one for one; a value moved
// here lands in the wrong column.
mirelund_sql::SqlValues CatalogueRowValues(WORD wDeviceId, const DC_GLOBAL_DEVICE_INFO& device) {
  return {wDeviceId,
          FieldText(device.DeviceName),
          FieldText(device.DevGuid),
          device.DevTypeId,
          FieldText(device.Description),
          device.VendorId,
          FieldText(device.VendorName),
          device.ProductId,
          FieldText(device.ProductName),
          FieldText(device.SerialNo),
          device.Size,
          FieldText(device.ComputerName),
          FieldText(device.ComputerGuid),
          device.DetectTime,
          device.AuthenticationStatus,
          FieldText(device.ModelName),
          device.AddedAs,
          device.EncryptionType};
}

void InsertIntoCatalogue(SectionCall& call, WORD wDeviceId, const DC_GLOBAL_DEVICE_INFO& device) {
  call.Run(
      "insert into DcGlobalDevices "
      "(DeviceId,DeviceName,DevGuid,DevTypeId,Description,VendorId,VendorName,ProductId,"
      "ProductName,SerialNo,Size,ComputerName,ComputerGuid,DetectTime,AuthenticationStatus,"
      "ModelName,AddedAs,EncryptionType ) values (%d, %Q, %Q, %d, %Q, %u, %Q, %u, %Q, %Q, %lu, "
      "%Q, %Q, %lld, %d, %Q, %d, %d);",
      CatalogueRowValues(wDeviceId, device));
}

void RemoveFromEnumerated(SectionCall& call, const DC_DEVICE_INFO& device) {
  call.Run(
      "delete from DcEnumDevices where DevTypeId=%d AND DevGuid=%Q AND VendorId=%u AND "
      "ProductId=%u AND SerialNo=%Q;",
      {device.DevTypeId, FieldText(device.DevGuid), device.VendorId, device.ProductId,
       FieldText(device.SerialNo)});
}

DWORD CountEnumerated(SectionCall& call) {
  // The count is the number of rows loaded, with every row of the table read.
  return static_cast<DWORD>(call.Load("select * from DcEnumDevices;", {}).numRows());
}

void RefreshEnumeratedCount(SectionCall& call) {
  call.Run("update DcGlobalMisc set EnumDevCount=%lu;", {CountEnumerated(call)});
}

bool MakeUsbNameUnique(SectionCall& call, DC_DEVICE_INFO& device) {
  constexpr char kSameName[] = "select * from DcGlobalDevices where DeviceName=%Q;";
  const std::string strName = FieldText(device.DeviceName);
  // A name the catalogue lacks is kept unchanged.
  if (call.Load(kSameName, {strName}).numRows() == 0) return true;
  call.Log(DBLOG_ERROR, "USB device:: name is duplicate, so indexing in Device name.");
  // Suffixes are tried from 1 upwards: if "Disk" and "Disk_1" are taken, the device becomes
  // "Disk_2".
  for (unsigned long ulIndex = 1;; ++ulIndex) {
    const std::string strCandidate = strName + "_" + std::to_string(ulIndex);
    // The candidate plus its terminator must fit the 200-byte field; when it no longer fits, the
    // field is left unchanged.
    if (strCandidate.size() >= sizeof(device.DeviceName)) {
      call.Log(DBLOG_ERROR, "Name problem");
      return false;
    }
    if (call.Load(kSameName, {strCandidate}).numRows() == 0) {
      // The size check above guarantees the copy, terminator included, fits DeviceName.
      std::memcpy(device.DeviceName, strCandidate.c_str(), strCandidate.size() + 1);
      return true;
    }
  }
}

}  // namespace polsett::devices
