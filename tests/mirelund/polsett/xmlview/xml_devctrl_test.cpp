// The device control renderer of the XML view and the catalogue names it
// reads from "rizuvu.db".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "grppol/schema.h"
#include "polsett/xmlview/xml_renderers.h"
#include "polsett_fixture.h"
#include "xml_render_util.h"

namespace {

using namespace polsett_test;

// Creates both device catalogue tables before each test. Categories are filled with names that
// need escaping, and types add one 260-character name.
class XmlDevCtrlTest : public PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    DWORD dwError = 0;
    // The renderer and GetDevCtrlInfo read names from these tables. A test that drops one sees the
    // render fail.
    ASSERT_TRUE(CreateGlobalTable(&Db(), GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT, &dwError));
    ASSERT_TRUE(CreateGlobalTable(&Db(), GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES, &dwError));
    // "&" in a category name and "<>" in a type name check escaping of values read from the
    // database rather than from the record.
    Exec("insert into DcGlobalDevCat values (1, 'Storage & Media'), (2, 'Network');");
    // Type 19's name is 260 characters long. GetDevCtrlInfo skips it with a log line, leaving two
    // types.
    Exec(
        "insert into DcGlobalDevTypes values (10, 'USB <Drive>', 7, 1), (18, 'Wi-Fi', 7, 2), "
        "(19, '" +
        std::string(260, 'x') + "', 7, 2);");
  }

  // The record mixes a catalogue type (10), an unknown type (99), a category id absent from the
  // catalogue (7), and an exception whose text fields each need a different escape.
  static DEVICE_CONTROL_SETTINGS Record() {
    DEVICE_CONTROL_SETTINGS s;
    DC_DEVICE_TYPE usb;
    usb.DevTypeId = 10;
    usb.Permissions = 4;
    DC_DEVICE_TYPE unknown;
    // Type 99 is expected to render with an empty name rather than fail the render.
    unknown.DevTypeId = 99;
    unknown.Permissions = 2;
    DC_DEVICE_CATEGORY storage;
    storage.CategoryId = 1;
    storage.CategoryStatus = 1;
    storage.vtDevTypes = {usb, unknown};
    DC_DEVICE_CATEGORY missing;
    missing.CategoryId = 7;
    DC_DEVICE_TYPE wifi;
    wifi.DevTypeId = 18;
    wifi.Permissions = 0;
    missing.vtDevTypes = {wifi};
    s.vtCategories = {storage, missing};
    // strcpy fills fixed char arrays. Type id 10 resolves to the same catalogue name as the
    // category's USB type.
    DC_DEVICE_EXCEPTION e;
    strcpy(e.DeviceName, "Stick \"A\"");
    strcpy(e.ComputerName, "PC-1");
    strcpy(e.SerialNo, "S/N 1&2");
    strcpy(e.ModelName, "M'1");
    e.DevTypeId = 10;
    e.Permissions = 1;
    s.vtDevExceptions = {e};
    return s;
  }
};

TEST_F(XmlDevCtrlTest, NamesFromTheCatalogue) {
  const DEVICE_CONTROL_SETTINGS s = Record();
  // The expected text maps permissions 4 to the wired-connection block, 2 and 0 to "Allow", and
  // the exception's 1 to "Read Only". DeviceControl is unset and renders off, yet both groups are
  // still written.
  EXPECT_EQ(
      Rendered([&](std::string* p) { return GetDevCtrlSettingInXML(&s, p); }),
      "<DeviceControlSettings key=\"Advanced Device Control\">"
      "<DeviceControl key=\"Advanced Device Control\" value=\"off\">"
      "<DeviceCategories key=\"Device Categories\">"
      "<DeviceCategory key=\"Device Category\" value=\"Storage &amp; Media\">"
      "<Status key=\"Status\" value=\"on\"/><DeviceTypes>"
      "<DeviceType key=\"Device Type\" value=\"USB &lt;Drive&gt;\">"
      "<Status key=\"Status\" value=\"Block if wired connection is available\"/></DeviceType>"
      "<DeviceType key=\"Device Type\" value=\"\"><Status key=\"Status\" value=\"Allow\"/>"
      "</DeviceType></DeviceTypes></DeviceCategory>"
      "<DeviceCategory key=\"Device Category\" value=\"\"><Status key=\"Status\" value=\"off\"/>"
      "<DeviceTypes><DeviceType key=\"Device Type\" value=\"Wi-Fi\">"
      "<Status key=\"Status\" value=\"Allow\"/></DeviceType></DeviceTypes></DeviceCategory>"
      "</DeviceCategories><Exceptions key=\"Exceptions\">"
      "<Device key=\"Device Name\" value=\"Stick &quot;A&quot;\">"
      "<Type key=\"type\" value=\"USB &lt;Drive&gt;\"/>"
      "<Endpoint key=\"Endpoint Name\" value=\"PC-1\"/>"
      "<Serial key=\"Serial Number\" value=\"S/N 1&amp;2\"/>"
      "<ModelName key=\"Model Name\" value=\"M&apos;1\"/>"
      "<Access key=\"Access\" value=\"Read Only\"/></Device></Exceptions>"
      "</DeviceControl></DeviceControlSettings>");
}

TEST_F(XmlDevCtrlTest, CatalogueEntriesTooLongOrNull) {
  std::vector<DC_CATALOGUE_ENTRY> vtCategories;
  std::vector<DC_CATALOGUE_ENTRY> vtTypes;
  // Starting at 77 proves the call writes 0 into dwError on success.
  DWORD dwError = 77;
  ASSERT_TRUE(GetDevCtrlInfo(&vtCategories, &vtTypes, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(vtCategories.size(), 2u);
  EXPECT_EQ(vtCategories[1].wId, 2);
  EXPECT_STREQ(vtCategories[1].szName, "Network");
  ASSERT_EQ(vtTypes.size(), 2u);  // the 260-character name is dropped
  EXPECT_NE(NewLog().find("StringCchCopy failed for Dev type id:19. so skiping.."),
            std::string::npos);

  // Replaces the type table with a two-column form holding a NULL name. The call still succeeds
  // and reads NULL as an empty string.
  Exec("drop table DcGlobalDevTypes;");
  Exec("create table DcGlobalDevTypes (DevTypeId integer, DevTypeName varchar);");
  Exec("insert into DcGlobalDevTypes values (5, NULL);");
  ASSERT_TRUE(GetDevCtrlInfo(&vtCategories, &vtTypes, &dwError));
  // Size 1 after the earlier 2 shows the output vectors are replaced, not appended to.
  ASSERT_EQ(vtTypes.size(), 1u);
  EXPECT_EQ(vtTypes[0].wId, 5);
  EXPECT_STREQ(vtTypes[0].szName, "");
}

TEST_F(XmlDevCtrlTest, MissingTypeTableFailsTheRenderer) {
  Exec("drop table DcGlobalDevTypes;");
  const DEVICE_CONTROL_SETTINGS s = Record();
  // After the failure no device element may be left in strXml.
  std::string strXml = "kept";
  EXPECT_FALSE(GetDevCtrlSettingInXML(&s, &strXml));
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("Query failed (Error -> "), std::string::npos) << strLog;
  EXPECT_NE(strLog.find("no such table: DcGlobalDevTypes"), std::string::npos) << strLog;
  EXPECT_NE(strLog.find("GetDevCtrlInfo failed Error (9)."), std::string::npos) << strLog;
  EXPECT_EQ(strXml.find("Device"), std::string::npos);
  EXPECT_FALSE(GetDevCtrlSettingInXML(nullptr, &strXml));
}

TEST_F(XmlDevCtrlTest, EmptyRecordKeepsBothGroups) {
  DEVICE_CONTROL_SETTINGS s;
  // With an empty record and control on, both groups are still written as empty pairs.
  s.DeviceControl = 1;
  EXPECT_EQ(Rendered([&](std::string* p) { return GetDevCtrlSettingInXML(&s, p); }),
            "<DeviceControlSettings key=\"Advanced Device Control\">"
            "<DeviceControl key=\"Advanced Device Control\" value=\"on\">"
            "<DeviceCategories key=\"Device Categories\"></DeviceCategories>"
            "<Exceptions key=\"Exceptions\"></Exceptions></DeviceControl>"
            "</DeviceControlSettings>");
}

}  // namespace
