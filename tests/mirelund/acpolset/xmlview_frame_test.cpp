// The document frame of the policy settings XML view over the records of a
// whole policy: declaration, policy element, the clients' own settings
// item, the two groups with their twenty sections in order; a renderer
// that fails fails the document. No MySQL server here: the patch server is
// left disabled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acpolset/xmlview.h"
#include "alloc_failure.h"
#include "full_policy.h"
#include "polsett_fixture.h"
#include "wide_field.h"
#include "xml_check.h"

namespace {

using namespace acpolset_test;

class XmlViewFrameTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    AddDeviceCatalogue(Db());
    p_.patch.enable_pms = 0;
  }

  // The document of p_, which must render and parse.
  std::string Document() {
    std::string strDoc;
    const ALL_POLICY_SETTINGS all = p_.Slots();
    EXPECT_TRUE(acpolset::RenderPolicyXml(DBLOG_HERE, all, p_.policy, &strDoc)) << NewLog();
    const xmltest::XmlDoc doc(strDoc);
    EXPECT_TRUE(doc.WellFormed()) << doc.Error();
    return strDoc;
  }

  FullPolicy p_;
};

TEST_F(XmlViewFrameTest, TwentySectionsInOrderUnderTheTwoGroups) {
  const std::string strDoc = Document();
  EXPECT_EQ(strDoc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Policy ID=\"7\" Name=\"", 0),
            0u);
  EXPECT_EQ(strDoc.find('\n'), std::string::npos);
  const xmltest::XmlDoc doc(strDoc);
  EXPECT_EQ(doc.Attrs("/Policy/SettingsType", "key"),
            (std::vector<std::string>{"Let clients configure their own settings", "Client Settings",
                                      "Schedule Settings"}));
  EXPECT_EQ(doc.Names("/Policy/SettingsType[2]/*"),
            (std::vector<std::string>{"ScanSettings", "EmailSettings", "ExternalDriveSettings",
                                      "IDSIPSSettings", "FirewallSettings", "WebSecuritySettings",
                                      "ApplicationControlSettings", "DeviceControlSettings",
                                      "DLPSettings", "FAMSettings", "UpdateSettings",
                                      "InternetSettings", "PatchServer", "GeneralSettings"}));
  EXPECT_EQ(doc.Names("/Policy/SettingsType[3]/*"),
            (std::vector<std::string>{"ClientScan", "ApplicationControl", "Tuneup",
                                      "VulnerabilityScan", "DataAtRestScan", "PatchScan"}));
  EXPECT_EQ(doc.Attrs("/Policy", "Name"),
            std::vector<std::string>{"Sales & \"R&D\" <EU> 'Q%' – Ünïcode 販売"});
  // Every option is on, so every optional part is there.
  EXPECT_EQ(doc.Count("//MobileScan"), 1u);
  EXPECT_EQ(doc.Count("//SpamProtection"), 1u);
  EXPECT_EQ(doc.Count("//BrowsingProtection | //PhishingProtection | //WebCategories"), 3u);
}

TEST_F(XmlViewFrameTest, ClientsOwnSettingsOnlyForExFlagsOne) {
  for (const auto& c :
       {std::make_pair(1u, "on"), std::make_pair(2u, "off"), std::make_pair(0u, "off")}) {
    p_.policy.ExFlags = c.first;
    const xmltest::XmlDoc doc(Document());
    EXPECT_EQ(doc.Attrs("/Policy/SettingsType[1]", "value"), std::vector<std::string>{c.second})
        << c.first;
  }
}

// Names the old 260-character element could not hold render whole.
TEST_F(XmlViewFrameTest, PolicyNamesComeBackExactly) {
  std::string strCjk;
  for (int i = 0; i < 255; ++i) strCjk += "販";
  for (const std::string& strName : {std::string("&<>\"'%"), strCjk, std::string("A")}) {
    SET_WIDE(p_.policy.PolicyName, strName);
    const xmltest::XmlDoc doc(Document());
    EXPECT_EQ(doc.Attrs("/Policy", "Name"), std::vector<std::string>{strName});
  }
}

// Characters XML 1.0 does not allow become U+FFFD wherever a text goes, the
// policy name, a wide field and a narrow one alike, and the document parses;
// everything XML allows, a surrogate pair too, comes back as it was.
TEST_F(XmlViewFrameTest, CharactersXmlForbidsBecomeTheReplacementCharacter) {
  const std::string kR = "\xEF\xBF\xBD";
  const std::string kSmiley = "\xF0\x9F\x98\x80";
  struct Case {
    const char* pszName;
    std::u16string wstrText;  // for the wide fields
    std::string strNarrow;    // the same, or its own bytes, for the narrow one
    std::string strExpected;
  };
  const Case cases[] = {
      {"controls", {u'a', 0x01, u'b', 0x1F, 0x0B, 0x0C, 0x7F}, "a\x01" "b\x1F\x0B\x0C\x7F",
       "a" + kR + "b" + kR + kR + kR + "\x7F"},
      {"noncharacters", {u'x', 0xFFFE, 0xFFFF, 0xFFFD}, "x\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD",
       "x" + kR + kR + kR},
      {"lone surrogates, stray bytes", {0xDC00, u'm', 0xD800}, "\x80m\xFF", kR + "m" + kR},
      {"pair kept", {0xD83D, 0xDE00, u'&'}, kSmiley + "&", kSmiley + "&"},
      {"reversed pair, bytes of no character", {0xDE00, 0xD83D}, "\xC3\xFF", kR + kR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    std::memset(p_.policy.PolicyName, 0, sizeof(p_.policy.PolicyName));
    std::memcpy(p_.policy.PolicyName, c.wstrText.data(), c.wstrText.size() * sizeof(char16_t));
    std::memset(p_.internet.ProxyServer, 0, sizeof(p_.internet.ProxyServer));
    std::memcpy(p_.internet.ProxyServer, c.wstrText.data(), c.wstrText.size() * sizeof(char16_t));
    std::memset(p_.scan.ExtensionsToBeExcluded, 0, sizeof(p_.scan.ExtensionsToBeExcluded));
    std::memcpy(p_.scan.ExtensionsToBeExcluded, c.strNarrow.data(), c.strNarrow.size());
    const xmltest::XmlDoc doc(Document());
    ASSERT_TRUE(doc.WellFormed());
    EXPECT_EQ(doc.Attrs("/Policy", "Name"), std::vector<std::string>{c.strExpected});
    EXPECT_EQ(doc.Attrs("//ProxyServer", "value"), std::vector<std::string>{c.strExpected});
    EXPECT_EQ(doc.Attrs("//ExcludeExtSettings", "value"),
              std::vector<std::string>{c.strExpected});
  }
}

// A renderer that fails ends the document with the view's line for it.
TEST_F(XmlViewFrameTest, FailingRendererFailsTheDocument) {
  struct Case {
    void (*pfnBreak)(ALL_POLICY_SETTINGS&);
    const char* pszViewLine;
    const char* pszRendererLine;
  };
  const Case cases[] = {
      {[](ALL_POLICY_SETTINGS& a) { a.pScanSettings = nullptr; }, "GetScanSettingInXML failed.",
       "NULL == pScanSetting."},
      {[](ALL_POLICY_SETTINGS& a) { a.pUpdateSettings = nullptr; },
       "GetUpdateSettingsInXML failed.", "NULL == pUpdateSettings."},
      {[](ALL_POLICY_SETTINGS& a) { a.pGeneralSettings = nullptr; },
       "GetGeneralSettingsInXML failed.", "NULL == pGeneralSettings."},
      {[](ALL_POLICY_SETTINGS& a) { a.pSchdPatchManagementSettings = nullptr; },
       "GetSchedulePatchManagementSettingInXML failed.", "NULL == pSchdPMSett."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszViewLine);
    ALL_POLICY_SETTINGS all = p_.Slots();
    c.pfnBreak(all);
    std::string strDoc;
    EXPECT_FALSE(acpolset::RenderPolicyXml(DBLOG_HERE, all, p_.policy, &strDoc));
    const std::string strLog = NewLog();
    EXPECT_NE(strLog.find(c.pszViewLine), std::string::npos) << strLog;
    EXPECT_NE(strLog.find(c.pszRendererLine), std::string::npos);
    EXPECT_EQ(strDoc.find("</Policy>"), std::string::npos);
  }
}

TEST_F(XmlViewFrameTest, EnabledPatchServerWithoutMySqlFailsTheDocument) {
  p_.patch.enable_pms = 1;
  const ALL_POLICY_SETTINGS all = p_.Slots();
  std::string strDoc;
  EXPECT_FALSE(acpolset::RenderPolicyXml(DBLOG_HERE, all, p_.policy, &strDoc));
  EXPECT_NE(NewLog().find("GetPatchManagementSettingInXML failed."), std::string::npos);
}

TEST_F(XmlViewFrameTest, MissingDeviceTypeCatalogueFailsTheDocument) {
  Exec("drop table DcGlobalDevTypes;");
  const ALL_POLICY_SETTINGS all = p_.Slots();
  std::string strDoc;
  EXPECT_FALSE(acpolset::RenderPolicyXml(DBLOG_HERE, all, p_.policy, &strDoc));
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("GetDevCtrlInfo failed Error (9)."), std::string::npos) << strLog;
  EXPECT_NE(strLog.find("GetDevCtrlSettingInXML failed."), std::string::npos);
}

// Whichever allocation fails, the document either renders whole or fails
// cleanly: an element that cannot be appended is logged and ends the
// renderer; nothing but std::bad_alloc leaves the frame (the export turns
// that into its own failure).
TEST_F(XmlViewFrameTest, EveryAllocationFailureEndsCleanly) {
  const ALL_POLICY_SETTINGS all = p_.Slots();
  std::string strWhole;
  ASSERT_TRUE(acpolset::RenderPolicyXml(DBLOG_HERE, all, p_.policy, &strWhole));
  for (long n = 0;; n += 7) {
    std::string strDoc;
    bool bOk = false;
    mirelund_test::FailAllocation(n);
    try {
      bOk = acpolset::RenderPolicyXml(DBLOG_HERE, all, p_.policy, &strDoc);
    } catch (const std::bad_alloc&) {
    }
    if (!mirelund_test::DisarmAllocationFailure()) {
      EXPECT_TRUE(bOk);
      EXPECT_EQ(strDoc, strWhole);
      break;
    }
    if (bOk) {
      EXPECT_EQ(strDoc, strWhole) << n;
    }
  }
}

}  // namespace
