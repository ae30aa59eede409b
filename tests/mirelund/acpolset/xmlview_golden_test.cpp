// The whole document of a policy with every section populated, the device
// names from "rizuvu.db" and the patch server's name from the fixture's
// MariaDB database, byte for byte against golden/policy_settings.xml
// (written by hand, one element a line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acpolset/xmlview.h"
#include "dbconn/dbconn.h"
#include "full_policy.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "polsett_fixture.h"
#include "xml_check.h"
#include "msqlpool/pool_pointer.h"

namespace {

using namespace acpolset_test;

class XmlViewGoldenTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    DestroyMySQLConnectionPool();
    DWORD dwError = 0;
    ASSERT_TRUE(orvtest::StoreMySqlSettings(mysql_, &dwError)) << dwError;
    mysql_.exec(kPatchServerRow);
    AddDeviceCatalogue(Db());
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    PolsettTest::TearDown();
  }

  std::string Document() {
    std::string strDoc;
    const ALL_POLICY_SETTINGS all = p_.Slots();
    EXPECT_TRUE(acpolset::RenderPolicyXml(DBLOG_HERE, all, p_.policy, &strDoc)) << NewLog();
    const xmltest::XmlDoc doc(strDoc);
    EXPECT_TRUE(doc.WellFormed()) << doc.Error();
    return strDoc;
  }

  orvtest::MySqlTestDatabase mysql_;
  FullPolicy p_;
};

TEST_F(XmlViewGoldenTest, DocumentEqualsTheGolden) {
  const std::string strDoc = Document();
  const std::vector<std::string> vtGolden = GoldenElements();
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

// A guid that no patch server has shows an empty name; the document still
// renders, and the log says why.
TEST_F(XmlViewGoldenTest, UnknownPatchServerRendersEmptyName) {
  p_.patch.pm_server_guid = "{PM-unknown}";
  const xmltest::XmlDoc doc(Document());
  EXPECT_EQ(doc.Attrs("//SelectedPatchServer", "value"), std::vector<std::string>{""});
  EXPECT_NE(NewLog().find("GetPatchServerNameByGUID failed for PM GUID: {PM-unknown}, Error : 11"),
            std::string::npos);
}

}  // namespace
