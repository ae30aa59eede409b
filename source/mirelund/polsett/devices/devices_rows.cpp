/*
 * Defines the column tables that DeviceReader pairs with a device result. One array of
 * DC_DEVICE_INFO fields serves both the full catalogue set and, cut to a count of leading entries,
 * the listed set. Small separate arrays name the fields that each listed record adds from its own
 * part. Because kListedColumns takes a prefix, reordering kDeviceColumns changes what it covers.
 */
#include "polsett/devices/devices_rows.h"

namespace polsett::devices {

namespace {

// The DC_DEVICE_INFO part: the columns every catalogue list reads first,
// then AddedAs and ModelName, which only the list by name reads.
const FieldColumn kDeviceColumns[] = {
    POLSETT_FIELD(DC_DEVICE_INFO, DeviceId),
    POLSETT_FIELD(DC_DEVICE_INFO, AuthenticationStatus),
    POLSETT_FIELD(DC_DEVICE_INFO, DevTypeId),
    POLSETT_FIELD(DC_DEVICE_INFO, Size),
    POLSETT_FIELD(DC_DEVICE_INFO, ProductId),
    POLSETT_FIELD(DC_DEVICE_INFO, VendorId),
    POLSETT_FIELD(DC_DEVICE_INFO, EncryptionType),
    POLSETT_FIELD(DC_DEVICE_INFO, DevGuid).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, SerialNo).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, Description).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, DeviceName).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, VendorName).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, ProductName).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, AddedAs),
    POLSETT_FIELD(DC_DEVICE_INFO, ModelName).LogNull(),
};
// The number of leading kDeviceColumns entries that kListedColumns takes. DeviceId through
// ProductName is 13, so AddedAs and ModelName must stay last in that array for the by-type and
// by-computer lists to skip them.
constexpr size_t kListedCount = 13;

// DcEnumDevices rows fill the same record fields, but DeviceId is read from the column EnumDevId.
// AuthenticationStatus, EncryptionType, AddedAs and ModelName are not read.
const FieldColumn kEnumDeviceColumns[] = {
    POLSETT_COLUMN(DC_DEVICE_INFO, DeviceId, "EnumDevId"),
    POLSETT_FIELD(DC_DEVICE_INFO, DevTypeId),
    POLSETT_FIELD(DC_DEVICE_INFO, Size),
    POLSETT_FIELD(DC_DEVICE_INFO, ProductId),
    POLSETT_FIELD(DC_DEVICE_INFO, VendorId),
    POLSETT_FIELD(DC_DEVICE_INFO, DevGuid).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, SerialNo).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, Description).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, DeviceName).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, VendorName).LogNull(),
    POLSETT_FIELD(DC_DEVICE_INFO, ProductName).LogNull(),
};

const FieldColumn kGlobalPlaced[] = {
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, DetectTime),
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, ComputerGuid).LogNull(),
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, ComputerName).LogNull(),
};

const FieldColumn kGlobalType[] = {
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, DevTypeName).LogNull(),
};

const FieldColumn kDevTypePlaced[] = {
    POLSETT_FIELD(DC_DEVTYPE_DEVICE_INFO, DetectTime),
    POLSETT_FIELD(DC_DEVTYPE_DEVICE_INFO, ComputerGuid).LogNull(),
    POLSETT_FIELD(DC_DEVTYPE_DEVICE_INFO, ComputerName).LogNull(),
};

const FieldColumn kComputerGroup[] = {
    POLSETT_FIELD(DC_COMPUTER_DEVICES, ComputerName).LogNull(),
    POLSETT_FIELD(DC_COMPUTER_DEVICES, ComputerGuid).LogNull(),
    POLSETT_FIELD(DC_COMPUTER_DEVICES, DetectTime),
};

}  // namespace

const FieldTable kCatalogueColumns(kDeviceColumns);
const FieldTable kListedColumns(kDeviceColumns, kListedCount);
const FieldTable kEnumeratedColumns(kEnumDeviceColumns);
const FieldTable kGlobalPlacedColumns(kGlobalPlaced);
const FieldTable kGlobalTypeColumns(kGlobalType);
const FieldTable kDevTypePlacedColumns(kDevTypePlaced);
const FieldTable kComputerGroupColumns(kComputerGroup);
// An empty table with a count of 0, for a RecordColumns slot in which a record type adds nothing;
// the array only gives it a valid start.
const FieldTable kNoColumns(kDeviceColumns, 0);

}  // namespace polsett::devices
