// The statements the catalogue writers share: how a device is known again,
// its catalogue row, its removal from the enumerated devices and the count
// of those, and the unique names of USB devices. Each runs on the writer's
// connection inside its transaction; SQLite errors are thrown to the
// writer's frame.
#ifndef MIRELUND_POLSETT_DEVICES_CATALOGUE_H
#define MIRELUND_POLSETT_DEVICES_CATALOGUE_H

#include <platform/win32.h>

#include "polsett/devices/device_records.h"
#include "polsett/frame/section_call.h"
#include "shared/sqlformat.h"
#include "wrappers/CppSQLite3.h"

namespace polsett::devices {

constexpr BYTE kUsbType = 1;
constexpr BYTE kAuthorisedStatus = 1;
constexpr BYTE kUnauthorisedStatus = 2;
constexpr DWORD kAddedAsModel = 3;
constexpr DWORD kAddedAsSerial = 4;

// The global table pszTable, created (CreateGlobalTable with dwTableId)
// when missing; a failed creation logs pszFailure and "End" (level 1) and
// gives false with the creator's code.
bool HaveGlobalTable(SectionCall& call, const char* pszTable, DWORD dwTableId,
                     const char* pszFailure);

// Device types 3 and 5 are kept as type 14.
void MergeDeviceType(DC_DEVICE_INFO& device);

// A device added by model or serial number is known by that alone; any
// other by type, GUID, vendor, product and serial number.
inline bool KnownByKeys(const DC_DEVICE_INFO& device) {
  return device.AddedAs != kAddedAsModel && device.AddedAs != kAddedAsSerial;
}

// The catalogue rows of the same device.
CppSQLite3Table FindInCatalogue(SectionCall& call, const DC_DEVICE_INFO& device);

// The eighteen values of a catalogue row in the insert's column order, the
// id first (a rewrite of an older file takes the first fifteen or
// seventeen).
mirelund_sql::SqlValues CatalogueRowValues(WORD wDeviceId, const DC_GLOBAL_DEVICE_INFO& device);
void InsertIntoCatalogue(SectionCall& call, WORD wDeviceId, const DC_GLOBAL_DEVICE_INFO& device);

// The device's row of DcEnumDevices goes (matched by its five keys).
void RemoveFromEnumerated(SectionCall& call, const DC_DEVICE_INFO& device);
// The rows of DcEnumDevices, for EnumDevCount.
DWORD CountEnumerated(SectionCall& call);
// "update DcGlobalMisc set EnumDevCount=%lu;" with that count.
void RefreshEnumeratedCount(SectionCall& call);

// A free name for a new USB device: its own, else "<name>_<n>" for the
// first n from 1 the catalogue lacks. False, logged, when the suffixed
// name does not fit the field.
bool MakeUsbNameUnique(SectionCall& call, DC_DEVICE_INFO& device);

}  // namespace polsett::devices

#endif
