// What the policy import needs of the device catalogue (its exports are in
// polsett/polsett.h) to merge the catalogue of an export file.
#ifndef MIRELUND_POLSETT_DEVICES_H
#define MIRELUND_POLSETT_DEVICES_H

#include <platform/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "polsett/devices/device_records.h"
#include "shared/fieldtable.h"
#include "wrappers/CppSQLite3.h"

// --- Maintenance (own connection, one "BEGIN IMMEDIATE TRANSACTION;").

// Delete and change give the policies with device control on that except
// such a device a new GUID, and mirror them to MySQL after the commit; a
// failed mirror is only logged.

// --- Enumerated devices.

// --- Lists (process-wide connection). pcFilter may be null.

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

namespace polsett {

// The columns the two readers above take from a file, for the import's
// check of its values before the merge: DcGlobalDevices with the columns
// later releases added, and DevCtrlDevInfo.
std::vector<FieldTable> FileDeviceColumns();
FieldTable OlderFileDeviceColumns();

}  // namespace polsett

#endif
