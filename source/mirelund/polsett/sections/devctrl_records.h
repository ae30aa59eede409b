// Section 9: device control, the policy's status for each device category,
// the permission of each device type, authorised Wi-Fi access points and
// device exceptions.
#ifndef MIRELUND_POLSETT_DEVCTRL_RECORDS_H
#define MIRELUND_POLSETT_DEVCTRL_RECORDS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/devices/device_records.h"
#include "polsett/frame/layout.h"

#pragma pack(push, 1)

// One row of DcAuthWiFiInfo.
struct DC_AUTH_WIFI {
  char SSID[33] = {};
  char MacAddress[18] = {};
};

#pragma pack(pop)

// A device type's permission (DcDevTypes) in its category.
struct DC_DEVICE_TYPE {
  BYTE DevTypeId = 0;
  DWORD Permissions = 0;
  DWORD ValidPermissions = 0;  // from DcGlobalDevTypes, read only
  DWORD WiFiConType = 1;       // DcSettings; written back for type 18 only
  std::vector<DC_AUTH_WIFI> vtAuthWiFi;  // type 18 only
};

// A row of DcDevCat with its device types.
struct DC_DEVICE_CATEGORY {
  BYTE CategoryId = 0;
  BYTE CategoryStatus = 0;
  std::vector<DC_DEVICE_TYPE> vtDevTypes;
};

// Main table DcSettings.
struct DEVICE_CONTROL_SETTINGS {
  BYTE DeviceControl = 0;
  std::vector<DC_DEVICE_CATEGORY> vtCategories;
  std::vector<DC_DEVICE_EXCEPTION> vtDevExceptions;
};

static_assert(sizeof(DC_AUTH_WIFI) == 51, "DC_AUTH_WIFI");

#endif
