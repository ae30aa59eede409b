/*
 * Shared setup and helpers for the device tests. DevicesTest::SetUp creates the device tables on
 * top of PolsettTest's database and inserts one category and the types 1, 3, 5 and 14. Filter and
 * NewDevice build request records whose text fields are cut to fit and always terminated.
 * AddDevice, AddEnumerated, AddException and SetDeviceControl insert rows directly, so the tests
 * set up state without going through the code they check. A stored device given no serial or guid
 * gets one derived from its id.
 */
#include "devices_fixture.h"

#include <cstring>

#include "grppol/schema.h"

namespace polsett_test {

namespace {

// Zeroes the whole field, then copies at most N-1 bytes, so the text is always terminated and
// too-long text is cut. For example, with N 8, "abcdefghij" becomes "abcdefg".
template <size_t N>
void SetText(char (&szField)[N], const std::string& strText) {
  std::memset(szField, 0, N);
  std::memcpy(szField, strText.data(), std::min(strText.size(), N - 1));
}

// An empty serial becomes "sn" plus the id, so id 7 gets "sn7", which the search test reads back.
std::string SerialOf(const StoredDevice& device) {
  return device.strSerial.empty() ? "sn" + std::to_string(device.nId) : device.strSerial;
}

// An empty guid becomes "g" plus the id, for example "g7".
std::string GuidOf(const StoredDevice& device) {
  return device.strGuid.empty() ? "g" + std::to_string(device.nId) : device.strGuid;
}

}  // namespace

// Filtering is on, sorting is by column 1, which orders by device name in the sort test, and the
// search text is cut to fit its field.
DC_DEVICE_FILTER Filter(WORD wPolicyId, const std::string& strSearch) {
  DC_DEVICE_FILTER filter;
  filter.bFilter = 1;
  filter.wPolicyId = wPolicyId;
  filter.bySortColumn = 1;
  SetText(filter.szSearchText, strSearch);
  return filter;
}

// The device guid is "g-" plus the serial, and every device gets vendor 0x1234 and product 0x5678.
// So two records from here share all keys except serial, guid and name, and the duplicate tests
// rely on this.
DC_GLOBAL_DEVICE_INFO NewDevice(const std::string& strName, BYTE byType,
                                const std::string& strSerial, DWORD dwAddedAs,
                                const std::string& strModel) {
  DC_GLOBAL_DEVICE_INFO device;
  SetText(device.DeviceName, strName);
  SetText(device.ProductName, strName + " product");
  SetText(device.SerialNo, strSerial);
  SetText(device.DevGuid, "g-" + strSerial);
  SetText(device.ModelName, strModel);
  SetText(device.ComputerName, "PC-A");
  SetText(device.ComputerGuid, "guid-a");
  device.DevTypeId = byType;
  device.VendorId = 0x1234;
  device.ProductId = 0x5678;
  device.AuthenticationStatus = 1;
  device.AddedAs = dwAddedAs;
  return device;
}

// After a fatal failure in the base setup, Db() is not used.
void DevicesTest::SetUp() {
  PolsettTest::SetUp();
  if (HasFatalFailure()) return;
  CreateDeviceTables(Db());
}

// An ASSERT failing inside a loop returns from this function only. SetUp's later HasFatalFailure
// checks in derived fixtures stop the test.
void DevicesTest::CreateDeviceTables(CppSQLite3DB& db) {
  DWORD dwError = 0;
  for (DWORD dwId : {GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT, GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES,
                     GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES, GLOBAL_TABLE_ID_DC_ENUM_DEVICES,
                     GLOBAL_TABLE_ID_DC_GLOBAL_MISC})
    ASSERT_TRUE(CreateGlobalTable(&db, dwId, &dwError)) << dwId;
  for (DWORD dwId : {POLSETT_TABLE_ID_DC_SETTINGS, POLSETT_TABLE_ID_DC_DEV_EXCEPTIONS})
    ASSERT_TRUE(CreatePolicySettingTable(&db, dwId, &dwError)) << dwId;
  db.runStatement("insert into DcGlobalDevCat values (1, 'Storage');");
  // Type 1 is the "USB Storage" that the search tests read back. Ids outside these four, such as
  // 99, have no type row.
  db.runStatement(
      "insert into DcGlobalDevTypes values (1, 'USB Storage', 7, 1), (3, 'CD/DVD', 7, 1), "
      "(5, 'bluetooth', 7, 1), (14, 'Mobile phone', 7, 1);");
}

void DevicesTest::AddDevice(const StoredDevice& d) {
  CppSQLite3FormatBuffer sql;
  // %Q writes each string as a quoted SQL literal with its quotes doubled, so names such as
  // "O'Brien's key" are stored as given. The id also serves as vendor and product id, and
  // DetectTime is cast to long long to match %lld.
  Exec(sql.format(
      "insert into DcGlobalDevices (DeviceId,DeviceName,DevTypeId,DevGuid,Description,VendorId,"
      "VendorName,ProductId,ProductName,SerialNo,Size,ComputerName,ComputerGuid,DetectTime,"
      "AuthenticationStatus,ModelName,AddedAs,EncryptionType) values (%d, %Q, %d, %Q, 'desc', "
      "%d, 'vendor', %d, 'product', %Q, 64, %Q, %Q, %lld, %d, %Q, %d, 0);",
      d.nId, d.strName.c_str(), d.nType, GuidOf(d).c_str(), d.nId, d.nId, SerialOf(d).c_str(),
      d.strComputer.c_str(), d.strComputerGuid.c_str(), static_cast<long long>(d.llDetectTime),
      d.nStatus, d.strModel.c_str(), d.nAddedAs));
}

void DevicesTest::AddEnumerated(const StoredDevice& d) {
  CppSQLite3FormatBuffer sql;
  // Same values as AddDevice, except that the enumerated table has no status, model or AddedAs
  // column.
  Exec(sql.format(
      "insert into DcEnumDevices (EnumDevId,DeviceName,DevTypeId,DevGuid,Description,VendorId,"
      "VendorName,ProductId,ProductName,SerialNo,Size,ComputerName,ComputerGuid,DetectTime) "
      "values (%d, %Q, %d, %Q, 'desc', %d, 'vendor', %d, 'product', %Q, 64, %Q, %Q, %lld);",
      d.nId, d.strName.c_str(), d.nType, GuidOf(d).c_str(), d.nId, d.nId, SerialOf(d).c_str(),
      d.strComputer.c_str(), d.strComputerGuid.c_str(), static_cast<long long>(d.llDetectTime)));
}

void DevicesTest::AddException(int nPolicyId, int nDeviceId, int nPermissions) {
  // The values are positional: policy id, device id, then permissions.
  Exec("insert into DcDevExceptions values (" + std::to_string(nPolicyId) + ", " +
       std::to_string(nDeviceId) + ", " + std::to_string(nPermissions) + ");");
}

void DevicesTest::SetDeviceControl(int nPolicyId, int nOn) {
  // Inserts a DcSettings row with the policy id, its device-control flag and 0 in the third
  // column.
  Exec("insert into DcSettings values (" + std::to_string(nPolicyId) + ", " + std::to_string(nOn) +
       ", 0);");
}

// Keeps the list order, so the tests compare names position by position.
std::vector<std::string> DevicesTest::NamesOf(const DC_GLOBAL_DEVICE_LIST& list) {
  std::vector<std::string> vtNames;
  for (const DC_GLOBAL_DEVICE_INFO& device : list.vtDevices) vtNames.push_back(device.DeviceName);
  return vtNames;
}

}  // namespace polsett_test
