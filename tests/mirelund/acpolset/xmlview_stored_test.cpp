// The XML view through its export: the full policy of the records' golden
// test written section by section by the library's own writers into
// "rizuvu.db", then read back whole by DBGetPolicySettingsInXML and compared
// with golden/policy_settings_stored.xml (one element a line). The document
// holds no date, time or path of the machine it was made on. Beside the
// records' golden it differs only where the reader takes a list from a
// global catalogue that this installation leaves empty (web categories,
// application categories, the DLP applications, file types, confidential
// data, dictionaries and white lists), and in the order of the device
// categories, which the reader takes from "rizuvu.db".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "acpolset/tableset.h"
#include "acpolset/xmlview.h"
#include "dbconn/dbconn.h"
#include "full_policy.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "shared/blobtext.h"
#include "xml_check.h"
#include "msqlpool/pool_pointer.h"

namespace {

using namespace acpolset_test;

constexpr WORD kPolicyId = 7;

class XmlViewStoredTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    DestroyMySQLConnectionPool();
    DWORD dwError = 0;
    polsett::SectionCall call(DBLOG_HERE, &Db(), &dwError);
    for (const acpolset::TableMaker& maker : acpolset::PolicyTableCreation())
      ASSERT_TRUE(acpolset::MakeTable(call, maker));
    AddDeviceCatalogue(Db());
    ASSERT_TRUE(orvtest::StoreMySqlSettings(mysql_, &dwError)) << dwError;
    mysql_.exec(kPatchServerRow);
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    PolsettTest::TearDown();
  }

  // The catalogue rows the writers refer to: the policy's excepted devices
  // under ids 1 and 2, and its file-activity categories under 1 and 2.
  static void AddCatalogueIds(FullPolicy& p, CppSQLite3DB& db) {
    WORD wDeviceId = 0;
    for (DC_DEVICE_EXCEPTION& device : p.devctrl.vtDevExceptions) {
      device.DeviceId = ++wDeviceId;
      db.runStatement(("insert into DcGlobalDevices (DeviceId, DeviceName, DevTypeId, VendorId, "
                       "VendorName, ProductId, SerialNo, Size, ComputerName, ComputerGuid, "
                       "AuthenticationStatus, ModelName, AddedAs) values (" +
                       std::to_string(device.DeviceId) + ", '" + device.DeviceName + "', " +
                       std::to_string(device.DevTypeId) + ", 0, '', 0, '" + device.SerialNo +
                       "', 0, '" + device.ComputerName + "', 'c-" +
                       std::to_string(device.DeviceId) + "', 1, '" + device.ModelName + "', 1);")
                          .c_str());
    }
    DWORD dwCategoryId = 0;
    for (FAM_CATEGORY& category : p.fam.vtCategories) {
      category.CategoryId = ++dwCategoryId;
      db.runStatement(("insert into FAMCategories values (" + std::to_string(dwCategoryId) +
                       ", '" + category.CategoryName + "');")
                          .c_str());
      for (const FAM_EXTENSION& extension : category.vtExtensions)
        db.runStatement(("insert into FAMAllExtensions values (" + std::to_string(dwCategoryId) +
                         ", " + std::to_string(extension.ExtensionId) + ", '" +
                         extension.ExtensionName + "');")
                            .c_str());
    }
  }

  // Every section of the full policy through DBSetPolicySettings.
  void StoreFullPolicy() {
    FullPolicy p;
    AddCatalogueIds(p, Db());
    Exec("update policy set ExFlags = " + std::to_string(p.policy.ExFlags) + ", PolicyName = '" +
         EncodeWideText(std::u16string(p.policy.PolicyName)) +
         "' where PolicyId = " + std::to_string(kPolicyId) + ";");
    const std::pair<DWORD, const void*> sections[] = {
        {SECTION_SCAN_SETTINGS, &p.scan},
        {SECTION_EMAIL_SETTINGS, &p.email},
        {SECTION_EXTERNALDRIVESDEVICES_SETTINGS, &p.drives},
        {SECTION_IDSIPS_SETTINGS, &p.idsips},
        {SECTION_FIREWALL_SETTINGS, &p.firewall},
        {SECTION_WEBSECURITY_SETTINGS, &p.websec},
        {SECTION_APPLICATIONCONTROL_SETTINGS, &p.appctrl},
        {SECTION_DEVICECONTROL_SETTINGS, &p.devctrl},
        {SECTION_UPDATE_SETTINGS, &p.update},
        {SECTION_INTERNET_SETTINGS, &p.internet},
        {SECTION_GENERAL_SETTINGS, &p.general},
        {SECTION_FAM_SETTINGS, &p.fam},
        {SECTION_DLP_SETTINGS, &p.dlp},
        {SECTION_PATCH_MANAGEMENT_SETTINGS, &p.patch},
        {SECTION_SCHD_CLIENTSCAN_SETTINGS, &p.schdClientScan},
        {SECTION_SCHD_APPCTRL_SETTINGS, &p.schdAppScan},
        {SECTION_SCHD_TUNEUP_SETTINGS, &p.schdTuneup},
        {SECTION_SCHD_VULSCAN_SETTINGS, &p.schdVulScan},
        {SECTION_SCHD_DLPSCAN_SETTINGS, &p.schdDlpScan},
        {SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS, &p.schdPatch},
    };
    for (const auto& section : sections) {
      SCOPED_TRACE(section.first);
      DWORD dwError = 99;
      EXPECT_TRUE(DBSetPolicySettings(kPolicyId, section.first, section.second, nullptr, &dwError))
          << dwError << NewLog();
    }
  }

  orvtest::MySqlTestDatabase mysql_;
};

TEST_F(XmlViewStoredTest, StoredPolicyEqualsTheGolden) {
  StoreFullPolicy();
  std::string* pstrXml = nullptr;
  DWORD dwError = 99;
  ASSERT_TRUE(DBGetPolicySettingsInXML(kPolicyId, &pstrXml, &dwError)) << dwError << NewLog();
  const std::string strDoc = *pstrXml;
  EXPECT_TRUE(DBFreePolicySettingsInXML(pstrXml));
  const xmltest::XmlDoc doc(strDoc);
  EXPECT_TRUE(doc.WellFormed()) << doc.Error();
  const std::vector<std::string> vtGolden = GoldenElements("policy_settings_stored.xml");
  const std::vector<std::string> vtElements = ElementsOf(strDoc);
  for (size_t i = 0; i < vtGolden.size() && i < vtElements.size(); ++i)
    ASSERT_EQ(vtElements[i], vtGolden[i]) << "element " << i + 1;
  EXPECT_EQ(vtElements.size(), vtGolden.size());
  std::string strJoined;
  for (const std::string& strLine : vtGolden) strJoined += strLine;
  EXPECT_EQ(strDoc, strJoined);
  EXPECT_EQ(strDoc.find(kProxyPassword), std::string::npos);
  EXPECT_EQ(strDoc.find(kClientPassword), std::string::npos);
}

}  // namespace
