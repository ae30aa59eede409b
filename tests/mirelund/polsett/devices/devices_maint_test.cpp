// Maintenance of the device catalogue (add, delete, change), with the
// renewed policies mirrored to the fixture's MariaDB.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbconn/dbconn.h"
#include "devices_fixture.h"
#include "internal/dbhandles.h"
#include "internal/internal.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "polsett/devices/devices.h"
#include "msqlpool/pool_pointer.h"
#include "polsett/polsett.h"

namespace polsett_test {
namespace {

using DeviceVector = std::vector<DC_GLOBAL_DEVICE_INFO>;

// Builds the minimal record that the delete and change calls are given here: id, status (1 is
// authorised and 2 unauthorised in the change cases) and name. The other fields are left as the
// type's own construction leaves them.
DC_GLOBAL_DEVICE_INFO WithId(WORD wId, BYTE byStatus = 1, const std::string& strName = "") {
  DC_GLOBAL_DEVICE_INFO device;
  device.DeviceId = wId;
  device.AuthenticationStatus = byStatus;
  std::strcpy(device.DeviceName, strName.c_str());
  return device;
}

// Runs the device tests with MySQL configured, so that policies renewed in SQLite are also written
// to the fixture's MariaDB database, mysql_. The tests then check both stores.
class DeviceMaintenanceTest : public DevicesTest {
 protected:
  // The pool is destroyed first, so the handle opened below is the first pooled connection of this
  // test, and the copy of policies described below runs against the empty tables of this test's
  // database.
  void SetUp() override {
    DestroyMySQLConnectionPool();
    DevicesTest::SetUp();
    // A fatal failure in the base SetUp leaves no local database to work with, so nothing more is
    // set up.
    if (HasFatalFailure()) return;
    DWORD dwError = 0;
    // The settings of mysql_ are stored before any handle is opened, so the pool connects to this
    // test's database. On failure, the error code is printed with the assertion.
    ASSERT_TRUE(orvtest::StoreMySqlSettings(mysql_, &dwError)) << dwError;
    // The first pooled connection copies the policies and groups of
    // "rizuvu.db" into the empty MySQL tables.
    dbscope::CMySqlHandle first;
    // The handle is only opened for the copy its first connection triggers, and it is released
    // straight after.
    ASSERT_TRUE(first.Open(&dwError)) << dwError;
    first.Release();
    // The third values, 2 and 3, match the policies that AddExceptedDevices switches device
    // control on and off for. Both clients start with policy_status 0, so a mirrored renewal shows
    // up as a change of that status.
    mysql_.exec(
        "insert into groups values (5, 1, 2, 'device control on', 'g5');"
        "insert into groups values (6, 1, 3, 'device control off', 'g6');"
        "insert into client_master (guid, GroupId, policy_status) values ('c5', 5, 0);"
        "insert into client_master (guid, GroupId, policy_status) values ('c6', 6, 0);");
    // Seeds the DcGlobalMisc row whose EnumDevCount the enumerated-devices test sets and reads
    // back.
    Exec("insert into DcGlobalMisc values (1, 0);");
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    DevicesTest::TearDown();
  }

  // Reads the GUID from the local SQLite policy table. Each renewal of a policy is expected to
  // change this GUID.
  std::string PolicyGuid(int nPolicyId) {
    return Text("select GUID from policy where PolicyId=" + std::to_string(nPolicyId) + ";");
  }
  // Reads the same GUID from the MySQL copy. A missing row gives "<null>", so an equality check
  // fails with a readable value.
  std::string MySqlPolicyGuid(int nPolicyId) {
    auto value =
        mysql_.queryValue("select GUID from policy where PolicyId=" + std::to_string(nPolicyId));
    return value ? *value : "<null>";
  }
  // Reads a client's policy_status from MySQL. It gives "<null>" when there is no row or no value.
  std::string PolicyStatus(const std::string& strClient) {
    auto value =
        mysql_.queryValue("select policy_status from client_master where guid='" + strClient + "'");
    return value ? *value : "<null>";
  }
  // Devices 4 and 9 excepted by policy 2 (device control on) and 3 (off).
  void AddExceptedDevices() {
    AddDevice({4, "four", 14});
    AddDevice({9, "nine", 14});
    AddDevice({10, "ten", 14});
    SetDeviceControl(2, 1);
    SetDeviceControl(3, 0);
    AddException(2, 4);
    AddException(3, 4);
    AddException(3, 10);
  }

  // Test database on the MariaDB server. Its settings are stored for the pool in SetUp.
  orvtest::MySqlTestDatabase mysql_;
};

// The stored "Stick" is type 1 (USB Storage). The second new record reuses that name as a USB
// device, so the call fails with 17. "new one", though accepted first, must not remain, so the
// catalogue keeps only its one row.
TEST_F(DeviceMaintenanceTest, ATakenUsbNameFailsWithSeventeenAndRollsBackTheEarlierDevices) {
  AddDevice({1, "Stick", 1});
  DeviceVector vtDevices = {NewDevice("new one", 14, "s-new"), NewDevice("Stick", 1, "s-other")};
  DWORD dwError = 0;
  EXPECT_FALSE(AddDeviceInfo(&vtDevices, &dwError));
  EXPECT_EQ(dwError, 17u);
  EXPECT_EQ(Count("select count(*) from DcGlobalDevices;"), 1);
}

// Device 1 is given vendor 4660 and product 22136, which are 0x1234 and 0x5678, the keys NewDevice
// sets. Its serial and guid are also those NewDevice derives from "s-known", so `known` matches it
// on every key.
TEST_F(DeviceMaintenanceTest, DuplicatesAreSkippedAndAllDuplicatesGiveTen) {
  AddDevice(StoredDevice(1, "known", 14).Serial("s-known").Guid("g-s-known"));
  Exec("update DcGlobalDevices set VendorId=4660, ProductId=22136 where DeviceId=1;");
  const DC_GLOBAL_DEVICE_INFO known = NewDevice("known", 14, "s-known");
  // One case mixes a duplicate with a new device: the call succeeds, the duplicate is skipped and
  // the catalogue grows to 2. The other holds only the duplicate: the call fails with 10 and the
  // catalogue stays at 2.
  struct Case {
    DeviceVector vtDevices;
    bool bResult;
    DWORD dwError;
    int nCatalogue;
  } cases[] = {{{known, NewDevice("fresh", 14, "s-fresh")}, true, 0, 2}, {{known}, false, 10, 2}};
  for (Case& c : cases) {
    // Starting at 99 shows that the call writes 0 on success rather than leaving the value as it
    // was.
    DWORD dwError = 99;
    EXPECT_EQ(AddDeviceInfo(&c.vtDevices, &dwError), c.bResult);
    EXPECT_EQ(dwError, c.dwError);
    EXPECT_EQ(Count("select count(*) from DcGlobalDevices;"), c.nCatalogue);
  }
  // The stored row keeps the caller's name and the product name NewDevice made from it.
  EXPECT_EQ(Text("select DeviceName||'/'||ProductName||'/'||AddedAs||'/'||EncryptionType from "
                 "DcGlobalDevices where SerialNo='s-fresh';"),
            "fresh/fresh product/1/0");
  EXPECT_NE(NewLog().find("Device already exit. so returning FALSE."), std::string::npos);
}

TEST_F(DeviceMaintenanceTest, AReportedDeviceLeavesTheEnumeratedDevicesButOneAddedByModelStays) {
  // Both reported with the keys NewDevice gives them (vendor 0x1234, product 0x5678).
  Exec(
      "insert into DcEnumDevices (EnumDevId,DevTypeId,DevGuid,VendorId,ProductId,SerialNo,"
      "ComputerName,ComputerGuid) values (1, 14, 'g-s-keys', 4660, 22136, 's-keys', 'PC', 'g'), "
      "(2, 14, 'g-s-model', 4660, 22136, 's-model', 'PC', 'g');");
  // The count is set to match the two enumerated rows, so the drop to 1 below shows that exactly
  // one row was taken away.
  Exec("update DcGlobalMisc set EnumDevCount=2;");
  // Both records carry vendor 0x1234 and product 0x5678 like the enumerated rows. The second is
  // added with AddedAs 3 and model M-1, and its enumerated row is the one expected to stay.
  DeviceVector vtDevices = {NewDevice("by keys", 14, "s-keys"),
                            NewDevice("by model", 14, "s-model", 3, "M-1")};
  DWORD dwError = 99;
  ASSERT_TRUE(AddDeviceInfo(&vtDevices, &dwError));
  EXPECT_EQ(Text("select group_concat(SerialNo) from DcEnumDevices;"), "s-model");
  EXPECT_EQ(Count("select EnumDevCount from DcGlobalMisc;"), 1);
  // Known again by its model alone.
  DeviceVector vtAgain = {NewDevice("other", 5, "s-other", 3, "M-1")};
  // Only the model and AddedAs match the stored "by model" device, yet the record is a duplicate:
  // the call fails with 10 and nothing is added.
  EXPECT_FALSE(AddDeviceInfo(&vtAgain, &dwError));
  EXPECT_EQ(dwError, 10u);
  // The unary plus promotes the BYTE so gtest prints a number. The caller's record is expected to
  // come back carrying type 14, the stored device's type, instead of the 5 it was sent with.
  EXPECT_EQ(+vtAgain[0].DevTypeId, 14) << "type 5 is kept as 14";
  EXPECT_EQ(Count("select count(*) from DcGlobalDevices;"), 2);
}

TEST_F(DeviceMaintenanceTest, AnEmptyAdditionGivesFourteen) {
  DeviceVector vtDevices;
  DWORD dwError = 99;
  // An empty addition returns TRUE, unlike delete and change, but it still sets the error to 14.
  EXPECT_TRUE(AddDeviceInfo(&vtDevices, &dwError));
  EXPECT_EQ(dwError, 14u);
}

TEST_F(DeviceMaintenanceTest, DeletingRenewsOnlyPoliciesWithDeviceControlOn) {
  AddExceptedDevices();
  const std::string strGuid3 = PolicyGuid(3);
  // Precondition: the MySQL copy of policy 2 came from the local database, so it starts with the
  // same GUID.
  ASSERT_EQ(MySqlPolicyGuid(2), "guid-2");
  DeviceVector vtDevices = {WithId(4), WithId(9)};
  DWORD dwError = 99;
  ASSERT_TRUE(DeleteDeviceInfo(&vtDevices, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Text("select group_concat(DeviceId) from DcGlobalDevices;"), "10");
  // Both exceptions of device 4 are gone, including that of policy 3, which has device control
  // off.
  EXPECT_EQ(Text("select group_concat(PolicyId||':'||DeviceId) from DcDevExceptions;"), "3:10");
  EXPECT_NE(PolicyGuid(2), "guid-2");
  // Policy 3 lost an exception but has device control off, so its GUID is not renewed.
  EXPECT_EQ(PolicyGuid(3), strGuid3);
  // The renewed GUID of policy 2 is mirrored to MySQL.
  EXPECT_EQ(MySqlPolicyGuid(2), PolicyGuid(2));
  EXPECT_EQ(MySqlPolicyGuid(3), strGuid3);
  // Only c5 has its policy_status raised to 1; in this fixture its group is the one paired with
  // policy 2.
  EXPECT_EQ(PolicyStatus("c5"), "1");
  EXPECT_EQ(PolicyStatus("c6"), "0");
}

// One pass of the change test: device type, stored status, new status, the expected "name/status"
// after the change, and the number of exceptions left.
struct ChangeCase {
  const char* pszWhat;
  int nType;
  int nStoredStatus;
  BYTE byNewStatus;
  const char* pszStored;  // name/status afterwards
  int nExceptions;
};

TEST_F(DeviceMaintenanceTest, ChangingSetsStatusAndNameAndDropsExceptionsOfRefusedDevices) {
  const ChangeCase cases[] = {
      {"authorised to unauthorised", 14, 1, 2, "renamed/2", 0},
      {"unauthorised to authorised", 14, 2, 1, "renamed/1", 1},
      {"USB keeps its name", 1, 1, 1, "old/1", 1},
      {"USB refused", 1, 1, 2, "old/2", 0},
  };
  for (const ChangeCase& c : cases) {
    // Both tables are emptied on each pass, so every case starts from a single device 4 with one
    // exception from policy 2.
    Exec("delete from DcDevExceptions;");
    Exec("delete from DcGlobalDevices;");
    AddDevice({4, "old", c.nType, "PC-A", "guid-a", c.nStoredStatus});
    AddException(2, 4);
    DeviceVector vtDevices = {WithId(4, c.byNewStatus, "renamed")};
    DWORD dwError = 99;
    // A type-14 device takes the new name. A USB device (type 1) keeps "old" whichever status it
    // gets. A new status of 2 removes the device's exception, and a status of 1 keeps it.
    ASSERT_TRUE(ChangeDeviceInfo(&vtDevices, &dwError)) << c.pszWhat;
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Text("select DeviceName||'/'||AuthenticationStatus from DcGlobalDevices;"),
              c.pszStored)
        << c.pszWhat;
    EXPECT_EQ(Count("select count(*) from DcDevExceptions;"), c.nExceptions) << c.pszWhat;
  }
}

TEST_F(DeviceMaintenanceTest, ChangingAnUnknownDeviceFailsAndRollsBackTheEarlierOnes) {
  AddExceptedDevices();
  const std::string strGuid2 = PolicyGuid(2);
  // Device 4 is changed first, then the unknown id 77 makes the call fail with 1. All of the
  // change to device 4 must be undone: its name, its status, both of its exceptions and policy 2's
  // GUID.
  DeviceVector vtDevices = {WithId(4, 2, "renamed"), WithId(77, 1, "unknown")};
  DWORD dwError = 0;
  EXPECT_FALSE(ChangeDeviceInfo(&vtDevices, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Text("select DeviceName||'/'||AuthenticationStatus from DcGlobalDevices where "
                 "DeviceId=4;"),
            "four/1");
  EXPECT_EQ(Count("select count(*) from DcDevExceptions where DeviceId=4;"), 2);
  EXPECT_EQ(PolicyGuid(2), strGuid2);
  const std::string log = NewLog();
  // The log shows that the failure comes from the lookup of device 77's type and status finding no
  // row.
  EXPECT_NE(log.find("SQL Query( select DevTypeId,AuthenticationStatus from DcGlobalDevices "
                     "where DeviceId=77; )"),
            std::string::npos);
  EXPECT_NE(log.find("Invalid row index requested"), std::string::npos);
}

TEST_F(DeviceMaintenanceTest, AFailedMirrorIsOnlyLogged) {
  AddExceptedDevices();
  // With client_master gone, writing to MySQL fails. The delete still returns TRUE with error 0,
  // renews the local GUID and only logs the failure.
  mysql_.exec("drop table client_master;");
  DeviceVector vtDevices = {WithId(4)};
  DWORD dwError = 99;
  EXPECT_TRUE(DeleteDeviceInfo(&vtDevices, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_NE(PolicyGuid(2), "guid-2");
  EXPECT_NE(NewLog().find("UpdatePolicyMetaDataToMySQL failed, Error: "), std::string::npos);
}

TEST_F(DeviceMaintenanceTest, BadArgumentsAreRefused) {
  using Writer = bool (*)(DeviceVector*, DWORD*);
  for (Writer pfn : {&AddDeviceInfo, &DeleteDeviceInfo, &ChangeDeviceInfo}) {
    DeviceVector vtDevices = {WithId(4)};
    DWORD dwError = 0;
    // With no error pointer the call fails and has nowhere to report why.
    EXPECT_FALSE(pfn(&vtDevices, nullptr));
    EXPECT_FALSE(pfn(nullptr, &dwError));
    // dwError starts at 0, so reading 1 proves that the null vector was reported.
    EXPECT_EQ(dwError, 1u);
  }
  for (Writer pfn : {&DeleteDeviceInfo, &ChangeDeviceInfo}) {
    DeviceVector vtEmpty;
    // An empty vector makes delete and change fail without touching the error code, which stays at
    // 55. Add instead returns TRUE with 14.
    DWORD dwError = 55;
    EXPECT_FALSE(pfn(&vtEmpty, &dwError));
    EXPECT_EQ(dwError, 55u);
  }
  EXPECT_NE(NewLog().find("0 >= vtDeviceInfo.size(), so returning FALSE."), std::string::npos);
}

}  // namespace
}  // namespace polsett_test
