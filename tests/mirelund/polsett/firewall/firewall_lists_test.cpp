// The firewall rule lists: a policy's own rules, the default list every
// policy without rules reads, and the replacement of a policy's rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "grppol/schema.h"
#include "internal/dbhandles.h"
#include "internal/internal.h"
#include "polsett/firewall/firewall_lists.h"
#include "polsett_fixture.h"
#include "shared/dbscope.h"
#include "polsett/polsett.h"

namespace {

using catalogue_test::Encoded;
using catalogue_test::SetWide;
using catalogue_test::Wide;

// The ICMP types of the tables, in column order.
const DWORD kIcmpTypes[] = {0,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                            17, 18, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};

// Builds a rule with fixed values. The application path holds a non-ASCII character so the UTF-8
// round trip is checked. Each (type, status) pair becomes one ICMP entry, in the order given.
FIREWALL_EXCEPTION Rule(const std::u16string& name, BYTE byProtocol,
                        std::vector<std::pair<DWORD, BYTE>> vtIcmp = {}) {
  FIREWALL_EXCEPTION rule;
  SetWide(rule.ExceptionName, name);
  std::strcpy(rule.fw_guid, "3f2a-guid");
  rule.Protocol = byProtocol;
  rule.Direction = 2;
  std::strcpy(rule.IPAddressStart, "10.0.0.1");
  std::strcpy(rule.PortRange, "80,443");
  rule.PortStart = 80;
  rule.RemotePortEnd = 65535;
  SetWide(rule.ApplicationName, u"C:\\Programs\\\u00e9dit.exe");
  for (const auto& icmp : vtIcmp) {
    FIREWALL_ICMP_STATUS status;
    status.Type = icmp.first;
    status.Status = icmp.second;
    rule.vtICMPSettings.push_back(status);
  }
  return rule;
}

// The statuses by type in column order: every type, 0 where none was given.
std::vector<BYTE> Statuses(const FIREWALL_EXCEPTION& rule) {
  // Each entry's type must equal the column-order type at its index; beyond index 26 it must equal
  // 999, which no type is. A rule read back therefore has to carry all 27 types in table order.
  std::vector<BYTE> vt;
  for (size_t i = 0; i < rule.vtICMPSettings.size(); ++i) {
    // Copied out first: the packed record's fields sit unaligned.
    const DWORD dwType = rule.vtICMPSettings[i].Type;
    const BYTE byStatus = rule.vtICMPSettings[i].Status;
    EXPECT_EQ(dwType, i < 27 ? kIcmpTypes[i] : 999u);
    vt.push_back(byStatus);
  }
  return vt;
}

// Builds 27 statuses: 0 everywhere, except where a given type has a column. For example,
// {{0,1},{8,1}} sets index 0 (type 0) and index 5 (type 8) to 1. A type without a column, such as
// 7, changes nothing.
std::vector<BYTE> Expected(std::vector<std::pair<DWORD, BYTE>> vtGiven) {
  std::vector<BYTE> vt(27, 0);
  for (const auto& given : vtGiven)
    for (size_t i = 0; i < 27; ++i)
      if (kIcmpTypes[i] == given.first) vt[i] = given.second;
  return vt;
}

class FirewallListsTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    // The rules refer to their policy's firewall settings row.
    DWORD dwError = 0;
    ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_FIREWALL_SETTINGS, &dwError));
    // Settings rows for policies 0 to 9 cover every policy id the tests write rules for.
    for (int nPolicy = 0; nPolicy <= 9; ++nPolicy)
      Exec("insert into FirewallSettings values (" + std::to_string(nPolicy) + ", 1, 1, 0, 0, 0);");
  }

  // SetFirewallExceptions as the settings export runs it: its own
  // connection and transaction.
  bool Replace(WORD wPolicy, const std::vector<FIREWALL_EXCEPTION>& rules, DWORD* pdwError) {
    // On failure the function returns before Commit. FailedReplacementLeavesTheOldRules expects
    // the earlier rows to be back after such a return.
    dbscope::CSqliteFile file;
    if (!file.Open(DB_TYPE_RIZUVU, pdwError)) return false;
    dbscope::CSqliteTransaction transaction(file.get());
    if (!SetFirewallExceptions(file.get(), wPolicy, &rules, pdwError)) return false;
    transaction.Commit();
    return true;
  }

  // Reads through the exported call, which must succeed and report 0.
  std::vector<FIREWALL_EXCEPTION> Read(WORD wPolicy) {
    std::vector<FIREWALL_EXCEPTION> rules;
    DWORD dwError = 99;
    EXPECT_TRUE(GetFirewallExceptions(wPolicy, &rules, &dwError));
    EXPECT_EQ(dwError, 0u);
    return rules;
  }

  // Only tests that need a default list create these tables, so MissingTables finds them absent.
  void MakeDefaultTables() {
    DWORD dwError = 0;
    ASSERT_TRUE(CreateGlobalTable(&Db(), GLOBAL_TABLE_ID_DEFAULT_FIREWALL_EXCEPTION, &dwError));
    ASSERT_TRUE(CreateGlobalTable(&Db(), GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP, &dwError));
  }

  // The guid is "g-" plus the protocol, so the ping rule is "g-1". The caller's value goes into
  // the DefaultException column; the tests pass 0 and read 1 back.
  void DefaultRule(const std::u16string& name, int nProtocol, int nDefaultColumn) {
    Exec("insert into FirewallDefaultException values ('g-" + std::to_string(nProtocol) + "', '" +
         Encoded(name) + "', 1, " + std::to_string(nProtocol) + ", 1, 1, 0, '', NULL, 0, 0, 0, "
         "NULL, " + std::to_string(nDefaultColumn) + ", 0, '', NULL, 0, 0, 0, NULL, 1, 'app');");
  }
};

// Policy 3 has no rules of its own, so it reads the two default rules in insertion order. The ICMP
// row, found by the encoded rule name under policy 0, sets types 0 and 8 for the ping rule. The
// web rule gets no statuses. Policy 4 reads only its own rule, with DefaultException 0.
TEST_F(FirewallListsTest, PolicyWithoutRulesReadsTheDefaults) {
  MakeDefaultTables();
  DefaultRule(u"Allow ping", 1, 0);
  DefaultRule(u"Allow web", 6, 0);
  Exec("insert into FirewallDefaultICMP (ExceptionName, PolicyId, '0', '8') values ('" +
       Encoded(u"Allow ping") + "', 0, 1, 1);");
  // Another policy's rule does not make policy 3 one with rules.
  DWORD dwError = 0;
  ASSERT_TRUE(Replace(4, {Rule(u"Own", 6)}, &dwError)) << dwError;

  const std::vector<FIREWALL_EXCEPTION> rules = Read(3);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(Wide(rules[0].ExceptionName), u"Allow ping");
  EXPECT_EQ(rules[0].DefaultException, 1);
  EXPECT_EQ(rules[1].DefaultException, 1);
  EXPECT_STREQ(rules[0].fw_guid, "g-1");
  EXPECT_EQ(Wide(rules[0].ApplicationName), u"app");
  EXPECT_EQ(Statuses(rules[0]), Expected({{0, 1}, {8, 1}}));
  EXPECT_TRUE(rules[1].vtICMPSettings.empty());

  const std::vector<FIREWALL_EXCEPTION> own = Read(4);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(Wide(own[0].ExceptionName), u"Own");
  EXPECT_EQ(own[0].DefaultException, 0);
}

// This older table layout has no guid column, and the reader yields an empty guid. The flag still
// reads 1 although 0 was stored, and the unset IPAddressStart is logged as NULL.
TEST_F(FirewallListsTest, DefaultListWithoutGuidColumnGivesEmptyGuids) {
  Exec("create table FirewallDefaultException (ExceptionName blob NOT NULL,ExceptionStatus integer,"
       "Protocol integer,Direction integer,Action integer,IPAddressType integer,IPAddressStart "
       "varchar,IPAddressEnd varchar,PortType integer,PortStart integer,PortEnd integer,PortRange "
       "varchar,DefaultException integer,RemoteIPAddressType integer,RemoteIPAddressStart varchar,"
       "RemoteIPAddressEnd varchar,RemotePortType integer,RemotePortStart integer,RemotePortEnd "
       "integer,RemotePortRange varchar,ApplicationType integer,ApplicationName varchar );");
  Exec("insert into FirewallDefaultException (ExceptionName, Protocol, DefaultException) values ('" +
       Encoded(u"Old rule") + "', 6, 0);");
  std::vector<FIREWALL_EXCEPTION> rules;
  DWORD dwError = 0;
  ASSERT_TRUE(GetDefaultFirewallException(&Db(), &rules, &dwError)) << dwError;
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_STREQ(rules[0].fw_guid, "");
  EXPECT_EQ(rules[0].DefaultException, 1);
  EXPECT_EQ(rules[0].Protocol, 6);
  EXPECT_NE(NewLog().find("(FirewallDefaultException.IPAddressStart) is NULL."), std::string::npos);
}

TEST_F(FirewallListsTest, MissingTables) {
  // Starting with one entry shows the read appends rather than clearing: the entry count stays 1
  // when there is nothing to read.
  std::vector<FIREWALL_EXCEPTION> rules(1);
  DWORD dwError = 0;
  // No rule table at all: nothing to read, and nothing appended.
  EXPECT_TRUE(GetFirewallExceptions(3, &rules, &dwError));
  EXPECT_EQ(rules.size(), 1u);
  // Rules of other policies but no default list: the default read fails.
  ASSERT_TRUE(Replace(4, {Rule(u"Own", 6)}, &dwError));
  // Once other policies have rules, policy 3 needs the default list. That list is missing, so both
  // the export and the direct read fail with code 4.
  EXPECT_FALSE(GetFirewallExceptions(3, &rules, &dwError));
  EXPECT_EQ(dwError, 4u);
  EXPECT_FALSE(GetDefaultFirewallException(&Db(), &rules, &dwError));
  EXPECT_EQ(dwError, 4u);
  EXPECT_NE(NewLog().find("GetDefaultFirewallException Failed Error(4)."), std::string::npos);
}

TEST_F(FirewallListsTest, RulesRoundTripWithTheirOwnIcmpStatuses) {
  // Only protocol-1 rules that have statuses store an ICMP row, so policy 3 gets two rows. "No
  // statuses" is logged as empty. The two rules named "Ping" each read back their own statuses,
  // filled out to all 27 types.
  const std::vector<FIREWALL_EXCEPTION> written = {
      Rule(u"Ping", 1, {{0, 1}, {8, 0}}),
      Rule(u"Web", 6, {{0, 1}}),  // not ICMP: its list is not stored
      Rule(u"Ping", 1, {{3, 1}, {40, 1}}),
      Rule(u"No statuses", 1),
  };
  DWORD dwError = 0;
  ASSERT_TRUE(Replace(3, written, &dwError)) << dwError;
  EXPECT_EQ(Count("select count(*) from FirewallICMP where PolicyId = 3;"), 2);
  // The first stored ICMP row holds status 1 in its type-0 column.
  EXPECT_EQ(Count("select \"0\" from FirewallICMP where PolicyId = 3 limit 1;"), 1);
  EXPECT_NE(NewLog().find("vtICMPSettings is empty."), std::string::npos);

  const std::vector<FIREWALL_EXCEPTION> rules = Read(3);
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(Statuses(rules[0]), Expected({{0, 1}, {8, 0}}));
  EXPECT_TRUE(rules[1].vtICMPSettings.empty());
  EXPECT_EQ(Statuses(rules[2]), Expected({{3, 1}, {40, 1}}));
  EXPECT_TRUE(rules[3].vtICMPSettings.empty());
  EXPECT_STREQ(rules[0].fw_guid, "3f2a-guid");
  EXPECT_STREQ(rules[0].PortRange, "80,443");
  EXPECT_EQ(rules[0].PortStart, 80u);
  EXPECT_EQ(rules[0].RemotePortEnd, 65535u);
  EXPECT_EQ(rules[0].Direction, 2);
  EXPECT_EQ(rules[0].ApplicationType, 1);
  EXPECT_EQ(Wide(rules[0].ApplicationName), u"C:\\Programs\\\u00e9dit.exe");
  // The name is stored as UTF-8, with é as bytes C3 A9. The literal is split so that "d" is not
  // read as another hex digit of the escape.
  EXPECT_EQ(Text("select ApplicationName from FirewallException limit 1;"),
            "C:\\Programs\\\xc3\xa9" "dit.exe");
}

TEST_F(FirewallListsTest, EmptyListClearsOnlyThatPolicy) {
  DWORD dwError = 0;
  ASSERT_TRUE(Replace(3, {Rule(u"Ping", 1, {{0, 1}}), Rule(u"Web", 6)}, &dwError));
  ASSERT_TRUE(Replace(4, {Rule(u"Ping", 1, {{0, 1}})}, &dwError));
  // An empty list deletes policy 3's rules and ICMP rows, reports 0, and leaves policy 4's rows in
  // place.
  ASSERT_TRUE(Replace(3, {}, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from FirewallException where PolicyId = 3;"), 0);
  EXPECT_EQ(Count("select count(*) from FirewallICMP where PolicyId = 3;"), 0);
  EXPECT_EQ(Count("select count(*) from FirewallException where PolicyId = 4;"), 1);
  EXPECT_EQ(Count("select count(*) from FirewallICMP where PolicyId = 4;"), 1);
}

TEST_F(FirewallListsTest, LongerStoredTextsAreCutToTheirFields) {
  DWORD dwError = 0;
  ASSERT_TRUE(Replace(3, {Rule(u"Web", 6)}, &dwError));
  Exec("update FirewallException set IPAddressStart = '192.168.100.200-x', ApplicationName = '" +
       std::string(300, 'a') + "', ExceptionName = '" + Encoded(std::u16string(120, u'n')) + "';");
  // Stored texts longer than the fields are cut on read: the address to its first 15 characters,
  // the application name to 259 and the exception name to 99 UTF-16 units.
  const std::vector<FIREWALL_EXCEPTION> rules = Read(3);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_STREQ(rules[0].IPAddressStart, "192.168.100.200");
  EXPECT_EQ(Wide(rules[0].ApplicationName), std::u16string(259, u'a'));
  EXPECT_EQ(Wide(rules[0].ExceptionName), std::u16string(99, u'n'));
}

TEST_F(FirewallListsTest, FailedReplacementLeavesTheOldRules) {
  DWORD dwError = 0;
  ASSERT_TRUE(Replace(3, {Rule(u"Old", 6)}, &dwError));
  // A type without a column fails the ICMP insert after the rows were
  // deleted; the caller's rollback restores them.
  EXPECT_FALSE(Replace(3, {Rule(u"New", 1, {{7, 1}})}, &dwError));
  // The failed insert reports code 9, and the same code appears in the log line checked below.
  EXPECT_EQ(dwError, 9u);
  // Only "Old" is read back, so neither the delete nor the new rule remained after the failed
  // replacement.
  const std::vector<FIREWALL_EXCEPTION> rules = Read(3);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(Wide(rules[0].ExceptionName), u"Old");
  EXPECT_NE(NewLog().find("SetFirewallExceptionData failed, Error: 9."), std::string::npos);
}

}  // namespace
