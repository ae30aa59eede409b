// Section 5 through the front door: the main switches, and the port-scan
// and DDoS detectors, which share the exclusion tables and tell their rows
// apart by ExclusionType.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_eq.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

POLICY_SETTINGS_FILTER Part(BYTE byPart) {
  POLICY_SETTINGS_FILTER filter;
  filter.byIdsIpsPart = byPart;
  return filter;
}

const POLICY_SETTINGS_FILTER kPortScan = Part(1);
const POLICY_SETTINGS_FILTER kDDoS = Part(2);

template <typename R>
BOOL Write(WORD wPolicy, const R& record, const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError) {
  return DBSetPolicySettings(wPolicy, SECTION_IDSIPS_SETTINGS, &record, pFilter, pdwError) ? TRUE
                                                                                           : FALSE;
}

class IdsIpsSectionTest : public PolsettTest {
 protected:
  // The main row, which the detectors' numbers and exclusions hang on.
  void WriteMain(WORD wPolicy, int nSeed = 1) {
    DWORD dwError = 77;
    ASSERT_TRUE(Write(wPolicy, IdsIpsSample(nSeed), nullptr, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
  }
};

TEST_F(IdsIpsSectionTest, EachDetectorKeepsItsOwnRowsOfTheSharedTables) {
  WriteMain(4);
  WriteMain(5, 2);
  IDSIPS_PORTSCAN_SETTINGS portScan = PortScanSample(1);
  // An element of the other detector's type is stored under its own type.
  IDSIPS_EXCLUSION_IP foreign = portScan.vtExclusionIP.front();
  foreign.ExclusionType = 2;
  std::strcpy(foreign.IPAddressStart, "172.16.0.9");
  portScan.vtExclusionIP.push_back(foreign);
  const IDSIPS_DDOS_SETTINGS ddos = DDoSSample(2);
  DWORD dwError = 77;
  for (WORD wPolicy : {WORD{4}, WORD{5}}) {
    ASSERT_TRUE(Write(wPolicy, ddos, &kDDoS, &dwError)) << NewLog();
    ASSERT_TRUE(Write(wPolicy, portScan, &kPortScan, &dwError)) << NewLog();
  }
  // A port-scan write removes only port-scan rows: rewritten twice, it
  // leaves one copy of its own and every DDoS row.
  for (int nRound = 0; nRound < 2; ++nRound)
    ASSERT_TRUE(Write(4, PortScanSample(1), &kPortScan, &dwError));
  EXPECT_EQ(dwError, 0u);

  const auto pPortScan =
      GetSection<IDSIPS_PORTSCAN_SETTINGS>(4, SECTION_IDSIPS_SETTINGS, &dwError, &kPortScan);
  ASSERT_NE(pPortScan, nullptr) << NewLog();
  IDSIPS_PORTSCAN_SETTINGS expectedPortScan = PortScanSample(1);
  EXPECT_TRUE(*pPortScan == expectedPortScan);

  const auto pDDoS = GetSection<IDSIPS_DDOS_SETTINGS>(4, SECTION_IDSIPS_SETTINGS, &dwError, &kDDoS);
  ASSERT_NE(pDDoS, nullptr) << NewLog();
  IDSIPS_DDOS_SETTINGS expectedDDoS = DDoSSample(2);
  expectedDDoS.vtExclusionIP.push_back(foreign);  // the port-scan record's type-2 element
  EXPECT_TRUE(*pDDoS == expectedDDoS);
  EXPECT_EQ(dwError, 0u);

  // The main switches are the main writer's alone.
  const auto pMain = GetSection<IDSIPS_SETTINGS>(4, SECTION_IDSIPS_SETTINGS, &dwError);
  ASSERT_NE(pMain, nullptr);
  EXPECT_TRUE(*pMain == IdsIpsSample(1));
  // Copied out first: the packed record's pointers sit unaligned.
  const IDSIPS_PORTSCAN_SETTINGS* pHungPortScan = pMain->pPortScanSettings;
  const IDSIPS_DDOS_SETTINGS* pHungDDoS = pMain->pDDoSSettings;
  EXPECT_EQ(pHungPortScan, nullptr);
  EXPECT_EQ(pHungDDoS, nullptr);
  EXPECT_EQ(Count("select count(*) from IDSIPSSettings"), 2);
}

TEST_F(IdsIpsSectionTest, StoredAddressesReadSafely) {
  WriteMain(4);
  DWORD dwError = 0;
  ASSERT_TRUE(Write(4, IDSIPS_PORTSCAN_SETTINGS(), &kPortScan, &dwError));
  Exec(
      "insert into IDSIPSExclusionIP values (4, 1, 1, '10.0.0.1', '10.0.0.9'),"
      " (4, 1, 2, '10.0.0.2', NULL), (4, 1, 1, '1000.1000.1000.1000', '255.255.255.255')");
  const auto pRead =
      GetSection<IDSIPS_PORTSCAN_SETTINGS>(4, SECTION_IDSIPS_SETTINGS, &dwError, &kPortScan);
  ASSERT_NE(pRead, nullptr) << NewLog();
  ASSERT_EQ(pRead->vtExclusionIP.size(), 3u);
  EXPECT_STREQ(pRead->vtExclusionIP[0].IPAddressEnd, "10.0.0.9");
  // A NULL end after a row that had one reads empty.
  EXPECT_STREQ(pRead->vtExclusionIP[1].IPAddressEnd, "");
  // A stored text longer than its field is cut to 15 characters.
  EXPECT_STREQ(pRead->vtExclusionIP[2].IPAddressStart, "1000.1000.1000.");
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("(IDSIPSExclusionIP.IPAddressEnd) is NULL."), std::string::npos);
  EXPECT_NE(strLog.find("cut to fit its field"), std::string::npos);
}

TEST_F(IdsIpsSectionTest, DetectorsWithoutExclusionTablesReadEmpty) {
  WriteMain(4);
  Exec("update IDSIPSSettings set PortScanLevel=3, DDoSAttackCount=9 where PolicyId=4");
  ASSERT_EQ(Count("select count(*) from sqlite_master where name like 'IDSIPSExclusion%'"), 0);
  DWORD dwError = 77;
  const auto pPortScan =
      GetSection<IDSIPS_PORTSCAN_SETTINGS>(4, SECTION_IDSIPS_SETTINGS, &dwError, &kPortScan);
  ASSERT_NE(pPortScan, nullptr) << NewLog();
  EXPECT_EQ(pPortScan->PortScanLevel, 3);
  EXPECT_TRUE(pPortScan->vtExclusionIP.empty());
  EXPECT_TRUE(pPortScan->vtExclusionPort.empty());
  const auto pDDoS = GetSection<IDSIPS_DDOS_SETTINGS>(4, SECTION_IDSIPS_SETTINGS, &dwError, &kDDoS);
  ASSERT_NE(pDDoS, nullptr);
  EXPECT_EQ(pDDoS->DDoSAttackCount, 9u);
  EXPECT_EQ(pDDoS->DDoSDuration, 0u);  // NULL
  EXPECT_EQ(dwError, 0u);
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("No IDSIPS exclusion IP"), std::string::npos);
  EXPECT_NE(strLog.find("No IDSIPS exclusion port"), std::string::npos);
}

// The numbers live in the main row and the exclusions refer to it: without
// it the detector is refused whole, and the section rolled back.
TEST_F(IdsIpsSectionTest, DetectorWithoutMainRowIsRefusedWithElevenAndChangesNothing) {
  WriteMain(5);
  DWORD dwError = 0;
  ASSERT_TRUE(Write(5, PortScanSample(1), &kPortScan, &dwError));
  const int nIpRows = Count("select count(*) from IDSIPSExclusionIP");
  for (const POLICY_SETTINGS_FILTER* pFilter : {&kPortScan, &kDDoS}) {
    dwError = 77;
    const BOOL bWritten = pFilter == &kPortScan ? Write(4, PortScanSample(2), pFilter, &dwError)
                                                : Write(4, DDoSSample(2), pFilter, &dwError);
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(dwError, 11u);
  }
  EXPECT_EQ(Count("select count(*) from IDSIPSExclusionIP"), nIpRows);
  EXPECT_EQ(Count("select count(*) from IDSIPSSettings"), 1);
  EXPECT_NE(NewLog().find("No IDSIPSSettings row for policy (4)."), std::string::npos);
  // Reading it gives the missing row's code.
  dwError = 77;
  EXPECT_EQ(GetSection<IDSIPS_DDOS_SETTINGS>(4, SECTION_IDSIPS_SETTINGS, &dwError, &kDDoS),
            nullptr);
  EXPECT_EQ(dwError, 1u);
}

}  // namespace
