// The device catalogue of device control (DcGlobalDevices, and
// DcEnumDevices for devices found on computers): the device record, its
// listed forms, and the lists the catalogue exports hand out. Every field
// carries the name of its column.
#ifndef MIRELUND_POLSETT_DEVICE_RECORDS_H
#define MIRELUND_POLSETT_DEVICE_RECORDS_H

#include <platform/win32.h>

#include <cstdint>
#include <vector>

#include "polsett/frame/layout.h"

#pragma pack(push, 1)

struct DC_DEVICE_INFO {
  WORD DeviceId = 0;
  char SerialNo[150] = {};
  char DevGuid[40] = {};
  char DeviceName[200] = {};
  char VendorName[404] = {};
  DWORD Size = 0;
  BYTE AuthenticationStatus = 0;  // 1 authorised, 2 unauthorised
  BYTE DevTypeId = 0;
  char Description[200] = {};
  DWORD VendorId = 0;
  DWORD ProductId = 0;
  char ProductName[100] = {};
  char ModelName[404] = {};
  DWORD AddedAs = 1;
  BYTE EncryptionType = 0;
};

// The device as listed by name.
struct DC_GLOBAL_DEVICE_INFO : DC_DEVICE_INFO {
  char DevTypeName[100] = {};  // from DcGlobalDevTypes
  char ComputerName[260] = {};
  char ComputerGuid[40] = {};
  int64_t DetectTime = 0;  // seconds since 1970
};

// The device as listed under its device type.
struct DC_DEVTYPE_DEVICE_INFO : DC_DEVICE_INFO {
  char ComputerName[260] = {};
  char ComputerGuid[40] = {};
  int64_t DetectTime = 0;
};

// The device as listed under a computer.
struct DC_COMPUTER_DEVICE_INFO : DC_DEVICE_INFO {
  char DevTypeName[100] = {};
};

// A single device with a permission of its own in a policy (DcDevExceptions
// joined with DcGlobalDevices and DcGlobalDevTypes).
struct DC_DEVICE_EXCEPTION {
  WORD DeviceId = 0;
  char SerialNo[150] = {};
  char DevGuid[40] = {};
  char DeviceName[200] = {};
  char VendorName[404] = {};
  char ComputerName[260] = {};
  DWORD Size = 0;
  BYTE DevTypeId = 0;
  DWORD VendorId = 0;
  DWORD ProductId = 0;
  DWORD Permissions = 0;
  DWORD ValidPermissions = 0;
  char ModelName[404] = {};
  DWORD AddedAs = 1;
};

// What a caller of the device lists asks for; the lists only read it.
struct DC_DEVICE_FILTER {
  BYTE bFilter = 0;            // 0: the whole catalogue, the other fields ignored
  WORD wPolicyId = 0;          // non-zero: choosing exceptions of this policy
  DWORD dwPageNo = 0;          // counted from 1; 0 no paging
  DWORD dwMaxRecordCount = 0;  // page size; 0 no paging
  char szComputerGuid[40] = {};
  BYTE bySortOrder = 0;   // 2 descending, else ascending
  BYTE bySortColumn = 0;  // GetDeviceColumn's id
  char szSearchText[2048] = {};
  char szExcludeDeviceIds[2048] = {};  // ids to leave out, "3,7" or "(3,7)"
};

#pragma pack(pop)

// One computer and the catalogue devices found on it.
struct DC_COMPUTER_DEVICES {
  char ComputerName[260] = {};
  char ComputerGuid[40] = {};
  int64_t DetectTime = 0;
  std::vector<DC_COMPUTER_DEVICE_INFO> vtDevices;
};

// One device type and its devices.
struct DC_DEVTYPE_DEVICES {
  char DevTypeName[100] = {};
  std::vector<DC_DEVTYPE_DEVICE_INFO> vtDevices;
};

// The results of the catalogue exports, each allocated with new and
// released by FreePointerEx with its type (1, 2, 3): destroying the list
// destroys every group's vector with it.
struct DC_GLOBAL_DEVICE_LIST {
  DWORD dwTotalCount = 0;
  std::vector<DC_GLOBAL_DEVICE_INFO> vtDevices;
};

struct DC_DEVTYPE_DEVICE_LIST {
  DWORD dwTotalCount = 0;  // always 0
  std::vector<DC_DEVTYPE_DEVICES> vtDevices;
};

struct DC_COMPUTER_DEVICE_LIST {
  DWORD dwTotalCount = 0;
  std::vector<DC_COMPUTER_DEVICES> vtDevices;
};

static_assert(sizeof(DC_DEVICE_INFO) == 1519, "DC_DEVICE_INFO");
static_assert(sizeof(DC_GLOBAL_DEVICE_INFO) == 1927, "DC_GLOBAL_DEVICE_INFO");
static_assert(sizeof(DC_DEVTYPE_DEVICE_INFO) == 1827, "DC_DEVTYPE_DEVICE_INFO");
static_assert(sizeof(DC_COMPUTER_DEVICE_INFO) == 1619, "DC_COMPUTER_DEVICE_INFO");
static_assert(sizeof(DC_DEVICE_EXCEPTION) == 1485, "DC_DEVICE_EXCEPTION");
static_assert(sizeof(DC_DEVICE_FILTER) == 4149, "DC_DEVICE_FILTER");
static_assert(polsett::FieldBytes(sizeof(DC_COMPUTER_DEVICES::ComputerName),
                                  sizeof(DC_COMPUTER_DEVICES::ComputerGuid),
                                  sizeof(DC_COMPUTER_DEVICES::DetectTime)) == 308,
              "DC_COMPUTER_DEVICES fixed part");

#endif
