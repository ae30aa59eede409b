/*
 * Reads and writes a policy's device-control settings: the main switch, the device categories with
 * their device types, the authorised Wi-Fi access points, and the device exceptions. On reading,
 * GlobalDevTypes loads DcGlobalDevTypes once per call. The categories and exceptions share it to
 * filter types by category and to fill in valid permissions. Types 3 and 5 are folded into type
 * 14. The reader drops their rows, and the writer gives them type 14's permission. The writer
 * first updates or inserts the main row, then deletes the policy's categories, types and access
 * points, and inserts them again from the record. The exceptions are replaced the same way.
 */
#include "polsett/sections/devctrl_section.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "grppol/grppol.h"
#include "polsett/frame/catch_lines.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"
#include "shared/fieldconv.h"
#include "shared/fieldtext.h"

using namespace polsett;

namespace {

// Device types without a permission of their own (they follow type 14),
// and the Wi-Fi type.
constexpr BYTE kCdDvdType = 3;
constexpr BYTE kFloppyType = 5;
constexpr BYTE kRemovableType = 14;
constexpr BYTE kWiFiType = 18;
// The category the list puts last.
constexpr BYTE kLastCategory = 1;

// True for types 3 and 5, whose permission is stored as a copy of type 14's.
bool FollowsRemovable(int nDevTypeId) { return nDevTypeId == kCdDvdType || nDevTypeId == kFloppyType; }

// A new main row gets WiFiConType 1. The update leaves it alone, because WriteDevType sets it from
// the Wi-Fi type.
constexpr MainTable kMain = {
    "DcSettings",
    "select * from DcSettings where PolicyId=%d;",
    "select PolicyId from DcSettings where PolicyId=%d;",
    "update DcSettings set DeviceControl=%d where PolicyId=%d;",
    "insert into DcSettings (PolicyId,DeviceControl,WiFiConType ) values (%d, %d, 1);",
};

// The main row: the switch, and the connection type every device type gets.
struct MainRow {
  BYTE DeviceControl = 0;
  // Read from DcSettings and copied into every device type the reader returns.
  DWORD WiFiConType = 0;
};

const FieldColumn kMainColumns[] = {
    POLSETT_FIELD(MainRow, DeviceControl),
    POLSETT_FIELD(MainRow, WiFiConType),
};

// The writer stores only the switch through this map.
const FieldColumn kWriteColumns[] = {POLSETT_FIELD(DEVICE_CONTROL_SETTINGS, DeviceControl)};

const FieldColumn kCategoryColumns[] = {
    POLSETT_FIELD(DC_DEVICE_CATEGORY, CategoryId),
    POLSETT_FIELD(DC_DEVICE_CATEGORY, CategoryStatus),
};

const FieldColumn kTypeColumns[] = {
    POLSETT_FIELD(DC_DEVICE_TYPE, DevTypeId),
    POLSETT_FIELD(DC_DEVICE_TYPE, Permissions).As(FieldKind::Integer),
};

const FieldColumn kExceptionColumns[] = {
    POLSETT_FIELD(DC_DEVICE_EXCEPTION, DeviceId),
    POLSETT_FIELD(DC_DEVICE_EXCEPTION, Permissions).As(FieldKind::Integer),
};

// Catalogue columns of an exception's device, read from its DcGlobalDevices row.
const FieldColumn kDeviceColumns[] = {
    POLSETT_FIELD(DC_DEVICE_EXCEPTION, DevTypeId),
    POLSETT_FIELD(DC_DEVICE_EXCEPTION, Size).As(FieldKind::Integer),
    POLSETT_FIELD(DC_DEVICE_EXCEPTION, ProductId).As(FieldKind::Integer),
    POLSETT_FIELD(DC_DEVICE_EXCEPTION, VendorId).As(FieldKind::Integer),
    POLSETT_FIELD(DC_DEVICE_EXCEPTION, AddedAs).As(FieldKind::Integer),
};

// A text of a row into a char field, cut to the field with the line that
// names the field; NULL gives an empty text (and, when pszTable is given,
// a line).
void CopyText(SectionCall& call, const CppSQLite3Table& row, const char* pszTable,
              const char* pszColumn, char* pszField, size_t cbField, const char* pszCutLine) {
  // Clearing first leaves an empty, terminated field for NULL, and keeps any copied text
  // terminated.
  std::memset(pszField, 0, cbField);
  const char* pszText = row.fieldText(pszColumn);
  if (pszText == nullptr) {
    if (pszTable != nullptr) call.Log(DBLOG_INFO, "(%s.%s) is NULL.", pszTable, pszColumn);
    return;
  }
  // A text of cbField bytes or more is cut. For example, an 18-character text in the 18-byte
  // MacAddress keeps 17 characters and logs pszCutLine.
  if (std::strlen(pszText) >= cbField) call.Log(DBLOG_INFO, "%s", pszCutLine);
  CopyTextToField(pszColumn, pszText, pszField, cbField, true);
}

// --- Reading.

// The catalogue's device types, read with one statement the first time a
// reader asks, instead of one statement a category and one a type: each
// type's category and valid permissions by its DevTypeId.
class GlobalDevTypes {
 public:
  explicit GlobalDevTypes(SectionCall& call) : m_call(call) {}

  // Whether the stored DevTypeId of a policy's row names a type of the
  // category, as "DevTypeId in (select DevTypeId from DcGlobalDevTypes
  // where CategoryId =<id>)" finds it.
  bool InCategory(const char* pszDevTypeId, BYTE byCategoryId) {
    const int nRow = RowOf(pszDevTypeId);
    if (nRow < 0) return false;
    m_types.setRow(nRow);
    uint32_t dwCategoryId = 0;
    // False when column 1 is not a readable id or names another category.
    return mirelund_sql::StoredId(m_types.fieldText(1), dwCategoryId) &&
           dwCategoryId == byCategoryId;
  }

  // The type's ValidPermissions. A type the catalogue lacks is asked of
  // the table itself, which fails the read as the look-up of one type does.
  DWORD ValidPermissions(int nDevTypeId) {
    // The type's number is turned into text so that it is looked up like a stored DevTypeId.
    const int nRow = RowOf(std::to_string(nDevTypeId).c_str());
    if (nRow < 0) {
      return static_cast<DWORD>(m_call.Scalar(
          "select ValidPermissions from DcGlobalDevTypes where DevTypeId=%d;", {nDevTypeId}));
    }
    m_types.setRow(nRow);
    // Whole: the low 32 bits, as the look-up of one type reads them.
    return static_cast<DWORD>(ParseInt64Text(m_types.fieldText(2)));
  }

  // Reads the catalogue now: a reader of the policy's types needs it even
  // when the policy has none, to fail where the catalogue is missing.
  void Load() {
    // Loads once per object, so each GetDevCtrlSetting call reads the catalogue a single time.
    if (m_bLoaded) return;
    m_types =
        m_call.Load("select DevTypeId,CategoryId,ValidPermissions from DcGlobalDevTypes;", {});
    for (int nRow = 0; nRow < m_types.numRows(); ++nRow) {
      m_types.setRow(nRow);
      uint32_t dwId = 0;
      // Rows whose DevTypeId does not read as an id are left out. For a duplicated id the first
      // row wins, because emplace does not overwrite.
      if (mirelund_sql::StoredId(m_types.fieldText(0), dwId)) m_rowOf.emplace(dwId, nRow);
    }
    m_bLoaded = true;
  }

 private:
  // Returns -1 for text that is not an id, and for an id the catalogue lacks.
  int RowOf(const char* pszDevTypeId) {
    Load();
    uint32_t dwId = 0;
    if (!mirelund_sql::StoredId(pszDevTypeId, dwId)) return -1;
    const auto it = m_rowOf.find(dwId);
    return it == m_rowOf.end() ? -1 : it->second;
  }

  SectionCall& m_call;
  bool m_bLoaded = false;
  // The loaded catalogue rows; m_rowOf maps each DevTypeId to its row in this table.
  CppSQLite3Table m_types;
  std::unordered_map<uint32_t, int> m_rowOf;
};

void ReadAccessPoints(SectionCall& call, WORD wPolicyId, std::vector<DC_AUTH_WIFI>& vtWiFi) {
  // Replaces the points read for any earlier type 18.
  vtWiFi.clear();
  CppSQLite3Table tbl = call.Load("select * from DcAuthWiFiInfo where PolicyId=%d;", {wPolicyId});
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    DC_AUTH_WIFI wifi;
    // Passing no table name lets a NULL text become empty without a log line.
    CopyText(call, tbl, nullptr, "MacAddress", wifi.MacAddress, sizeof(wifi.MacAddress),
             "StringCchCopy failed for szMacAddress.");
    CopyText(call, tbl, nullptr, "SSID", wifi.SSID, sizeof(wifi.SSID), "StringCchCopy failed for szSSID.");
    vtWiFi.push_back(wifi);
  }
}

// The device types of a category, from the policy's rows read once for
// all categories. The access points, read at type 18, stay with every type
// read after it.
bool ReadDevTypes(SectionCall& call, GlobalDevTypes& types, CppSQLite3Table& policyTypes,
                  WORD wPolicyId, DWORD dwWiFiConType, std::vector<DC_AUTH_WIFI>& vtWiFi,
                  DC_DEVICE_CATEGORY& category) {
  // Every category scans all the policy's type rows. A row is kept only if its type belongs to
  // this category and is not type 3 or 5. For example, a type-5 row is dropped even in type 14's
  // category.
  const auto Skips = [&](const CppSQLite3Table& row) {
    return !types.InCategory(row.fieldText("DevTypeId"), category.CategoryId) ||
           FollowsRemovable(row.getIntField("DevTypeId"));
  };
  if (!ReadRows(call, "DcDevTypes", policyTypes, kTypeColumns, category.vtDevTypes, Skips))
    return false;
  for (DC_DEVICE_TYPE& type : category.vtDevTypes) {
    type.ValidPermissions = types.ValidPermissions(type.DevTypeId);
    type.WiFiConType = dwWiFiConType;
    if (type.DevTypeId == kWiFiType) ReadAccessPoints(call, wPolicyId, vtWiFi);
    // Before any type 18 is met, vtWiFi is empty, so earlier types get no points.
    type.vtAuthWiFi = vtWiFi;
  }
  return true;
}

bool ReadCategories(SectionCall& call, GlobalDevTypes& types, WORD wPolicyId, DWORD dwWiFiConType,
                    std::vector<DC_DEVICE_CATEGORY>& vtList) {
  // Fails with ERR_MIRELUND_NO_RECORD when TableRowPresence reports no DcDevCat rows at all. A
  // policy with no categories of its own, in a non-empty table, still succeeds with an empty list.
  if (TableRowPresence(&call.Db(), call.ErrorCode(), "DcDevCat") <= 0) {
    call.Log(DBLOG_INFO, "Device Categories are not present. so returning false.");
    call.SetError(ERR_MIRELUND_NO_RECORD);
    return false;
  }
  CppSQLite3Table tbl = call.Load("select * from DcDevCat where PolicyId=%d;", {wPolicyId});
  std::vector<DC_DEVICE_CATEGORY> vtRows;
  if (!ReadRows(call, "DcDevCat", tbl, kCategoryColumns, vtRows)) return false;
  // With no categories for this policy, neither DcDevTypes nor the catalogue is read.
  if (vtRows.empty()) return true;
  CppSQLite3Table policyTypes =
      call.Load("select * from DcDevTypes where PolicyId=%d;", {wPolicyId});
  types.Load();
  std::vector<DC_AUTH_WIFI> vtWiFi;
  // Category 1 is held back and appended last. vtWiFi is shared across categories, so points read
  // in one category reach types of later ones.
  std::vector<DC_DEVICE_CATEGORY> vtLast;  // held back: category 1 comes last
  for (DC_DEVICE_CATEGORY& category : vtRows) {
    if (!ReadDevTypes(call, types, policyTypes, wPolicyId, dwWiFiConType, vtWiFi, category))
      return false;
    (category.CategoryId == kLastCategory ? vtLast : vtList).push_back(std::move(category));
  }
  for (DC_DEVICE_CATEGORY& category : vtLast) vtList.push_back(std::move(category));
  return true;
}

// The catalogue part of an exception, from its device's DcGlobalDevices
// row. A device without a row keeps the fields empty.
bool ReadExceptionDevice(SectionCall& call, GlobalDevTypes& types, DC_DEVICE_EXCEPTION& exception) {
  CppSQLite3Table tbl =
      call.Load("select * from DcGlobalDevices where DeviceId=%d;", {exception.DeviceId});
  // A device missing from the catalogue keeps the exception with empty device fields and does not
  // fail the read.
  if (tbl.numRows() == 0) {
    call.Log(DBLOG_WARN, "Device (%d) of an exception is not in DcGlobalDevices.",
             static_cast<int>(exception.DeviceId));
    return true;
  }
  tbl.setRow(0);
  if (!SQLiteFieldReader(call, "DcGlobalDevices", tbl, kDeviceColumns).Read(&exception))
    return false;
  // A type-3 or type-5 device is reported as type 14, so its ValidPermissions come from type 14.
  // For example, a device of type 5 shows DevTypeId 14.
  if (FollowsRemovable(exception.DevTypeId)) exception.DevTypeId = kRemovableType;
  exception.ValidPermissions = types.ValidPermissions(exception.DevTypeId);
  const char* pszTable = "DcGlobalDevices";
  CopyText(call, tbl, pszTable, "DevGuid", exception.DevGuid, sizeof(exception.DevGuid),
           "StringCchCopy failed for szDeviceGUID.");
  CopyText(call, tbl, pszTable, "DeviceName", exception.DeviceName, sizeof(exception.DeviceName),
           "StringCchCopy failed for szDeviceName.");
  CopyText(call, tbl, pszTable, "VendorName", exception.VendorName, sizeof(exception.VendorName),
           "StringCchCopy failed for szVendorName.");
  CopyText(call, tbl, pszTable, "SerialNo", exception.SerialNo, sizeof(exception.SerialNo),
           "StringCchCopy failed for szDeviceSerialNo.");
  CopyText(call, tbl, pszTable, "ComputerName", exception.ComputerName,
           sizeof(exception.ComputerName), "StringCchCopy failed for szCompName.");
  CopyText(call, tbl, pszTable, "ModelName", exception.ModelName, sizeof(exception.ModelName),
           "StringCchCopy failed for szModelName.");
  return true;
}

bool ReadExceptions(SectionCall& call, GlobalDevTypes& types, WORD wPolicyId,
                    std::vector<DC_DEVICE_EXCEPTION>& vtList) {
  // When no policy has exceptions, the read succeeds and the list is left untouched.
  if (TableRowPresence(&call.Db(), call.ErrorCode(), "DcDevExceptions") <= 0) {
    call.Log(DBLOG_INFO, "No excptions in the list.");
    return true;
  }
  CppSQLite3Table tbl = call.Load("select * from DcDevExceptions where PolicyId=%d;", {wPolicyId});
  // A policy without exceptions also leaves vtList untouched; otherwise the list is cleared and
  // refilled.
  if (tbl.numRows() == 0) return true;
  vtList.clear();
  if (!ReadRows(call, "DcDevExceptions", tbl, kExceptionColumns, vtList)) return false;
  for (DC_DEVICE_EXCEPTION& exception : vtList) {
    if (!ReadExceptionDevice(call, types, exception)) return false;
  }
  return true;
}

// --- Writing.

void InsertDevType(SectionCall& call, WORD wPolicyId, int nDevTypeId, DWORD dwPermissions) {
  call.Run("insert into DcDevTypes (PolicyId,DevTypeId,Permissions ) values (%d, %d, %lu);",
           {wPolicyId, nDevTypeId, dwPermissions});
}

void WriteDevType(SectionCall& call, WORD wPolicyId, const DC_DEVICE_TYPE& type) {
  // Types 3 and 5 are never written from their own records; they are written only as copies of
  // type 14. For example, type 14 with Permissions P inserts rows for types 14, 3 and 5, each with
  // P.
  if (FollowsRemovable(type.DevTypeId)) return;
  InsertDevType(call, wPolicyId, type.DevTypeId, type.Permissions);
  if (type.DevTypeId == kRemovableType) {
    InsertDevType(call, wPolicyId, kCdDvdType, type.Permissions);
    InsertDevType(call, wPolicyId, kFloppyType, type.Permissions);
  }
  if (type.DevTypeId != kWiFiType) return;
  // Only the Wi-Fi type writes the connection type and its access points. The old points were
  // deleted by SetDevCtrlSetting before this runs.
  call.Run("update DcSettings set WiFiConType=%d where PolicyId=%d;", {type.WiFiConType, wPolicyId});
  for (const DC_AUTH_WIFI& wifi : type.vtAuthWiFi) {
    call.Run("insert into DcAuthWiFiInfo (PolicyId,MacAddress,SSID ) values (%d, %Q, %Q);",
             {wPolicyId, FieldText(wifi.MacAddress), FieldText(wifi.SSID)});
  }
}

bool WriteExceptions(SectionCall& call, WORD wPolicyId,
                     const std::vector<DC_DEVICE_EXCEPTION>& vtList) {
  // A table that was just created has nothing to delete. An existing one loses this policy's
  // exceptions before the new ones are inserted.
  if (call.Scalar("select count(*) from sqlite_master where type='table' and name='%s'",
                  {"DcDevExceptions"}) <= 0) {
    call.Log(DBLOG_INFO, "%s table does not exist. So creating it.", "DcDevExceptions");
    if (!CreatePolicySettingTable(&call.Db(), POLSETT_TABLE_ID_DC_DEV_EXCEPTIONS, call.ErrorCode())) {
      call.Log(DBLOG_ERROR, "CreatePolicySettingTable failed.");
      return false;
    }
  } else {
    call.Log(DBLOG_ERROR, "Delete existing devices settings");
    call.Run("delete from DcDevExceptions where PolicyId =%d;", {wPolicyId});
  }
  for (const DC_DEVICE_EXCEPTION& exception : vtList) {
    call.Log(DBLOG_ERROR, "Device Id(%d), Name (%s)", static_cast<int>(exception.DeviceId),
             FieldText(exception.DeviceName).c_str());
    call.Run("insert into DcDevExceptions (PolicyId,DeviceId,Permissions ) values (%d, %d, %lu);",
             {wPolicyId, exception.DeviceId, exception.Permissions});
  }
  return true;
}

}  // namespace

BOOL GetDevCtrlSetting(DEVICE_CONTROL_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError) {
  return RunReader(DBLOG_HERE, kOneLine, pdwError, [&](SectionCall& call) {
    // SQL failures thrown during the read become kReaderQueryFailed, with the message and the
    // query logged.
    return CatchMessageThenStatement(
        call, "Query failed (Error -> %s)", "Query (%s)", kReaderQueryFailed, [&] {
          MainRow main;
          if (!ReadMainRow(call, kMain, wPolicyId, {{kMainColumns, &main}})) return false;
          pSettings->DeviceControl = main.DeviceControl;
          // One catalogue cache serves both the categories and the exceptions.
          GlobalDevTypes types(call);
          return ReadCategories(call, types, wPolicyId, main.WiFiConType,
                                pSettings->vtCategories) &&
                 ReadExceptions(call, types, wPolicyId, pSettings->vtDevExceptions);
        });
  });
}

BOOL SetDevCtrlSetting(CppSQLite3DB* pDB, const DEVICE_CONTROL_SETTINGS* pSettings,
                       WORD wPolicyId, DWORD* pdwError) {
  return RunWriter(DBLOG_HERE, kOneLine, pDB, pdwError, [&](SectionCall& call) {
    if (!WriteMainRow(call, kMain, wPolicyId, {{kWriteColumns, pSettings}})) return false;
    // Each of the policy's category, type and access-point rows is replaced rather than updated,
    // so records left out of pSettings disappear.
    call.Run("delete from DcDevCat where PolicyId=%d;", {wPolicyId});
    call.Run("delete from DcDevTypes where PolicyId=%d;", {wPolicyId});
    call.Run("delete from DcAuthWiFiInfo where PolicyId=%d;", {wPolicyId});
    for (const DC_DEVICE_CATEGORY& category : pSettings->vtCategories) {
      call.Run("insert into DcDevCat (PolicyId,CategoryId,CategoryStatus ) values (%d, %d, %d);",
               {wPolicyId, category.CategoryId, category.CategoryStatus});
      for (const DC_DEVICE_TYPE& type : category.vtDevTypes) WriteDevType(call, wPolicyId, type);
    }
    return WriteExceptions(call, wPolicyId, pSettings->vtDevExceptions);
  });
}

// The policy tables this section stores with their column maps. DcDevTypes is described by the
// type columns, and DcDevExceptions by the exception columns.
polsett::StoredTables polsett::DevCtrlStoredTables() {
  return {{kMain.pszName, {kMainColumns}},
          {"DcDevCat", {kCategoryColumns}},
          {"DcDevTypes", {kTypeColumns}},
          {"DcDevExceptions", {kExceptionColumns}}};
}
