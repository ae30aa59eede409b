// "deviceControlSettings": device categories and types with their
// permissions, the authorised Wi-Fi networks and the device exceptions.
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

// The frame for this section: the name its log lines carry, the key "deviceControlSettings", and
// the messages for absent settings and for before and after writing.
const SECTION_FRAME kFrame = {u"GetDevCtrlSettingInJson",
                              "deviceControlSettings",
                              6,
                              u"NULL == pDevCtrlSetting.",
                              u"Creating Json of Device Control Settings.",
                              u"After creating Json of Device Control Settings.",
                              TOOLLOG_ERROR};

// How the importer marks the way a device was added ("dvadas").
int RecodeAddedAs(const DC_DEVICE_EXCEPTION& device) {
  // Store values 1 and 5 both depend on the computer name: a device with ComputerName "PC1" gets
  // 1, and one with an empty name gets 5. Value 0 maps to 2, values 3 and 4 pass through, and any
  // other value falls back to 1.
  switch (device.AddedAs) {
    case 0:
      return 2;
    case 1:
    case 5:
      return device.ComputerName[0] != '\0' ? 1 : 5;
    case 3:
      return 3;
    case 4:
      return 4;
    default:
      return 1;
  }
}

// Writes "dvclt" and gives the last device type written (null when none):
// the store gives each type the policy's Wi-Fi settings, the types from 18
// on carry the authorised networks, so the last type holds them.
const DC_DEVICE_TYPE* WriteCategories(CJsonOut& out,
                                      const std::vector<DC_DEVICE_CATEGORY>& vtCategories) {
  // Points into the caller's category vectors, so it stays valid only while those vectors are left
  // unchanged. It ends on the last type of the last category that has any types.
  const DC_DEVICE_TYPE* pLastType = nullptr;
  out.BeginArray("dvclt");
  for (const DC_DEVICE_CATEGORY& category : vtCategories) {
    out.BeginObject();
    out.Number("isnv", 0);
    out.Number("cuid", category.CategoryId);
    out.Number("cst", category.CategoryStatus);
    out.BeginArray("dvtlt");
    for (const DC_DEVICE_TYPE& type : category.vtDevTypes) {
      out.BeginObject();
      out.Number("isnv", 0);
      out.Number("dvid", type.DevTypeId);
      out.Number("apm", type.Permissions);
      out.Number("apppm", type.ValidPermissions);
      out.EndObject();
      // Overwritten on every type, so the Wi-Fi lists of earlier types are never written.
      pLastType = &type;
    }
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
  return pLastType;
}

void WriteWiFi(CJsonOut& out, const DC_DEVICE_TYPE* pLastType) {
  // With no device type at all, the Wi-Fi mode is 0 and the network list is an empty array, so
  // both keys are always present.
  out.Number("alwwifiaccpnt", pLastType ? pLastType->WiFiConType : 0);
  out.BeginArray("wifiaccpnt");
  if (pLastType) {
    for (const DC_AUTH_WIFI& wifi : pLastType->vtAuthWiFi) {
      out.BeginObject();
      out.Text("ssid", wifi.SSID);
      out.Text("macaddr", wifi.MacAddress);
      out.EndObject();
    }
  }
  out.EndArray();
}

void WriteDevice(CJsonOut& out, const DC_DEVICE_EXCEPTION& device) {
  out.BeginObject("dev");
  out.IdText("deviceid", device.DeviceId);
  out.Text("dvsrno", device.SerialNo);
  out.Text("dvguid", device.DevGuid);
  out.Text("dvnm", device.DeviceName);
  out.Text("mnfctr", device.VendorName);
  out.Number("dvszgb", device.Size);
  // Constant fields: "dvst" 1, "encrty" 0, and an empty description, product name and computer
  // GUID, whatever the device holds.
  out.Number("dvst", 1);
  out.Number("dvty", device.DevTypeId);
  out.Text("desc", "");
  out.Number("vndrid", device.VendorId);
  out.Number("prdtid", device.ProductId);
  out.Text("prdtnm", "");
  out.Text("mdlnm", device.ModelName);
  out.Number("dvadas", RecodeAddedAs(device));
  out.Text("cmpnm", device.ComputerName);
  out.Text("cmpguid", "");
  out.Number("encrty", 0);
  out.Number("apppm", device.ValidPermissions);
  out.EndObject();
}

void WriteExceptions(CJsonOut& out, const std::vector<DC_DEVICE_EXCEPTION>& vtExceptions) {
  out.BeginArray("dvexlt");
  for (const DC_DEVICE_EXCEPTION& device : vtExceptions) {
    out.BeginObject();
    WriteDevice(out, device);
    // The exception's own permission sits beside the "dev" object, not inside it.
    out.Number("apm", device.Permissions);
    out.EndObject();
  }
  out.EndArray();
}

void WriteSettings(CJsonOut& out, const DEVICE_CONTROL_SETTINGS& devCtrl) {
  out.Number("edc", devCtrl.DeviceControl);
  // WriteCategories must run first because it yields the last device type that WriteWiFi reads.
  // The key order becomes "edc", "dvclt", "alwwifiaccpnt", "wifiaccpnt", "dvexlt".
  WriteWiFi(out, WriteCategories(out, devCtrl.vtCategories));
  WriteExceptions(out, devCtrl.vtDevExceptions);
}

}  // namespace

bool GetDevCtrlSettingInJson(const DEVICE_CONTROL_SETTINGS* pDevCtrlSetting, JsonWriter& writer) {
  // The body always returns true, so a false result can only come from WriteSection, which is told
  // whether the settings exist.
  return WriteSection(writer, kFrame, pDevCtrlSetting != nullptr, [&](CJsonOut& out, CToolLog&) {
    WriteSettings(out, *pDevCtrlSetting);
    return true;
  });
}
