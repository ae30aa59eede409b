// Section 6 through the front door (the switches and the policy's rules
// with their ICMP statuses, the default rules for a policy without its
// own), and the default rules set by SetDefaultFirewallException.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "polsett/firewall/firewall_lists.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_eq.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// Builds a rule whose GUID and addresses are fixed, so rules differ only in name, protocol and
// ICMP list; each pair is (type, status).
FIREWALL_EXCEPTION Rule(const std::u16string& wstrName, BYTE byProtocol,
                        std::vector<std::pair<DWORD, BYTE>> vtIcmp = {}) {
  FIREWALL_EXCEPTION rule;
  SetWide(rule.ExceptionName, wstrName);
  std::strcpy(rule.fw_guid, "{fw-guid}");
  std::strcpy(rule.IPAddressStart, "10.0.0.1");
  std::strcpy(rule.RemoteIPAddressStart, "10.0.0.2");
  rule.Protocol = byProtocol;
  for (const auto& icmp : vtIcmp) {
    FIREWALL_ICMP_STATUS status;
    status.Type = icmp.first;
    status.Status = icmp.second;
    rule.vtICMPSettings.push_back(status);
  }
  return rule;
}

// The status of one type in a rule read back (27 types, column order).
int StatusOf(const FIREWALL_EXCEPTION& rule, DWORD dwType) {
  for (const FIREWALL_ICMP_STATUS& status : rule.vtICMPSettings) {
    const DWORD dwStored = status.Type;
    if (dwStored == dwType) return status.Status;
  }
  // -1 marks a type missing from the list, which no stored status can be.
  return -1;
}

class FirewallSectionTest : public PolsettTest {
 protected:
  // Writes through the front door with no filter; the ternary narrows the result to TRUE or FALSE
  // for ASSERT_TRUE.
  BOOL Write(WORD wPolicy, const FIREWALL_SETTINGS& record, DWORD* pdwError) {
    return DBSetPolicySettings(wPolicy, SECTION_FIREWALL_SETTINGS, &record, nullptr, pdwError)
               ? TRUE
               : FALSE;
  }
  Handed<FIREWALL_SETTINGS> Read(WORD wPolicy, DWORD* pdwError) {
    return GetSection<FIREWALL_SETTINGS>(wPolicy, SECTION_FIREWALL_SETTINGS, pdwError);
  }
  BOOL SetDefaults(const std::vector<FIREWALL_EXCEPTION>& vtRules,
                   const std::vector<FIREWALL_EXCEPTION_MAPPING>& vtMappings, DWORD* pdwError) {
    return SetDefaultFirewallException(&vtRules, &vtMappings, pdwError) ? TRUE : FALSE;
  }
  static FIREWALL_EXCEPTION_MAPPING Mapping(const char* pszGuid, const std::u16string& wstrOld) {
    FIREWALL_EXCEPTION_MAPPING mapping;
    std::strcpy(mapping.fw_guid, pszGuid);
    // SetWide writes into an aligned local buffer and memcpy then moves the bytes into the packed
    // field, so no WCHAR is accessed at an unaligned address.
    WCHAR awszOld[sizeof(mapping.old_exception) / sizeof(WCHAR)];  // the field sits unaligned
    SetWide(awszOld, wstrOld);
    std::memcpy(mapping.old_exception, awszOld, sizeof(awszOld));
    mapping.Direction = 2;
    return mapping;
  }
};

TEST_F(FirewallSectionTest, IcmpStatusesGoToTheirTypesColumns) {
  FIREWALL_SETTINGS record = FirewallSample(0);
  record.vtExceptions = {Rule(u"ping", 1, {{0, 1}, {8, 0}}),
                         Rule(u"web", 6, {{0, 1}, {3, 1}}),  // not ICMP: list ignored
                         Rule(u"silent", 1)};
  DWORD dwError = 77;
  ASSERT_TRUE(Write(4, record, &dwError)) << NewLog();
  EXPECT_EQ(dwError, 0u);
  // Only "ping" gets a row: "web" is protocol 6 (TCP), not 1 (ICMP), and "silent" has an empty
  // list, which is logged instead of stored.
  EXPECT_EQ(Count("select count(*) from FirewallICMP"), 1);
  // Each ICMP type is its own column, named by its number; a type the rule did not set stays NULL,
  // as type 3 does here.
  EXPECT_EQ(Text("select \"0\" || ',' || \"8\" || ',' || ifnull(\"3\", 'null') from FirewallICMP"),
            "1,0,null");
  EXPECT_NE(NewLog().find("vtICMPSettings is empty."), std::string::npos);
  const auto pRead = Read(4, &dwError);
  ASSERT_NE(pRead, nullptr) << NewLog();
  ASSERT_EQ(pRead->vtExceptions.size(), 3u);
  const FIREWALL_EXCEPTION& ping = pRead->vtExceptions[0];
  // Reading back fills all 27 types, and a NULL column reads as status 0.
  EXPECT_EQ(ping.vtICMPSettings.size(), 27u);
  EXPECT_EQ(StatusOf(ping, 0), 1);
  EXPECT_EQ(StatusOf(ping, 8), 0);
  EXPECT_EQ(StatusOf(ping, 3), 0);  // NULL
  // Rules with no ICMP row read back with an empty list.
  EXPECT_TRUE(pRead->vtExceptions[1].vtICMPSettings.empty());
  EXPECT_TRUE(pRead->vtExceptions[2].vtICMPSettings.empty());
}

TEST_F(FirewallSectionTest, SameNamedIcmpRulesKeepTheirOwnStatuses) {
  FIREWALL_SETTINGS record;
  // The two ICMP rules share a name, so their statuses cannot be told apart by name; the TCP twin
  // between them stores no ICMP row.
  record.vtExceptions = {Rule(u"twin", 1, {{0, 1}, {8, 0}}), Rule(u"twin", 6),
                         Rule(u"twin", 1, {{0, 0}, {8, 1}})};
  DWORD dwError = 0;
  for (int nRound = 0; nRound < 2; ++nRound) {  // saving what was read keeps it
    ASSERT_TRUE(Write(4, record, &dwError)) << NewLog();
    const auto pRead = Read(4, &dwError);
    ASSERT_NE(pRead, nullptr);
    ASSERT_EQ(pRead->vtExceptions.size(), 3u);
    EXPECT_EQ(StatusOf(pRead->vtExceptions[0], 0), 1);
    EXPECT_EQ(StatusOf(pRead->vtExceptions[0], 8), 0);
    EXPECT_EQ(StatusOf(pRead->vtExceptions[2], 0), 0);
    EXPECT_EQ(StatusOf(pRead->vtExceptions[2], 8), 1);
    // The second round writes the record just read, so a rewrite must keep the statuses.
    record = *pRead;
  }
  // Two rows after two writes: each write replaces the policy's ICMP rows instead of adding to
  // them.
  EXPECT_EQ(Count("select count(*) from FirewallICMP"), 2);
}

TEST_F(FirewallSectionTest, PolicyWithoutRulesReadsTheDefaults) {
  DWORD dwError = 77;
  FIREWALL_SETTINGS own = FirewallSample(1);
  own.vtExceptions.clear();
  ASSERT_TRUE(Write(4, own, &dwError));
  // No default list yet: the read fails with the list's code.
  EXPECT_EQ(Read(4, &dwError), nullptr);
  // 4 is the code the failing GetDefaultFirewallException gave, passed out unchanged.
  EXPECT_EQ(dwError, 4u);
  EXPECT_NE(NewLog().find("GetDefaultFirewallException Failed Error(4)."), std::string::npos);

  const std::vector<FIREWALL_EXCEPTION> vtDefaults = FirewallSample(2).vtExceptions;
  ASSERT_TRUE(SetDefaults(vtDefaults, {}, &dwError)) << NewLog();
  const auto pRead = Read(4, &dwError);
  ASSERT_NE(pRead, nullptr) << NewLog();
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(pRead->vtExceptions.size(), vtDefaults.size());
  for (size_t i = 0; i < vtDefaults.size(); ++i) {
    FIREWALL_EXCEPTION expected = vtDefaults[i];
    expected.DefaultException = 1;  // the default list marks its rules
    EXPECT_TRUE(pRead->vtExceptions[i] == expected) << i;
  }
  // Saved back, the defaults become the policy's own rules.
  ASSERT_TRUE(Write(4, *pRead, &dwError));
  // The policy's own rule rows now match the default list in number.
  EXPECT_EQ(Count("select count(*) from FirewallException where PolicyId=4"),
            static_cast<int>(vtDefaults.size()));
}

TEST_F(FirewallSectionTest, DefaultsAreReplacedWholeOrNotAtAll) {
  const std::vector<FIREWALL_EXCEPTION> vtFirst = FirewallSample(1).vtExceptions;
  const std::vector<FIREWALL_EXCEPTION_MAPPING> vtMappings = {Mapping("{a}", u"Alt \u00e9"),
                                                              Mapping("{b}", u"Old")};
  DWORD dwError = 77;
  ASSERT_TRUE(SetDefaults(vtFirst, vtMappings, &dwError)) << NewLog();
  // A second identical call must replace, not add: the counts below equal one set.
  ASSERT_TRUE(SetDefaults(vtFirst, vtMappings, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from FirewallDefaultException"),
            static_cast<int>(vtFirst.size()));
  EXPECT_EQ(Count("select count(*) from FirewallDefaultICMP"), 1);
  EXPECT_EQ(Count("select count(*) from FirewallExceptionMappingwithOld"), 2);
  // The UTF-16 old name comes back as UTF-8 text, é as its two bytes.
  EXPECT_EQ(Text("select old_exception from FirewallExceptionMappingwithOld where fw_guid='{a}'"),
            "Alt \xc3\xa9");

  // A rule the database refuses leaves the previous defaults and mappings.
  Exec(
      "create trigger refuse before insert on FirewallDefaultException"
      " when new.Direction = 3 begin select raise(abort, 'refused'); end");
  std::vector<FIREWALL_EXCEPTION> vtSecond = FirewallSample(3).vtExceptions;
  // Only the last rule matches the trigger; the counts below show that none of the new set remains
  // and the old set is whole.
  vtSecond.back().Direction = 3;
  dwError = 77;
  EXPECT_FALSE(SetDefaults(vtSecond, {Mapping("{c}", u"Other")}, &dwError));
  // A refusal by the database reports 1.
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Count("select count(*) from FirewallDefaultException"),
            static_cast<int>(vtFirst.size()));
  EXPECT_EQ(Count("select count(*) from FirewallExceptionMappingwithOld where fw_guid='{a}'"), 1);

  dwError = 77;
  // Each null argument makes the call fail, the error pointer included; the log names a NULL
  // parameter.
  EXPECT_FALSE(SetDefaultFirewallException(&vtFirst, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(SetDefaultFirewallException(nullptr, &vtMappings, &dwError));
  EXPECT_FALSE(SetDefaultFirewallException(&vtFirst, &vtMappings, nullptr));
  EXPECT_NE(NewLog().find("NULL parameter"), std::string::npos);
}

}  // namespace
