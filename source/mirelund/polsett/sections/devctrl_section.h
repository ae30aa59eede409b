// Section 9, device control: the switch, the policy's status for each
// device category, the permission of each device type, the authorised
// Wi-Fi access points and the device exceptions.
//
// Device types 3 and 5 have no permission of their own: they follow type
// 14. The reader leaves them out and reports exception devices of those
// types as 14; the writer stores type 14's permission for them too. Type 18
// (Wi-Fi) carries the access points and the policy's connection type.
#ifndef MIRELUND_POLSETT_DEVCTRL_SECTION_H
#define MIRELUND_POLSETT_DEVCTRL_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/devctrl_records.h"
#include "wrappers/CppSQLite3.h"

// Every device type carries the policy's WiFiConType; type 18 and every
// type read after it carry the access points, the types before it none.
// Category 1 comes last. FALSE: 1 without the policy's DcSettings row, 11
// when DcDevCat holds no row, 9 for a database error (a device type missing
// from DcGlobalDevTypes among them). An exception whose device is missing
// from DcGlobalDevices is returned with empty catalogue fields.
BOOL GetDevCtrlSetting(DEVICE_CONTROL_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError);

// Replaces the policy's categories, device types, access points and
// exceptions inside the caller's transaction (the caller has made
// DcSettings). A new DcSettings row starts with WiFiConType 1, which only a
// type 18 changes.
BOOL SetDevCtrlSetting(CppSQLite3DB* pDB, const DEVICE_CONTROL_SETTINGS* pSettings,
                       WORD wPolicyId, DWORD* pdwError);

#endif
