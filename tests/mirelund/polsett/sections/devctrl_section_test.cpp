// Section 9, device control: device types 3 and 5 following type 14, the
// Wi-Fi type's access points and connection type, category 1 last, and the
// exceptions joined with the device catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_catalogue_data.h"
#include "grppol/schema.h"
#include "polsett/sections/devctrl_section.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"

namespace {

using control_test::DevCategory;
using control_test::DevType;
using polsett_test::PolicyTable;

// Policy id for every read and write in the fixture; it matches the PolicyId 2 in the stored rows.
constexpr WORD kPolicy = 2;

// "category:status[type:permissions/valid/wificontype{access points}]".
std::string Describe(const std::vector<DC_DEVICE_CATEGORY>& vtCategories) {
  std::string strText;
  for (const DC_DEVICE_CATEGORY& category : vtCategories) {
    strText += std::to_string(category.CategoryId) + ":" + std::to_string(category.CategoryStatus) + "[";
    for (const DC_DEVICE_TYPE& type : category.vtDevTypes) {
      strText += std::to_string(type.DevTypeId) + ":" + std::to_string(type.Permissions) + "/" +
                 std::to_string(type.ValidPermissions) + "/" + std::to_string(type.WiFiConType) + "{";
      // Each access point is added as SSID@MAC, so Describe shows which types carry the Wi-Fi
      // list.
      for (const DC_AUTH_WIFI& wifi : type.vtAuthWiFi)
        strText += std::string(wifi.SSID) + "@" + wifi.MacAddress + ";";
      strText += "}";
    }
    strText += "]";
  }
  return strText;
}

class DevCtrlSectionTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    // The catalogue maps types to categories and valid permissions. The expected reads put type 1
    // in category 3 with 10, type 18 in 2 with 180, and type 14 in 1 with 140.
    ASSERT_TRUE(control_test::RegisterDeviceCatalogue());
  }

  // Policy 2 as the stored rows: categories in the order 3, 2, 1, types 3
  // and 5 mirroring 14, two access points, connection type 4.
  void StorePolicy() {
    // Columns: policy 2, device control 1, connection type 4. Every type that is read back carries
    // this connection type.
    Exec("insert into DcSettings values (2, 1, 4);");
    // The categories are stored with status 1, 0 and 1, and they are read back in the order 3, 2,
    // 1.
    Exec("insert into DcDevCat values (2, 3, 1), (2, 2, 0), (2, 1, 1);");
    // Types 3 and 5 store the same permission as type 14.
    Exec("insert into DcDevTypes values (2, 3, 1), (2, 5, 1), (2, 14, 1), (2, 18, 3), (2, 1, 4);");
    Exec("insert into DcAuthWiFiInfo values (2, 'home', 'aa:bb'), (2, 'work', 'cc:dd');");
  }

  // Two catalogue devices, and the exception table a policy write makes.
  void StoreDevices() {
    DWORD dwError = 0;
    // DcDevExceptions is made the way a policy write makes it, so exception rows can be inserted
    // before any write has run.
    ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_DC_DEV_EXCEPTIONS, &dwError));
    // Device 2 has NULL name, vendor name and size. The join test uses it to check how NULL texts
    // are read.
    Exec("insert into DcGlobalDevices (DeviceId,DeviceName,DevTypeId,DevGuid,VendorId,VendorName,"
         "ProductId,SerialNo,Size,ComputerName,ComputerGuid,AuthenticationStatus,ModelName,AddedAs) "
         "values (1,'Disc',5,'{g1}',11,'Vendor',12,'S1',64,'PC-A','c',1,'M1',2), "
         "(2,NULL,14,'{g2}',21,NULL,22,'S2',NULL,'PC-B','c',1,'M2',1);");
  }

  DEVICE_CONTROL_SETTINGS Read(DWORD* pdwError) {
    DEVICE_CONTROL_SETTINGS settings;
    ReadSection(&GetDevCtrlSetting, &settings, kPolicy, pdwError);
    return settings;
  }

  DEVICE_CONTROL_SETTINGS Read() {
    // Presetting 99 lets the check for 0 show that a successful read cleared the code.
    DWORD dwError = 99;
    DEVICE_CONTROL_SETTINGS settings = Read(&dwError);
    EXPECT_EQ(dwError, 0u);
    return settings;
  }

  // The write goes through WriteSection, keyed on the DcSettings table id.
  BOOL Write(const DEVICE_CONTROL_SETTINGS& settings, DWORD* pdwError) {
    return WriteSection(PolicyTable(POLSETT_TABLE_ID_DC_SETTINGS), &SetDevCtrlSetting, settings,
                        kPolicy, pdwError);
  }

  // Types are sorted by id and joined as "type:permission", so the comparison does not depend on
  // insertion order.
  std::string StoredTypes() {
    return Text("select group_concat(DevTypeId || ':' || Permissions) from (select * from "
                "DcDevTypes where PolicyId=2 order by DevTypeId);");
  }
};

TEST_F(DevCtrlSectionTest, ReadsTypesWithCategoryOneLastAndAccessPointsFromType18On) {
  StorePolicy();
  const DEVICE_CONTROL_SETTINGS settings = Read();
  EXPECT_EQ(settings.DeviceControl, 1);
  // Types 3 and 5 are left out; every type carries connection type 4; the
  // access points start at type 18 and stay with the types after it.
  EXPECT_EQ(Describe(settings.vtCategories),
            "3:1[1:4/10/4{}]2:0[18:3/180/4{home@aa:bb;work@cc:dd;}]"
            "1:1[14:1/140/4{home@aa:bb;work@cc:dd;}]");
  EXPECT_TRUE(settings.vtDevExceptions.empty());
}

TEST_F(DevCtrlSectionTest, WriteMirrorsType14AndStoresAccessPointsOnce) {
  StorePolicy();
  DEVICE_CONTROL_SETTINGS settings = Read();
  // Category index 2 is category 1, whose only type on reading is 14.
  settings.vtCategories[2].vtDevTypes[0].Permissions = 3;  // type 14
  DWORD dwError = 99;
  ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  // Types 3 and 5 are stored with 3, the same as type 14, while types 1 and 18 keep 4 and 3.
  EXPECT_EQ(StoredTypes(), "1:4,3:3,5:3,14:3,18:3");
  // The read gave the two access points to types 18 and 14, yet only two rows are stored.
  EXPECT_EQ(Count("select count(*) from DcAuthWiFiInfo where PolicyId=2;"), 2);
  EXPECT_EQ(Describe(Read().vtCategories), Describe(settings.vtCategories));
}

TEST_F(DevCtrlSectionTest, ConnectionTypeChangesOnlyThroughType18) {
  DEVICE_CONTROL_SETTINGS settings;
  settings.DeviceControl = 1;
  DC_DEVICE_TYPE removable = DevType(14, 1);
  removable.WiFiConType = 7;  // not the Wi-Fi type: not stored
  settings.vtCategories = {DevCategory(1, 1, {removable})};
  DWORD dwError = 99;
  ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  // Without type 18, the stored connection type is 1 rather than the 7 set on type 14.
  EXPECT_EQ(Count("select WiFiConType from DcSettings where PolicyId=2;"), 1);

  DC_DEVICE_TYPE wifi = DevType(18, 2);
  wifi.WiFiConType = 3;
  settings.vtCategories.push_back(DevCategory(2, 1, {wifi}));
  ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  // The 3 on type 18 is stored.
  EXPECT_EQ(Count("select WiFiConType from DcSettings where PolicyId=2;"), 3);

  settings.vtCategories.pop_back();
  ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  // Once type 18 is removed again, the stored 3 remains.
  EXPECT_EQ(Count("select WiFiConType from DcSettings where PolicyId=2;"), 3);
}

TEST_F(DevCtrlSectionTest, LongSsidIsCutAndLogged) {
  StorePolicy();
  // A third access point with a 40-character SSID is added.
  Exec("insert into DcAuthWiFiInfo values (2, '" + std::string(40, 's') + "', 'ee:ff');");
  const DEVICE_CONTROL_SETTINGS settings = Read();
  // Category index 1 is category 2, and its type 18 holds the access points.
  const std::vector<DC_AUTH_WIFI>& vtWiFi = settings.vtCategories[1].vtDevTypes[0].vtAuthWiFi;
  ASSERT_EQ(vtWiFi.size(), 3u);
  // The long SSID is cut to 32 characters.
  EXPECT_EQ(std::string(vtWiFi[2].SSID), std::string(32, 's'));
  EXPECT_NE(NewLog().find("StringCchCopy failed for szSSID."), std::string::npos);
}

TEST_F(DevCtrlSectionTest, ExceptionsAreJoinedWithTheirDevices) {
  StorePolicy();
  StoreDevices();
  // Device 1 gets permission 3 and device 2 gets permission 1.
  Exec("insert into DcDevExceptions values (2, 1, 3), (2, 2, 1);");
  const DEVICE_CONTROL_SETTINGS settings = Read();
  ASSERT_EQ(settings.vtDevExceptions.size(), 2u);
  const DC_DEVICE_EXCEPTION& disc = settings.vtDevExceptions[0];
  EXPECT_EQ(+disc.DeviceId, 1);
  EXPECT_EQ(+disc.Permissions, 3u);
  EXPECT_EQ(+disc.DevTypeId, 14);  // a type-5 device
  // 140 is the valid permission of type 14, the type that the type-5 device is reported under.
  EXPECT_EQ(+disc.ValidPermissions, 140u);
  EXPECT_STREQ(disc.DeviceName, "Disc");
  EXPECT_STREQ(disc.DevGuid, "{g1}");
  EXPECT_STREQ(disc.VendorName, "Vendor");
  EXPECT_STREQ(disc.ComputerName, "PC-A");
  EXPECT_STREQ(disc.ModelName, "M1");
  EXPECT_EQ(+disc.Size, 64u);
  EXPECT_EQ(+disc.AddedAs, 2u);
  // NULL texts after a device that had them read empty.
  const DC_DEVICE_EXCEPTION& unnamed = settings.vtDevExceptions[1];
  EXPECT_STREQ(unnamed.DeviceName, "");
  EXPECT_STREQ(unnamed.VendorName, "");
  EXPECT_EQ(+unnamed.Size, 0u);
  // The log names the NULL column.
  EXPECT_NE(NewLog().find("(DcGlobalDevices.DeviceName) is NULL."), std::string::npos);

  // Written back, the exceptions keep their permissions.
  DWORD dwError = 99;
  ASSERT_TRUE(Write(settings, &dwError)) << dwError;
  EXPECT_EQ(Text("select group_concat(DeviceId || ':' || Permissions) from DcDevExceptions where "
                 "PolicyId=2;"),
            "1:3,2:1");
}

TEST_F(DevCtrlSectionTest, ExceptionWithoutItsDeviceHasEmptyCatalogueFields) {
  StorePolicy();
  StoreDevices();
  // With foreign keys off, the exception can name device 9, which DcGlobalDevices lacks.
  Exec("PRAGMA foreign_keys=OFF;");
  Exec("insert into DcDevExceptions values (2, 1, 3), (2, 9, 4);");
  Exec("PRAGMA foreign_keys=ON;");
  const DEVICE_CONTROL_SETTINGS settings = Read();
  ASSERT_EQ(settings.vtDevExceptions.size(), 2u);
  const DC_DEVICE_EXCEPTION& lost = settings.vtDevExceptions[1];
  EXPECT_EQ(+lost.DeviceId, 9);
  EXPECT_EQ(+lost.Permissions, 4u);
  EXPECT_STREQ(lost.DeviceName, "");
  EXPECT_STREQ(lost.SerialNo, "");
  // With no catalogue row, the type and the valid permission read 0.
  EXPECT_EQ(+lost.DevTypeId, 0);
  EXPECT_EQ(+lost.ValidPermissions, 0u);
}

// The policy's types and the catalogue are read once and matched in
// memory; each category still gets what its own statement gave: a type the
// catalogue lacks in none, a type stored twice twice in stored order,
// another policy's rows in none.
TEST_F(DevCtrlSectionTest, EachCategoryGetsWhatItsOwnStatementGave) {
  StorePolicy();
  Exec("PRAGMA foreign_keys=OFF;");
  // Type 77 is not in the catalogue, type 18 gets a second row with permission 5, and one row
  // belongs to policy 3.
  Exec("insert into DcDevTypes values (2, 77, 1), (2, 18, 5), (3, 1, 6);");
  Exec("PRAGMA foreign_keys=ON;");
  // This is the per-category statement: the types of policy 2 whose catalogue category is
  // nCategory, in stored order.
  const auto Statement = [&](int nCategory) {
    return Text("select group_concat(DevTypeId || ':' || Permissions) from (select * from "
                "DcDevTypes where PolicyId=2 AND DevTypeId in (select DevTypeId from "
                "DcGlobalDevTypes where CategoryId =" + std::to_string(nCategory) + "));");
  };
  EXPECT_EQ(Statement(3), "1:4");
  EXPECT_EQ(Statement(2), "18:3,18:5");
  EXPECT_EQ(Statement(1), "3:1,5:1,14:1");
  // The reader matches these results. The second type-18 row follows the first with the same
  // access points, and type 77 and the row of policy 3 are absent.
  EXPECT_EQ(Describe(Read().vtCategories),
            "3:1[1:4/10/4{}]2:0[18:3/180/4{home@aa:bb;work@cc:dd;}"
            "18:5/180/4{home@aa:bb;work@cc:dd;}]"
            "1:1[14:1/140/4{home@aa:bb;work@cc:dd;}]");
}

// Reads that fail, with their codes.
struct FailureCase {
  const char* pszName;
  const char* pszSetup;
  DWORD dwError;
};

class DevCtrlFailureTest : public DevCtrlSectionTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DevCtrlFailureTest, ReadFails) {
  StorePolicy();
  StoreDevices();
  Exec("PRAGMA foreign_keys=OFF;");
  Exec(GetParam().pszSetup);
  Exec("PRAGMA foreign_keys=ON;");
  DWORD dwError = 99;
  DEVICE_CONTROL_SETTINGS settings;
  EXPECT_FALSE(ReadSection(&GetDevCtrlSetting, &settings, kPolicy, &dwError));
  EXPECT_EQ(dwError, GetParam().dwError);
}

// A missing DcSettings row gives 1, and no category rows give 11. A dropped type catalogue gives
// 9, as does an exception whose device has type 99, which the catalogue lacks.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevCtrlFailureTest,
    ::testing::Values(
        FailureCase{"NoSettingsRow", "delete from DcSettings;", 1},
        FailureCase{"NoCategoryRowAtAll", "delete from DcDevCat;", 11},
        FailureCase{"NoTypeCatalogue", "drop table DcGlobalDevTypes;", 9},
        FailureCase{"DeviceTypeMissingFromTheCatalogue",
                    "insert into DcGlobalDevices (DeviceId,DevTypeId,VendorId,ProductId,SerialNo,"
                    "ComputerName,ComputerGuid,AuthenticationStatus,AddedAs) values "
                    "(5,99,0,0,'S','PC','c',1,1); insert into DcDevExceptions values (2, 5, 1);",
                    9}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.pszName); });

TEST_F(DevCtrlSectionTest, WriterNeedsItsTables) {
  // Without the access-point table the write fails with 1, and DcSettings stays empty.
  Exec("drop table DcAuthWiFiInfo;");
  DEVICE_CONTROL_SETTINGS settings;
  DWORD dwError = 99;
  EXPECT_FALSE(Write(settings, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Count("select count(*) from DcSettings;"), 0);  // rolled back
}

// Through the front door the section reads and writes whole; with a filter
// it does nothing.
TEST_F(DevCtrlSectionTest, ThroughTheFrontDoor) {
  StorePolicy();
  DWORD dwError = 99;
  const auto pRead = polsett_test::GetSection<DEVICE_CONTROL_SETTINGS>(
      kPolicy, SECTION_DEVICECONTROL_SETTINGS, &dwError);
  ASSERT_NE(pRead, nullptr) << dwError;
  EXPECT_EQ(Describe(pRead->vtCategories), Describe(Read().vtCategories));
  // The stored type 3 is changed after the read. Writing back the earlier record restores 3:1,
  // because the writer mirrors type 14's permission onto types 3 and 5.
  Exec("update DcDevTypes set Permissions=2 where DevTypeId=3;");
  ASSERT_TRUE(DBSetPolicySettings(kPolicy, SECTION_DEVICECONTROL_SETTINGS, pRead.get(), nullptr,
                                  &dwError))
      << dwError;
  EXPECT_EQ(StoredTypes(), "1:4,3:1,5:1,14:1,18:3");

  POLICY_SETTINGS_FILTER filter;
  // A filter that selects only custom apps leaves the device control rows as they were, even when
  // the record written is empty.
  filter.byCustomApps = 1;
  DEVICE_CONTROL_SETTINGS empty;
  EXPECT_TRUE(DBSetPolicySettings(kPolicy, SECTION_DEVICECONTROL_SETTINGS, &empty, &filter, &dwError));
  EXPECT_EQ(StoredTypes(), "1:4,3:1,5:1,14:1,18:3");
}

}  // namespace
