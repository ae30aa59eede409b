// The texts of "Device.dat", "Custapp.dat" and "Dlpcustapp.dat" from
// hand-built records; "fc" deciphers under a test ExportKey to the
// signature text of the first signature.
#include <gtest/gtest.h>

#include <common/cipher.h>
#include <common/cipherkey.h>

#include <cstring>

#include "lodestow_policy/catalogjson.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::Compact;
using lodestow_test::SetText;
using lodestow_test::SetWide;

// Fills only the three fields DeviceAddedAs is tested on: AddedAs, ComputerName and ComputerGuid.
DC_GLOBAL_DEVICE_INFO Device(DWORD dwAddedAs, const char* pszComputer, const char* pszGuid) {
  DC_GLOBAL_DEVICE_INFO device;
  device.AddedAs = dwAddedAs;
  SetText(device.ComputerName, pszComputer);
  SetText(device.ComputerGuid, pszGuid);
  return device;
}

// Traced through the table: 0 becomes 2, while 3 and 4 stay as they are. 1 and 5 become 1 only
// when both the computer name and the guid are set, and 5 otherwise. 2 and 9 both become 1.
TEST(DeviceFile, AddedAsRecodes) {
  const struct {
    DWORD dwAddedAs;
    const char* pszComputer;
    const char* pszGuid;
    DWORD dwExpected;
  } cases[] = {{0, "pc", "g", 2}, {3, "", "", 3},   {4, "pc", "g", 4}, {1, "", "g", 5},
               {1, "pc", "", 5},  {1, "pc", "g", 1}, {5, "", "", 5},   {5, "pc", "g", 1},
               {2, "", "", 1},    {9, "", "", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dwAddedAs << " '" << c.pszComputer << "' '" << c.pszGuid
                                    << "'");
    EXPECT_EQ(DeviceAddedAs(Device(c.dwAddedAs, c.pszComputer, c.pszGuid)), c.dwExpected);
  }
}

// With AddedAs 1 and an empty name and guid, dvadas comes out as 5. The ids deviceid, vndrid and
// prdtid are written as strings, and VendorId 0x80000000 appears as "-2147483648", so it is read
// as a signed 32-bit value. apppm is written as 0 although no field here sets it.
TEST(DeviceFile, KeysInOrderIdsAsText) {
  DC_GLOBAL_DEVICE_INFO device = Device(1, "", "");
  device.DeviceId = 12;
  SetText(device.SerialNo, "SN-1");
  SetText(device.DevGuid, "{G}");
  SetText(device.DeviceName, "Stick \"A\"");
  SetText(device.VendorName, "Vendor");
  device.AuthenticationStatus = 2;
  device.DevTypeId = 7;
  SetText(device.Description, "d");
  device.VendorId = 0x80000000u;
  device.ProductId = 4660;
  SetText(device.ProductName, "P");
  SetText(device.ModelName, "M");
  device.EncryptionType = 1;
  EXPECT_EQ(Compact(DeviceArrayJson({device})),
            R"([{"deviceid":"12","dvsrno":"SN-1","dvguid":"{G}","dvnm":"Stick \"A\"","mnfctr":"Vendor",)"
            R"("dvst":2,"dvty":7,"desc":"d","vndrid":"-2147483648","prdtid":"4660","prdtnm":"P",)"
            R"("mdlnm":"M","dvadas":5,"cmpnm":"","cmpguid":"","encrty":1,"apppm":0}])");
}

// Written into the ini as ExportKey, and used again below to decipher "fc".
const char kTestKey[] = "site0key0tool00";

class CustomApps : public ::testing::Test {
 protected:
  // The body runs after every member is built, so the file is written once env_ already points at
  // its path.
  CustomApps() {
    orvtest::WriteText(ini_, std::string("[Cipher]\nLibraryKey=SITE0KEY0FOR0LIB\nExportKey=") +
                                 kTestKey + "\n");
  }
  // Layout traced from the code. Bytes 0–19 hold five little-endian DWORDs: 0x01020304 reads back
  // as fsz 16909060, and 0xFFFFFFFF as tchsm 4294967295. Bytes 20–35 hold seed+0 through seed+15,
  // which come back as cfc. Byte 36 is aptyp, and bytes 41–42 give ft 0x1234, which is 4660. The
  // binary name sits at the start of Version, the version text at Version + 100 and the company at
  // Version + 160.
  static CUSTOM_APP_SIGNATURE Signature(BYTE bySeed, const std::u16string& name) {
    CUSTOM_APP_SIGNATURE signature;
    const DWORD numbers[] = {0x01020304u, 0xFFFFFFFFu, 7, 8, 9};  // fsz, tchsm, mchsm, echsm, tbchsm
    for (int i = 0; i < 5; ++i)
      for (int b = 0; b < 4; ++b) signature.Signature[i * 4 + b] = BYTE(numbers[i] >> (8 * b));
    for (int i = 0; i < 16; ++i) signature.Signature[20 + i] = BYTE(bySeed + i);
    signature.Signature[36] = 2;     // aptyp
    signature.Signature[41] = 0x34;  // ft, little-endian
    signature.Signature[42] = 0x12;
    std::memcpy(signature.Version, name.data(), name.size() * 2);
    const std::u16string version = u"1.2.3", company = u"Maker";
    std::memcpy(signature.Version + 100, version.data(), version.size() * 2);
    std::memcpy(signature.Version + 160, company.data(), company.size() * 2);
    return signature;
  }
  // Signature i gets seed i*100 and the binary name "bin" followed by the digit i. CategoryId is
  // written as the string "3", while SubCategoryId 0x80000000 is written as the number
  // -2147483648.
  static CUSTOMIZED_APPLICATION App(DWORD dwType, size_t nSignatures) {
    CUSTOMIZED_APPLICATION app;
    app.dwAppType = dwType;
    app.CategoryId = 3;
    app.SubCategoryId = 0x80000000u;
    SetWide(app.ApplicationName, u"App");
    SetWide(app.wszProcessName, u"app.exe");
    SetWide(app.Description, u"Caf\u00e9");
    for (size_t i = 0; i < nSignatures; ++i)
      app.vtSignatures.push_back(Signature(BYTE(i * 100), u"bin" + std::u16string(1, u'0' + i)));
    return app;
  }
  lodestow_test::ToolLogFile log_;
  orvtest::TempFolder folder_{"lodestow-custapp"};
  const orvtest::fs::path ini_ = folder_.Path() / "orvcipher.ini";
  // Members are initialised in declaration order, so ini_ already holds its path when env_ reads
  // it.
  orvtest::ScopedEnv env_{ORV_CIPHER_KEYS_ENV, ini_.string()};
};

// Only the type-2 application that has signatures gets "fc". Its plain text describes just one
// signature, bin0, although three were supplied. The text is indented by four spaces, and the keys
// inside "sig" come out in alphabetical order.
TEST_F(CustomApps, TheFirstOfThreeSignaturesEnciphered) {
  std::string json;
  ASSERT_TRUE(CustomAppArrayJson({App(2, 3), App(2, 0), App(1, 2)}, &json));
  rapidjson::Document doc;
  ASSERT_FALSE(doc.Parse(json.c_str()).HasParseError());
  ASSERT_TRUE(doc[0].HasMember("fc"));
  EXPECT_FALSE(doc[1].HasMember("fc")) << "type 2 without signatures";
  EXPECT_FALSE(doc[2].HasMember("fc")) << "type 1";
  std::string plain;
  ASSERT_TRUE(DecryptDataWithKey(doc[0]["fc"].GetString(), kTestKey, plain, nullptr));
  EXPECT_EQ(plain,
            "{\n"
            "    \"apsig\": [\n"
            "        {\n"
            "            \"sig\": {\n"
            "                \"aptyp\": 2,\n"
            "                \"cfc\": [\n" +
                [] {
                  std::string lines;
                  for (int i = 0; i < 16; ++i)
                    lines += "                    " + std::to_string(i) + (i < 15 ? ",\n" : "\n");
                  return lines;
                }() +
                "                ],\n"
                "                \"echsm\": 8,\n"
                "                \"fsz\": 16909060,\n"
                "                \"ft\": 4660,\n"
                "                \"mchsm\": 7,\n"
                "                \"tbchsm\": 9,\n"
                "                \"tchsm\": 4294967295\n"
                "            },\n"
                "            \"ver\": {\n"
                "                \"bnm\": \"bin0\",\n"
                "                \"bver\": \"1.2.3\",\n"
                "                \"cnm\": \"Maker\"\n"
                "            }\n"
                "        }\n"
                "    ]\n"
                "}");
  // With "fc" removed, the first application must equal the signature-less one, so "fc" is the
  // only field the signatures add.
  doc[0].EraseMember("fc");
  EXPECT_EQ(lodestow_test::CompactOf(doc[1]),
            R"({"desc":"Café","aptyp":2,"ctid":"3","subapp":-2147483648,"procnm":"app.exe","nm":"App"})");
  EXPECT_EQ(lodestow_test::CompactOf(doc[0]), lodestow_test::CompactOf(doc[1]));
}

// apid takes the first entry of vtApplicationId, or "" when the list is empty. No entries give
// "[]".
TEST(DlpWhiteList, FirstApplicationIdOrEmpty) {
  DLP_APP_WHITELIST_ENTRY withIds, without;
  withIds.Application = "a.exe";
  withIds.ApplicationName = "A";
  withIds.vtApplicationId = {"id-1", "id-2"};
  without.Application = "b.exe";
  without.ApplicationName = "B";
  EXPECT_EQ(Compact(DlpCustAppArrayJson({withIds, without})),
            R"([{"apid":"id-1","apnm":"A","app":"a.exe"},{"apid":"","apnm":"B","app":"b.exe"}])");
  EXPECT_EQ(Compact(DlpCustAppArrayJson({})), "[]");
}

}  // namespace
