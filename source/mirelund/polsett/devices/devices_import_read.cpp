// The readers of the import merge: the device catalogue of an export file
// (DcGlobalDevices, with or without the columns later releases added) and
// that of older releases (DevCtrlDevInfo, with UTF-16 texts in the blob
// text form).
#include <common/textconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "internal/internal.h"
#include "polsett/frame/columns.h"
#include "polsett/devices/devices.h"
#include "polsett/devices/devices_frame.h"
#include "shared/fieldconv.h"
#include "polsett/polsett.h"

namespace {

using polsett::SectionCall;

// This is the encryption value given to a device when its source has no EncryptionType column:
// every older-release device, and file devices without that column.
constexpr BYTE kUnknownEncryption = 100;
// Caps how many UTF-16 units of an older-release text are kept.
constexpr size_t kMaxLegacyUnits = 259;

// A text column of the reader: the names of its NULL line and the line
// that reports a cut.
struct TextColumn {
  const char* pszTable;
  const char* pszColumn;
  const char* pszCutLine;
};

// A NULL column is logged at info level and leaves the field as make() built it. A text of kBytes
// characters or more has no room for its terminator, so the cut line is logged before the copy;
// for example, a 40-byte field with a 40-character text. The hook always returns true, so a bad
// text never stops the row.
template <const TextColumn& kText, size_t kBytes>
bool ReadText(FieldCall& call, const char* pszText, void* pvField) {
  if (pszText == nullptr) {
    call.Log(DBLOG_INFO, "(%s.%s) is NULL.", kText.pszTable, kText.pszColumn);
    return true;
  }
  if (std::strlen(pszText) >= kBytes) call.Log(DBLOG_INFO, "%s", kText.pszCutLine);
  CopyTextToField(kText.pszColumn, pszText, static_cast<char*>(pvField), kBytes, true);
  return true;
}

// The UTF-16 text of an older release: at most 259 units of the blob text
// form, stored as UTF-8.
template <const TextColumn& kText, size_t kBytes>
bool ReadWideText(FieldCall& call, const char* pszText, void* pvField) {
  if (pszText == nullptr) {
    call.Log(DBLOG_INFO, "(%s.%s) is NULL.", kText.pszTable, kText.pszColumn);
    return true;
  }
  // The blob text form is decoded into raw bytes, and the unit count is the byte length over
  // sizeof(WCHAR). For example, 600 bytes give 300 units, capped at 259; 7 bytes give 3 units, and
  // the odd byte is dropped.
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszText);
  const unsigned char* pBytes = blob.getBinary();  // "Cannot decode binary"
  std::u16string wstrText(std::min<size_t>(blob.binaryLength() / sizeof(WCHAR), kMaxLegacyUnits),
                          u'\0');
  // The bytes are copied with memcpy rather than read in place as UTF-16. The u16string's own
  // terminator ends the text for the conversion.
  if (!wstrText.empty()) std::memcpy(&wstrText[0], pBytes, wstrText.size() * sizeof(WCHAR));
  std::string strText;
  // If conversion fails, the field is left as built and the row still reads on.
  if (!ConvertWideCharToUTF8(wstrText.c_str(), strText)) {
    call.Log(DBLOG_ERROR, "Value of column %s is not UTF-16 text.", kText.pszColumn);
    return true;
  }
  CopyTextToField(kText.pszColumn, strText.c_str(), static_cast<char*>(pvField), kBytes, true);
  return true;
}

// Builds a TextColumn and a FieldColumn read through ReadText with the field's full size. The cut
// line is "StringCchCopy failed for DeviceInfo." followed by cutField; for DevGuid that gives
// "StringCchCopy failed for DeviceInfo.szDeviceGUID.".
#define IMPORT_TEXT(field, name, table, cutField)                                           \
  constexpr TextColumn k##field##Text{table, name,                                          \
                                      "StringCchCopy failed for DeviceInfo." cutField "."}; \
  constexpr FieldColumn k##field##Column =                                                  \
      POLSETT_COLUMN(DC_GLOBAL_DEVICE_INFO, field, name)                                    \
          .Hooks(&ReadText<k##field##Text, sizeof(DC_GLOBAL_DEVICE_INFO::field)>, nullptr)

IMPORT_TEXT(DevGuid, "DevGuid", "DcGlobalDevices", "szDeviceGUID");
IMPORT_TEXT(SerialNo, "SerialNo", "DcGlobalDevices", "szDeviceSerialNo");
IMPORT_TEXT(ComputerGuid, "ComputerGuid", "DcGlobalDevices", "szCompGuid");
IMPORT_TEXT(ComputerName, "ComputerName", "DcGlobalDevices", "szCompName");
IMPORT_TEXT(Description, "Description", "DcGlobalDevices", "szDesc");
IMPORT_TEXT(DeviceName, "DeviceName", "DcGlobalDevices", "szDeviceName");
IMPORT_TEXT(VendorName, "VendorName", "DcGlobalDevices", "szManufacturer");
IMPORT_TEXT(ProductName, "ProductName", "DcGlobalDevices", "szProductName");
// DevTypeName is named after DcGlobalDevTypes in its NULL line, since it comes from the joined
// type table.
IMPORT_TEXT(DevTypeName, "DevTypeName", "DcGlobalDevTypes", "szDevType");
IMPORT_TEXT(ModelName, "ModelName", "DcGlobalDevices", "szModelName");

#undef IMPORT_TEXT

// These base columns are read from every file. The two smaller sets are added only when the file
// has those columns.
const FieldColumn kFileDeviceColumns[] = {
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, DeviceId),
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, AuthenticationStatus),
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, DevTypeId),
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, Size),
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, DetectTime),
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, ProductId),
    POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, VendorId),
    kDevGuidColumn,
    kSerialNoColumn,
    kComputerGuidColumn,
    kComputerNameColumn,
    kDescriptionColumn,
    kDeviceNameColumn,
    kVendorNameColumn,
    kProductNameColumn,
    kDevTypeNameColumn,
};
const FieldColumn kAddedAsColumns[] = {POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, AddedAs),
                                       kModelNameColumn};
const FieldColumn kEncryptionColumns[] = {POLSETT_FIELD(DC_GLOBAL_DEVICE_INFO, EncryptionType)};

// With no cut line, ReadWideText never reports a cut. Its texts are capped by kMaxLegacyUnits
// instead.
constexpr TextColumn kLegacySerial{"DevCtrlDevInfo", "DeviceSerialNo", nullptr};
constexpr TextColumn kLegacyName{"DevCtrlDevInfo", "DeviceName", nullptr};
constexpr TextColumn kLegacyVendor{"DevCtrlDevInfo", "Manufacturer", nullptr};

// Maps the older release's column names, such as GUID, DeviceSize and DeviceStatus, onto the same
// record fields.
const FieldColumn kLegacyColumns[] = {
    POLSETT_COLUMN(DC_GLOBAL_DEVICE_INFO, DevGuid, "GUID").LogNull(),
    POLSETT_COLUMN(DC_GLOBAL_DEVICE_INFO, SerialNo, "DeviceSerialNo")
        .Hooks(&ReadWideText<kLegacySerial, sizeof(DC_GLOBAL_DEVICE_INFO::SerialNo)>, nullptr),
    POLSETT_COLUMN(DC_GLOBAL_DEVICE_INFO, DeviceName, "DeviceName")
        .Hooks(&ReadWideText<kLegacyName, sizeof(DC_GLOBAL_DEVICE_INFO::DeviceName)>, nullptr),
    POLSETT_COLUMN(DC_GLOBAL_DEVICE_INFO, VendorName, "Manufacturer")
        .Hooks(&ReadWideText<kLegacyVendor, sizeof(DC_GLOBAL_DEVICE_INFO::VendorName)>, nullptr),
    POLSETT_COLUMN(DC_GLOBAL_DEVICE_INFO, Size, "DeviceSize"),
    POLSETT_COLUMN(DC_GLOBAL_DEVICE_INFO, AuthenticationStatus, "DeviceStatus"),
};

}  // namespace

std::vector<FieldTable> polsett::FileDeviceColumns() {
  return {kFileDeviceColumns, kAddedAsColumns, kEncryptionColumns};
}

FieldTable polsett::OlderFileDeviceColumns() { return kLegacyColumns; }

namespace {

// Appends a record a row, each made by make() and then read.
template <typename Make>
bool AppendRows(SectionCall& call, CppSQLite3Table& tbl, const char* pszTable,
                const FieldTable& columns, std::vector<DC_GLOBAL_DEVICE_INFO>& vt, Make&& make) {
  // With no rows, no reader is built and nothing is appended.
  if (tbl.numRows() == 0) return true;
  const SQLiteFieldReader reader(call, pszTable, tbl, columns);
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    // make() gives each row its defaults before the read. A failed read returns false, but the
    // rows before it stay appended.
    DC_GLOBAL_DEVICE_INFO device = make();
    if (!reader.Read(&device)) return false;
    vt.push_back(device);
  }
  return true;
}

}  // namespace

BOOL GetGlobalDeviceInfoEx(CppSQLite3DB& sourceDB, std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo,
                           DWORD* pdwError) {
  return polsett::devices::Run(
      DBLOG_HERE, "Entry.", &sourceDB, pdwError, polsett::devices::kReadCatch,
      [&](SectionCall& call) {
        // Both columns are probed in the source file. Only the sets it has are added after the
        // base columns, so the reader never asks for a missing column.
        const bool bAddedAs = IsColumnExists(&sourceDB, "DcGlobalDevices", "AddedAs");
        const bool bEncryption = IsColumnExists(&sourceDB, "DcGlobalDevices", "EncryptionType");
        std::vector<FieldColumn> vtColumns(std::begin(kFileDeviceColumns),
                                           std::end(kFileDeviceColumns));
        if (bAddedAs)
          vtColumns.insert(vtColumns.end(), std::begin(kAddedAsColumns), std::end(kAddedAsColumns));
        if (bEncryption)
          vtColumns.insert(vtColumns.end(), std::begin(kEncryptionColumns),
                           std::end(kEncryptionColumns));
        CppSQLite3Table tbl = call.Load(
            "select * from ( select * from DcGlobalDevices) as gDev left join ( select "
            "DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON "
            "gDev.DevTypeId=gType.DevTypeId order by DeviceName COLLATE NOCASE;",
            {});
        // The vector is cleared so it holds only this file's rows. The older-release reader does
        // not clear, so it appends.
        vtDeviceInfo.clear();
        return AppendRows(call, tbl, "DcGlobalDevices",
                          FieldTable(vtColumns.data(), vtColumns.size()), vtDeviceInfo, [&] {
                            DC_GLOBAL_DEVICE_INFO device;
                            if (!bEncryption) device.EncryptionType = kUnknownEncryption;
                            return device;
                          });
      });
}

BOOL GetGlobalDevInfoFrmLwrVersionOfORV(std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo,
                                        DWORD* pdwError, CppSQLite3DB& sourceDB) {
  return polsett::devices::Run(
      DBLOG_HERE, "Entry.", &sourceDB, pdwError, polsett::devices::kReadCatch,
      [&](SectionCall& call) {
        CppSQLite3Table tbl = call.Load("select * from DevCtrlDevInfo;", {});
        return AppendRows(call, tbl, "DevCtrlDevInfo", kLegacyColumns, vtDeviceInfo, [] {
          DC_GLOBAL_DEVICE_INFO device;
          // Every older-release device is given type 1 and the unknown encryption value, since
          // DevCtrlDevInfo supplies neither.
          device.DevTypeId = 1;
          device.EncryptionType = kUnknownEncryption;
          return device;
        });
      });
}
