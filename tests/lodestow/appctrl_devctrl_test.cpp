// "applicationControlSettings" and "deviceControlSettings": which
// categories, sub-categories and applications each access status writes,
// the Wi-Fi settings of the last device type, and the recoding of the way a
// device exception was added.
#include <gtest/gtest.h>

#include "lodestow_policy/sections.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::BuiltSection;
using lodestow_test::Compact;
using lodestow_test::RunBuilder;
using lodestow_test::SetText;
using lodestow_test::SetWide;

APPCTRL_APPLICATION_STATUS App(DWORD id, const char16_t* name, BYTE status) {
  APPCTRL_APPLICATION_STATUS app;
  app.dwId = id;
  SetWide(app.wszName, name);
  app.AccessStatus = status;
  return app;
}

APPCTRL_SUBCATEGORY_STATUS Sub(DWORD id, const char16_t* name, BYTE status,
                               std::vector<APPCTRL_APPLICATION_STATUS> apps = {}) {
  APPCTRL_SUBCATEGORY_STATUS sub;
  sub.dwId = id;
  SetWide(sub.wszName, name);
  sub.AccessStatus = status;
  sub.vtApplications = std::move(apps);
  return sub;
}

// The expected JSON carries only cid and sts for a category, so the name "never written" must not
// appear in it.
APPCTRL_CATEGORY_STATUS Cat(DWORD id, BYTE status, std::vector<APPCTRL_SUBCATEGORY_STATUS> subs) {
  APPCTRL_CATEGORY_STATUS category;
  category.dwId = id;
  SetWide(category.wszName, u"never written");
  category.AccessStatus = status;
  category.vtSubCategories = std::move(subs);
  return category;
}

// Status 0 drops a category or sub-category entirely. Status 1 writes only the ids with no
// children. Status 2 writes the children, leaving out apps whose status is 0. A status-3 category
// writes an empty "sbct", while a status-3 sub-category is left out. prot comes from
// BlockUnauthApps and ntusr from NotifyUser.
TEST(AppControlSection, AccessStatusesDecideWhatIsWritten) {
  lodestow_test::ToolLogFile log;
  APPLICATION_CONTROL_SETTINGS appCtrl;
  appCtrl.BlockUnauthApps = 1;
  appCtrl.NotifyUser = 2;
  const std::vector<APPCTRL_SUBCATEGORY_STATUS> subs = {
      Sub(10, u"Allowed", 0),
      Sub(11, u"Blocked", 1, {App(900, u"not listed", 1)}),
      Sub(12, u"Gem\u00fcse", 2,
          {App(100, u"allowed", 0), App(101, u"Blocked app", 1), App(102, u"Other", 3)}),
      Sub(13, u"Unknown", 3, {App(103, u"x", 1)})};
  // Every category gets the same sub-categories, so only the category's own status changes what is
  // written; category 4 has none, which shows as "sbct": [].
  appCtrl.vtCategories = {Cat(1, 0, subs), Cat(2, 1, subs), Cat(3, 2, subs), Cat(4, 3, {})};
  // Each written sub-category carries "cid": 0, not the id of the category that contains it.
  const std::string sbct = R"([
      {"cid": 0, "sbctid": 11, "nm": "Blocked", "sts": 1},
      {"cid": 0, "sbctid": 12, "nm": "Gem\u00fcse", "sts": 2,
       "apps": [{"appid": 101, "nm": "Blocked app", "sts": 1},
                {"appid": 102, "nm": "Other", "sts": 3}]}])";
  EXPECT_EQ(
      RunBuilder([&](JsonWriter& w) { return GetAppControlSettingInJson(&appCtrl, w); }).Settings(),
      Compact(R"({"prot": 1, "ntusr": 2, "cat": [
          {"cid": 2, "sts": 1},
          {"cid": 3, "sts": 2, "sbct": )" + sbct + R"(},
          {"cid": 4, "sts": 3, "sbct": []}]})"));
}

// ValidPermissions is fixed at 7, which appears as "apppm": 7 for every device type written.
DC_DEVICE_TYPE DevType(BYTE id, DWORD permissions, DWORD wifiConType,
                       std::vector<DC_AUTH_WIFI> wifi = {}) {
  DC_DEVICE_TYPE type;
  type.DevTypeId = id;
  type.Permissions = permissions;
  type.ValidPermissions = 7;
  type.WiFiConType = wifiConType;
  type.vtAuthWiFi = std::move(wifi);
  return type;
}

DC_AUTH_WIFI WiFi(const char* ssid, const char* mac) {
  DC_AUTH_WIFI wifi;
  SetText(wifi.SSID, ssid);
  SetText(wifi.MacAddress, mac);
  return wifi;
}

DC_DEVICE_CATEGORY DevCat(BYTE id, BYTE status, std::vector<DC_DEVICE_TYPE> types) {
  DC_DEVICE_CATEGORY category;
  category.CategoryId = id;
  category.CategoryStatus = status;
  category.vtDevTypes = std::move(types);
  return category;
}

// The values show the recoding: DeviceId 7 is written as the string "7", and ProductId 2147483648
// appears as prdtid -2147483648. Size 32 becomes dvszgb, and fields left unset (desc, prdtnm,
// cmpguid) come out as "".
DC_DEVICE_EXCEPTION Device(DWORD addedAs, const char* computer) {
  DC_DEVICE_EXCEPTION device;
  device.DeviceId = 7;
  SetText(device.SerialNo, "SN-001");
  SetText(device.DevGuid, "{guid}");
  SetText(device.DeviceName, "Stick");
  SetText(device.VendorName, "Maker");
  SetText(device.ComputerName, computer);
  device.Size = 32;
  device.DevTypeId = 2;
  device.VendorId = 4660;
  device.ProductId = 2147483648u;
  device.Permissions = 3;
  device.ValidPermissions = 15;
  SetText(device.ModelName, "Model X");
  device.AddedAs = addedAs;
  return device;
}

BuiltSection BuildDevCtrl(const DEVICE_CONTROL_SETTINGS& devCtrl) {
  return RunBuilder([&](JsonWriter& w) { return GetDevCtrlSettingInJson(&devCtrl, w); });
}

// The "earlier" network of category 1's device type is not written: alwwifiaccpnt and wifiaccpnt
// come from type 18, the last type, with its WiFiConType 2 and its two access points.
TEST(DevCtrlSection, GoldenSettings) {
  lodestow_test::ToolLogFile log;
  DEVICE_CONTROL_SETTINGS devCtrl;
  devCtrl.DeviceControl = 1;
  devCtrl.vtCategories = {
      DevCat(1, 2, {DevType(2, 1, 5, {WiFi("earlier", "00:11:22:33:44:55")})}),
      DevCat(3, 0, {}),
      DevCat(4, 1, {DevType(18, 3, 2, {WiFi("Office", "aa:bb:cc:dd:ee:ff"), WiFi("Lab", "")})})};
  devCtrl.vtDevExceptions = {Device(1, "PC-01")};
  EXPECT_EQ(BuildDevCtrl(devCtrl).Settings(), Compact(R"({
      "edc": 1,
      "dvclt": [
        {"isnv": 0, "cuid": 1, "cst": 2,
         "dvtlt": [{"isnv": 0, "dvid": 2, "apm": 1, "apppm": 7}]},
        {"isnv": 0, "cuid": 3, "cst": 0, "dvtlt": []},
        {"isnv": 0, "cuid": 4, "cst": 1,
         "dvtlt": [{"isnv": 0, "dvid": 18, "apm": 3, "apppm": 7}]}],
      "alwwifiaccpnt": 2,
      "wifiaccpnt": [{"ssid": "Office", "macaddr": "aa:bb:cc:dd:ee:ff"},
                     {"ssid": "Lab", "macaddr": ""}],
      "dvexlt": [{"dev": {"deviceid": "7", "dvsrno": "SN-001", "dvguid": "{guid}",
                          "dvnm": "Stick", "mnfctr": "Maker", "dvszgb": 32, "dvst": 1,
                          "dvty": 2, "desc": "", "vndrid": 4660, "prdtid": -2147483648,
                          "prdtnm": "", "mdlnm": "Model X", "dvadas": 1, "cmpnm": "PC-01",
                          "cmpguid": "", "encrty": 0, "apppm": 15},
                  "apm": 3}]})"));
}

// Category 3 has no types, so type 19 is the last one written; its WiFiConType 4 and its empty
// list replace type 18's "first". With no categories at all, alwwifiaccpnt is 0.
TEST(DevCtrlSection, WiFiComesFromTheLastDeviceTypeWritten) {
  lodestow_test::ToolLogFile log;
  DEVICE_CONTROL_SETTINGS devCtrl;
  devCtrl.vtCategories = {DevCat(1, 1, {DevType(18, 1, 3, {WiFi("first", "m1")})}),
                          DevCat(2, 1, {DevType(19, 1, 4, {})}), DevCat(3, 1, {})};
  const BuiltSection built = BuildDevCtrl(devCtrl);
  EXPECT_EQ(built.At("/settings/alwwifiaccpnt"), "4");
  EXPECT_EQ(built.At("/settings/wifiaccpnt"), "[]");

  const DEVICE_CONTROL_SETTINGS none;
  const BuiltSection empty = BuildDevCtrl(none);
  EXPECT_EQ(empty.At("/settings/dvclt"), "[]");
  EXPECT_EQ(empty.At("/settings/alwwifiaccpnt"), "0");
  EXPECT_EQ(empty.At("/settings/wifiaccpnt"), "[]");
  EXPECT_EQ(empty.At("/settings/dvexlt"), "[]");
}

// Traced from the table: 0 gives 2 with or without a computer name. 1 and 5 give 1 when a computer
// is named and 5 when none is. 3 and 4 keep their values, while 2, 6 and 4294967295 give 1.
TEST(DevCtrlSection, AddedAsRecodes) {
  lodestow_test::ToolLogFile log;
  const struct {
    DWORD addedAs;
    const char* computer;
    int dvadas;
  } kCases[] = {{0, "", 2},       {0, "PC", 2},   {1, "PC", 1}, {1, "", 5}, {5, "PC", 1},
                {5, "", 5},       {2, "", 1},     {3, "", 3},   {4, "PC", 4}, {6, "", 1},
                {4294967295u, "", 1}};
  DEVICE_CONTROL_SETTINGS devCtrl;
  // All cases are built into one section, and entry i of dvexlt is checked against case i, so the
  // builder must keep the exceptions in their order.
  for (const auto& c : kCases) devCtrl.vtDevExceptions.push_back(Device(c.addedAs, c.computer));
  const BuiltSection built = BuildDevCtrl(devCtrl);
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(built.At("/settings/dvexlt/" + std::to_string(i) + "/dev/dvadas"),
              std::to_string(kCases[i].dvadas))
        << "AddedAs " << kCases[i].addedAs << " computer \"" << kCases[i].computer << '"';
}

}  // namespace
