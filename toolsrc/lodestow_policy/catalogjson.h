// The texts of the catalogue files: "Device.dat" (the device-control
// devices), "Custapp.dat" (the custom applications of application control,
// each file signature carried enciphered) and "Dlpcustapp.dat" (the DLP
// application white list).
#ifndef LODESTOW_CATALOGJSON_H
#define LODESTOW_CATALOGJSON_H

#include <string>
#include <vector>

#include "polsett/records.h"

// How the importer tells how a device was added ("dvadas").
DWORD DeviceAddedAs(const DC_GLOBAL_DEVICE_INFO& device);

std::string DeviceArrayJson(const std::vector<DC_GLOBAL_DEVICE_INFO>& vtDevices);

// The plain (indented) signature text of "fc": the first signature entry's
// 49-byte signature block and 260-byte version block, read little-endian.
std::string SignatureText(const CUSTOM_APP_SIGNATURE& signature);

// False when a signature text cannot be enciphered (nothing is written).
bool CustomAppArrayJson(const std::vector<CUSTOMIZED_APPLICATION>& vtApps, std::string* pstrJson);

// An entry without any application id gets "apid" "".
std::string DlpCustAppArrayJson(const std::vector<DLP_APP_WHITELIST_ENTRY>& vtEntries);

// The steps over the library's catalogues. Each gives its text in
// *pstrJson (empty when the catalogue is) and code 0, or false with code 1
// (the devices: the library's code) and nothing in *pstrJson:
// - the devices fail when the catalogue cannot be read;
// - the custom applications go on without them when they cannot be read,
//   and fail when a signature cannot be enciphered;
// - the DLP white list is empty when it cannot be read.
bool GetGlobalDeviceJsonFromORVServer(std::string* pstrJson, DWORD* pdwError);
bool GetGlobalCustAppJsonFromORVServer(std::string* pstrJson, DWORD* pdwError);
bool GetDlpCustAppJsonFromORVServer(std::string* pstrJson, DWORD* pdwError);

#endif
