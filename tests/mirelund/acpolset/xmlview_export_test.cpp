// The exports of the XML view: refused arguments, a failed settings read
// passed through, and the free.
#include <gtest/gtest.h>

#include <string>

#include "acpolset/xmlview.h"
#include "polsett_fixture.h"

namespace {

class XmlViewExportTest : public polsett_test::PolsettTest {};

TEST_F(XmlViewExportTest, NullArgumentsAreRefused) {
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetPolicySettingsInXML(2, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  std::string* pstrXml = nullptr;
  EXPECT_FALSE(DBGetPolicySettingsInXML(2, &pstrXml, nullptr));
  EXPECT_EQ(pstrXml, nullptr);
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("Start..."), std::string::npos);
  EXPECT_NE(strLog.find("Invalid input."), std::string::npos);
}

// A policy whose settings cannot be read: the read's code stays, nothing is
// handed out.
TEST_F(XmlViewExportTest, FailedSettingsReadGivesNothing) {
  std::string strSentinel;
  std::string* pstrXml = &strSentinel;
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetPolicySettingsInXML(3, &pstrXml, &dwError));
  EXPECT_EQ(pstrXml, &strSentinel);
  EXPECT_NE(dwError, 0u);
  EXPECT_NE(dwError, 77u);
  EXPECT_NE(NewLog().find("DBGetPolicySettings returned FALSE."), std::string::npos);
}

TEST_F(XmlViewExportTest, FreeTakesOnlyAText) {
  EXPECT_FALSE(DBFreePolicySettingsInXML(nullptr));
  EXPECT_NE(NewLog().find("NULL parameter received."), std::string::npos);
  EXPECT_TRUE(DBFreePolicySettingsInXML(new std::string("<Policy/>")));
}

}  // namespace
