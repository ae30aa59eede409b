// The device catalogue of device control ("rizuvu.db": DcGlobalDevices with
// its device types, DcEnumDevices for the devices clients reported that the
// catalogue lacks, DcGlobalMisc with their count) and what the policy import
// needs to merge the catalogue of an export file.
//
// The lists are allocated with new and stay with the caller once their
// address is stored, also when the call fails later; they are released by
// FreePointerEx (type 1 DC_GLOBAL_DEVICE_LIST, 2 DC_DEVTYPE_DEVICE_LIST, 3
// DC_COMPUTER_DEVICE_LIST). Error codes: 0 success, 1 invalid argument or
// an SQLite error of a writer, 9 an SQLite error of a reader, 10 only
// devices the catalogue has, 11 no record, 12 no free id, 14 nothing to
// add, 17 a USB device name the catalogue has.
#ifndef MIRELUND_POLSETT_DEVICES_H
#define MIRELUND_POLSETT_DEVICES_H

#include <platform/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "polsett/devices/device_records.h"
#include "wrappers/CppSQLite3.h"

// --- Maintenance (own connection, one "BEGIN IMMEDIATE TRANSACTION;").

// Adds the devices the catalogue lacks (types 3 and 5 become 14 in the
// caller's elements) and takes them out of the enumerated devices. TRUE
// when one was added; FALSE 10 when all were there already (committed);
// TRUE 14 for an empty vector; FALSE 17, nothing added, when a USB
// device's name is taken.
ORV_EXPORT bool WINAPI AddDeviceInfo(std::vector<DC_GLOBAL_DEVICE_INFO>* vtDeviceInfo,
                                     DWORD* pdwError);
// Removes the devices (by DeviceId) and every policy's exceptions for them.
ORV_EXPORT bool WINAPI DeleteDeviceInfo(std::vector<DC_GLOBAL_DEVICE_INFO>* vtDeviceInfo,
                                        DWORD* pdwError);
// Sets the devices' status (and the name, but for USB devices); a device
// that becomes unauthorised leaves every exception list.
ORV_EXPORT bool WINAPI ChangeDeviceInfo(std::vector<DC_GLOBAL_DEVICE_INFO>* vtDeviceInfo,
                                        DWORD* pdwError);
// Delete and change give the policies with device control on that except
// such a device a new GUID, and mirror them to MySQL after the commit; a
// failed mirror is only logged.

// --- Enumerated devices.

// The devices one computer reported: those the catalogue lacks join (or
// move to this computer in) DcEnumDevices; DcGlobalMisc takes the count and
// the time. Types 3 and 5 become 14 in the caller's elements.
ORV_EXPORT bool WINAPI DBWriteEnumeratedDevicesByComputer(
    std::vector<DC_DEVTYPE_DEVICE_INFO>* vtDeviceInfo, DWORD* pdwError);
// EnumDevCount and MergingTime of the last write; 11 before any.
ORV_EXPORT bool WINAPI GetEnumeratedDevicesInfo(DWORD* pdwEnumDevCount, int64_t* ptmMergingTime,
                                                DWORD* pdwError);

// --- Lists (process-wide connection). pcFilter may be null.

ORV_EXPORT bool WINAPI GetGlobalDevicesByName(DC_GLOBAL_DEVICE_LIST** ppList,
                                              const DC_DEVICE_FILTER* pcFilter, DWORD* pdwError);
ORV_EXPORT bool WINAPI GetGlobalDevicesByDeviceType(DC_DEVTYPE_DEVICE_LIST** ppList,
                                                    const DC_DEVICE_FILTER* pcFilter,
                                                    DWORD* pdwError);
ORV_EXPORT bool WINAPI GetGlobalDevicesByComputer(DC_COMPUTER_DEVICE_LIST** ppList,
                                                  const DC_DEVICE_FILTER* pcFilter,
                                                  DWORD* pdwError);
ORV_EXPORT bool WINAPI GetEnumeratedDevicesByName(DC_GLOBAL_DEVICE_LIST** ppList,
                                                  const DC_DEVICE_FILTER* pcFilter,
                                                  DWORD* pdwError);
ORV_EXPORT bool WINAPI GetEnumeratedDevicesByDeviceType(DC_DEVTYPE_DEVICE_LIST** ppList,
                                                        const DC_DEVICE_FILTER* pcFilter,
                                                        DWORD* pdwError);
ORV_EXPORT bool WINAPI GetEnumeratedDevicesByComputer(DC_COMPUTER_DEVICE_LIST** ppList,
                                                      const DC_DEVICE_FILTER* pcFilter,
                                                      DWORD* pdwError);

// --- Import merge, run by the policy import inside its own transaction on
// the rizuvu.db connection, with the export file attached to it (schema
// "ImportedDB") and opened once more as the source connection. None of them
// begins, commits or rolls back.

// The file's DcGlobalDevices into vtDeviceInfo (emptied first); a file
// without EncryptionType gives every device 100.
BOOL GetGlobalDeviceInfoEx(CppSQLite3DB& sourceDB, std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo,
                           DWORD* pdwError);
// Merges the devices into the catalogue: known ones take the catalogue's
// id and status, new ones a new id (a taken USB name gets "_<n>"); the
// vector ends with the devices kept, carrying the catalogue's ids.
BOOL AddDeviceInfoEx(CppSQLite3DB& rizuvuDB, std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo,
                     DWORD* pdwError);
// Rewrites the attached file's devices and exceptions to the catalogue's
// ids; exceptions of unauthorised devices, and of devices not kept, go.
BOOL ChangeDeviceInfoEx(DWORD* pdwError, CppSQLite3DB& rizuvuDB, const std::string& strSchema,
                        std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo);
// The devices of files of older releases (DevCtrlDevInfo), appended.
BOOL GetGlobalDevInfoFrmLwrVersionOfORV(std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo,
                                        DWORD* pdwError, CppSQLite3DB& sourceDB);
// Adds those the catalogue lacks (by type and GUID).
BOOL AddDevInfoFrmLwrVersionOfORV(CppSQLite3DB& rizuvuDB,
                                  std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo,
                                  DWORD* pdwError);

#endif
