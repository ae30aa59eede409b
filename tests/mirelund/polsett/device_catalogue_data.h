// The device catalogue of the device-control tests, registered the way the
// server does it, through export 107: category 1 with the removable types
// 3, 5 and 14 (3 and 5 follow 14), category 2 with the Wi-Fi type 18 and
// category 3 with type 1.
#ifndef MIRELUND_POLSETT_TEST_DEVICE_CATALOGUE_DATA_H
#define MIRELUND_POLSETT_TEST_DEVICE_CATALOGUE_DATA_H

#include <platform/win32.h>

#include <vector>

#include "polsett/sections/devctrl_records.h"

namespace control_test {

DC_DEVICE_TYPE DevType(BYTE byId, DWORD dwPermissions, DWORD dwValid = 0);
DC_DEVICE_CATEGORY DevCategory(BYTE byId, BYTE byStatus, std::vector<DC_DEVICE_TYPE> vtTypes);

// The catalogue as export 107 takes it; each type's valid permissions are
// 10 times its id.
std::vector<DC_DEVICE_CATEGORY> DeviceCatalogue();

// Registers DeviceCatalogue(); false when the export fails.
bool RegisterDeviceCatalogue();

}  // namespace control_test

#endif
