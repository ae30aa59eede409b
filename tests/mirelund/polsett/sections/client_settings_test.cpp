// DBGetClientSettings: a section of the policy a client belongs to, found
// through the client's group in the fixture's MariaDB.
#include <gtest/gtest.h>

#include <string>

#include "polsett/polsett.h"
#include "polsett_mysql_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

class ClientSettingsTest : public PolsettMySqlTest {
 protected:
  void SetUp() override {
    PolsettMySqlTest::SetUp();
    // The third column of each group row is the policy that a lookup ends on. Client c-sales is in
    // group 2 and resolves to policy 5, and c-default is in group 1 and resolves to policy 1.
    mysql_.exec(
        "insert into groups values (0, NULL, 1, 'Root', 'g0'), (1, 0, 1, 'Default', 'g1'),"
        " (2, 1, 5, 'Sales', 'g2')");
    mysql_.exec(
        "insert into client_master (guid, GroupId, client_type) values"
        " ('c-sales', 2, 1), ('c-default', 1, 1)");
  }
};

TEST_F(ClientSettingsTest, ReadsTheSectionOfTheClientsPolicy) {
  DWORD dwError = 0;
  const SCAN_SETTINGS sales = ScanSample(2);
  const SCAN_SETTINGS other = ScanSample(3);
  // Policies 5 and 1 get different samples, so reading back `sales` shows that the lookup picked
  // the policy of group 2 rather than the one of its parent group.
  ASSERT_TRUE(DBSetPolicySettings(5, SECTION_SCAN_SETTINGS, &sales, nullptr, &dwError));
  ASSERT_TRUE(DBSetPolicySettings(1, SECTION_SCAN_SETTINGS, &other, nullptr, &dwError));
  void* pvData = nullptr;
  // Presetting 77 means the later check for 0 shows that the call wrote the code itself.
  dwError = 77;
  ASSERT_TRUE(DBGetClientSettings("c-sales", SECTION_SCAN_SETTINGS, &pvData, &dwError)) << NewLog();
  EXPECT_EQ(dwError, 0u);
  ASSERT_NE(pvData, nullptr);
  EXPECT_TRUE(*static_cast<SCAN_SETTINGS*>(pvData) == sales);
  EXPECT_NE(NewLog().find("Policy id is 5."), std::string::npos);
  // The block that the read hands out goes back through DBFreePolicySettings, under the same
  // section id it was read with.
  EXPECT_TRUE(DBFreePolicySettings(SECTION_SCAN_SETTINGS, &pvData, nullptr, &dwError));
}

TEST_F(ClientSettingsTest, EveryConnectedSectionOfTheClientsPolicy) {
  // The web catalogue is created in the fixture's database before any connected section is
  // written.
  MakeWebCatalogue(Db());
  DWORD dwError = 0;
  // Each section stores its sample 1 under policy 5, and the read below reaches it through client
  // c-sales and compares it with the same sample 1.
  for (const SectionSample& section : ConnectedSections())
    ASSERT_TRUE(section.write(5, 1, &dwError)) << section.dwId << "\n" << NewLog();
  for (const SectionSample& section : ConnectedSections()) {
    void* pvData = nullptr;
    dwError = 77;
    ASSERT_TRUE(DBGetClientSettings("c-sales", section.dwId, &pvData, &dwError)) << section.dwId;
    EXPECT_EQ(dwError, 0u);
    EXPECT_TRUE(section.equals(pvData, 1)) << section.dwId;
    EXPECT_TRUE(DBFreePolicySettings(section.dwId, &pvData, nullptr, &dwError));
  }
}

// A policy without update managers of its own lists those of MariaDB.
TEST_F(ClientSettingsTest, UpdateManagersOfMariaDbWithoutOwnOnes) {
  // Only '{um-a}' has is_added_to_orv set. The read lists that manager alone, so a row with the
  // flag at 0 is left out.
  mysql_.exec("insert into um_master (guid, um_name, url, is_added_to_orv) values"
              " ('{um-a}', 'Alpha', 'http://alpha', 1), ('{um-b}', 'Beta', 'http://beta', 0)");
  UPDATE_SETTINGS update = UpdateSample(1);
  // With its URL list cleared, policy 5 has no update managers of its own.
  update.vtUpdateURLs.clear();
  DWORD dwError = 0;
  ASSERT_TRUE(DBSetPolicySettings(5, SECTION_UPDATE_SETTINGS, &update, nullptr, &dwError));
  void* pvData = nullptr;
  ASSERT_TRUE(DBGetClientSettings("c-sales", SECTION_UPDATE_SETTINGS, &pvData, &dwError));
  const UPDATE_SETTINGS* pRead = static_cast<const UPDATE_SETTINGS*>(pvData);
  ASSERT_EQ(pRead->vtUpdateURLs.size(), 1u);
  EXPECT_STREQ(pRead->vtUpdateURLs[0].szGuid, "{um-a}");
  EXPECT_EQ(pRead->vtUpdateURLs[0].strUrl, "http://alpha");
  EXPECT_TRUE(DBFreePolicySettings(SECTION_UPDATE_SETTINGS, &pvData, nullptr, &dwError));
}

TEST_F(ClientSettingsTest, RefusalsAndTheLookupsCode) {
  struct Case {
    const char* pszGuid;
    DWORD dwSection;
    DWORD dwError;
    const char* pszLine;
  };
  // The whole-settings id and id 22 are refused with 1, and an unknown client gives the lookup's
  // code 2. Client c-default resolves to policy 1, which has nothing stored, so the call fails
  // with 11.
  const Case cases[] = {
      {"c-sales", SECTION_ALL_SETTINGS, 1, "Invalid section Id. failed."},
      {"c-sales", 22, 1, "Invalid section Id. failed."},
      {"c-unknown", SECTION_SCAN_SETTINGS, 2, "GetPolicyIdFromClientGUID failed. Error: 2"},
      {"c-default", SECTION_SCAN_SETTINGS, 11, "IsTableExists failed."},
  };
  for (const Case& c : cases) {
    void* pvData = &pvData;
    DWORD dwError = 77;
    // Only the log written after this offset is searched, so a line logged by an earlier case
    // cannot satisfy this case.
    const size_t nStart = NewLog().size();
    EXPECT_FALSE(DBGetClientSettings(c.pszGuid, c.dwSection, &pvData, &dwError)) << c.pszGuid;
    EXPECT_EQ(dwError, c.dwError) << c.pszGuid;
    EXPECT_NE(NewLog().substr(nStart).find(c.pszLine), std::string::npos) << c.pszLine;
  }
  DWORD dwError = 77;
  // A null output pointer is refused with code 1.
  EXPECT_FALSE(DBGetClientSettings("c-sales", SECTION_SCAN_SETTINGS, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  void* pvData = nullptr;
  // A null error pointer still gives FALSE.
  EXPECT_FALSE(DBGetClientSettings("c-sales", SECTION_SCAN_SETTINGS, &pvData, nullptr));
}

}  // namespace
